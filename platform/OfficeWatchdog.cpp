#include "platform/OfficeWatchdog.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dv {

namespace {

using Clock = std::chrono::steady_clock;

// How often the waiting thread lets the window paint.
constexpr std::chrono::milliseconds kPumpInterval{25};

thread_local bool t_onWorker = false;

std::function<void()>& pumpHook()
{
    static std::function<void()> pump;
    return pump;
}

void pump()
{
    if (pumpHook())
        pumpHook()();
}

struct Task {
    std::function<void()> run;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
};

// One thread that makes the office calls of one calling thread, one after
// the other. It ends once its handle is gone and nothing waits in its queue;
// a thread stuck in a call that was left behind ends when the call returns.
class Worker {
public:
    Worker() : m_state(std::make_shared<State>())
    {
        std::thread([state = m_state] { serve(*state); }).detach();
    }

    ~Worker()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->wake.notify_one();
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::shared_ptr<Task> task)
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->queue.push_back(std::move(task));
        }
        m_state->wake.notify_one();
    }

    // The thread is stuck in a call nobody waits for any more: its state
    // stays where it can be found, since its thread may still run.
    void leaveBehind();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::shared_ptr<Task>> queue;
        bool stopping = false;
    };

    static void serve(State& state)
    {
        t_onWorker = true;
        for (;;) {
            std::shared_ptr<Task> task;
            {
                std::unique_lock lock(state.mutex);
                state.wake.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
                if (state.queue.empty())
                    return;
                task = std::move(state.queue.front());
                state.queue.pop_front();
            }
            std::exception_ptr error;
            try {
                task->run();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(task->mutex);
                task->error = error;
                task->finished = true;
            }
            task->done.notify_all();
        }
    }

    std::shared_ptr<State> m_state;
};

void Worker::leaveBehind()
{
    // Never destroyed: a stuck thread may outlive static destruction.
    static auto* mutex = new std::mutex;
    static auto* states = new std::vector<std::shared_ptr<State>>;
    const std::lock_guard lock(*mutex);
    states->push_back(m_state);
}

// The calling thread's worker: each thread that calls offices has its own,
// so threads working on offices of their own (the shares of a split merge)
// do not wait for each other's calls. It goes with its thread.
std::unique_ptr<Worker>& worker()
{
    thread_local std::unique_ptr<Worker> mine;
    if (!mine)
        mine = std::make_unique<Worker>();
    return mine;
}

} // namespace

void setOfficeWaitPump(std::function<void()> pumpEvents)
{
    pumpHook() = std::move(pumpEvents);
}

bool runWatched(const WatchedCall& call)
{
    if (t_onWorker) {
        call.run();
        return true;
    }
    auto task = std::make_shared<Task>();
    task->run = call.run;
    worker()->post(task);

    const auto waitDone = [&](Clock::duration slice) {
        std::unique_lock lock(task->mutex);
        return task->done.wait_for(lock, slice, [&] { return task->finished; });
    };
    const auto isDone = [&] {
        std::lock_guard lock(task->mutex);
        return task->finished;
    };
    // Most calls return at once: no pumping for them.
    bool finished = waitDone(kPumpInterval);
    auto deadline = Clock::now() + call.limit;
    bool ended = false;
    int periods = 0;
    Clock::time_point graceEnd;
    while (!finished) {
        pump();
        // Serving the window may take longer than the call had left: a call
        // that returned meanwhile did not time out.
        if (isDone())
            break;
        if (!ended && Clock::now() >= deadline) {
            ++periods;
            if (call.keepWaiting && call.keepWaiting(call.limit * periods, isDone)) {
                deadline = Clock::now() + call.limit;
                continue;
            }
            // The question may have taken long too.
            if (isDone())
                break;
            ended = true;
            graceEnd = Clock::now() + call.grace;
            if (call.onTimeout)
                call.onTimeout();
        } else if (ended && call.mayBeLeftBehind && Clock::now() >= graceEnd) {
            worker()->leaveBehind();
            worker() = std::make_unique<Worker>();
            return false;
        }
        finished = waitDone(kPumpInterval);
    }
    if (!ended) {
        std::lock_guard lock(task->mutex);
        if (task->error)
            std::rethrow_exception(task->error);
    }
    return !ended;
}

void waitKeepingWindowPainted(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    for (;;) {
        pump();
        const auto now = Clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kPumpInterval));
    }
}

} // namespace dv
