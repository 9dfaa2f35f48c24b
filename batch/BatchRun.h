#pragma once

// Merging without a window: the documents of a list go through the same Word
// substitute and paste as the window's run, into one new Writer document
// that is then stored in a file and closed.

#include "platform/Office.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dv::batch {

// The office's export filter for the output file's extension (case does not
// matter): .odt, .docx or .pdf. Empty for any other extension.
std::optional<std::string> exportFilterFor(const std::string& outputPath);

struct FileOutcome {
    std::string path;
    bool merged = false;
    // Why it was not merged, or what of it could not travel.
    std::string problem;
};

// What an office merged for a later share of the list.
struct ShareResult {
    std::vector<FileOutcome> files;
    // Where it stored its merged document; empty when it stored none.
    std::string mergedPath;
};

struct BatchJob {
    // The documents, in merge order, as the office opens them.
    std::vector<std::string> inputs;
    std::string output;
    // Where the merged document is stored, when not `output` itself.
    std::string storePath;
    std::string filterName;
    bool overwrite = false;
    // How the documents join, as in the window's run.
    MergeOptions options;
    // The part of a merge that several offices split which this job is.
    MergeShare share;
    // The results of the shares after this one, in list order; each call
    // waits for its share. Merged at the end, before storing.
    std::vector<std::function<ShareResult()>> laterShares;
};

struct BatchResult {
    std::vector<FileOutcome> files;
    bool stored = false;
    // Why the merged document could not be made or stored.
    std::string storeProblem;

    int mergedCount() const;
    int failedCount() const;
    bool allMerged() const { return stored && failedCount() == 0; }
};

// What the run tells while it works.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // Before document `index` (1-based) of `total` is copied.
    virtual void starting(int index, int total, const std::string& path) = 0;
    virtual void finished(const FileOutcome& outcome) = 0;
    virtual void storing(const std::string& output) = 0;
};

// Runs the whole merge. Never throws a Failure: every one ends up in the
// result. Nothing is stored when no document was merged.
BatchResult runBatch(Office& office, WordAutomation& word, const BatchJob& job,
                     BatchProgress& progress);

} // namespace dv::batch
