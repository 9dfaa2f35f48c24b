#pragma once

// One merge split between offices: each merges a contiguous share of the
// list into a document of its own, and the first merges the others' results
// after its own share, in list order, before storing.

#include "batch/BatchRun.h"

#include <string>
#include <utility>
#include <vector>

namespace dv::batch {

// The offices besides the first, one per later share.
class ShareOffices {
public:
    virtual ~ShareOffices() = default;
    struct Hands {
        Office& office;
        WordAutomation& word;
    };
    // An office of its own for later share `share` (1 for the second share),
    // valid while this object lives. May be called from any thread; throws
    // Failure when no office can be had.
    virtual Hands officeFor(int share) = 0;
};

// How many shares `jobs` offices split `documents` into: a share of one
// document is not worth an office's start.
int shareCount(int jobs, std::size_t documents);

// Where each of `shares` contiguous shares of `documents` begins and ends
// (end excluded), in list order; the first is a little larger.
std::vector<std::pair<int, int>> shareBounds(int shares, int documents);

// The merge of `job` on `jobs` offices: `office` and `word` merge the first
// share and store the result; `others` give the offices of the later ones,
// which store their results in `shareFolder`. With one share it is runBatch.
// Progress arrives from several threads, one call at a time, numbered
// through the whole list.
BatchResult runSplitMerge(Office& office, WordAutomation& word, const BatchJob& job, int jobs,
                          ShareOffices& others, const std::string& shareFolder,
                          BatchProgress& progress);

} // namespace dv::batch
