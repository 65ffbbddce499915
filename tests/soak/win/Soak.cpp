// A long run of the real strip: its window, canvas and tick handler driven
// through a million ticks as fast as they go, with period changes between.
// Proves that no handle leaks, that memory stays flat and that the window
// ends with the pixels the in-memory canvas gives for the same run.
//
// Usage: soak.exe [ticks]   (default 1000000); exit code 0 when all holds.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <vector>

#include "windows/MainForm.h"
#include "windows/forms/TestHooks.h"
#include "core/Content.h"
#include "tests/support/FakeStrip.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        std::printf("FAIL: %s\n", what);
    }
}

struct Memory {
    SIZE_T privateBytes, workingSet;
};

Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    // Some platforms leave the private figure empty; the commit charge is the same thing there.
    return {pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage, pmc.WorkingSetSize};
}

void CheckMenuAgrees(const std::vector<forms::TMenuItem*>& items) {
    int checked = 0;
    for (auto* item : items)
        if (item->Checked()) {
            ++checked;
            Check(item->Tag == MainForm->Period, "the checked item is the period");
        }
    Check(checked == 1, "exactly one period item is checked");
    Check(forms::Application->Title() == forms::Widen(core::TitleFor(MainForm->Period)), "the title shows the period");
}

// Pixels of the window that differ from the replay's canvas.
long WrongPixels(const core::MemoryCanvas& expected) {
    const HWND wnd = MainForm->Handle();
    const HDC dc = GetDC(wnd);
    long wrong = 0;
    for (int y = 0; y < expected.ClientHeight(); ++y)
        for (int x = 0; x < expected.ClientWidth(); ++x)
            if (GetPixel(dc, x, y) != expected.Pixel(x, y)) ++wrong;
    ReleaseDC(wnd, dc);
    return wrong;
}

long long MilliNow() { return static_cast<long long>(GetTickCount64()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t* rest = nullptr;
    const long total = argc > 1 ? std::wcstol(argv[1], &rest, 10) : 1000000;
    // A tenth of the ticks warms up: fewer than ten would measure nothing.
    if (total < 10 || (rest && *rest)) {
        std::printf("the ticks are a count of at least 10, not \"%ls\"\nSOAK FAILED\n", argv[1]);
        return 1;
    }
    std::optional<forms::TApplication> application;
    application.emplace();
    forms::Application->Initialize();
    forms::Application->CreateForm(MainForm);

    // Shown as at start-up (runs Begin), then painted once; from here on
    // only the ticks sent below reach the strip, since no message is taken
    // from the queue.
    halora_test::FakeStrip replay;  // the same run on memory
    MainForm->Show(SW_SHOWNORMAL);
    replay.Start();
    UpdateWindow(MainForm->Handle());

    const HWND timer = FindWindowExW(HWND_MESSAGE, nullptr, L"HaloraTimer", nullptr);
    Check(timer != nullptr, "the strip's timer window exists");
    const std::vector<forms::TMenuItem*>& items = MainForm->miTrack->Items();
    const HANDLE self = GetCurrentProcess();

    // The first tick, after which the layer holds what it holds for good.
    SendMessageW(timer, WM_TIMER, 1, 0);
    replay.Tick();
    const long handles0 = forms::hooks::LiveHandles();
    const DWORD gdi0 = GetGuiResources(self, GR_GDIOBJECTS), user0 = GetGuiResources(self, GR_USEROBJECTS);
    Memory warm{};
    long handleMismatches = 0, periodChanges = 0, pictureChecks = 0, wrongPictures = 0;
    const long warmup = total / 10;
    const long long start = MilliNow();

    for (long i = 1; i <= total; ++i) {
        SendMessageW(timer, WM_TIMER, 1, 0);
        replay.Tick();
        if (forms::hooks::LiveHandles() != handles0) ++handleMismatches;
        if (i % 7919 == 0) {  // a look and a period change now and then, at every point of a breath
            ++pictureChecks;
            if (WrongPixels(replay.canvas) != 0) ++wrongPictures;
            forms::TMenuItem* item = items[static_cast<std::size_t>(periodChanges++) % items.size()];
            item->Click();
            replay.period = item->Tag;
            CheckMenuAgrees(items);
        }
        if (i == warmup) warm = MemoryNow();
    }
    const long long elapsed = MilliNow() - start;
    const Memory end = MemoryNow();
    const DWORD gdi1 = GetGuiResources(self, GR_GDIOBJECTS), user1 = GetGuiResources(self, GR_USEROBJECTS);

    const long wrongPixels = WrongPixels(replay.canvas);

    std::printf("ticks: %ld in %lld ms (%.2f us per tick), period changes: %ld\n", total, elapsed,
                1000.0 * static_cast<double>(elapsed) / static_cast<double>(total), periodChanges);
    std::printf("live handles of the layer: %ld before, %ld after, ticks that ended with another count: %ld\n",
                handles0, forms::hooks::LiveHandles(), handleMismatches);
    std::printf("GetGuiResources: GDI %lu -> %lu, USER %lu -> %lu%s\n", gdi0, gdi1, user0, user1,
                gdi0 == 0 && gdi1 == 0 ? " (not reported by this platform)" : "");
    std::printf("private bytes: %zu KB after %ld ticks, %zu KB at the end; working set %zu KB -> %zu KB\n",
                warm.privateBytes / 1024, warmup, end.privateBytes / 1024, warm.workingSet / 1024,
                end.workingSet / 1024);
    std::printf("pixels differing from the in-memory canvas: %ld of 5600 at the end; "
                "%ld of %ld pictures on the way differed\n", wrongPixels, wrongPictures, pictureChecks);

    Check(handleMismatches == 0, "every tick gives back what it takes");
    Check(gdi1 == gdi0 && user1 == user0, "the system's GDI and USER counts are unchanged");
    Check(end.privateBytes <= warm.privateBytes + 256 * 1024, "private memory stays flat");
    Check(end.workingSet <= warm.workingSet + 256 * 1024, "resident memory stays flat");
    Check(wrongPixels == 0 && wrongPictures == 0, "the window shows what the in-memory canvas holds");
    std::printf(failures ? "SOAK FAILED\n" : "SOAK PASSED\n");
    return failures ? 1 : 0;
}
