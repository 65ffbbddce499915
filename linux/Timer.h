#pragma once
// The strip's timer on Linux, the core's tick source. Its ticks come as
// Windows' default clock delivers those of its interval
// (core/TickSpacing.h): a 50 ms timer ticks every 62.5 ms, on a grid from its
// start, with one late tick after a stall. One single-shot timer is armed for
// the next due time after each tick: one wakeup a tick.

#include <QTimer>

#include <cstdint>
#include <functional>

#include "core/TickSource.h"
#include "core/TickSpacing.h"

namespace halora {

class TTimer final : public core::TickSource {
public:
    TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    std::function<void()> OnTimer;

    std::uint32_t Interval() const override { return interval_; }
    void SetInterval(std::uint32_t ms) { interval_ = ms; }
    bool Enabled() const override { return enabled_; }
    // Enabling starts a fresh grid: the first tick one spacing later. Throws
    // when the system gives no timer; the timer then stays disabled.
    void SetEnabled(bool on) override;

private:
    void Arm();
    void Fire();

    QTimer timer_;
    core::TickSpacing spacing_;
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace halora
