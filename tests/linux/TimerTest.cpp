// The tick source contract on the Linux build's own timer, on the real
// clock and Qt's event loop.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "linux/TestHooks.h"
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
    // The test build's hook: the next start fails, or none does.
    static std::unique_ptr<halora::TTimer> Make(bool failFirstStart) {
        NeedApplication();
        halora::hooks::FailTimerStartAt(failFirstStart ? 1 : 0);
        return std::make_unique<halora::TTimer>();
    }
    std::unique_ptr<halora::TTimer> timer_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, TickSourceContract, LinuxTimerRig);

}  // namespace
}  // namespace halora_test
