/*
 * Turns the WM_TIMER messages of a message-only window into calls of the bound handler. The
 * setters store their value and leave starting and stopping to UpdateTimer, which keeps running_
 * in step; ticks come back through HandleMessage to Tick.
 */
#include "windows/forms/Timer.h"

#include "core/Content.h"
#include "windows/forms/TestHooks.h"

namespace forms {

namespace {
constexpr UINT_PTR TimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    CreateHandle({L"HaloraTimer", 0, 0, 0, 0, 0, 0, HWND_MESSAGE});
}

TTimer::~TTimer() {
    if (running_) KillTimer(Handle(), TimerId);
}

void TTimer::SetInterval(std::uint32_t ms) {
    if (ms == interval_) return;
    interval_ = ms;
    UpdateTimer();
}

void TTimer::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    UpdateTimer();
}

// With the defaults, enabled and 1000 ms, binding a handler starts the timer; an empty one stops
// it.
void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (running_) KillTimer(Handle(), TimerId);  // also drops a tick already queued
    running_ = false;
    if (!enabled_ || interval_ == 0 || !onTimer_) return;
    if (hooks::FailTimerStart() || !SetTimer(Handle(), TimerId, interval_, nullptr)) {
        // Once cleared, a later SetEnabled(true) counts as a change and tries again.
        enabled_ = false;  // a timer that failed to start is not running, and says so
        throw EOutOfResources(Widen(core::NoTimerText));
    }
    running_ = true;
}

LRESULT TTimer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == TimerId) {
        Tick();
        return 0;
    }
    return Window::HandleMessage(msg, wp, lp);
}

void TTimer::Tick() {
    // After a stop running_ is false, so a WM_TIMER that still arrives is ignored.
    if (running_ && onTimer_) onTimer_(this);
}

}  // namespace forms
