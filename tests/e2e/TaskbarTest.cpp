// Halora.exe's taskbar button, which belongs to the application's hidden
// window: the icon at the system's two sizes, the picture Windows shows for
// it (its thumbnail; no live preview), and its registration for a restart
// after an update.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

class TaskbarTest : public AppTest {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("the taskbar button of the application's window"); }

    // A file of this run that the test build writes to, by its Windows name.
    std::string Log(const char* name) {
        const std::string path = Session::Get().WorkDir() + "/" + name;
        std::remove(path.c_str());
        return path;
    }

    // Starts the test build with `variable` naming the log `name`, and waits
    // for the strip; returns the log's path.
    std::string StartLogging(const char* variable, const char* name, XWin* strip = nullptr) {
        const std::string log = Log(name);
        LaunchOptions o;
        o.testhooks = true;
        o.env[variable] = WindowsPath(log);
        const XWin shown = Start(o);
        if (strip) *strip = shown;
        return log;
    }
};

// ---- the icon -----------------------------------------------------------------------

struct IconImage {
    unsigned long width = 0, height = 0;
    std::vector<std::uint32_t> px;  // 0xAARRGGBB, top row first
};

// _NET_WM_ICON: its images one after another, each its width, its height
// and its pixels.
std::vector<IconImage> IconImages(Window w) {
    const auto data = ListProperty(w, "_NET_WM_ICON", XA_CARDINAL);
    std::vector<IconImage> images;
    for (std::size_t at = 0; at + 2 <= data.size();) {
        IconImage image{data[at], data[at + 1], {}};
        const std::size_t n = image.width * image.height;
        if (n == 0 || at + 2 + n > data.size()) break;
        for (std::size_t i = 0; i < n; ++i) image.px.push_back(static_cast<std::uint32_t>(data[at + 2 + i]));
        images.push_back(std::move(image));
        at += 2 + n;
    }
    return images;
}

// The button's icon is MAINICON at the small size (16 at 96 pixels per inch:
// the icon's own image) and at the large one (32), each loaded at its size.
// A shared load hands back the first size loaded for both.
TEST_F(TaskbarTest, TheButtonCarriesTheIconAtTheSystemsTwoSizes) {
    const XWin strip = Start();
    std::optional<Window> title;
    std::vector<IconImage> images;
    ASSERT_TRUE(WaitFor([&] {
        title = TitleWindowOf(strip.id);
        return title && !(images = IconImages(*title)).empty();
    }, milliseconds(10000), milliseconds(20))) << "the taskbar button's window carries no _NET_WM_ICON";
    std::vector<std::string> sizes;
    const IconImage* small = nullptr;
    bool large = false;
    for (const IconImage& image : images) {
        sizes.push_back(std::to_string(image.width) + "x" + std::to_string(image.height));
        if (image.width == 16 && image.height == 16) small = &image;
        if (image.width == 32 && image.height == 32) large = true;
    }
    std::string all;
    for (const auto& s : sizes) all += s + " ";
    EXPECT_TRUE(large) << "no 32 x 32 image among " << all;
    ASSERT_TRUE(small) << "no 16 x 16 image among " << all;
    // The small one is the icon file's image itself, not one scaled down.
    const auto want = IconFilePixels();
    int wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::uint32_t got = small->px[i];
        const unsigned alpha = want[i] >> 24;
        if ((got >> 24) != alpha || (alpha == 255 && (got & 0xFFFFFF) != (want[i] & 0xFFFFFF))) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels of the 16 x 16 image unlike the icon file's";
}

// The sizes follow the resolution of the window's monitor: told that it is
// now 192 pixels per inch (as Windows tells a program aware of each
// monitor's resolution, which Wine never does), the button carries the icon
// at 32 and 64 pixels, the sizes at that resolution.
TEST_F(TaskbarTest, TheIconsFollowTheResolutionOfTheWindowsMonitor) {
    LaunchOptions o;
    o.testhooks = true;
    const XWin strip = Start(o);
    constexpr unsigned ResolutionChangeRequest = 0x8000 + 0x100;  // WM_APP + 0x100, the test build's
    const SendAnswer sent = ProbeSend("TApplication", ResolutionChangeRequest, 192);
    ASSERT_EQ(sent.answer, 192) << "the change was not played to the application's window: " << sent.said;
    std::string sizes;
    ASSERT_TRUE(WaitFor([&] {
        const auto title = TitleWindowOf(strip.id);
        if (!title) return false;
        sizes.clear();
        for (const IconImage& image : IconImages(*title))
            sizes += std::to_string(image.width) + "x" + std::to_string(image.height) + " ";
        return sizes == "32x32 64x64 " || sizes == "64x64 32x32 ";
    }, milliseconds(10000), milliseconds(20))) << "the button's icon images: " << sizes;
}

// ---- the preview --------------------------------------------------------------------

constexpr unsigned SendIconicThumbnail = 0x0323;        // WM_DWMSENDICONICTHUMBNAIL
constexpr unsigned SendIconicLivePreview = 0x0326;      // WM_DWMSENDICONICLIVEPREVIEWBITMAP

struct Picture {
    int width = -1, height = -1;
    std::vector<std::uint32_t> px;  // 0xAARRGGBB
};

// The pictures the test build recorded, in order.
std::vector<std::pair<std::string, Picture>> Pictures(const std::string& log) {
    std::vector<std::pair<std::string, Picture>> out;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        auto fields = Fields(line);
        if (fields["kind"].empty()) continue;
        Picture p;
        p.width = std::atoi(fields["width"].c_str());
        p.height = std::atoi(fields["height"].c_str());
        const std::string& hex = fields["pixels"];
        for (std::size_t at = 0; at + 8 <= hex.size(); at += 8)
            p.px.push_back(static_cast<std::uint32_t>(std::stoul(hex.substr(at, 8), nullptr, 16)));
        out.emplace_back(fields["kind"], std::move(p));
    }
    return out;
}

// Windows asks the application's window for the picture of its taskbar
// button (it sends the message once the window has said it hands the
// pictures itself; Wine never does, so the probe sends it). The answer is
// the strip as the screen shows it: the same pixels as one of the strip's
// pictures on the X server while the request was answered. A live preview
// may be no larger than the window's client area, and that window has none:
// there is none, and the window says so.
TEST_F(TaskbarTest, ThePreviewIsTheStripAsTheScreenShowsIt) {
    XWin strip;
    const std::string log = StartLogging("HALORA_PREVIEW_LOG", "previews.txt", &strip);

    // What DwmSetWindowAttribute was handed for the window that carries
    // the button: DWMWA_FORCE_ICONIC_REPRESENTATION 7, DWMWA_HAS_ICONIC_BITMAP
    // 10 and DWMWA_DISALLOW_PEEK 11, each a BOOL (4 bytes), TRUE.
    const auto application = FindWin(ProbeList(), "TApplication", false);
    ASSERT_TRUE(application) << "no application window";
    char window[32];
    std::snprintf(window, sizeof window, "0x%llx", static_cast<unsigned long long>(application->hwnd));
    std::set<std::string> attributes;
    {
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            auto f = Fields(line);
            if (!f["attribute"].empty())
                attributes.insert(f["attribute"] + "=" + f["value"] + " (" + f["size"] + " bytes) on " +
                                  (f["window"] == window ? "the application's window" : f["window"]));
        }
    }
    EXPECT_EQ(attributes, (std::set<std::string>{"7=1 (4 bytes) on the application's window",
                                                 "10=1 (4 bytes) on the application's window",
                                                 "11=1 (4 bytes) on the application's window"}));

    struct Case {
        const char* what;
        unsigned message;
        int maxWidth, maxHeight;  // of the thumbnail, 0 for the live preview
        const char* kind;   // of the picture, null for none
        int width, height;  // of the picture
    };
    const Case cases[] = {
        {"thumbnail with room for the strip", SendIconicThumbnail, 200, 400, "thumbnail", StripW, StripH},
        // None: the next picture is the next request's.
        {"live preview", SendIconicLivePreview, 0, 0, nullptr, 0, 0},
        {"thumbnail smaller than the strip", SendIconicThumbnail, 100, 100, "thumbnail", 4, 100},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long lp = static_cast<long>(c.maxWidth) << 16 | c.maxHeight;
        // What the screen shows while the request is answered.
        std::vector<Image> shown;
        Process send = Process::Start(Target().ProbeCommand(
            {"send", "TApplication", std::to_string(c.message), "0", std::to_string(lp)}, 30));
        const auto grab = [&] {
            const Image img = Grab(strip.x, strip.y, StripW, StripH);
            if (shown.empty() || shown.back() != img) shown.push_back(img);
        };
        grab();
        while (send.Running()) {
            grab();
            std::this_thread::sleep_for(milliseconds(2));
        }
        grab();
        ASSERT_EQ(send.Wait(milliseconds(1000)), 0) << "not answered (1: no such window, 3: not delivered or late)";
        if (!c.kind) continue;  // the request is answered once the probe's send returns
        std::vector<std::pair<std::string, Picture>> pictures;
        ASSERT_TRUE(WaitFor([&] { return (pictures = Pictures(log)).size() > seen; }, milliseconds(5000)))
            << "no picture was handed to the taskbar";
        const auto& [kind, picture] = pictures[seen];
        seen = pictures.size();
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.px.size(), static_cast<std::size_t>(c.width * c.height));
        for (std::uint32_t p : picture.px) ASSERT_EQ(p >> 24, 0xFFu) << "a pixel is not opaque";
        if (c.width != StripW) continue;  // scaled: its size is what can be compared
        // 0xAARRGGBB against the screen's 0x00BBGGRR.
        Image got;
        got.width = c.width;
        got.height = c.height;
        for (std::uint32_t p : picture.px) got.px.push_back(halora_test::SwapRedBlue(p));
        bool same = false;
        for (const Image& img : shown) same = same || img == got;
        EXPECT_TRUE(same) << "unlike each of the " << shown.size() << " pictures the screen showed meanwhile: "
                          << got.Save(std::string("preview-") + c.kind) << " " << shown.back().Save("preview-screen");
    }
}

// Minimised, the strip is hidden: the thumbnail is the strip as it shows
// when it comes back, painted as it paints itself, its frame about white.
TEST_F(TaskbarTest, TheThumbnailOfTheMinimisedStripIsTheStripAsItComesBack) {
    const std::string log = StartLogging("HALORA_PREVIEW_LOG", "previews.txt");
    constexpr unsigned SysCommand = 0x0112, Minimize = 0xF020;  // WM_SYSCOMMAND, SC_MINIMIZE
    const SendAnswer minimised = ProbeSend("TApplication", SysCommand, Minimize);
    ASSERT_TRUE(minimised.answer) << minimised.said;
    ASSERT_TRUE(WaitFor([&] { return !app_.FindStrip(); }, milliseconds(5000))) << "the strip is still shown";
    const SendAnswer asked = ProbeSend("TApplication", SendIconicThumbnail, 0, 200L << 16 | 400);
    ASSERT_TRUE(asked.answer) << asked.said;
    const auto pictures = Pictures(log);
    ASSERT_EQ(pictures.size(), 1u) << "no picture was handed to the taskbar";
    const Picture& picture = pictures[0].second;
    ASSERT_EQ(picture.width, StripW);
    ASSERT_EQ(picture.height, StripH);
    Image got;
    got.width = StripW;
    got.height = StripH;
    for (std::uint32_t p : picture.px) got.px.push_back(halora_test::SwapRedBlue(p));
    for (int y = 0; y < StripH; ++y)
        for (int x = 0; x < StripW; ++x) {
            const bool border = x == 0 || x == StripW - 1 || y == 0 || y == StripH - 1;
            ASSERT_EQ(got.At(x, y), border ? FrameColor : White)
                << "(" << x << ", " << y << ") " << got.Save("minimised-thumbnail");
        }
}

// ---- a restart after an update ------------------------------------------------------

// Registered at start, so that Windows restarts Halora at sign-in after an
// update's restart when the user has asked for that; never after a crash or
// a hang (RESTART_NO_CRASH 1 | RESTART_NO_HANG 2), and not kept from the
// restart after an update (no RESTART_NO_PATCH 4 or RESTART_NO_REBOOT 8).
// The log is what the system function was handed, and its answer.
TEST_F(TaskbarTest, RegistersForARestartAfterAnUpdateButNotAfterACrashOrAHang) {
    const std::string log = StartLogging("HALORA_RESTART_LOG", "restart.txt");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find('\n') != std::string::npos; }, milliseconds(5000)))
        << "no registration for a restart";
    const std::string all = ReadFile(log);
    EXPECT_EQ(all, "restart flags=3 command=none result=0x0\n")
        << "registered once, with RESTART_NO_CRASH | RESTART_NO_HANG and no command line, and accepted";
}

}  // namespace
}  // namespace e2e
