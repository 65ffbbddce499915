/*
 * Runs the native build and its probe from paths in the environment and judges the program's
 * message boxes against pictures of the probe's. StartSession has to come first, as the commands
 * and the reference file use the paths it stores. Both box checks go through BoxReference, which
 * shows the probe's box for a given icon, caption and text at the first request and answers later
 * ones from a cache. The content check compares pictures, while the button lookup takes the place
 * of OK from the same reference.
 */
#include "tests/e2e/LinuxPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

LinuxPlatform::LinuxPlatform()
    : Platform(Traits{Build::Linux, "linux", "Halora", "Probe", true, true, "https://kolmeta.ru", false, true,
                      62.5}) {}

namespace {

struct ReferenceBox {
    Image picture;
    WinRect ok;  // relative to the box's client area
};

// The probe's box for `want`, shown once a run, its picture taken and closed.
const ReferenceBox& BoxReference(const LinuxPlatform& platform, const std::string& workDir, const ExpectedBox& want) {
    // Lives as long as the harness. Map entries do not move, so the references handed out stay
    // valid as others are added.
    static std::map<std::string, ReferenceBox> cache;
    const std::string key = want.icon + "\n" + want.caption + "\n" + want.text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::string out = workDir + "/reference-box.txt";
    // The probe's output is appended, so a READY left by an earlier box would end the wait below
    // too soon.
    std::ofstream(out, std::ios::trunc).close();
    // Low at the left, where neither the strip nor the program's boxes come,
    // so that nothing covers it.
    const int low = Screen().height - 140;
    Process probe =
        Process::Start(platform.ProbeCommand({"box", want.icon, want.caption, want.text, "0", std::to_string(low)}, 60),
                       {}, out);
    auto read = [&] { return ReadFile(out); };
    if (!WaitFor([&] { return read().find("READY") != std::string::npos; }, milliseconds(30000), milliseconds(10)))
        throw std::runtime_error("the reference box did not open: " + read());
    WinRect box, ok;
    const std::string text = read();
    std::sscanf(text.c_str() + text.find("BOX rect="), "BOX rect=%ld,%ld,%ld,%ld", &box.left, &box.top, &box.right,
                &box.bottom);
    std::sscanf(text.c_str() + text.find("BUTTON rect="), "BUTTON rect=%ld,%ld,%ld,%ld", &ok.left, &ok.top,
                &ok.right, &ok.bottom);
    ReferenceBox ref;
    // From screen to box coordinates: a button at 180 in a box at 100 is kept as 80, which then
    // fits the program's box wherever it stands.
    ref.ok = {ok.left - box.left, ok.top - box.top, ok.right - box.left, ok.bottom - box.top};
    // CheckBoxContent parks the pointer at the same spot, so both pictures are taken under the
    // same conditions.
    MoveMouse(5, 5);
    auto picture = SettledDrawn(static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.Width()),
                                static_cast<int>(box.Height()));
    // Sent before the picture is checked, so the probe's box is closed even when it did not
    // settle.
    Key("Escape");
    if (!probe.Wait(milliseconds(10000))) throw std::runtime_error("the reference box did not close");
    if (!picture) throw std::runtime_error("the reference box did not settle");
    ref.picture = std::move(*picture);
    // Reached only on success: after a throw nothing is cached, and the next call shows the box
    // again.
    return cache.emplace(key, std::move(ref)).first->second;
}

}  // namespace

void LinuxPlatform::StartSession(const std::string& workDir) {
    buildDir_ = NeedEnv("HALORA_LINUX_BUILD_DIR");
    probe_ = NeedEnv("HALORA_LINUX_PROBE");
    workDir_ = workDir;
}

std::vector<std::string> LinuxPlatform::ProgramCommand(bool testhooks, int show) const {
    // A negative `show` means that none was asked for.
    if (show >= 0) throw std::invalid_argument("show commands are the Windows launcher's");
    return {buildDir_ + (testhooks ? "/halora-testhooks" : "/halora")};
}

std::vector<std::string> LinuxPlatform::ProbeCommand(const std::vector<std::string>& args, int timeoutSeconds) const {
    // The `timeout` command ends a probe that outlasts its seconds, even if nobody waits for it.
    std::vector<std::string> argv = {"timeout", std::to_string(timeoutSeconds), probe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string LinuxPlatform::CheckBoxContent(const XWin& box, const ExpectedBox& want) const {
    const ReferenceBox& ref = BoxReference(*this, workDir_, want);
    MoveMouse(5, 5);
    // Photographed where it is, read again after the picture: the window
    // manager may still move it by a pixel as it places it.
    for (const auto end = Clock::now() + milliseconds(10000);;) {
        const auto before = Describe(box.id);
        if (!before) return "the box is gone";
        const auto got = SettledDrawn(before->x, before->y, before->width, before->height);
        if (!got) return "the box does not settle";
        const auto after = Describe(box.id);
        // Equal places before and after mean that the picture holds the whole box and not a
        // shifted cut of it; otherwise another round is taken.
        if (after && after->x == before->x && after->y == before->y) return Compare(*got, ref.picture, "box");
        // Checked only after a full round, so the box gets at least one look however long settling
        // took.
        if (Clock::now() > end) return "the box keeps moving";
    }
}

std::optional<std::pair<int, int>> LinuxPlatform::OkButton(const XWin& box, const ExpectedBox& want) const {
    const WinRect ok = BoxReference(*this, workDir_, want).ok;
    // The middle of the button: edges 80 and 160 give 120, which in a box at x 500 is 620 on the
    // screen.
    return std::make_pair(box.x + static_cast<int>((ok.left + ok.right) / 2),
                          box.y + static_cast<int>((ok.top + ok.bottom) / 2));
}

}  // namespace e2e
