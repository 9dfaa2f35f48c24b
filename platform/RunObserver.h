#pragma once

// What one import run did with each document, for a report after the run.

#include <string>

namespace dv {

struct MergePass {
    std::string path;
    bool merged = false;
    // The last failure of the pass, if any: its step and what went wrong.
    int failedStep = 0;
    std::string failure;
    // What of a merged document could not travel (headers and footers in a
    // plain merge...): a loss, not a failure. Empty when everything did.
    std::string lost;
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void runStarted() = 0;
    virtual void passEnded(const MergePass& pass) = 0;
};

} // namespace dv
