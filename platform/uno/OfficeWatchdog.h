#pragma once

// Office calls run on a worker thread of their own while the calling thread
// waits with a limit, keeping the window painted: a hung office can neither
// freeze the window nor keep a call waiting for ever.

#include <chrono>
#include <exception>
#include <functional>

namespace dv::uno {

struct WatchedCall {
    // The call; it runs on the office worker thread.
    std::function<void()> run;
    // How long it may take.
    std::chrono::milliseconds limit{120000};
    // Made once when the limit has passed; it must make the call return
    // (end the office, dispose the bridge).
    std::function<void()> onTimeout;
    // The call owns everything it touches, so it may be left behind when
    // it still has not returned a while after onTimeout.
    bool mayBeLeftBehind = false;
};

// Runs the call and rethrows what it threw. Returns false when the limit
// passed (the call was ended or left behind). A call made from inside a
// watched call runs at once, on that thread.
bool runWatched(const WatchedCall& call);

// Sleeps on the calling thread, keeping the window painted.
void waitKeepingWindowPainted(std::chrono::milliseconds duration);

} // namespace dv::uno
