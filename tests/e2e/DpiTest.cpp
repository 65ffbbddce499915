// The strip at other screen resolutions: the height follows the height of
// the text "0" in the window's font at that resolution, the width stays 14,
// the strip is centred, and the column and the frame use the new height.
// (At 96 pixels per inch the other cases check 400.)

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <cmath>
#include <sstream>

namespace e2e {
namespace {

const char* const FontName = "MS Sans Serif";
constexpr int DesignFontHeight = 11, DesignTextHeight = 13, DesignPpi = 96;

int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

const char* const DesktopKey = "HKCU\\Control Panel\\Desktop";

// The screen's resolution for the programs of the sessions to come, for as
// long as this lives; whatever was there before comes back afterwards, also
// when a check fails. Windows reads it once a session, when the user signs
// in ("High DPI Desktop Application Development on Windows": the system
// resolution is the primary screen's at sign-in), so each change is followed
// by a new session, and every program of the old one ends.
class ScreenResolution {
public:
    explicit ScreenResolution(int ppi) : old_(Query()) {
        ok_ = Set(ppi);
        Windows().SignInAgain();
    }
    ~ScreenResolution() {
        if (old_) Set(*old_);
        else Delete();
        Windows().SignInAgain();
    }
    ScreenResolution(const ScreenResolution&) = delete;
    ScreenResolution& operator=(const ScreenResolution&) = delete;
    bool Ok() const { return ok_; }

private:
    static WindowsPlatform& Windows() { return static_cast<WindowsPlatform&>(Target()); }
    static std::optional<int> Query() {
        int code = -1;
        const std::string out = RunCapture({"timeout", "30", "wine", "reg", "query", DesktopKey, "/v", "LogPixels"},
                                           milliseconds(40000), &code);
        const auto at = out.find("REG_DWORD");
        if (code != 0 || at == std::string::npos) return std::nullopt;
        return static_cast<int>(std::stoul(out.substr(at + 9), nullptr, 16));
    }
    static bool Set(int ppi) {
        return Run({"timeout", "30", "wine", "reg", "add", DesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                    std::to_string(ppi), "/f"}, milliseconds(40000)) == 0;
    }
    static void Delete() {
        Run({"timeout", "30", "wine", "reg", "delete", DesktopKey, "/v", "LogPixels", "/f"}, milliseconds(40000));
    }

    std::optional<int> old_;
    bool ok_ = false;
};

struct TextHeight {
    int cy = -1;   // height of "0"
    int ppi = -1;  // the resolution the probe saw
};

// The height of "0" in `font` at a character height of `height` pixels, as a
// program that sees the screen's real resolution measures it.
// When the probe fails, `said` has what it said.
TextHeight MeasureText(const std::string& font, int height, std::string* said) {
    auto f = ProbeFields({"textheight", font, std::to_string(height)}, said);
    TextHeight t;
    if (!f["cy"].empty() && !f["ppi"].empty()) {
        t.cy = std::stoi(f["cy"]);
        t.ppi = std::stoi(f["ppi"]);
    }
    return t;
}

// A resolution that no screen has (more than ten times the design's, or
// none) counts as the design's.
int UsablePpi(int ppi) { return ppi > 0 && ppi <= 10 * DesignPpi ? ppi : DesignPpi; }

int FontHeightAt(int ppi) { return RoundHalfUp(double(DesignFontHeight) * UsablePpi(ppi) / DesignPpi); }

// The strip's height at `ppi` by a measure of our own, the probe's text
// height of "0" at the font's height there; -1 (with a failure) if the
// probe cannot measure or does not see the screen's resolution as `screen`.
int ExpectedHeight(int ppi, int screen = -1) {
    std::string said;
    const TextHeight t = MeasureText(FontName, FontHeightAt(ppi), &said);
    if (t.cy <= 0) {
        ADD_FAILURE() << "the probe could not measure the text: " << said;
        return -1;
    }
    if (t.ppi != (screen < 0 ? ppi : screen)) {
        ADD_FAILURE() << "a program started now sees " << t.ppi << " pixels per inch";
        return -1;
    }
    const int usable = UsablePpi(ppi);
    const bool unscaled = usable >= 95 && usable <= 103;
    return unscaled || t.cy == DesignTextHeight ? StripH : RoundHalfUp(400.0 * t.cy / DesignTextHeight);
}

// The strip as the first tick of a breath leaves it at height h: white
// inside the frame but for the band, rows y to y + 19 in the band colours.
std::string FirstTickFault(const Image& img, int y) {
    const int h = img.height;
    if (auto f = FrameFault(img); !f.empty()) return f;
    for (int row = 1; row < h - 1; ++row)
        for (int x = 1; x <= 12; ++x) {
            const std::uint32_t want = row >= y && row < y + 20 ? BandColor(x) : White;
            if (img.At(x, row) != want) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d, %d) is 0x%06X, not 0x%06X", x, row, img.At(x, row), want);
                return buf;
            }
        }
    return {};
}

class DpiTest : public AppTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("the resolution comes from Wine's registry; LinuxTest covers Xft.dpi"); }
    // The program ends before the session whose resolution it saw.
    void TearDown() override {
        AppTest::TearDown();
        resolution_.reset();
    }

    std::optional<ScreenResolution> resolution_;
};

TEST_P(DpiTest, StripHeightFollowsTheFontAtTheScreenResolution) {
    const int ppi = GetParam();
    resolution_.emplace(ppi);
    ASSERT_TRUE(resolution_->Ok()) << "could not set the resolution";

    // What the height has to be, from a measure of our own.
    const int h = ExpectedHeight(ppi);
    const int fontHeight = FontHeightAt(ppi);
    ASSERT_GT(h, 0);
    std::ostringstream what;
    what << ppi << " ppi: font height " << fontHeight << ", strip " << h << " high";
    SCOPED_TRACE(what.str());
    RecordProperty("height_at_" + std::to_string(ppi), h);

    app_.Launch();
    std::optional<XWin> strip;
    ASSERT_TRUE(WaitFor([&] {
        strip = app_.FindStripOfAnyHeight();
        return strip && FrameFault(Grab(strip->x, strip->y, strip->width, strip->height)).empty();
    }, milliseconds(20000), milliseconds(10))) << "the strip did not come up with its frame";
    EXPECT_EQ(strip->width, StripW);
    ASSERT_EQ(strip->height, h);
    EXPECT_EQ(strip->x, (Screen().width - StripW) / 2);
    EXPECT_EQ(strip->y, (Screen().height - h) / 2);
    const auto grab = [&] { return Grab(strip->x, strip->y, StripW, h); };

    // The first tick of a breath paints its band at the row of 50/13
    // percent of the new height, and the frame is on the new border.
    const int first = static_cast<int>(std::lround(h - h * (50.0 / 13) * 0.01));
    Image img;
    std::string fault;
    EXPECT_TRUE(WaitFor([&] {
        img = grab();
        return (fault = FirstTickFault(img, first)).empty();
    }, milliseconds(20000), milliseconds(1)))
        << "no picture of a breath's first tick with its band at row " << first << "; the last one: " << fault << " "
        << img.Save("dpi-" + std::to_string(ppi) + "-first-tick");

    // The rise reaches the top of the new height, with the frame whole all
    // along (a broken frame fails only when it lasts).
    bool full = false;
    const auto end = Clock::now() + milliseconds(20000);
    while (!full && Clock::now() < end) {
        const Look look = LookFor(grab, FrameFault);
        ASSERT_EQ(look.fault, "") << look.picture.Save("dpi-" + std::to_string(ppi) + "-frame");
        full = look.picture.At(1, 1) == BandColor(1) && look.picture.At(12, 1) == BandColor(12);
    }
    EXPECT_TRUE(full) << "the column never reached the top row";
}

INSTANTIATE_TEST_SUITE_P(Ppi, DpiTest,
                         // 103 is the last resolution left unscaled, though
                         // its font is larger; 104 is scaled by it. 4000 and
                         // 100000 are no screen's: counted as 96, nothing
                         // in the arithmetic overflows, and nothing the
                         // program asks the system for is sized by them.
                         ::testing::Values(120, 144, 103, 104, 4000, 100000),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

// The strip's monitor changes its resolution, or the strip is moved onto a
// monitor of another: Windows asks the strip for its size there
// (WM_GETDPISCALEDSIZE) and then suggests the rectangle (WM_DPICHANGED).
// Wine sends neither, so the test build plays the system's part when it is
// sent ResolutionChangeRequest (windows/forms/TestHooks.h) with the new
// resolution; the suggestion keeps the strip's centre.
class DpiChangeTest : public AppTest {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("Windows' messages of a change of resolution"); }
};

constexpr int ResolutionChangeRequest = 0x8000 + 0x100;  // WM_APP + 0x100

TEST_F(DpiChangeTest, TheStripTakesTheHeightOfTheNewResolutionAndKeepsItsWidth) {
    struct Row {
        int ppi;
        int height = 0;  // by our own measure, at the screen's 96
    };
    std::vector<Row> rows = {{120}, {144}, {192}, {96}};
    for (Row& r : rows) ASSERT_GT(r.height = ExpectedHeight(r.ppi, DesignPpi), 0) << r.ppi;

    LaunchOptions o;
    o.testhooks = true;
    XWin was = Start(o);
    ASSERT_EQ(was.height, StripH);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.ppi) + " ppi, " + std::to_string(r.height) + " high");
        const SendAnswer sent = ProbeSend("TMainForm", ResolutionChangeRequest, r.ppi);
        ASSERT_EQ(sent.answer, r.ppi) << sent.said;
        std::optional<XWin> strip;
        const bool sized = WaitFor([&] {
            strip = app_.FindStripOfAnyHeight();
            return strip && strip->height == r.height;
        }, milliseconds(5000), milliseconds(10));
        ASSERT_TRUE(sized) << "the strip is " << (strip ? std::to_string(strip->width) + " x " +
                                                      std::to_string(strip->height) : std::string("gone"));
        EXPECT_EQ(strip->width, StripW);
        // Where the system suggested: about the old centre.
        EXPECT_EQ(strip->x, was.x);
        EXPECT_EQ(strip->y, (2 * was.y + was.height) / 2 - r.height / 2);
        // Painted at the new height, its frame on the new border.
        const Look look = LookFor([&] { return Grab(strip->x, strip->y, StripW, r.height); }, FrameFault);
        EXPECT_EQ(look.fault, "") << look.picture.Save("dpi-change-" + std::to_string(r.ppi));
        was = *strip;
    }
}

// Windows 8.1 and Windows 10 before version 1703 make Halora's windows
// aware of one resolution for all the screens; such a window may still be
// sent WM_DPICHANGED and is to ignore it ("WM_DPICHANGED message"). The test
// build makes its windows so and is played the change the case above plays,
// which there resizes the strip at once: here it keeps its size and place.
TEST_F(DpiChangeTest, AWindowAwareOfOneResolutionForAllScreensKeepsItsSize) {
    LaunchOptions o;
    o.testhooks = true;
    o.env["HALORA_DPI_AWARENESS"] = "system";
    const XWin was = Start(o);
    ASSERT_EQ(was.height, StripH);
    // The form answers once the change has been played to it; a strip that
    // follows it shows its new size within milliseconds.
    const SendAnswer sent = ProbeSend("TMainForm", ResolutionChangeRequest, 144);
    ASSERT_EQ(sent.answer, 144) << "the change was not played to the strip: " << sent.said;
    std::optional<XWin> strip;
    EXPECT_FALSE(WaitFor([&] {
        strip = app_.FindStripOfAnyHeight();
        return !strip || strip->height != was.height || strip->y != was.y;
    }, milliseconds(1500), milliseconds(10)))
        << "the strip is " << (strip ? std::to_string(strip->width) + " x " + std::to_string(strip->height) + " at " +
                                           std::to_string(strip->x) + "," + std::to_string(strip->y)
                                     : std::string("gone"));
    const Look look = LookFor([&] { return Grab(was.x, was.y, StripW, StripH); }, FrameFault);
    EXPECT_EQ(look.fault, "") << look.picture.Save("dpi-system-aware");
}

}  // namespace
}  // namespace e2e
