// The end-to-end tests: Halora.exe under Wine or the Linux build (as
// HALORA_E2E_BUILD says), each on a private X server with a window manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/Platform.h"

namespace {

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        try {
            auto& session = e2e::Session::Get();
            session.Start(e2e::Target().name, [] { e2e::Target().StopSession(); });
            e2e::Target().StartSession(session.WorkDir());
        } catch (const std::exception& e) {
            e2e::Session::Get().Stop();
            FAIL() << "session: " << e.what();
        }
    }
    void TearDown() override { e2e::Session::Get().Stop(); }
};

// Whether this run works the screen: listing the cases or the help does not.
bool RunsCases(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--gtest_list_tests") || !std::strcmp(argv[i], "--help") ||
            !std::strcmp(argv[i], "-h"))
            return false;
    return true;
}

// Runs the harness again, on the private X servers of its desktop, unless it
// is on them already.
void OnPrivateDisplay(int argc, char** argv) {
    const char* mine = std::getenv("HALORA_X_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if (mine && display && !std::strcmp(mine, display)) return;
    const auto servers = e2e::DisplayServers();
    if (servers.empty()) return;
    const std::string script = HALORA_SOURCE_DIR "/scripts/with-display.sh";
    const std::string log = e2e::Session::OutputDir(e2e::Target().name) + "/xserver.log";
    std::vector<std::string> words;
    for (const auto& options : servers) {
        words.insert(words.end(), {script, "--log", log});
        words.insert(words.end(), options.begin(), options.end());
        words.push_back("--");
    }
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    args.push_back(n > 0 ? self : argv[0]);
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    std::exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    if (RunsCases(argc, argv)) OnPrivateDisplay(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SessionEnvironment);
    const int result = RUN_ALL_TESTS();
    e2e::Session::Get().Stop();
    return result;
}
