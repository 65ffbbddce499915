// A long run of the Linux build: the test build's strip through a million
// ticks (HALORA_FAST_TIMER: back to back, the process stopping itself high
// in the rise of the second breath and again after the ticks), with its
// memory, its resources on the X server (the X-Resource extension) and its
// pixels the same at the end as after the first breath. HALORA_SOAK_TICKS
// gives another count of ticks.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace e2e {
namespace {

// The state letter of a process (R, S, T for stopped, ...), '?' if gone.
char ProcessState(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

long ResidentKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// What the X server holds for the client that made window `w`: the count of
// each kind of resource (WINDOW, GC, PIXMAP, ...).
std::map<std::string, long> XResources(Window w) {
    std::map<std::string, long> out;
    int clientCount = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(Dpy(), &clientCount, &clients)) return out;
    for (int i = 0; i < clientCount; ++i) {
        if ((w & ~clients[i].resource_mask) != clients[i].resource_base) continue;
        int typeCount = 0;
        XResType* types = nullptr;
        if (XResQueryClientResources(Dpy(), clients[i].resource_base, &typeCount, &types)) {
            for (int t = 0; t < typeCount; ++t) {
                char* name = XGetAtomName(Dpy(), types[t].resource_type);
                out[name ? name : "?"] = static_cast<long>(types[t].count);
                XFree(name);
            }
            XFree(types);
        }
    }
    XFree(clients);
    return out;
}

std::string ResourceText(const std::map<std::string, long>& resources) {
    std::ostringstream s;
    for (const auto& [name, count] : resources) s << ' ' << name << '=' << count;
    return s.str();
}

struct Snapshot {
    long residentKb = 0;
    std::map<std::string, long> resources;
    Image picture;
};

class LinuxSoak : public AppTest {
protected:
    void SetUp() override {
        E2E_LINUX_ONLY("Halora.exe's soak is tests/soak/win");
    }
    void TearDown() override {
        if (pid_ > 0) kill(pid_, SIGCONT);
        AppTest::TearDown();
    }

    // Waits until the program has stopped itself, and looks at it.
    std::optional<Snapshot> AtStop(const XWin& strip, milliseconds timeout) {
        if (!WaitFor([&] { return ProcessState(pid_) == 'T'; }, timeout, milliseconds(20))) return std::nullopt;
        Snapshot s;
        s.residentKb = ResidentKb(pid_);
        s.resources = XResources(strip.id);
        // What it put on the screen reaches it while it is stopped.
        auto picture = Settled(strip.x, strip.y, StripW, StripH);
        if (picture) s.picture = *picture;
        return s;
    }

    pid_t pid_ = -1;
};

TEST_F(LinuxSoak, AMillionTicksLeaveMemoryXResourcesAndPixelsAsAfterTheFirstBreath) {
    const char* given = std::getenv("HALORA_SOAK_TICKS");
    char* rest = nullptr;
    const long ticks = given ? std::strtol(given, &rest, 10) : 1000000;
    ASSERT_TRUE(ticks > 0 && (!given || *rest == '\0'))
        << "HALORA_SOAK_TICKS=\"" << given << "\" is not a count of ticks";
    LaunchOptions o;
    o.testhooks = true;
    o.env["HALORA_FAST_TIMER"] = std::to_string(ticks);
    o.timeoutSeconds = 600;
    const XWin strip = Start(o);
    const auto pids = ListProperty(strip.id, "_NET_WM_PID", XA_CARDINAL);
    ASSERT_EQ(pids.size(), 1u) << "no _NET_WM_PID on the strip";
    pid_ = static_cast<pid_t>(pids[0]);

    const auto first = AtStop(strip, milliseconds(30000));
    ASSERT_TRUE(first) << "the program did not stop after its first breath";
    const Column column = ReadColumn(first->picture);
    ASSERT_TRUE(column.frameWhole && column.shaped && column.top < StripH - 100)
        << "no column high in the rise: " << first->picture.Save("soak-first");

    const auto start = Clock::now();
    kill(pid_, SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return ProcessState(pid_) != 'T'; }, milliseconds(5000))) << "it did not go on";
    const auto end = AtStop(strip, milliseconds(300000));
    ASSERT_TRUE(end) << "the program did not stop after " << ticks << " ticks";
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::cout << "soak: " << ticks << " ticks and the rest of a breath in " << seconds << " s ("
              << 1e6 * seconds / static_cast<double>(ticks) << " us a tick)\n"
              << "soak: resident " << first->residentKb << " kB after the first breath, " << end->residentKb
              << " kB at the end\n"
              << "soak: X resources after the first breath" << ResourceText(first->resources) << "\n"
              << "soak: X resources at the end           " << ResourceText(end->resources) << "\n";
    EXPECT_FALSE(first->resources.empty()) << "the X server lists no resources of the program";
    EXPECT_EQ(end->resources, first->resources);
    // A few pages of slack for what the libraries touch late; a leak of a
    // byte a tick is a megabyte.
    EXPECT_LE(end->residentKb, first->residentKb + 64);
    EXPECT_EQ(Compare(end->picture, first->picture, "soak-end"), "");
}

}  // namespace
}  // namespace e2e
