// Reads the strip straight from the X server, with CLOCK_MONOTONIC times, so
// that Halora's timing can be measured from the screen alone.
//
//   stripwatch wait <x> <y> <rrggbb>[,<rrggbb>...] <timeout_ms>
//       Prints "ready <ns>" once connected, then reads the pixel (x, y) every
//       millisecond until it has one of the colours: prints
//       "match <ns> <rrggbb>" and exits 0, or exits 1 after the timeout.
//
//   stripwatch column <left> <top> <x> <breaths> <timeout_ms> [<interval_us>]
//       Reads column x of the strip whose client area starts at (left, top)
//       every interval (default 500 us) and follows the top of the green
//       column in it: the first row of 1..398 that has the band colour of
//       column x, or 400 when there is none (the column is empty). From the
//       first start of a breath (the column goes from empty to a band at rows
//       385..398) it prints "E <ns> <top>" for every change, up to and
//       including the start that ends the given number of whole breaths, then
//       "samples <count> <mean gap us> <max gap us> <mean read us>".
//       Exits 2 on the timeout, after printing what it has.
//
//   stripwatch model <period> <x>
//       The same top, worked out with the core on a 14 x 400 canvas in
//       memory, after every tick of one whole breath at the period (taken in
//       the third breath, when the picture no longer depends on the start):
//       "T <tick> <top>", ticks from 1.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Painter.h"
#include "tests/support/FakeStrip.h"
#include "tests/support/StripColors.h"

namespace {

constexpr int StripW = 14;
constexpr int StripH = 400;
constexpr int Empty = StripH;

std::int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(std::int64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// 0x00BBGGRR, the program's colour form.
using Color = std::uint32_t;

Color FromRgbHex(const std::string& hex) {
    return halora_test::SwapRedBlue(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
}

std::string ToRgbHex(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", halora_test::SwapRedBlue(c));
    return buf;
}

class Screen {
public:
    Screen() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) {
            std::fprintf(stderr, "stripwatch: cannot open the display\n");
            std::exit(3);
        }
        root_ = DefaultRootWindow(dpy_);
    }
    ~Screen() { XCloseDisplay(dpy_); }

    // Pixels of a rectangle of the root window, row by row, as 0x00BBGGRR.
    bool Read(int x, int y, int w, int h, std::vector<Color>& out) {
        XImage* img = XGetImage(dpy_, root_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                                ZPixmap);
        if (!img) return false;
        out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const unsigned long p = XGetPixel(img, col, row);
                out[static_cast<std::size_t>(row * w + col)] =
                    static_cast<Color>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
            }
        XDestroyImage(img);
        return true;
    }

private:
    Display* dpy_;
    Window root_;
};

// The top of the green column in one column of the strip: the first row of
// the inside (1 .. H-2) that has the band colour, or Empty.
template <class PixelAt>
int TopOf(Color band, PixelAt&& at) {
    for (int y = 1; y < StripH - 1; ++y)
        if (at(y) == band) return y;
    return Empty;
}

int Wait(int argc, char** argv) {
    if (argc != 6) return 64;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    std::vector<Color> wanted;
    for (std::string list = argv[4]; !list.empty();) {
        const auto comma = list.find(',');
        wanted.push_back(FromRgbHex(list.substr(0, comma)));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    const std::int64_t deadline = NowNs() + std::atoll(argv[5]) * 1000000;
    Screen screen;
    std::vector<Color> px;
    std::printf("ready %lld\n", static_cast<long long>(NowNs()));
    std::fflush(stdout);
    for (std::int64_t next = NowNs(); NowNs() < deadline;) {
        const std::int64_t before = NowNs();
        if (screen.Read(x, y, 1, 1, px) && std::find(wanted.begin(), wanted.end(), px[0]) != wanted.end()) {
            std::printf("match %lld %s\n", static_cast<long long>((before + NowNs()) / 2), ToRgbHex(px[0]).c_str());
            return 0;
        }
        next = std::max(next + 1000000, NowNs());  // late: go on from now, no burst
        SleepUntil(next);
    }
    std::printf("timeout\n");
    return 1;
}

int Column(int argc, char** argv) {
    if (argc != 7 && argc != 8) return 64;
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]), x = std::atoi(argv[4]);
    const int breaths = std::atoi(argv[5]);
    const std::int64_t deadline = NowNs() + std::atoll(argv[6]) * 1000000;
    const std::int64_t interval = (argc == 8 ? std::atoll(argv[7]) : 500) * 1000;
    if (x < 1 || x > 12 || breaths < 1) return 64;
    const Color band = core::BandColors[static_cast<std::size_t>(x - 1)];

    Screen screen;
    std::vector<Color> px;
    int last = -1, starts = 0;
    long long samples = 0;
    std::int64_t firstSample = 0, lastSample = 0, maxGap = 0, readNs = 0;
    for (std::int64_t next = NowNs(); NowNs() < deadline;) {
        const std::int64_t before = NowNs();
        if (!screen.Read(left + x, top, 1, StripH, px)) {
            std::fprintf(stderr, "stripwatch: the strip cannot be read\n");
            return 3;
        }
        const std::int64_t after = NowNs();
        const std::int64_t t = (before + after) / 2;
        readNs += after - before;
        if (samples++ == 0) firstSample = t;
        else maxGap = std::max(maxGap, t - lastSample);
        lastSample = t;

        const int now = TopOf(band, [&](int y) { return px[static_cast<std::size_t>(y)]; });
        if (now != last) {
            const bool start = last == Empty && now >= StripH - 15 && now <= StripH - 2;
            if (start) ++starts;
            if (starts > 0) std::printf("E %lld %d\n", static_cast<long long>(t), now);
            last = now;
            if (starts == breaths + 1) break;
        }
        next = std::max(next + interval, NowNs());  // late: go on from now, no burst
        SleepUntil(next);
    }
    const double meanGap = samples > 1 ? static_cast<double>(lastSample - firstSample) / 1e3 / static_cast<double>(samples - 1) : 0;
    std::printf("samples %lld %.1f %.1f %.1f\n", samples, meanGap, static_cast<double>(maxGap) / 1e3,
                samples ? static_cast<double>(readNs) / 1e3 / static_cast<double>(samples) : 0.0);
    return starts == breaths + 1 ? 0 : 2;
}

int Model(int argc, char** argv) {
    if (argc != 4) return 64;
    const int period = std::atoi(argv[2]), x = std::atoi(argv[3]);
    if (x < 1 || x > 12) return 64;
    const Color band = core::BandColors[static_cast<std::size_t>(x - 1)];
    halora_test::FakeStrip strip(period, StripW, StripH);
    core::PaintFrame(strip.canvas);
    strip.Start();
    int breath = 1, tick = 0;
    while (breath <= 3 && strip.Tick()) {
        const bool ended = strip.cycle.Phase() == core::Phase::Rising && strip.cycle.Level() == 0;
        if (breath == 3)
            std::printf("T %d %d\n", ++tick, TopOf(band, [&](int y) { return strip.canvas.Pixel(x, y); }));
        if (ended) ++breath;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    int rc = 64;
    if (cmd == "wait") rc = Wait(argc, argv);
    else if (cmd == "column") rc = Column(argc, argv);
    else if (cmd == "model") rc = Model(argc, argv);
    if (rc == 64)
        std::fprintf(stderr,
                     "usage: stripwatch wait <x> <y> <rrggbb>[,...] <timeout_ms>\n"
                     "       stripwatch column <left> <top> <x> <breaths> <timeout_ms> [<interval_us>]\n"
                     "       stripwatch model <period> <x>\n");
    return rc;
}
