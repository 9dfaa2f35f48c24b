#pragma once

// SIGINT and SIGTERM for a program without a window: a thread of its own
// waits for them, runs the cleanups registered at that moment (newest
// first) and ends the process with 128 + the signal's number, so that what
// a run leaves behind (a temporary file, an office) goes with it.

#include <functional>

namespace dv::posix {

// Blocks both signals in the calling thread and in every thread it starts
// later, and starts the waiting thread. Call it before any other thread
// exists. Once only; later calls do nothing.
void handleInterruptions();

// Runs `cleanup` when an interruption ends the program while it is alive.
// The cleanup runs on the waiting thread while the others keep running.
class InterruptCleanup {
public:
    explicit InterruptCleanup(std::function<void()> cleanup);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    int m_id;
};

} // namespace dv::posix
