// What only the Linux build has: the icon on the strip's taskbar entry, the
// height from the desktop's resolution (Xft.dpi), and minimising and
// restoring with the picture kept.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>

namespace e2e {
namespace {

class LinuxTest : public AppTest {
protected:
    void SetUp() override { E2E_LINUX_ONLY("the Windows build's counterparts are in StripTest and DpiTest"); }
};

TEST_F(LinuxTest, TheStripCarriesHaloraIconForTheTaskbar) {
    const XWin strip = Start();
    const auto icon = ListProperty(strip.id, "_NET_WM_ICON", XA_CARDINAL);
    ASSERT_FALSE(icon.empty()) << "no _NET_WM_ICON";
    ASSERT_GE(icon.size(), 2u + 16 * 16);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 16u);
    ASSERT_EQ(icon.size(), 2u + 16 * 16) << "more than the one 16 x 16 image";
    const auto want = IconFilePixels();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto got = static_cast<std::uint32_t>(icon[2 + i]);
        const unsigned alpha = want[i] >> 24;
        EXPECT_EQ(got >> 24, alpha) << "pixel " << i;
        // Fully transparent pixels may carry any colour; half transparent
        // ones come back within one step of a channel from the toolkit's
        // premultiplied copy.
        if (alpha == 0) continue;
        for (int shift : {0, 8, 16}) {
            const int g = static_cast<int>(got >> shift & 0xFF), w = static_cast<int>(want[i] >> shift & 0xFF);
            EXPECT_LE(std::abs(g - w), alpha == 255 ? 0 : 1) << "pixel " << i << " channel " << shift / 8;
        }
    }
}

// Sets Xft.dpi in the root window's resources, as a desktop does, and puts
// the old resources back at the end.
class XftDpi {
public:
    explicit XftDpi(const std::string& dpi) : atom_(AtomNamed("RESOURCE_MANAGER")) {
        had_ = ReadProperty(Session::Get().Root(), "RESOURCE_MANAGER", XA_STRING, 1 << 20,
                            [&](int, unsigned long n, const unsigned char* data) {
                                old_.assign(reinterpret_cast<const char*>(data), n);
                            });
        Set("Xft.dpi:\t" + dpi + "\n");
    }
    ~XftDpi() {
        if (had_) Set(old_);
        else XDeleteProperty(Dpy(), Session::Get().Root(), atom_);
        XSync(Dpy(), False);
    }
    XftDpi(const XftDpi&) = delete;
    XftDpi& operator=(const XftDpi&) = delete;

private:
    void Set(const std::string& s) {
        XChangeProperty(Dpy(), Session::Get().Root(), atom_, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
        XSync(Dpy(), False);
    }
    Atom atom_;
    std::string old_;
    bool had_ = false;
};

// Xft.dpi as a desktop or a user may write it, the strip's height, and the
// resolution the program names on standard error when no screen has it.
// The toolkit reads a number with an exponent too, and takes what it
// cannot read, or 0 and less, as no setting.
struct DpiCase {
    const char* dpi;
    int height;
    const char* named;  // null: nothing said
};
// How a case reads in a failure, instead of its bytes.
void PrintTo(const DpiCase& c, std::ostream* os) { *os << "Xft.dpi " << c.dpi << ", " << c.height << " rows"; }

class LinuxDpiTest : public LinuxTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(LinuxDpiTest, StripHeightFollowsTheDesktopResolution) {
    const DpiCase c = GetParam();
    const XftDpi dpi(c.dpi);
    app_.Launch();
    std::optional<XWin> strip;
    ASSERT_TRUE(WaitFor([&] {
        strip = app_.FindStripOfAnyHeight();
        return strip.has_value() && FrameFault(Grab(strip->x, strip->y, strip->width, strip->height)).empty();
    }, milliseconds(20000), milliseconds(10))) << "no strip with its frame";
    EXPECT_EQ(strip->height, c.height);
    EXPECT_EQ(strip->x, (Screen().width - StripW) / 2);
    EXPECT_EQ(strip->y, (Screen().height - c.height) / 2);
    // The column starts at the bottom of whatever height there is: the first
    // band lies within the lowest 30 rows (above 400 rows a rising step is
    // more than the band's 20, and leaves gaps).
    EXPECT_TRUE(WaitFor([&] {
        const Image img = Grab(strip->x, strip->y, StripW, strip->height);
        if (!FrameFault(img).empty()) return false;
        for (int y = strip->height - 30; y < strip->height - 1; ++y) {
            bool band = true;
            for (int x = 1; x <= 12; ++x) band = band && img.At(x, y) == BandColor(x);
            if (band) return true;
        }
        return false;
    }, milliseconds(3000), milliseconds(5))) << "no band at the bottom of the strip";
    // Written before the window was made.
    const std::string said = app_.Output();
    if (c.named)
        EXPECT_NE(said.find(std::string("resolution of ") + c.named + " dots per inch"), std::string::npos)
            << "standard error does not name the resolution: " << said;
    else
        EXPECT_EQ(said.find("dots per inch"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Dpi, LinuxDpiTest,
                         ::testing::Values(DpiCase{"96", 400, nullptr}, DpiCase{"103", 400, nullptr},
                                           DpiCase{"104", 433, nullptr}, DpiCase{"144", 600, nullptr},
                                           DpiCase{"192", 800, nullptr}, DpiCase{"abc", 400, nullptr},
                                           DpiCase{"0", 400, nullptr}, DpiCase{"-50", 400, nullptr},
                                           DpiCase{"100000", 400, "100000"}, DpiCase{"1e9", 400, "1000000000"}),
                         [](const ::testing::TestParamInfo<DpiCase>& p) {
                             std::string name;
                             for (const char* ch = p.param.dpi; *ch; ++ch)
                                 name += *ch == '-' ? std::string("minus") : std::string(1, *ch);
                             return name;
                         });

TEST_F(LinuxTest, MinimiseAndRestoreKeepThePlaceAndTheColumn) {
    const XWin strip = Start();
    // Into the rise, so that there is a column to keep.
    ASSERT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top < 300; }, milliseconds(5000), milliseconds(2)));
    XIconifyWindow(Dpy(), strip.id, DefaultScreen(Dpy()));
    XSync(Dpy(), False);
    ASSERT_TRUE(WaitFor([&] { return !app_.FindStrip(); }, milliseconds(5000))) << "the strip did not go";

    // What a taskbar does to bring it back.
    TaskbarActivate(strip.id);
    std::optional<XWin> back;
    ASSERT_TRUE(WaitFor([&] { return (back = app_.FindStrip()).has_value(); }, milliseconds(5000)))
        << "the strip did not come back";
    EXPECT_EQ(back->x, StripX());
    EXPECT_EQ(back->y, StripY());
    // The picture comes back whole, and the breath has gone on.
    Image img;
    EXPECT_TRUE(WaitFor([&] {
        img = app_.GrabStrip();
        const Column c = ReadColumn(img);
        return c.frameWhole && c.shaped && c.top < StripH - 1;
    }, milliseconds(2000), milliseconds(2))) << "the column did not come back: " << img.Save("restored");
    const int top = ReadColumn(img).top;
    EXPECT_TRUE(NextTop(top, milliseconds(1000))) << "the column stood still after the restore";
}

// Logging off or shutting down the system ends programs with SIGTERM or
// SIGHUP; a terminal's Ctrl+C sends SIGINT.
class LinuxEndTest : public LinuxTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinuxEndTest, ASessionEndingSignalClosesItWithCodeZero) {
    Start();
    ASSERT_TRUE(app_.Running());
    app_.Signal(GetParam());
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after the signal";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(WaitFor([] { return WindowsOfClass(AppClass).empty(); }, milliseconds(5000))) << "a window remains";
}

INSTANTIATE_TEST_SUITE_P(Signals, LinuxEndTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGTERM ? "Term" : p.param == SIGHUP ? "Hup" : "Int");
                         });

}  // namespace
}  // namespace e2e
