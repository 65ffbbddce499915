#include "windows/forms/Dialogs.h"

#include "core/Content.h"
#include "windows/forms/Application.h"

namespace forms {

// The one kind of box the program shows: information, with one OK button.
int MessageDlg(const std::wstring& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) {
    return Application->ShowMessageBox(text, Widen(core::AboutBoxCaption), MB_OK | MB_ICONINFORMATION);
}

}  // namespace forms
