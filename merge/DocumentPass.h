#pragma once

// One document's way into the merged document, the same for the window's
// run and the run without a window: merged whole inside the office where
// that is offered, else copied, the copy pasted and the paste finished.

#include "platform/Office.h"

#include <functional>
#include <string>

namespace dv {

enum class PassStep {
    MergeWhole, // one call inside the office: returns false to go the copy's way
    Copy,       // may throw IncompleteCopy: the rest is on the clipboard
    Paste,
    Finish, // what the clipboard could not carry, made again
};

struct DocumentPassSteps {
    // Empty where the run keeps to copy and paste.
    std::function<bool()> mergeWhole;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> finish;
};

// Runs one step; false when it failed, after the runner noted why.
using PassStepRunner = std::function<bool(PassStep, const std::function<void()>&)>;

struct DocumentPassResult {
    // The document's content is in the merged document.
    bool merged = false;
    // What of it could not travel, when it was merged in part.
    std::string lost;
};

// A copy that took the document in part still pastes, and its losses are
// told; a failed copy pastes nothing, since the clipboard still holds the
// document before it (or whatever the user copied last). A finishing step
// that fails leaves the document merged.
DocumentPassResult passDocument(const DocumentPassSteps& steps, const PassStepRunner& run);

} // namespace dv
