// The office worker thread and its limit, and what a call past the limit
// may do to an office: plain C++, so these also run under the sanitizers.

#include "platform/OfficeTimeout.h"
#include "platform/OfficeWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dv {
namespace {

using namespace std::chrono_literals;

// The wait pump is set process-wide, so each test clears it on teardown to keep one test's pump
// from reaching the next test.
class OfficeWatchdogTest : public ::testing::Test {
protected:
    void TearDown() override { setOfficeWaitPump({}); }
};

TEST_F(OfficeWatchdogTest, ACallPastItsLimitIsEndedAndWhatItThrowsAfterwardsIsNotRaised)
{
    // The hung call spins until the timeout handler releases it and then throws; runWatched must
    // report false and must not raise that late exception.
    std::atomic<bool> release{false};
    int timeouts = 0;
    WatchedCall call;
    call.run = [&] {
        while (!release)
            std::this_thread::sleep_for(5ms);
        throw std::runtime_error("the bridge was disposed");
    };
    call.limit = 100ms;
    // Ending the office is what makes a hung call return.
    call.onTimeout = [&] {
        ++timeouts;
        release = true;
    };
    // A call past its limit gives false, and onTimeout ran exactly once, which is what let the
    // worker return.
    EXPECT_FALSE(runWatched(call));
    EXPECT_EQ(timeouts, 1);

    // A call that returns in time raises what it threw.
    WatchedCall failing;
    failing.run = [] { throw std::runtime_error("no such document"); };
    EXPECT_THROW(runWatched(failing), std::runtime_error);
}

TEST_F(OfficeWatchdogTest, AFinishedCallWhoseEventPassOutlastsTheDeadlineIsNoTimeout)
{
    // One pass of the window's events takes longer than the whole limit;
    // the call returns during it.
    int passes = 0;
    // Each pump pass sleeps 300ms, three times the limit, so the deadline passes during the pump.
    // The call has already finished at 60ms, so runWatched must see that it completed before it
    // asks keepWaiting or calls onTimeout.
    setOfficeWaitPump([&] {
        ++passes;
        std::this_thread::sleep_for(300ms);
    });
    int timeouts = 0;
    int questions = 0;
    WatchedCall call;
    call.run = [] { std::this_thread::sleep_for(60ms); };
    call.limit = 100ms;
    call.keepWaiting = [&](std::chrono::milliseconds, const std::function<bool()>&) {
        ++questions;
        return false;
    };
    call.onTimeout = [&] { ++timeouts; };
    EXPECT_TRUE(runWatched(call));
    EXPECT_GE(passes, 1);
    // keepWaiting is never asked, because the call had returned by the time the deadline was
    // checked.
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(timeouts, 0);
}

TEST_F(OfficeWatchdogTest, WaitingAgainGivesTheCallAnotherPeriodEachTimeItIsAsked)
{
    std::vector<std::chrono::milliseconds> asked;
    int timeouts = 0;
    WatchedCall call;
    call.run = [] { std::this_thread::sleep_for(250ms); };
    call.limit = 100ms;
    // keepWaiting receives the total time waited so far. The 250ms call is still running at 100ms
    // and at 200ms, each true answer buys another 100ms period, and the call returns before a
    // third question would come at 300ms.
    call.keepWaiting = [&](std::chrono::milliseconds waited,
                           const std::function<bool()>& returned) {
        asked.push_back(waited);
        EXPECT_FALSE(returned());
        return true;
    };
    call.onTimeout = [&] { ++timeouts; };
    EXPECT_TRUE(runWatched(call));
    EXPECT_EQ(asked, (std::vector<std::chrono::milliseconds>{100ms, 200ms}));
    EXPECT_EQ(timeouts, 0);
}

TEST_F(OfficeWatchdogTest, ACallThatReturnsWhileTheQuestionIsOpenIsNoTimeoutWhateverTheAnswer)
{
    int timeouts = 0;
    WatchedCall call;
    call.run = [] { std::this_thread::sleep_for(150ms); };
    call.limit = 50ms;
    // This question blocks until the call has returned and only then answers stop. The 150ms call
    // against a 50ms limit finishes while the question is open, so the stop answer must not count
    // as a timeout.
    call.keepWaiting = [&](std::chrono::milliseconds, const std::function<bool()>& returned) {
        while (!returned())
            std::this_thread::sleep_for(5ms);
        return false;
    };
    call.onTimeout = [&] { ++timeouts; };
    EXPECT_TRUE(runWatched(call));
    EXPECT_EQ(timeouts, 0);
}

TEST_F(OfficeWatchdogTest, ACallThatOwnsItsStateIsLeftBehindWhenEndingItDoesNotHelp)
{
    // The flag is shared so that the left-behind worker's lambda keeps it alive after the test's
    // locals are gone; clearing it at the end lets that worker finish.
    auto stuck = std::make_shared<std::atomic<bool>>(true);
    WatchedCall call;
    call.run = [stuck] {
        while (*stuck)
            std::this_thread::sleep_for(5ms);
    };
    call.limit = 50ms;
    call.grace = 50ms;
    // No onTimeout is set to unstick the call, so it is still running after the limit plus the
    // grace period; mayBeLeftBehind lets runWatched return false and abandon that worker.
    call.mayBeLeftBehind = true;
    EXPECT_FALSE(runWatched(call));
    // The next call runs on a fresh worker.
    bool ran = false;
    WatchedCall next;
    next.run = [&] { ran = true; };
    // If the stuck worker were reused, this call would never run; getting true here shows a fresh
    // worker took it.
    EXPECT_TRUE(runWatched(next));
    EXPECT_TRUE(ran);
    *stuck = false;
}

TEST_F(OfficeWatchdogTest, CallsFromTwoThreadsRunSideBySideEachThreadsInOrder)
{
    // Each call waits until the other thread's call has begun: one worker for
    // both threads would run them one after the other, and neither would see
    // the other begin.
    std::atomic<int> begun{0};
    // Makes two watched calls in sequence from the calling thread and records their order; the
    // first call waits up to five seconds to meet the other thread's first call.
    const auto callsOfOneThread = [&](std::vector<int>& order, bool& sawTheOther) {
        WatchedCall meeting;
        meeting.run = [&] {
            ++begun;
            // The five-second cap stops an implementation that runs both threads' calls one at a
            // time from hanging the test; such an implementation fails on sawTheOther instead.
            const auto giveUp = std::chrono::steady_clock::now() + 5s;
            while (begun < 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            sawTheOther = begun >= 2;
            order.push_back(1);
        };
        EXPECT_TRUE(runWatched(meeting));
        WatchedCall next;
        next.run = [&] { order.push_back(2); };
        EXPECT_TRUE(runWatched(next));
    };
    std::vector<int> firstOrder;
    std::vector<int> secondOrder;
    bool firstSaw = false;
    bool secondSaw = false;
    std::thread other([&] { callsOfOneThread(secondOrder, secondSaw); });
    callsOfOneThread(firstOrder, firstSaw);
    other.join();
    EXPECT_TRUE(firstSaw);
    EXPECT_TRUE(secondSaw);
    EXPECT_EQ(firstOrder, (std::vector<int>{1, 2}));
    EXPECT_EQ(secondOrder, (std::vector<int>{1, 2}));
}

// A question that records how it was asked and answers as scripted; the Throw answer models a
// question that cannot be shown.
class ScriptedQuestion : public OfficeWaitQuestion {
public:
    enum class Answer { Wait, Stop, Throw };
    explicit ScriptedQuestion(Answer answer) : m_answer(answer) {}

    bool keepWaiting(std::chrono::seconds waitedFor, bool endsOffice,
                     const std::function<bool()>&) override
    {
        ++asked;
        waited = waitedFor;
        askedToEnd = endsOffice;
        if (m_answer == Answer::Throw)
            throw std::runtime_error("no display");
        return m_answer == Answer::Wait;
    }

    int asked = 0;
    bool askedToEnd = false;
    std::chrono::seconds waited{0};

private:
    Answer m_answer;
};

struct TimeoutCase {
    const char* name;
    OfficeOwner owner;
    bool anyoneToAsk;
    ScriptedQuestion::Answer answer;
    TimeoutAction action;
    int asked;
    bool askedToEnd;
};

TEST(OfficeTimeoutTest, TheUsersOfficeIsEndedOnlyOnTheirWord)
{
    using A = ScriptedQuestion::Answer;
    // The table pins decideOnTimeout by owner. A Private office is ended without asking. An office
    // StartedForUser is ended only on a Stop answer, and it is let go when there is no one to ask
    // or the question throws. A Foreign office is never ended, only waited on again or let go.
    // Only StartedForUser questions pass endsOffice as true.
    const TimeoutCase cases[] = {
        {"private office, window", OfficeOwner::Private, true, A::Stop, TimeoutAction::EndOffice, 0,
         false},
        {"private office, no window", OfficeOwner::Private, false, A::Stop,
         TimeoutAction::EndOffice, 0, false},
        {"started for the user, wait", OfficeOwner::StartedForUser, true, A::Wait,
         TimeoutAction::WaitAgain, 1, true},
        {"started for the user, end", OfficeOwner::StartedForUser, true, A::Stop,
         TimeoutAction::EndOffice, 1, true},
        {"started for the user, no window", OfficeOwner::StartedForUser, false, A::Stop,
         TimeoutAction::LetGo, 0, false},
        {"started for the user, question fails", OfficeOwner::StartedForUser, true, A::Throw,
         TimeoutAction::LetGo, 1, true},
        {"foreign, wait", OfficeOwner::Foreign, true, A::Wait, TimeoutAction::WaitAgain, 1, false},
        {"foreign, stop waiting", OfficeOwner::Foreign, true, A::Stop, TimeoutAction::LetGo, 1,
         false},
        {"foreign, no window", OfficeOwner::Foreign, false, A::Stop, TimeoutAction::LetGo, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedQuestion question(c.answer);
        // A null question stands for there being no window to ask in; the completion check always
        // reports that the call has not returned.
        const auto action = decideOnTimeout(c.owner, c.anyoneToAsk ? &question : nullptr, 120s,
                                            [] { return false; });
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(question.asked, c.asked);
        EXPECT_EQ(question.askedToEnd, c.askedToEnd);
        // The waited time passed to the question is checked only for rows where the question was
        // asked.
        if (c.asked) {
            EXPECT_EQ(question.waited, 120s);
        }
    }
}

} // namespace
} // namespace dv
