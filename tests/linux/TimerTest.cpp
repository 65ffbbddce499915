// The tick source contract on the Linux build's own timer, on the real
// clock and Qt's event loop.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "linux/Timer.h"
#include "tests/support/TickSourceContract.h"

namespace halora_test {
namespace {

// The event loop's application, made once for the whole run.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "linux_timer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The strip's timer at its interval, its ticks from the event loop.
class LinuxTimerRig {
public:
    explicit LinuxTimerRig(bool failFirstStart = false) : timer_(Make(failFirstStart)) { timer_->SetInterval(50); }
    core::TickSource& Source() { return *timer_; }
    void OnTick(std::function<void()> f) { timer_->OnTimer = std::move(f); }
    double Now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Run(double ms) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::ceil(ms)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    // The test build's hook: HALORA_FAIL_TIMER as the timer is made.
    static std::unique_ptr<halora::TTimer> Make(bool failFirstStart) {
        NeedApplication();
        if (failFirstStart) setenv("HALORA_FAIL_TIMER", "1", 1);
        auto timer = std::make_unique<halora::TTimer>();
        unsetenv("HALORA_FAIL_TIMER");
        return timer;
    }
    std::unique_ptr<halora::TTimer> timer_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, TickSourceContract, LinuxTimerRig);

}  // namespace
}  // namespace halora_test
