// A storm of random input against the shipped program: right clicks and every
// menu command, the About box closed every way, the web-site command with a
// recording opener, left drags, middle clicks and menus dismissed. The
// program has to come out of it alive, with one period marked, the one in
// its title, a breathing column, one opener call per site command and a
// clean exit.
//
// The storm is seeded: the same seed makes the same choices. It runs
// HALORA_STORM_ACTIONS actions (500), each awaited to its end, from the
// seed HALORA_STORM_SEED (1); a failure names the seed.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// Kept between the strip and the screen's edges, beyond the window
// manager's edge resistance.
constexpr int Margin = 40;
// How far short of the pointer the window manager may hold a dragged window
// at the edge of another one.
constexpr int Resistance = 10;

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What the storm did, by kind, and the time each kind took.
class Counts {
public:
    void Add(const std::string& kind, bool rightClick, double ms) {
        ++n_[kind];
        ms_[kind] += ms;
        ++total_;
        rightClicks_ += rightClick;
    }
    int Total() const { return total_; }
    int RightClicks() const { return rightClicks_; }
    int operator[](const std::string& kind) const {
        const auto it = n_.find(kind);
        return it == n_.end() ? 0 : it->second;
    }
    std::string Text() const {
        std::string s;
        for (const auto& [k, v] : n_)
            s += "  " + k + ": " + std::to_string(v) + " (" + std::to_string(static_cast<int>(ms_.at(k) / v)) +
                 " ms each)\n";
        return s;
    }

private:
    std::map<std::string, int> n_;
    std::map<std::string, double> ms_;
    int total_ = 0, rightClicks_ = 0;
};

class Storm {
public:
    Storm(App& app, const MenuLayout& layout, std::uint32_t seed) : app_(app), layout_(layout), rng_(seed) {
        for (const auto& r : layout.top) {
            menuRight_ = std::max(menuRight_, static_cast<int>(r.right));
            menuBottom_ = std::max(menuBottom_, static_cast<int>(r.bottom));
        }
        for (const auto& r : layout.sub) {
            menuRight_ = std::max(menuRight_, static_cast<int>(r.right));
            menuBottom_ = std::max(menuBottom_, static_cast<int>(r.bottom));
        }
        // Room for both menu levels right of and below a click on the strip,
        // and the strip kept away from the empty place of the desktop.
        maxX_ = Screen().width - StripW - menuRight_ - Margin;
        maxY_ = std::min(Screen().height - StripH - Margin, Screen().height - menuBottom_ - Margin - 20);
    }

    int Period() const { return period_; }
    const Counts& Done() const { return counts_; }
    int Sites() const { return counts_["site command"]; }

    // Where the strip is, as the storm has moved it.
    std::pair<int, int> At() const { return {x_, y_}; }

    // Checks that the program is at rest where the storm left it: the strip
    // in its place, no menu and no box (as App finds them, in one look).
    std::string Quiet() {
        std::string fault;
        const bool calm = WaitFor([&] {
            bool strip = false;
            int menus = 0, boxes = 0;
            for (const auto& w : ViewableWindowsOfClass(AppClass)) {
                const WinKind kind = KindOf(w);
                if (kind == WinKind::Strip) {
                    if (w.x != x_ || w.y != y_)
                        fault = "the strip is at " + std::to_string(w.x) + "," + std::to_string(w.y) + ", not at " +
                                std::to_string(x_) + "," + std::to_string(y_);
                    else
                        strip = true;
                }
                menus += kind == WinKind::Menu;
                boxes += kind == WinKind::Box;
            }
            if (strip && !menus && !boxes) return true;
            if (strip) fault = menus ? "a menu stays open" : "a box stays open";
            else if (fault.empty()) fault = "the strip is not on the screen";
            return false;
        }, milliseconds(3000), milliseconds(2));
        if (calm) return {};
        return app_.Running() ? fault : "the program has ended";
    }

    // The frame is whole once the program has repainted what a menu or a box
    // covered; a frame left broken is not.
    std::string FrameWhole() {
        return FrameFaultOnceRepainted([&] { return Grab(x_, y_, StripW, StripH); });
    }

    // One random action; the reason on failure. `what` tells what it was.
    std::string Step(std::string& what) {
        const auto t0 = Clock::now();
        kind_.clear();
        rightClick_ = false;
        const int r = Uniform(0, 99);
        const std::string fault = r < 38 ? ChoosePeriodAt(what) :
                                  r < 50 ? About(what) :
                                  r < 54 ? SiteCommand(what) :
                                  r < 64 ? Drag(what) :
                                  r < 70 ? Middle(what) :
                                           Dismiss(what);
        if (fault.empty())
            counts_.Add(kind_, rightClick_, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        return fault;
    }

    // The final close from the menu.
    bool Close() {
        return ChooseTop(ClickPoint(), layout_, ItemClose);
    }

    // A point of the strip where both menu levels open in full.
    Point ClickPoint() {
        const int lastRow = std::min(StripH - 1, Screen().height - menuBottom_ - Margin - y_);
        return {x_ + Uniform(0, StripW - 1), y_ + Uniform(0, lastRow)};
    }

private:
    void Record(const std::string& kind, bool rightClick) {
        kind_ = kind;
        rightClick_ = rightClick;
    }

    int Uniform(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<std::uint32_t>(hi - lo + 1)); }

    std::string ChoosePeriodAt(std::string& what) {
        // Now and then the period already marked.
        int seconds = period_;
        if (Uniform(0, 5) != 0)
            while (seconds == period_) seconds = Periods[Uniform(0, 11)];
        const std::string kind = seconds == period_ ? "period, the one marked" :
                                 seconds < 10       ? "period, one digit" :
                                                      "period, two digits";
        what = kind + " " + std::to_string(seconds);
        const auto [cx, cy] = ClickPoint();
        std::string why;
        if (!ChoosePeriod({cx, cy}, layout_, seconds, &why))
            return "choosing " + std::to_string(seconds) + " s from a menu at " + std::to_string(cx) + "," +
                   std::to_string(cy) + " failed: " + why;
        period_ = seconds;
        const std::string title = std::to_string(seconds) + " сек.";
        if (!WaitFor([&] { return app_.Title() == title; }, milliseconds(3000)))
            return "the title is \"" + app_.Title() + "\", not \"" + title + "\"";
        Record(kind, true);
        return {};
    }

    std::string About(std::string& what) {
        const int how = aboutTurn_++ % 3;
        const char* const kinds[] = {"About, closed with Enter", "About, closed with Esc", "About, closed with OK"};
        what = kinds[how];
        if (std::string why; !ChooseTop(ClickPoint(), layout_, ItemAbout, &why)) return "choosing About failed: " + why;
        std::vector<XWin> boxes;
        if (!WaitFor([&] { return app_.BoxUp("Information"); }, milliseconds(5000))) return "no About box";
        boxes = app_.Boxes();
        if (boxes.size() != 1) return std::to_string(boxes.size()) + " boxes are open";
        const XWin box = boxes[0];
        switch (how) {
        case 0:
        case 1:
            if (!WaitFocus(box.id)) return "the About box does not get the focus";
            Key(how == 0 ? "Return" : "Escape");
            break;
        default: {
            const auto ok = OkButton(box);
            if (!ok) return "no OK button in the About box";
            Click(ok->first, ok->second);
        }
        }
        if (!WaitFor([&] { return !app_.BoxUp("Information"); }, milliseconds(5000)))
            return "the About box did not close";
        Record(what, true);
        return {};
    }

    // The middle of the box's OK button on the screen, looked up once for
    // each place of the box.
    std::optional<std::pair<int, int>> OkButton(const XWin& box) {
        if (okFor_ && okFor_->first == std::make_pair(box.x, box.y)) return okFor_->second;
        const auto mid = e2e::OkButton(box, {"information", "Information", AboutText});
        if (mid) okFor_ = std::make_pair(std::make_pair(box.x, box.y), *mid);
        return mid;
    }

    std::string SiteCommand(std::string& what) {
        what = "site command";
        if (std::string why; !ChooseTop(ClickPoint(), layout_, ItemSite, &why))
            return "choosing the site command failed: " + why;
        Record(what, true);
        return {};
    }

    std::string Drag(std::string& what) {
        // Away from the middle of the screen it goes back towards it.
        const bool home = std::abs(x_ - StripX()) > 500 || std::abs(y_ - StripY()) > 200;
        int tx, ty;
        if (home) {
            tx = StripX() + Uniform(-100, 100);
            ty = StripY() + Uniform(-100, 100);
        } else {
            tx = x_ + Uniform(-300, 300);
            ty = y_ + Uniform(-200, 200);
        }
        tx = std::clamp(tx, 150, maxX_);
        ty = std::clamp(ty, Margin, maxY_);
        what = std::string(home ? "drag back to the middle" : "drag") + " from " + std::to_string(x_) + "," +
               std::to_string(y_) + " to " + std::to_string(tx) + "," + std::to_string(ty);
        const int gx = Uniform(0, StripW - 1), gy = Uniform(0, StripH - 1);
        const int dx = tx - x_, dy = ty - y_;
        MoveMouse(x_ + gx, y_ + gy);
        std::optional<MoveRequestWatch> watch;
        if (Target().moveByWindowManager) watch.emplace();
        Button(1, true);
        if (watch && !watch->Wait(milliseconds(3000))) {
            Button(1, false);
            return "the press did not hand the move to the window manager";
        }
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) MoveMouse(x_ + gx + dx * i / steps, y_ + gy + dy * i / steps);
        // The window manager may take over the move after the last motion:
        // nudge the pointer until the strip has followed it. It may hold
        // the strip a few pixels short where an edge meets the edge of
        // another window (its edge resistance).
        std::optional<XWin> s;
        auto near = [&] {
            s = app_.FindStrip();
            return s && std::abs(s->x - tx) <= Resistance && std::abs(s->y - ty) <= Resistance;
        };
        bool there = WaitFor(near, milliseconds(150), milliseconds(2));
        // Nudges for five seconds at the most: a busy machine only takes longer.
        for (const auto end = Clock::now() + milliseconds(5000); !there && Clock::now() < end;) {
            MoveMouse(tx + gx + 1, ty + gy);
            MoveMouse(tx + gx, ty + gy);
            there = WaitFor(near, milliseconds(100), milliseconds(2));
        }
        Button(1, false);
        if (!there) {
            std::string where = s ? "the strip is at " + std::to_string(s->x) + "," + std::to_string(s->y) +
                                        " during the drag"
                                  : "the strip is gone during the drag";
            where += " (pressed at " + std::to_string(x_ + gx) + "," + std::to_string(y_ + gy) + ")";
            if (Target().win32Side)
                if (const auto w = FindWin(ProbeList(), "TMainForm"))
                    where += "; Halora.exe has it at " + std::to_string(w->rect.left) + "," +
                             std::to_string(w->rect.top);
            return where;
        }
        // Where it comes to rest after the release.
        std::pair<int, int> last{s->x, s->y};
        int same = 0;
        WaitFor([&] {
            const auto now = app_.FindStrip();
            if (!now) return false;
            same = std::make_pair(now->x, now->y) == last ? same + 1 : 0;
            last = {now->x, now->y};
            return same >= 3;
        }, milliseconds(3000), milliseconds(10));
        if (std::abs(last.first - tx) > Resistance || std::abs(last.second - ty) > Resistance)
            return "the strip came to rest at " + std::to_string(last.first) + "," + std::to_string(last.second);
        x_ = last.first;
        y_ = last.second;
        Record(home ? "left drag back to the middle" : "left drag", false);
        return {};
    }

    std::string Middle(std::string& what) {
        const auto [cx, cy] = ClickPoint();
        if (Uniform(0, 1) == 0) {
            what = "middle click";
            Click(cx, cy, 2);
        } else {
            what = "middle drag";
            MoveMouse(cx, cy);
            Button(2, true);
            for (int i = 1; i <= 4; ++i) MoveMouse(cx + 20 * i, cy + 10 * i);
            Button(2, false);
        }
        Record(what, false);
        return {};
    }

    std::string Dismiss(std::string& what) {
        const bool escape = Uniform(0, 1) == 0, sub = Uniform(0, 2) == 0;
        what = std::string("right click dismissed with ") + (escape ? "Esc" : "a click on the desktop") +
               (sub ? ", submenu open" : "");
        const auto [cx, cy] = ClickPoint();
        Click(cx, cy, 3);
        auto topAt = [&] {
            for (const auto& m : app_.Menus())
                if (m.x == cx && m.y == cy) return true;
            return false;
        };
        if (!WaitFor(topAt, milliseconds(5000))) return "no menu at " + std::to_string(cx) + "," + std::to_string(cy);
        if (sub) {
            const auto& t = layout_.top[ItemTrack];
            Click(cx + static_cast<int>((t.left + t.right) / 2), cy + static_cast<int>((t.top + t.bottom) / 2));
            if (!WaitFor([&] { return app_.Menus().size() == 2; }, milliseconds(5000))) return "no submenu";
        }
        // A menu on the screen may not take input yet on a busy machine: it
        // does once it is drawn, its picture standing still.
        for (const auto& m : app_.Menus()) Settled(m.x, m.y, m.width, m.height);
        if (escape) {
            // Esc closes one level at a time.
            for (std::size_t open = app_.Menus().size(); open > 0; --open) {
                Key("Escape");
                if (!WaitFor([&] { return app_.Menus().size() < open; }, milliseconds(3000)))
                    return "Esc did not close a menu level";
            }
        } else {
            Click(EmptyPlace().x, EmptyPlace().y);
            if (!WaitFor([&] { return app_.Menus().empty(); }, milliseconds(3000)))
                return "a click on the desktop did not close the menu";
        }
        Record(what, true);
        return {};
    }

    App& app_;
    const MenuLayout& layout_;
    std::mt19937 rng_;
    int x_ = StripX(), y_ = StripY();
    int period_ = 4;
    int menuRight_ = 0, menuBottom_ = 0, maxX_ = 0, maxY_ = 0;
    int aboutTurn_ = 0;  // Enter, Esc and OK in turn
    std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> okFor_;
    Counts counts_;
    std::string kind_;
    bool rightClick_ = false;
};

class StormTest : public AppTest {};

TEST_F(StormTest, RandomInputLeavesTheProgramWholeAndConsistent) {
    const auto seed = static_cast<std::uint32_t>(EnvNumber("HALORA_STORM_SEED", 1));
    const long actions = EnvNumber("HALORA_STORM_ACTIONS", 500);
    SCOPED_TRACE("storm seed " + std::to_string(seed) + ": HALORA_STORM_SEED=" + std::to_string(seed) +
                 " repeats its choices");
    RecordProperty("seed", std::to_string(seed));

    const OpenerStub opener("storm-opener");
    LaunchOptions o;
    opener.Apply(o);
    o.timeoutSeconds = 600;
    Start(o);
    ASSERT_TRUE(app_.FindStrip());

    Storm storm(app_, Layout(), seed);
    std::deque<std::string> recent;
    auto history = [&] {
        std::string s;
        for (const auto& r : recent) s += "\n  " + r;
        return s;
    };
    const auto start = Clock::now();
    while (storm.Done().Total() < actions) {
        ASSERT_EQ(storm.Quiet(), "") << "after:" << history();
        if (storm.Done().Total() % 10 == 9) {
            ASSERT_EQ(storm.FrameWhole(), "") << "after:" << history();
        }
        std::string what;
        const std::string fault = storm.Step(what);
        recent.push_back(what);
        if (recent.size() > 8) recent.pop_front();
        ASSERT_EQ(fault, "") << "action " << storm.Done().Total() + 1 << ":" << history();
    }
    ASSERT_EQ(storm.Quiet(), "") << "after:" << history();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    std::cout << "storm: " << storm.Done().Total() << " actions, " << storm.Done().RightClicks()
              << " of them right clicks, in " << static_cast<double>(took) / 1000 << " s\n"
              << storm.Done().Text() << std::flush;
    RecordProperty("actions", storm.Done().Total());
    RecordProperty("right_clicks", storm.Done().RightClicks());
    RecordProperty("milliseconds", static_cast<int>(took));

    // Alive, with the title of the last period chosen.
    ASSERT_TRUE(app_.Running());
    const std::string title = std::to_string(storm.Period()) + " сек.";
    EXPECT_EQ(app_.Title(), title);

    // One period marked, the one in the title: the menu looks exactly like a
    // reference menu with that period marked.
    {
        const Reference ref = ReferenceMenu(ReferencePoint, PeriodIndex(storm.Period()));
        const auto shots = OpenAppMenu(storm.ClickPoint(), ref.layout);
        ASSERT_TRUE(shots) << "the menu did not open with its submenu";
        const std::string tag = "storm-menu-" + std::to_string(storm.Period());
        EXPECT_EQ(Compare(shots->sub, ref.shots.sub, tag + "-periods"), "")
            << "the marks are not on " << storm.Period() << " s alone";
        EXPECT_EQ(Compare(shots->top, ref.shots.top, tag + "-top"), "");
        ASSERT_TRUE(CloseMenus(AppClass));
    }

    // The column still breathes, in pictures that the painter makes: white
    // above, the band's colours from the top row down, the frame whole.
    {
        const auto [sx, sy] = storm.At();
        const auto grab = [&, sx = sx, sy = sy] { return Grab(sx, sy, StripW, StripH); };
        const auto fault = [](const Image& img) -> std::string {
            const Column c = ReadColumn(img);
            if (c.frameWhole && c.shaped) return {};
            return std::string("frame ") + (c.frameWhole ? "whole" : FrameFault(img)) + ", column " +
                   (c.shaped ? "shaped" : "broken");
        };
        // Where a closed menu leaves its part of the strip to a repaint, the
        // next rise paints the column whole again, within a breath.
        if (Target().closedMenuRepaints)
            WaitFor([&] { return fault(grab()).empty(); }, milliseconds((storm.Period() + 2) * 1000), milliseconds(2));
        // Watched until the column has moved three times.
        std::vector<int> tops;
        const auto end = Clock::now() + milliseconds(10000);
        while (tops.size() < 4 && Clock::now() < end) {
            const Look look = LookFor(grab, fault);
            ASSERT_EQ(look.fault, "") << "a picture the painter never makes: " << look.picture.Save("storm-column");
            const int top = ReadColumn(look.picture).top;
            if (tops.empty() || tops.back() != top) tops.push_back(top);
        }
        EXPECT_EQ(tops.size(), 4u) << "the column stood still";
    }

    // The opener was called once per site command, with the address alone.
    const int sites = storm.Sites();
    const std::string want = Repeat(std::string("1\n") + Target().openedAddress + "\n", sites);
    EXPECT_TRUE(WaitFor([&] { return opener.Calls().size() >= want.size(); }, milliseconds(20000), milliseconds(20)))
        << "the opener was called for " << sites << " site commands as:\n" << opener.Calls();
    // Nothing more comes.
    EXPECT_FALSE(WaitFor([&] { return opener.Calls().size() > want.size(); }, milliseconds(500)));
    EXPECT_EQ(opener.Calls(), want);

    // And it closes from the menu with code 0.
    ASSERT_TRUE(storm.Close());
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after the close command";
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace e2e
