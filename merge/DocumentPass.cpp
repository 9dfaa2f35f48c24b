/*
 * Takes one document through its pass: each step goes to the caller's runner in the order
 * merge-whole (only when given), copy, paste, finish, and the first step the runner reports failed
 * ends the pass. An IncompleteCopy thrown by merge-whole or copy is caught inside the step and
 * kept as the loss text.
 */
#include "merge/DocumentPass.h"

namespace dv {

DocumentPassResult passDocument(const DocumentPassSteps& steps, const PassStepRunner& run)
{
    DocumentPassResult result;
    // An incomplete copy or merge is no failure of its step: it is noted here.
    const auto noteLosses = [&result](const std::function<void()>& step) {
        return [&result, &step] {
            try {
                step();
            } catch (const IncompleteCopy& incomplete) {
                result.lost = incomplete.description();
            }
        };
    };
    if (steps.mergeWhole) {
        bool whole = false;
        const std::function<void()> mergeWhole = [&] { whole = steps.mergeWhole(); };
        if (!run(PassStep::MergeWhole, noteLosses(mergeWhole)))
            return result;
        // A merge that lost part counts as merged even though its throw left whole false.
        if (whole || !result.lost.empty()) {
            result.merged = true;
            return result;
        }
    }
    if (!run(PassStep::Copy, noteLosses(steps.copy)))
        return result;
    if (!run(PassStep::Paste, steps.paste)) {
        // A failed paste put nothing in, so the copy's losses no longer apply.
        result.lost.clear();
        return result;
    }
    result.merged = true;
    run(PassStep::Finish, steps.finish);
    return result;
}

} // namespace dv
