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

// One thread that makes the office calls, one after the other. A worker
// stuck in a call that was left behind is detached, and a new one serves.
class Worker {
public:
    Worker() : m_thread([this] { serve(); }) {}

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void post(std::shared_ptr<Task> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    // The thread is stuck in a call nobody waits for any more.
    void abandon()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.detach();
    }

private:
    void serve()
    {
        t_onWorker = true;
        for (;;) {
            std::shared_ptr<Task> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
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

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Task>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

std::unique_ptr<Worker>& worker()
{
    // Never destroyed: the office bridge's threads do not survive static
    // destruction, and the worker may be inside a call at exit.
    static auto* instance = new std::unique_ptr<Worker>(std::make_unique<Worker>());
    return *instance;
}

// Workers stuck in calls nobody waits for; never destroyed either.
std::vector<Worker*>& leftBehind()
{
    static auto* workers = new std::vector<Worker*>;
    return *workers;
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
            worker()->abandon();
            // Kept where it can be found: its thread may still run.
            leftBehind().push_back(worker().release());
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
