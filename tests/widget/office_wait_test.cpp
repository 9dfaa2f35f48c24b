// A waiting office call keeps the window painted, and a call past its limit
// is ended instead of waited for for ever.

#include "platform/qt/QtServices.h"
#include "platform/uno/OfficeWatchdog.h"
#include "platform/uno/UnoOffice.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dv {
namespace {

class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class OfficeWaitTest : public ::testing::Test {
protected:
    void SetUp() override { uno::setOfficeWaitPump(processEventsExceptInput); }
    void TearDown() override { uno::setOfficeWaitPump({}); }
};

TEST_F(OfficeWaitTest, TheWindowRepaintsWhileACallWaits)
{
    CountingWidget window;
    window.resize(200, 100);
    window.show();
    QApplication::processEvents();
    const int before = window.paints;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(40);

    uno::WatchedCall call;
    call.run = [] { std::this_thread::sleep_for(std::chrono::milliseconds(800)); };
    call.limit = std::chrono::seconds(30);
    EXPECT_TRUE(uno::runWatched(call));
    EXPECT_GE(window.paints - before, 5);
}

TEST_F(OfficeWaitTest, ACallPastItsLimitIsEndedAndWhatItThrowsAfterwardsIsNotRaised)
{
    std::atomic<bool> release{false};
    int timeouts = 0;
    uno::WatchedCall call;
    call.run = [&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw std::runtime_error("the bridge was disposed");
    };
    call.limit = std::chrono::milliseconds(300);
    // Ending the office is what makes a hung call return.
    call.onTimeout = [&] {
        ++timeouts;
        release = true;
    };
    EXPECT_FALSE(uno::runWatched(call));
    EXPECT_EQ(timeouts, 1);

    // A call that returns in time raises what it threw.
    uno::WatchedCall failing;
    failing.run = [] { throw std::runtime_error("no such document"); };
    EXPECT_THROW(uno::runWatched(failing), std::runtime_error);
}

TEST_F(OfficeWaitTest, ACallThatOwnsItsStateIsLeftBehindWhenEndingItDoesNotHelp)
{
    auto stuck = std::make_shared<std::atomic<bool>>(true);
    uno::WatchedCall call;
    call.run = [stuck] {
        while (*stuck)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    call.limit = std::chrono::milliseconds(200);
    call.mayBeLeftBehind = true;
    EXPECT_FALSE(uno::runWatched(call));
    // The next call runs on a fresh worker.
    bool ran = false;
    uno::WatchedCall next;
    next.run = [&] { ran = true; };
    EXPECT_TRUE(uno::runWatched(next));
    EXPECT_TRUE(ran);
    *stuck = false;
}

} // namespace
} // namespace dv
