#pragma once
// A message timer with a hidden window of its own. It runs while Enabled,
// Interval > 0 and OnTimer is bound; enabling it starts a fresh interval.
// It is the breathing cycle's tick source as it is.

#include <windows.h>

#include <cstdint>

#include "core/TickSource.h"
#include "windows/forms/Classes.h"
#include "windows/forms/Window.h"

namespace forms {

class TTimer final : public TComponent, public core::TickSource, private Window {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    std::uint32_t Interval() const override { return interval_; }
    void SetInterval(std::uint32_t ms);
    bool Enabled() const override { return enabled_; }
    // Setting the value it already has does nothing. Throws EOutOfResources
    // when no timer is left; Enabled then reads false.
    void SetEnabled(bool on) override;
    void SetOnTimer(TNotifyEvent handler);

private:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void UpdateTimer();
    void Tick();

    std::uint32_t interval_ = 1000;
    bool enabled_ = true;
    bool running_ = false;
    TNotifyEvent onTimer_;
};

}  // namespace forms
