/*
 * Keeps a locked registry of cleanups keyed by a rising id, so running the map in reverse runs the
 * newest first. One detached thread waits for SIGINT or SIGTERM, runs every cleanup under the lock
 * and ends the process with _Exit, which skips static destructors and atexit handlers.
 */
#include "platform/posix/Interruption.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace dv::posix {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, std::function<void()>> cleanups;
    int nextId = 0;
};

Registry& registry()
{
    // Never destroyed: the waiting thread may use it during exit.
    static Registry* instance = new Registry;
    return *instance;
}

sigset_t interruptions()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void handleInterruptions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = interruptions();
        // Blocked before the thread is started, so it and every later thread inherit the mask and
        // the signals only ever reach sigwait.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            int signal = 0;
            // sigwait returns non-zero only on error; the loop retries until a signal is taken.
            while (sigwait(&set, &signal) != 0) {
            }
            Registry& r = registry();
            // Held to the end: nothing registers or leaves while the cleanups run.
            r.mutex.lock();
            for (auto it = r.cleanups.rbegin(); it != r.cleanups.rend(); ++it) {
                try {
                    it->second();
                } catch (...) {
                    // The others still run.
                }
            }
            std::_Exit(128 + signal);
        }).detach();
    });
}

InterruptCleanup::InterruptCleanup(std::function<void()> cleanup)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    m_id = r.nextId++;
    r.cleanups.emplace(m_id, std::move(cleanup));
}

InterruptCleanup::~InterruptCleanup()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.cleanups.erase(m_id);
}

} // namespace dv::posix
