#pragma once

// Office calls run on a worker thread of their own while the calling thread
// waits with a limit, keeping the window painted: a hung office can neither
// freeze the window nor keep a call waiting for ever. Each calling thread has
// a worker of its own, so threads that call offices of their own work side
// by side. Plain C++: the office adapters give it their calls, the program
// its event pump.

#include <chrono>
#include <exception>
#include <functional>

namespace dv {

struct WatchedCall {
    // The call; it runs on the office worker thread.
    std::function<void()> run;
    // How long it may take.
    std::chrono::milliseconds limit{120000};
    // Asked each time the limit has passed while the call still runs, with
    // how long it has waited and whether it has returned meanwhile; true
    // waits another period of `limit`. Without it the call is ended at once.
    std::function<bool(std::chrono::milliseconds waited, const std::function<bool()>& returned)>
        keepWaiting;
    // Made once when the call is not waited for any longer; it must make
    // the call return (end the office, dispose the bridge).
    std::function<void()> onTimeout;
    // The call owns everything it touches, so it may be left behind when
    // it still has not returned `grace` after onTimeout.
    bool mayBeLeftBehind = false;
    std::chrono::milliseconds grace{10000};
};

// Runs the call and rethrows what it threw. Returns false when it was not
// waited for any longer (the call was ended or left behind); a call that
// returned, even while the window was being served past the limit, is not
// one. A call made from inside a watched call runs at once, on that thread.
bool runWatched(const WatchedCall& call);

// Sleeps on the calling thread, keeping the window painted.
void waitKeepingWindowPainted(std::chrono::milliseconds duration);

// While an office call waits, the calling thread runs this now and then to
// keep the window painted (input stays blocked). The program sets it.
void setOfficeWaitPump(std::function<void()> pumpEvents);

} // namespace dv
