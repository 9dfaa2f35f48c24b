// A waiting office call keeps the window painted; the question when one
// outlasts its limit.

#include "platform/OfficeWatchdog.h"
#include "platform/qt/QtOfficeDialogs.h"
#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace dv {
namespace {

// Counts paint events, so the test can tell whether the event loop kept running during a blocking
// call.
class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class OfficeWaitTest : public ::testing::Test {
protected:
    // Installs processEventsExceptInput as the pump used while a watched call waits; TearDown sets
    // an empty function so later tests do not inherit it.
    void SetUp() override { setOfficeWaitPump(processEventsExceptInput); }
    void TearDown() override { setOfficeWaitPump({}); }
};

TEST_F(OfficeWaitTest, TheWindowRepaintsWhileACallWaits)
{
    CountingWidget window;
    window.resize(200, 100);
    window.show();
    // Handles the paint from show() first, so the baseline count does not include it.
    QApplication::processEvents();
    const int before = window.paints;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    // Asks for a repaint every 40 ms, about 20 requests over the 800 ms call, of which at least 5
    // must be painted.
    repaint.start(40);

    WatchedCall call;
    call.run = [] { std::this_thread::sleep_for(std::chrono::milliseconds(800)); };
    // The 30 second limit is far above the 800 ms the call sleeps, so runWatched returns true
    // without the question ever being asked.
    call.limit = std::chrono::seconds(30);
    EXPECT_TRUE(runWatched(call));
    EXPECT_GE(window.paints - before, 5);
}

// Acts on the question once it is open.
void whenQuestionOpens(const std::function<void(QMessageBox&)>& act)
{
    // The 50 ms delay lets the question's modal loop start, and the lambda then runs inside that
    // loop; a failed ASSERT_NE leaves only the lambda.
    QTimer::singleShot(50, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(*box);
    });
}

TEST(OfficeWaitQuestionTest, WaitIsTheDefaultAndWhatClosingMeansEndIsSaidPlainly)
{
    QtOfficeWaitQuestion question;
    const auto never = [] { return false; };

    QString text;
    whenQuestionOpens([&](QMessageBox& box) {
        text = box.text() + "\n" + box.informativeText();
        EXPECT_EQ(box.defaultButton()->objectName(), "Wait");
        // Rejecting, as closing the box does, must count as a choice to keep waiting.
        box.reject();
    });
    // The true second argument gives the wording that ends the office; the last argument reports
    // whether the call has come back, and here it never does.
    EXPECT_TRUE(question.keepWaiting(std::chrono::seconds(120), true, never));
    EXPECT_TRUE(text.contains("has not answered for 120 seconds"));
    EXPECT_TRUE(text.contains("unsaved changes in them, the merged document included, are lost"));

    whenQuestionOpens([](QMessageBox& box) {
        EXPECT_EQ(box.findChild<QPushButton*>("Stop")->text(), "&End the Office");
        box.findChild<QPushButton*>("Stop")->click();
    });
    EXPECT_FALSE(question.keepWaiting(std::chrono::seconds(5), true, never));

    // An office Docuvane did not start is only let go of.
    whenQuestionOpens([](QMessageBox& box) {
        EXPECT_EQ(box.findChild<QPushButton*>("Stop")->text(), "&Stop Waiting");
        EXPECT_TRUE(box.informativeText().contains("keeps running with its documents"));
        box.findChild<QPushButton*>("Stop")->click();
    });
    EXPECT_FALSE(question.keepWaiting(std::chrono::seconds(5), false, never));

    // A call that comes back closes the question by itself, as a wait.
    bool returned = false;
    QTimer::singleShot(100, [&] { returned = true; });
    // The predicate turns true after 100 ms, and keepWaiting then returns true without any button
    // being pressed.
    EXPECT_TRUE(question.keepWaiting(std::chrono::seconds(5), true, [&] { return returned; }));
}

TEST(OfficeStartWatchTest, SaysHowLongTheStartHasTakenAndCancelEndsIt)
{
    QtOfficeStartWatch watch;
    // Looks up the start window by object name among the top-level widgets and gives nullptr when
    // it is not there.
    const auto window = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "OfficeStartWindow")
                return widget;
        // The cast makes both returns the same type, which the lambda's return type deduction
        // needs.
        return static_cast<QWidget*>(nullptr);
    };
    // A quick start shows nothing.
    EXPECT_TRUE(watch.stillWaiting(std::chrono::milliseconds(500)));
    EXPECT_EQ(window(), nullptr);

    EXPECT_TRUE(watch.stillWaiting(std::chrono::milliseconds(2400)));
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->findChild<QLabel*>("Waited")->text(),
              "The office is starting. Waited 2 seconds so far.");

    window()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // After Cancel, stillWaiting reports false even though the time keeps growing.
    EXPECT_FALSE(watch.stillWaiting(std::chrono::milliseconds(2900)));
    watch.finished();
    // finished() hides the window, and the next call counts from a new start.
    EXPECT_FALSE(window()->isVisible());
    // The next start is watched afresh.
    EXPECT_TRUE(watch.stillWaiting(std::chrono::milliseconds(100)));
}

} // namespace
} // namespace dv
