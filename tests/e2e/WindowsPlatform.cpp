/*
 * Runs the program and probe.exe under Wine and reads the program's windows from the Win32 side.
 * StartSession comes first: it fills the paths and logs that SignIn and the command builders use,
 * then brings up a wineserver that stays until StopSession. Each look at the windows is a new run
 * of the probe, whose printed lines go through Fields into maps and from there into WinInfo or
 * SendAnswer. A session that cannot start and a window list that cannot be read throw; the message
 * box checks report through their return value.
 */
#include "tests/e2e/WindowsPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// The two Wine texts are set only when HALORA_WINE is exactly "10"; unset or with another value,
// both keep their defaults.
Traits WindowsTraits() {
    Traits t{Build::Windows, "windows", "halora.exe", "probe.exe", false, false, "https://kolmeta.ru/", true, false, 50.0};
    const char* wine = std::getenv("HALORA_WINE");
    if (wine && std::string(wine) == "10") {
        t.closedMenuRepaints =
            "Wine 10 has the strip repaint what a closed menu covered, which whitens the column there; Windows "
            "restores it from the menu's saved bits without WM_PAINT (\"Window Class Styles\", CS_SAVEBITS)";
        t.maximisedUndrawn =
            "Wine 10 shows nothing that a window shown maximised draws; \"ShowWindow function\": SW_SHOWMAXIMIZED "
            "displays it as a maximized window";
    }
    return t;
}

}  // namespace

WindowsPlatform::WindowsPlatform() : Platform(WindowsTraits()) {}

void WindowsPlatform::StartSession(const std::string& workDir) {
    buildDir_ = NeedEnv("HALORA_WIN_BUILD_DIR");
    probe_ = buildDir_ + "/tests/probe.exe";
    // The value is not kept, because wine and wineserver read WINEPREFIX from the environment
    // themselves.
    NeedEnv("WINEPREFIX");
    if (!std::getenv("WINEDEBUG")) setenv("WINEDEBUG", "-all", 1);
    // An empty load order after the "=" disables both libraries, so Wine does not stop to offer
    // its Mono and Gecko installers.
    if (!std::getenv("WINEDLLOVERRIDES")) setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);

    // A server left from an earlier run may be talking to another display.
    log_ = workDir + "/wineserver.log";
    warmupLog_ = workDir + "/warmup.log";
    // The registry edit below needs a running session. By then that session has already read the
    // old LogPixels, so a successful delete is followed by a second SignIn; when there was no such
    // value, reg fails and this session is kept.
    SignIn();
    // Programs start at the default screen resolution, also when a run that
    // set another one was cut short before it could put it back.
    if (Run({"timeout", "30", "wine", "reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"},
            milliseconds(40000), warmupLog_) == 0)
        SignIn();
}

// The old server is told to end (-k) and waited for (-w) before a new one starts, so that -p does
// not meet one still shutting down. The first two results are ignored, as there may be no server
// to end. With -p the server outlives its last client; otherwise the session could end between two
// runs of the probe.
void WindowsPlatform::SignIn() {
    Run({"wineserver", "-k"}, milliseconds(15000), log_);
    Run({"wineserver", "-w"}, milliseconds(15000), log_);
    if (Run({"wineserver", "-p"}, milliseconds(15000), log_) != 0) throw std::runtime_error("wineserver -p failed");
    // Set before the probe's first run, so that StopSession still ends the server when that run
    // throws.
    wineserverStarted_ = true;

    // The first Windows process of the session starts Wine's desktop process;
    // start it here so that it belongs to no test's process group.
    if (Run(ProbeCommand({"list"}, 60), milliseconds(70000), warmupLog_) != 0)
        throw std::runtime_error("probe.exe did not run under Wine (" + probe_ + ")");
}

void WindowsPlatform::SignInAgain() {
    if (wineserverStarted_) SignIn();
}

// The flag is cleared before the kill, so a second call does nothing, and neither does a later
// SignInAgain.
void WindowsPlatform::StopSession() {
    if (!wineserverStarted_) return;
    wineserverStarted_ = false;
    Run({"wineserver", "-k"}, milliseconds(15000), log_);
}

// A negative `show` starts the program directly. With 3, the command is wine probe.exe run 3 and
// the program's Z: path: wine takes a Unix path for what it starts, but the probe is a Windows
// program and needs a Windows one.
std::vector<std::string> WindowsPlatform::ProgramCommand(bool testhooks, int show) const {
    const std::string exe = buildDir_ + (testhooks ? "/testhooks/Halora.exe" : "/Halora.exe");
    if (show < 0) return {"wine", exe};
    // The probe starts it as a launcher does, with this show command, and
    // hands its exit code on.
    return {"wine", probe_, "run", std::to_string(show), WindowsPath(exe)};
}

// "/tmp/a.txt" becomes "Z:\tmp\a.txt". The path must be absolute: without the leading slash,
// "Z:a.txt" would mean the current directory of that drive.
std::string WindowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (auto& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::vector<std::string> WindowsPlatform::ProbeCommand(const std::vector<std::string>& args,
                                                       int timeoutSeconds) const {
    std::vector<std::string> argv = {"timeout", std::to_string(timeoutSeconds), "wine", probe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

namespace {

// The box from the Win32 side: a dialog with `caption`.
std::optional<WinInfo> Win32Box(const std::string& caption) {
    for (const auto& w : ProbeList())
        if (w.cls == "#32770" && w.visible && w.text == caption) return w;
    return std::nullopt;
}

}  // namespace

// An empty result means that the box is as expected; otherwise it says what differs.
std::string WindowsPlatform::CheckBoxContent(const XWin&, const ExpectedBox& want) const {
    const auto w = Win32Box(want.caption);
    if (!w) return "the box \"" + want.caption + "\" is not a message box";
    std::vector<std::string> statics, buttons;
    for (const auto& c : w->children) {
        // A message box's icon is a Static too, one without text, so empty ones do not count.
        if (c.cls == "Static" && !c.text.empty()) statics.push_back(c.text);
        if (c.cls == "Button") buttons.push_back(c.text);
    }
    // Whole lists are compared, so a second text or an extra button fails as well as a wrong one.
    if (statics != std::vector<std::string>{want.text}) return "the box's text is not the expected one";
    if (buttons != std::vector<std::string>{"OK"}) return "the box's buttons are not one OK";
    return {};
}

std::optional<std::pair<int, int>> WindowsPlatform::OkButton(const XWin&, const ExpectedBox& want) const {
    const auto w = Win32Box(want.caption);
    if (!w) return std::nullopt;
    for (const auto& c : w->children)
        if (c.cls == "Button" && c.text == "OK")
            return std::make_pair(static_cast<int>((c.rect.left + c.rect.right) / 2),
                                  static_cast<int>((c.rect.top + c.rect.bottom) / 2));
    return std::nullopt;
}

// ---- the Win32 side ------------------------------------------------------------------

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            // Two digits at most are taken, so \x41B gives "AB".
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// WIN hwnd=0x1a text="a b" gives hwnd "0x1a" and text "a b"; the tag WIN is dropped. A key that
// comes twice keeps its last value.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> f;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t eq = line.find('=', i), space = line.find(' ', i);
        if (eq == std::string::npos || eq > space) {  // a word without "=": the line's tag
            // When the word is the line's last, `space` is npos, which is past the size and ends
            // the loop.
            i = space;
            continue;
        }
        const std::string key = line.substr(i, eq - i);
        std::size_t j = eq + 1;
        std::string value;
        if (j < line.size() && line[j] == '"') {
            ++j;
            std::string raw;
            while (j < line.size() && line[j] != '"') {
                // The backslash is copied together with the character after it, so an escaped
                // quote does not end the value; Unescape runs once the real end is known.
                if (line[j] == '\\' && j + 1 < line.size()) raw += line[j++];
                raw += line[j++];
            }
            value = Unescape(raw);
            ++j;
        } else {
            const std::size_t end = line.find(' ', j);
            value = line.substr(j, end == std::string::npos ? std::string::npos : end - j);
            j = end == std::string::npos ? line.size() : end;
        }
        f[key] = value;
        i = j;
    }
    return f;
}

namespace {

// The numeric fields must be present, since the conversions throw on an empty string. A missing
// rect only leaves the zeros or other defaults of WinRect.
WinInfo ParseWin(const std::string& line) {
    auto f = Fields(line);
    WinInfo w;
    w.hwnd = std::stoull(f["hwnd"], nullptr, 16);
    w.owner = std::stoull(f["owner"], nullptr, 16);
    w.pid = static_cast<unsigned>(std::stoul(f["pid"]));
    w.cls = f["class"];
    w.text = f["text"];
    std::sscanf(f["rect"].c_str(), "%ld,%ld,%ld,%ld", &w.rect.left, &w.rect.top, &w.rect.right, &w.rect.bottom);
    w.style = static_cast<std::uint32_t>(std::stoul(f["style"], nullptr, 16));
    w.exstyle = static_cast<std::uint32_t>(std::stoul(f["exstyle"], nullptr, 16));
    w.visible = f["visible"] == "1";
    w.enabled = f["enabled"] == "1";
    return w;
}

// One run of the probe: what it printed, and for when it fails, what it
// and Wine wrote to the standard error (Wine's errors let through).
struct ProbeRun {
    int code = -1;
    std::string out, errors;
    std::string Said() const {
        std::string said = "the probe exited with " + std::to_string(code) + ": " + out;
        if (!errors.empty()) said += " (standard error: " + errors + ")";
        return said;
    }
};

// Now and then Wine's loader cannot map the shared user data page at its
// fixed address and gives up before the probe has run at all ("failed to
// map the shared user data: c0000018"); the probe is started again then.
ProbeRun RunProbe(const std::vector<std::string>& args) {
    ProbeRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt starts from an empty result, so nothing from a failed one is mixed into the
        // next.
        run = ProbeRun{};
        // The probe's own limit of 30 seconds runs out before the outer 40, so a hung probe is
        // ended by timeout first.
        run.out = RunCapture(Target().ProbeCommand(args, 30), milliseconds(40000), &run.code,
                             {{"WINEDEBUG", "-all,err+all"}}, &run.errors);
        // Other failures are returned at once, since sending a message again could repeat its
        // effect.
        if (run.code == 0 || run.errors.find("failed to map the shared user data") == std::string::npos) break;
    }
    return run;
}

}  // namespace

std::vector<WinInfo> ProbeList() {
    const ProbeRun run = RunProbe({"list"});
    // END closes a complete list; without this check, output cut short would pass for fewer
    // windows.
    if (run.code != 0 || run.out.find("END\n") == std::string::npos)
        throw std::runtime_error("probe list failed: " + run.Said());
    std::vector<WinInfo> all;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        // A CHILD line belongs to the last WIN line before it, so the order of the probe's output
        // matters.
        if (line.rfind("WIN ", 0) == 0) all.push_back(ParseWin(line));
        else if (line.rfind("CHILD ", 0) == 0 && !all.empty()) all.back().children.push_back(ParseWin(line));
    }
    return all;
}

std::map<std::string, std::string> ProbeFields(const std::vector<std::string>& args, std::string* said) {
    const ProbeRun run = RunProbe(args);
    if (run.code != 0) {
        if (said) *said = run.Said();
        return {};
    }
    return Fields(run.out.substr(0, run.out.find('\n')));
}

SendAnswer ProbeSend(const std::string& cls, unsigned message, long long wparam, long long lparam) {
    const ProbeRun run = RunProbe({"send", cls, std::to_string(message), std::to_string(wparam), std::to_string(lparam)});
    SendAnswer sent;
    sent.said = run.Said();
    const std::string answer = Fields(run.out.substr(0, run.out.find('\n')))["answer"];
    // The answer stays unset unless the probe exited with 0 and printed a SENT line. An answer of
    // 0 is still an answer: test whether it is set, not its value.
    if (run.code == 0 && run.out.rfind("SENT ", 0) == 0 && !answer.empty()) sent.answer = std::stoll(answer);
    return sent;
}

// Returns the first match in the list's order. Pass false for `visibleOnly` to find a hidden
// window such as the application's.
std::optional<WinInfo> FindWin(const std::vector<WinInfo>& all, const std::string& cls, bool visibleOnly) {
    for (const auto& w : all)
        if (w.cls == cls && (!visibleOnly || w.visible)) return w;
    return std::nullopt;
}

}  // namespace e2e
