#pragma once
// A tick source on a virtual clock, for running the cycle without a window.
// Time moves only through Advance(); a tick is due one Interval after the
// source was (re)started or after the previous tick.

#include <cstdint>
#include <functional>

#include "core/Strip.h"
#include "core/TickSource.h"

namespace halora_test {

class FakeTickSource final : public core::TickSource {
public:
    explicit FakeTickSource(std::uint32_t interval = core::TickInterval) : interval_(interval) {}

    std::function<void()> OnTimer;

    std::uint32_t Interval() const override { return interval_; }
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool on) override;

    // Moves the clock on by `ms`, calling OnTimer at every tick that falls due.
    void Advance(std::uint64_t ms);
    // Moves the clock to the next tick and runs it; false if stopped.
    bool Fire();

    std::uint64_t Now() const { return now_; }
    std::uint64_t Ticks() const { return ticks_; }
    // Makes the next SetEnabled(true) throw, as a system out of timers does.
    void FailNextStart() { failNextStart_ = true; }

private:
    std::uint32_t interval_;
    bool enabled_ = false;
    bool failNextStart_ = false;
    std::uint64_t now_ = 0, due_ = 0, ticks_ = 0;
};

}  // namespace halora_test
