/*
 * Sets up the program's window with its timer, popup menu and handlers, and leaves the drawing and
 * the placement arithmetic to core. The constructor wires everything in ReadDesign, then sets the
 * period, title and width. Showing the form hands the timer to the breath; each tick then passes
 * breath, timer, period and canvas to core, while a paint request draws a frame on the same
 * canvas. Choosing a period touches neither breath nor timer: the next tick simply reads the new
 * value.
 */
#include "windows/MainForm.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/Content.h"
#include "core/Painter.h"
#include "core/ScreenFit.h"
#include "core/Strip.h"
#include "windows/forms/Shell.h"

TMainForm* MainForm = nullptr;

namespace {

std::wstring TitleFor(unsigned period) { return forms::Widen(core::TitleFor(period)); }

core::Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The list comes in through the LPARAM as a pointer. A monitor whose details cannot be read is
// left out, and TRUE still goes back, since FALSE would end the enumeration there.
BOOL CALLBACK AddScreen(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<core::Screen>*>(list)->push_back(
            {ToRect(info.rcMonitor), ToRect(info.rcWork), (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

std::vector<core::Screen> Screens() {
    std::vector<core::Screen> screens;
    // The callback runs before this call returns, so handing it the address of a local is sound.
    EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

forms::TFormDesign Design() {
    forms::TFormDesign d;
    d.ClassName = L"TMainForm";
    d.ScreenCenter = true;
    d.Color = core::EraseColor;
    d.ClientHeight = core::StripDesignHeight;
    d.DesignTextHeight = core::StripDesignTextHeight;
    d.Caption = forms::Widen(core::StripName);
    return d;
}

}  // namespace

TMainForm::TMainForm(forms::TComponent* Owner) : forms::TForm(Owner, Design()) {
    // The component pointers have no initial values in the class, so nothing may use them before
    // this call.
    ReadDesign();
    Period = core::StartPeriod;
    // Needs the application object to exist already, as it does for a form made through its
    // CreateForm.
    forms::Application->SetTitle(TitleFor(Period));
    SetClientWidth(core::StripWidth);
}

// Components, their settings and the bindings of the handlers.
void TMainForm::ReadDesign() {
    using forms::TMenuItem;
    OnShow = forms::Bind(this, &TMainForm::FormShow);
    OnPaint = forms::Bind(this, &TMainForm::FormPaint);
    OnScreensChange = forms::Bind(this, &TMainForm::FormScreensChange);
    OnMouseDown = [this](TObject* s, forms::TMouseButton b, forms::TShiftState sh, int x, int y) {
        FormMouseDown(s, b, sh, x, y);
    };

    Timer1 = new forms::TTimer(this);
    Timer1->SetInterval(core::TickInterval);
    Timer1->SetOnTimer(forms::Bind(this, &TMainForm::Timer1Timer));

    PopupMenu1 = new forms::TPopupMenu(this);
    PopupMenu = PopupMenu1;
    auto item = [this](TMenuItem* parent, const std::wstring& caption, forms::TNotifyEvent onClick = {}) {
        auto* i = new TMenuItem(this);
        i->Caption = caption;
        i->OnClick = std::move(onClick);
        parent->Add(i);
        return i;
    };
    // Reads miTrack as the parent, so it may run only once the loop below has set that field. The
    // seconds go into Tag, which lets one handler serve all the periods, and the item checked here
    // matches the Period the constructor sets.
    auto period = [&](const core::PeriodChoice& choice) {
        TMenuItem* i = item(miTrack, forms::Widen(choice.Caption), forms::Bind(this, &TMainForm::miP4Click));
        i->Tag = choice.Seconds;
        i->RadioItem = true;
        i->GroupIndex = 1;
        if (choice.Seconds == core::StartPeriod) i->SetChecked(true);
        return i;
    };
    // The items in the core's order, each with the field and the handler of
    // its command.
    core::ForEachMenuItem<TMainForm>([&](const core::MenuEntry& entry, const auto& field) {
        const bool separator = entry.Command == core::MenuCommand::Separator;
        TMenuItem* made = item(PopupMenu1->Items(), separator ? L"-" : forms::Widen(entry.Text()),
                               field.OnClick ? forms::Bind(this, field.OnClick) : forms::TNotifyEvent{});
        // An entry without a field of its own still gets its menu item; only the pointer is not
        // kept.
        if (field.Item) this->*field.Item = made;
        if (entry.Command == core::MenuCommand::Periods) miTrack = made;
    });
    // Paired with core::PeriodChoices by position: the first choice lands in miP4, the seventh in
    // N101. The assertion below checks the number of entries, not their order, so a reordered list
    // must be changed in both places.
    TMenuItem** const periodItems[] = {&miP4, &miP5, &miP6, &N71,  &N81,  &N91,
                                       &N101, &N121, &N141, &N161, &N181, &N201};
    static_assert(std::size(periodItems) == core::PeriodChoices.size());
    for (std::size_t i = 0; i < core::PeriodChoices.size(); ++i) *periodItems[i] = period(core::PeriodChoices[i]);
}

void TMainForm::Timer1Timer(TObject* /*Sender*/) { core::TickAndPaint(Breath, *Timer1, Period, *Canvas()); }

void TMainForm::Begin() { Breath.Begin(*Timer1); }

void TMainForm::FormShow(TObject* /*Sender*/) { Begin(); }

void TMainForm::PaintFrame() { core::PaintFrame(*Canvas()); }

void TMainForm::FormPaint(TObject* /*Sender*/) { PaintFrame(); }

// A strip no longer wholly on a screen's work area comes back onto one.
void TMainForm::FormScreensChange(TObject* /*Sender*/) {
    if (IsIconic(Handle())) return;  // parked far off the screens until restored
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const core::Rect fit = core::FitOnScreens(ToRect(rc), Screens());
    // Only the top left corner is compared and moved. SWP_NOSIZE makes the two zeros count for
    // nothing, and a strip already in place causes no window call.
    if (fit.Left != rc.left || fit.Top != rc.top)
        SetWindowPos(Handle(), nullptr, fit.Left, fit.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::FormMouseDown(TObject* /*Sender*/, forms::TMouseButton Button, forms::TShiftState /*Shift*/,
                              int /*X*/, int /*Y*/) {
    if (Button != forms::TMouseButton::mbLeft) return;
    // Gives up any mouse capture first, so that the system's own move loop can take the mouse.
    ReleaseCapture();
    SendMessageA(Handle(), WM_SYSCOMMAND, 0xF012, 0);  // move, as if by the caption
}

// The cast is unchecked, so bind this only to menu items whose Tag holds a period: an item with
// Tag 12 sets Period to 12 and the title to match.
void TMainForm::miP4Click(TObject* Sender) {
    auto* chosen = static_cast<forms::TMenuItem*>(Sender);
    Period = chosen->Tag;
    forms::Application->SetTitle(TitleFor(Period));
    chosen->SetChecked(true);
}

void TMainForm::N1Click(TObject* /*Sender*/) { forms::Application->Terminate(); }

void TMainForm::N4Click(TObject* /*Sender*/) {
    forms::MessageDlg(forms::Widen(core::AboutText), forms::Widen(core::AboutBoxCaption));
}

// Shown and owned by the strip: a browser that is not running yet starts
// with its window shown, and whatever the shell has to say stays with the
// strip.
void TMainForm::miSiteClick(TObject* /*Sender*/) {
    forms::OpenUrl(Handle(), core::SiteAddress, SW_SHOWNORMAL);
}
