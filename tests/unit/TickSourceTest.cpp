// The tick source contract on the virtual-clock source the core tests run
// on, and the exact times at which that source ticks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/unit/CoreHarness.h"
#include "tests/support/TickSourceContract.h"

namespace halora_test {
namespace {

// The virtual-clock source, for the contract.
class FakeRig {
public:
    explicit FakeRig(bool failFirstStart = false) {
        if (failFirstStart) source_.FailNextStart();
    }
    core::TickSource& Source() { return source_; }
    void OnTick(std::function<void()> f) { source_.OnTimer = std::move(f); }
    double Now() { return static_cast<double>(source_.Now()); }
    void Run(double ms) { source_.Advance(static_cast<std::uint64_t>(std::ceil(ms))); }

private:
    halora_test::FakeTickSource source_{50};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TickSourceContract, FakeRig);

// Every Interval from the start, on the virtual clock, and only while
// enabled: the core's tests count on these times.
TEST(FakeTickSource, TicksEveryIntervalFromTheStartOnItsClock) {
    halora_test::FakeTickSource timer{50};
    std::vector<std::uint64_t> ticks;
    timer.OnTimer = [&] { ticks.push_back(timer.Now()); };
    timer.Advance(20);
    EXPECT_FALSE(timer.Fire());
    timer.SetEnabled(true);
    timer.Advance(150);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{70, 120, 170}));
    EXPECT_TRUE(timer.Fire());
    EXPECT_EQ(timer.Now(), 220u);
    timer.SetEnabled(false);
    timer.Advance(1000);
    EXPECT_EQ(ticks.size(), 4u);
}

}  // namespace
}  // namespace halora_test
