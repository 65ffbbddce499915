#pragma once
// The native Qt build: started as it is, its boxes compared as pictures with
// the ones the Qt probe draws.

#include "tests/e2e/Platform.h"

namespace e2e {

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    void StartSession(const std::string& workDir) override;
    void StopSession() override {}
    std::vector<std::string> ProgramCommand(bool testhooks, int show) const override;
    std::vector<std::string> ProbeCommand(const std::vector<std::string>& args, int timeoutSeconds) const override;
    std::string CheckBoxContent(const XWin& box, const ExpectedBox& want) const override;
    std::optional<std::pair<int, int>> OkButton(const XWin& box, const ExpectedBox& want) const override;

private:
    std::string buildDir_, probe_, workDir_;
};

}  // namespace e2e
