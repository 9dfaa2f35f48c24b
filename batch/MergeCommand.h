#pragma once

// "docuvane merge": from the parsed arguments to the exit status. Every
// check runs before the office is reached; progress and the summary go to
// the error stream, the dry run's list and the JSON summary to standard
// output.

#include "batch/BatchRun.h"
#include "batch/SplitMerge.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace dv::batch {

inline constexpr int kExitAllMerged = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

struct MergeRequest {
    // Paths of documents, "@LIST" for the paths listed in a file, "@-" for
    // the paths on standard input.
    std::vector<std::string> sources;
    std::string output;
    bool force = false;
    bool quiet = false;
    bool json = false;
    bool dryRun = false;
    MergeOptions options;
    // How many offices merge shares of the list at once; 0 for one per
    // processor core, at most 4.
    int jobs = 0;
};

// The paths of a list: one per line (UTF-8, LF or CRLF, a byte-order mark
// left out), blank lines skipped, relative paths read against `folder`.
std::vector<std::string> parseListText(std::istream& in, const std::string& folder);
// The same from a file, relative to its folder. Throws Failure when the
// file cannot be read.
std::vector<std::string> readListFile(const std::string& listPath);

// A problem found before the office is reached.
struct CheckProblem {
    // Bad usage (exit 2) rather than an input that cannot be used (exit 1).
    bool usage = false;
    std::string text;
};

// What the checks need beyond the request.
struct MergeSurroundings {
    // Standard input, for "@-".
    std::istream* input = nullptr;
    // Why the office cannot be started; empty when it can.
    std::function<std::string()> officeProblem;
    // The offices of the shares after the first, when there are more jobs
    // than one, and a folder of the run's own for their results.
    ShareOffices* shareOffices = nullptr;
    std::string shareFolder;
};

// The job the request asks for, with every problem found before the office
// is reached: the output's format, folder and name (never one of the
// inputs), the lists, each input (there, a regular file, readable) and the
// office. `job.output` is the final path.
struct CheckedRequest {
    BatchJob job;
    std::vector<CheckProblem> problems;
};
CheckedRequest checkRequest(const MergeRequest& request, const MergeSurroundings& surroundings);

// Progress as a bar redrawn in place on a terminal, as plain lines otherwise.
class StreamProgress : public BatchProgress {
public:
    StreamProgress(std::ostream& out, bool terminal, int width = 80);
    ~StreamProgress() override;
    void starting(int index, int total, const std::string& path) override;
    void finished(const FileOutcome& outcome) override;
    void storing(const std::string& output) override;

private:
    void clearBar();

    std::ostream& m_out;
    bool m_terminal;
    int m_width;
    bool m_barShown = false;
};

// "47 merged, 2 failed:" and one line per failed document with its reason,
// the documents merged without part of their content, and the output file.
std::string summaryText(const BatchResult& result, const std::string& output);

// The same as one JSON object: documents, merged, failed [{path, reason}],
// losses [{path, lost}], output, written, reason (why it was not written),
// seconds. Bytes that are not UTF-8 become U+FFFD.
std::string summaryJson(const BatchResult& result, const std::string& output, double seconds);

struct MergeStreams {
    std::ostream& out;
    std::ostream& err;
    // Whether the error stream is a terminal (a progress bar then).
    bool terminal = false;
};

// Checks the request; then merges into a temporary file beside the output,
// which replaces it only when complete; prints the summary and returns the
// exit status.
int runMergeCommand(const MergeRequest& request, Office& office, WordAutomation& word,
                    const MergeSurroundings& surroundings, const MergeStreams& streams);

} // namespace dv::batch
