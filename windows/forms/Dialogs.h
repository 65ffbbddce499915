#pragma once
// The standard message dialog.

#include <string>

namespace forms {

enum TMsgDlgType { mtInformation };
enum TMsgDlgBtn : unsigned { mbOK = 1 };
using TMsgDlgButtons = unsigned;

// A modal box of the application (Application::ShowMessageBox).
int MessageDlg(const std::wstring& text, TMsgDlgType type, TMsgDlgButtons buttons);

}  // namespace forms
