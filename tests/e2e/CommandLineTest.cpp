// The Linux build's command line: --help and --version answer, a wrong
// argument is named, each before anything starts; the toolkit's own options
// reach the toolkit.

#include "tests/e2e/Fixture.h"

namespace e2e {
namespace {

struct Answer {
    std::vector<std::string> args;
    int code;
    const char* out;  // in standard output
    const char* err;  // in standard error
};
void PrintTo(const Answer& a, std::ostream* os) {
    *os << "halora";
    for (const auto& arg : a.args) *os << ' ' << arg;
}

class CommandLineTest : public AppTest, public ::testing::WithParamInterface<Answer> {
protected:
    void SetUp() override { E2E_LINUX_ONLY("Halora.exe takes no command line"); }
};

// With no display at all: a program that started the toolkit would end
// with its own complaint and code instead.
TEST_P(CommandLineTest, AnswersBeforeAnythingStarts) {
    const Answer a = GetParam();
    std::vector<std::string> argv = {"sh", "-c", "\"$0\" \"$@\" 2>\"$HALORA_ERR\"",
                                     Target().ProgramCommand(false, -1).front()};
    argv.insert(argv.end(), a.args.begin(), a.args.end());
    const std::string errFile = Session::Get().WorkDir() + "/command-line.err";
    int code = -1;
    const std::string out = RunCapture(argv, milliseconds(10000), &code,
                                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"HALORA_ERR", errFile}});
    const std::string err = ReadFile(errFile);
    EXPECT_EQ(code, a.code) << "out: " << out << "\nerr: " << err;
    EXPECT_NE(out.find(a.out), std::string::npos) << "standard output: " << out;
    EXPECT_NE(err.find(a.err), std::string::npos) << "standard error: " << err;
    if (a.code != 0) {
        EXPECT_EQ(out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Args, CommandLineTest,
    ::testing::Values(Answer{{"--help"}, 0, "Usage: halora [--help] [--version]", ""},
                      Answer{{"-h"}, 0, "-platform NAME", ""},
                      Answer{{"-platform", "xcb", "--help"}, 0, "--version  show the version", ""},
                      Answer{{"--version"}, 0, "Halora " HALORA_VERSION "\n", ""},
                      Answer{{"--frobnicate"}, 2, "", "halora: unknown option '--frobnicate'\nUsage: halora"},
                      Answer{{"-display=:0"}, 2, "", "unknown option '-display=:0'"},
                      Answer{{"breathe"}, 2, "", "halora: unexpected argument 'breathe'"},
                      Answer{{"-platform"}, 2, "", "halora: no value after '-platform'"}),
    [](const ::testing::TestParamInfo<Answer>& p) { return "Case" + std::to_string(p.index); });

// The toolkit's options: the display from -display alone, and the platform
// and the display with two dashes.
class ToolkitOptionsTest : public AppTest, public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    void SetUp() override { E2E_LINUX_ONLY("Halora.exe takes no command line"); }
};

TEST_P(ToolkitOptionsTest, ReachTheToolkit) {
    LaunchOptions o;
    o.env["DISPLAY"] = "";
    for (const auto& arg : GetParam())
        o.args.push_back(arg == "DISPLAY" ? Session::Get().DisplayName() : arg);
    const XWin strip = Start(o);
    EXPECT_EQ(strip.x, StripX());
    EXPECT_EQ(strip.y, StripY());
    EXPECT_TRUE(app_.Running());
}

INSTANTIATE_TEST_SUITE_P(Args, ToolkitOptionsTest,
                         ::testing::Values(std::vector<std::string>{"-display", "DISPLAY"},
                                           std::vector<std::string>{"--platform", "xcb", "--display", "DISPLAY",
                                                                    "-reverse", "-name", "halora"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& p) {
                             return p.index == 0 ? std::string("Display") : std::string("PlatformAndDisplay");
                         });

}  // namespace
}  // namespace e2e
