/*
 * Hands message boxes to the global Application, which must exist before the call.
 */
#include "windows/forms/Dialogs.h"

#include "windows/forms/Application.h"

namespace forms {

int MessageDlg(const std::wstring& text, const std::wstring& caption) {
    return Application->ShowMessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace forms
