#pragma once
// Halora.exe under Wine: the session's wineserver, the program and probe.exe
// started through wine, and the Win32 side of the program's windows as
// probe.exe lists them (for the checks only Windows can make).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Platform.h"

namespace e2e {

class WindowsPlatform : public Platform {
public:
    WindowsPlatform();
    void StartSession(const std::string& workDir) override;
    void StopSession() override;
    std::vector<std::string> ProgramCommand(bool testhooks, int show) const override;
    std::vector<std::string> ProbeCommand(const std::vector<std::string>& args, int timeoutSeconds) const override;
    std::string CheckBoxContent(const XWin& box, const ExpectedBox& want) const override;
    std::optional<std::pair<int, int>> OkButton(const XWin& box, const ExpectedBox& want) const override;

    // Ends the session and starts another, as signing out and in again does:
    // what Windows reads once a session (the screen's resolution) is read
    // anew. Every program of the session ends with it.
    void SignInAgain();

private:
    void SignIn();

    std::string buildDir_, probe_, log_, warmupLog_;
    bool wineserverStarted_ = false;
};

// `path` of this machine as Wine's programs name it (on drive Z:).
std::string WindowsPath(const std::string& path);

// ---- the Win32 side, as probe.exe lists it ---------------------------------------

struct WinInfo {
    std::uint64_t hwnd = 0, owner = 0;
    unsigned pid = 0;
    std::string cls, text;
    WinRect rect;
    std::uint32_t style = 0, exstyle = 0;
    bool visible = false, enabled = false;
    std::vector<WinInfo> children;
};

// Every top-level window of every Windows process of the session.
std::vector<WinInfo> ProbeList();
std::optional<WinInfo> FindWin(const std::vector<WinInfo>& all, const std::string& cls, bool visibleOnly = true);
// The key=value pairs of a line that probe.exe or the test build writes, in
// any order and beside words without "=" (a probe line's tag); values in
// double quotes may hold spaces and C escapes, and come without the quotes.
std::map<std::string, std::string> Fields(const std::string& line);
// The key=value pairs of the first line that probe.exe prints for `args`
// (quoted values without their quotes); empty when the probe failed, and
// then `said` (if given) has its exit code and what it printed.
std::map<std::string, std::string> ProbeFields(const std::vector<std::string>& args, std::string* said = nullptr);

// What came of probe.exe sending `message` to the top-level window of class
// `cls`, as the system sends it: what the window procedure returned, or
// nothing and what the probe said instead.
struct SendAnswer {
    std::optional<long long> answer;
    std::string said;
};
SendAnswer ProbeSend(const std::string& cls, unsigned message, long long wparam, long long lparam = 0);

}  // namespace e2e
