#pragma once
// What the breathing cycle needs of its timer.
//
//  - Interval(): milliseconds between ticks, readable at any time.
//  - SetEnabled(false) stops the ticks. SetEnabled(true) starts them afresh:
//    the first tick comes one full Interval later and whatever part of an
//    interval had already run is lost. Setting the value it already has does
//    nothing. Both work from inside the tick handler and govern the next tick.
//  - SetEnabled(true) throws when the system has no timer left. The source
//    is then stopped: Enabled() answers false, no tick comes, and a later
//    SetEnabled(true) tries again.

#include <cstdint>

namespace core {

class TickSource {
public:
    virtual ~TickSource() = default;

    virtual std::uint32_t Interval() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool on) = 0;
};

}  // namespace core
