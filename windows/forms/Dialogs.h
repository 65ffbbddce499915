#pragma once
// The standard message dialog.

#include <string>

namespace forms {

// A modal information box of the application with one OK button:
// `text` under `caption` (Application::ShowMessageBox).
int MessageDlg(const std::wstring& text, const std::wstring& caption);

}  // namespace forms
