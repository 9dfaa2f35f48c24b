#pragma once

// "docuvane merge": from the parsed arguments to the exit status, with the
// progress and the summary on the error stream.

#include "batch/BatchRun.h"

#include <ostream>
#include <string>
#include <vector>

namespace dv::batch {

inline constexpr int kExitAllMerged = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

struct MergeRequest {
    // Paths of documents, and "@LIST" for the paths listed in a file.
    std::vector<std::string> sources;
    std::string output;
    bool force = false;
    MergeOptions options;
};

// The paths of a list file: one per line (UTF-8, LF or CRLF), blank lines
// skipped, relative paths read against the list file's folder. Throws
// Failure when the file cannot be read.
std::vector<std::string> readListFile(const std::string& listPath);

// The request's documents in order, each made absolute, lists expanded.
std::vector<std::string> expandSources(const std::vector<std::string>& sources);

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

// Checks the request (output format, lists, an output that exists without
// `force`) before the office is reached; then merges, prints the summary and
// returns the exit status.
int runMergeCommand(const MergeRequest& request, Office& office, WordAutomation& word,
                    std::ostream& err, bool terminal);

} // namespace dv::batch
