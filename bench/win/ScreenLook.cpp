// ScreenLook.exe: what one look at the screens costs, for the ways a program
// can tell that they changed. Halora.exe looks once a second on a timer of
// its own, because Wine sends no message when an X server changes its size.
//
//   ScreenLook.exe [looks]
//
// Prints, for each way, the median of `looks` single looks (default 200),
// each after a pause of 20 ms so that none finds what the one before it left
// in a cache, in microseconds:
//   LOOK name=... median_us=...

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double NowUs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

volatile long sink = 0;

// Five system metrics: the virtual screen and the number of screens.
void FiveMetrics() {
    sink = sink + GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_YVIRTUALSCREEN) +
           GetSystemMetrics(SM_CXVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) +
           GetSystemMetrics(SM_CMONITORS);
}

// The desktop window's rectangle, one call (what Halora.exe looks at).
void DesktopRect() {
    RECT rc;
    GetWindowRect(GetDesktopWindow(), &rc);
    sink = sink + rc.right;
}

BOOL CALLBACK CountScreen(HMONITOR, HDC, LPRECT, LPARAM n) {
    ++*reinterpret_cast<int*>(n);
    return TRUE;
}

// Every screen, as the fit after a change reads them.
void EnumScreens() {
    int n = 0;
    EnumDisplayMonitors(nullptr, nullptr, &CountScreen, reinterpret_cast<LPARAM>(&n));
    sink = sink + n;
}

}  // namespace

int main(int argc, char** argv) {
    const int looks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    struct Way {
        const char* name;
        void (*look)();
    };
    const Way ways[] = {{"five-metrics", &FiveMetrics}, {"desktop-rect", &DesktopRect}, {"enum-screens", &EnumScreens}};
    std::vector<std::vector<double>> times(std::size(ways));
    for (int i = 0; i < looks; ++i)
        for (std::size_t w = 0; w < std::size(ways); ++w) {
            Sleep(20);
            const double t0 = NowUs();
            ways[w].look();
            times[w].push_back(NowUs() - t0);
        }
    for (std::size_t w = 0; w < std::size(ways); ++w) {
        auto& t = times[w];
        std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
        std::printf("LOOK name=%s median_us=%.1f\n", ways[w].name, t[t.size() / 2]);
    }
    return 0;
}
