/*
 * Runs the merge command: checkRequest expands the sources into absolute document paths and
 * collects every problem with the inputs, the output and the office before any work starts.
 * runMergeCommand stops on any problem, or on a dry run lists the documents it would merge.
 * Otherwise it creates a TemporaryOutput beside the output and has runBatch or runSplitMerge store
 * the merged document there. moveTo then puts that file in the output's place. Progress goes to
 * standard error through StreamProgress, or nowhere when quiet, and the JSON summary goes to
 * standard output.
 */
#include "batch/MergeCommand.h"

#include "platform/posix/Interruption.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dv::batch {

namespace fs = std::filesystem;

namespace {

// The UTF-8 byte order mark; parseListText drops it only at the very start of a list.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isBlank(const std::string& line)
{
    // An empty line also gives npos, so empty lines and whitespace-only lines both count as blank.
    return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

std::string fileNameOf(const std::string& path)
{
    // Only '/' separates; a path without one is returned whole, and "dir/" gives an empty name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Reads one path per line, keeping order and duplicates. Lines are not trimmed, so leading spaces
// stay in the name. A relative line is joined to folder, not to the current directory: folder
// "/home/a" and the line "b/c.odt\r" give "/home/a/b/c.odt".
std::vector<std::string> parseListText(std::istream& in, const std::string& folder)
{
    std::vector<std::string> paths;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Only the first line may carry the mark; a mark on a later line stays part of that name.
        if (first && line.starts_with(kUtf8Mark))
            line.erase(0, kUtf8Mark.size());
        first = false;
        // getline removes only '\n', so a CRLF list leaves a '\r'; it is dropped before the blank
        // test, so a line holding only "\r" is skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isBlank(line))
            continue;
        const fs::path path(line);
        // An absolute line is kept exactly as written; the joined path is not normalized.
        paths.push_back(path.is_absolute() ? line : (fs::path(folder) / path).string());
    }
    return paths;
}

// Relative names inside the list resolve against the list file's own folder, taken from its
// absolute path. Every problem is thrown as Failure, which readSources turns into a usage problem.
std::vector<std::string> readListFile(const std::string& listPath)
{
    std::error_code ec;
    // A folder gets its own message instead of whatever the open or read would report.
    if (fs::is_directory(listPath, ec))
        throw Failure(err::FileNotFound, "the list " + listPath + " is a folder");
    std::ifstream in(listPath, std::ios::binary);
    if (!in)
        throw Failure(err::FileNotFound,
                      "cannot read the list file " + listPath + ": " + std::strerror(errno));
    std::vector<std::string> paths =
        parseListText(in, fs::absolute(listPath).parent_path().string());
    // The loop also ends on a read error, which sets badbit; that case throws instead of returning
    // a partial list.
    if (in.bad())
        throw Failure(err::PermissionDenied, "cannot read the list file " + listPath);
    return paths;
}

StreamProgress::StreamProgress(std::ostream& out, bool terminal, int width)
    : m_out(out), m_terminal(terminal), m_width(std::max(width, 40))
{
}

StreamProgress::~StreamProgress()
{
    // Leaves no half-drawn bar behind once progress reporting ends.
    clearBar();
}

void StreamProgress::clearBar()
{
    // "\r\033[K" returns to column 0 and erases the line. m_barShown is only set on a terminal, so
    // other outputs never get escape codes.
    if (m_barShown)
        m_out << "\r\033[K" << std::flush;
    m_barShown = false;
}

// index counts from 1. On a terminal one line is redrawn in place; elsewhere each document gets
// its own line with its full path.
void StreamProgress::starting(int index, int total, const std::string& path)
{
    const std::string count = std::to_string(index) + "/" + std::to_string(total);
    if (!m_terminal) {
        m_out << "[" << count << "] " << path << "\n" << std::flush;
        return;
    }
    // The bar shows the documents done so far; the name is the one at work.
    constexpr int kBarWidth = 24;
    // Example: document 3 of 8 gives 2*24/8 = 6 '#' and 18 '-', so the bar shows the two finished
    // documents. A total of 0 avoids the division.
    const int filled = total > 0 ? (index - 1) * kBarWidth / total : 0;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                       count + " " + fileNameOf(path);
    // The line is cut to at most m_width-1 characters so that it stays on one row and the next
    // "\r" redraw overwrites all of it.
    if (static_cast<int>(line.size()) >= m_width)
        line.resize(static_cast<std::size_t>(m_width - 1));
    m_out << "\r\033[K" << line << std::flush;
    m_barShown = true;
}

void StreamProgress::finished(const FileOutcome& outcome)
{
    // Clean merges print nothing and leave the bar in place; a problem on a merged file means
    // losses, on an unmerged one failure.
    if (outcome.problem.empty())
        return;
    // The message starts on a clean line, and the next starting() draws a fresh bar under it.
    clearBar();
    m_out << (outcome.merged ? "  merged with losses: " : "  failed: ") << outcome.path << ": "
          << outcome.problem << "\n"
          << std::flush;
}

void StreamProgress::storing(const std::string& output)
{
    clearBar();
    // On a terminal, storing only removes the bar.
    if (!m_terminal)
        m_out << "storing " << output << "\n" << std::flush;
}

// Prints counts, the failures, the documents merged with losses, then whether the output was
// written. Failures with the same problem in consecutive positions are grouped.
std::string summaryText(const BatchResult& result, const std::string& output)
{
    std::string text = std::to_string(result.mergedCount()) + " merged, " +
                       std::to_string(result.failedCount()) + " failed";
    text += result.failedCount() > 0 ? ":\n" : "\n";
    // A lost office fails every document after it for one reason: a run of
    // more than three such failures shows its first two and a count.
    std::vector<const FileOutcome*> failed;
    for (const auto& file : result.files)
        if (!file.merged)
            failed.push_back(&file);
    // Only neighbours join a run; the same reason separated by another reason starts a new run.
    for (std::size_t i = 0; i < failed.size();) {
        std::size_t end = i + 1;
        while (end < failed.size() && failed[end]->problem == failed[i]->problem)
            ++end;
        // Example: five failures in a row with one reason show the first two and "and 3 more:
        // reason". A run of three shows all three.
        const std::size_t shown = end - i > 3 ? 2 : end - i;
        for (std::size_t k = i; k < i + shown; ++k)
            text += "  " + failed[k]->path + ": " + failed[k]->problem + "\n";
        if (shown < end - i)
            text +=
                "  and " + std::to_string(end - i - shown) + " more: " + failed[i]->problem + "\n";
        i = end;
    }
    bool lossesTold = false;
    for (const auto& file : result.files) {
        if (!file.merged || file.problem.empty())
            continue;
        // The heading comes once, before the first document with losses, and only if there is one.
        if (!lossesTold)
            text += "merged with losses:\n";
        lossesTold = true;
        text += "  " + file.path + ": " + file.problem + "\n";
    }
    // output is the caller's text; runMergeCommand passes the name as the user gave it.
    text += result.stored ? "written: " + output + "\n"
                          : "not written: " + output + ": " + result.storeProblem + "\n";
    return text;
}

namespace {

std::string describeErrno(int error)
{
    return std::strerror(error);
}

// An input the office can open: there, a regular file, readable.
std::optional<std::string> inputProblem(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a readable regular file passes. A missing file
    // gets a shorter message than other errors.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? path + ": no such file" : path + ": " + describeErrno(errno);
    if (S_ISDIR(info.st_mode))
        return path + ": is a folder, not a document";
    if (!S_ISREG(info.st_mode))
        return path + ": is not a regular file";
    // Non-blocking: a file replaced by a FIFO meanwhile must not hang the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return path + ": cannot be read: " + describeErrno(errno);
    ::close(fd);
    return std::nullopt;
}

// Equal device and inode mean one file, even under different names or hard links. If either stat
// fails, for example because the output does not exist yet, the paths are compared lexically, so
// "/a/./b.odt" equals "/a/b.odt".
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// "@-" reads a list from standard input, with relative lines resolved against the current
// directory. "@FILE" reads a list file, and anything else is one document made absolute. A failing
// source adds a usage problem and the loop goes on, so all problems are reported together.
std::vector<std::string> readSources(const MergeRequest& request,
                                     const MergeSurroundings& surroundings,
                                     std::vector<CheckProblem>& problems)
{
    std::vector<std::string> paths;
    for (const auto& source : request.sources) {
        // Tested before the general '@' case, which would otherwise look for a list file named
        // "-".
        if (source == "@-") {
            if (!surroundings.input) {
                problems.push_back({true, "standard input cannot be read"});
                continue;
            }
            const std::vector<std::string> listed =
                parseListText(*surroundings.input, fs::current_path().string());
            // An empty list is a usage problem but adds no paths.
            if (listed.empty())
                problems.push_back({true, "standard input lists no documents"});
            paths.insert(paths.end(), listed.begin(), listed.end());
        } else if (source.starts_with('@')) {
            try {
                const std::vector<std::string> listed = readListFile(source.substr(1));
                if (listed.empty())
                    problems.push_back(
                        {true, "the list " + source.substr(1) + " names no documents"});
                paths.insert(paths.end(), listed.begin(), listed.end());
            } catch (const Failure& failure) {
                problems.push_back({true, failure.description()});
            }
        } else {
            // A plain document is not checked here; checkRequest runs inputProblem on it.
            paths.push_back(fs::absolute(source).string());
        }
    }
    return paths;
}

// Reads checked.job.output, the absolute normalized path, so checkRequest must set it first. A
// missing export filter does not stop the later checks. A folder at the output, a missing parent
// folder, or an input that is the output ends the checks early, since the remaining checks would
// add nothing.
void checkOutput(const MergeRequest& request, const std::vector<std::string>& inputs,
                 CheckedRequest& checked)
{
    auto& problems = checked.problems;
    const std::string& output = request.output;
    if (const auto filter = exportFilterFor(output))
        checked.job.filterName = *filter;
    else
        problems.push_back({true, "cannot tell the format of " + output +
                                      ": give it the extension .odt, .docx or .pdf"});
    std::error_code ec;
    const fs::path path(checked.job.output);
    const fs::path folder = path.parent_path();
    if (fs::is_directory(path, ec)) {
        problems.push_back({true, output + " is a folder"});
        return;
    }
    if (!fs::is_directory(folder, ec)) {
        problems.push_back({true, "no folder to write " + output + " in"});
        return;
    }
    // Tried for real: permissions alone do not tell (root, a read-only mount).
    std::string name = (folder / ".docuvane-write-test-XXXXXX").string();
    if (const int fd = ::mkstemp(name.data()); fd >= 0) {
        ::close(fd);
        ::unlink(name.c_str());
    } else {
        problems.push_back(
            {true, "cannot write in " + folder.string() + ": " + describeErrno(errno)});
    }
    // The first input found to be the output adds one problem and ends the checks.
    for (const auto& input : inputs) {
        if (sameFile(input, checked.job.output)) {
            problems.push_back(
                {true, output + " is also one of the documents to merge; it is never replaced"});
            return;
        }
    }
    // symlink_status also counts a dangling symbolic link at the output as existing.
    if (fs::exists(fs::symlink_status(path, ec)) && !request.force)
        problems.push_back({true, output + " exists; --force replaces it"});
}

std::string outputText(const CheckProblem& problem)
{
    return "docuvane: " + problem.text + "\n";
}

// ".NAME.docuvane-PID-XXXXXX.ext": the run that made a temporary output.
std::optional<pid_t> temporaryOutputOwner(const std::string& name)
{
    // Example: ".r.odt.docuvane-1234-ab12CD.odt" gives 1234. The name must start with '.', and
    // rfind takes the last marker.
    const auto marker = name.rfind(".docuvane-");
    if (!name.starts_with('.') || marker == std::string::npos)
        return std::nullopt;
    // Skips the 10 characters of ".docuvane-".
    const std::string rest = name.substr(marker + 10);
    const auto dash = rest.find('-');
    const std::string digits = rest.substr(0, dash);
    if (dash == std::string::npos || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(digits));
}

// Temporary outputs of runs killed outright (SIGKILL, a crash) in the folder.
void removeAbandonedTemporaryOutputs(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto owner = temporaryOutputOwner(entry.path().filename().string());
        // kill with signal 0 only probes the process id. A file is removed only on ESRCH, when no
        // process has that id, so a file whose id belongs to any living process stays. Non-regular
        // entries also stay, and errors are ignored.
        if (owner && ::kill(*owner, 0) != 0 && errno == ESRCH && entry.is_regular_file(ec))
            fs::remove(entry.path(), ec);
    }
}

// A file of our own beside the output, so that the output is replaced in
// one step, and only once it is complete. Its name carries the process id,
// so that the next run clears it when this one was killed outright.
class TemporaryOutput {
public:
    // Example: output "/out/r.odt" and process 1234 give the pattern
    // "/out/.r.odt.docuvane-1234-XXXXXX.odt". mkstemps keeps the 4-character ".odt" suffix and
    // fills in the X's. On failure m_path stays empty and m_error keeps errno, and the caller
    // checks path().empty().
    explicit TemporaryOutput(const std::string& output)
    {
        const fs::path path(output);
        removeAbandonedTemporaryOutputs(path.parent_path());
        std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".docuvane-" +
                                                     std::to_string(::getpid()) + "-XXXXXX"))
                                  .string() +
                              path.extension().string();
        const int fd =
            ::mkstemps(pattern.data(), static_cast<int>(path.extension().string().size()));
        if (fd < 0) {
            m_error = errno;
            return;
        }
        ::close(fd);
        m_path = pattern;
        const std::string registered = m_path;
        // The cleanup holds its own copy of the name because moveTo clears m_path. It is kept
        // alive as long as this object.
        m_cleanup.emplace([registered] { ::unlink(registered.c_str()); });
    }
    ~TemporaryOutput()
    {
        // Removes the file unless moveTo has already put it in place.
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    // Not copyable, so exactly one object owns and removes the file.
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& path() const { return m_path; }
    int error() const { return m_error; }

    // Gives the file the mode a new file gets and puts it in the output's
    // place. Throws Failure when it cannot.
    void moveTo(const std::string& output, bool replace)
    {
        // umask can only be read by setting it, so it is set and restored at once. Example: umask
        // 022 gives mode 0644 instead of the 0600 that mkstemps creates.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_path.c_str(), 0666 & ~mask);
        // Without replace, link creates the output name only if it is free, so an output made
        // during the run yields EEXIST and is kept.
        if (!replace) {
            // Made by someone else while the run worked: kept.
            if (::link(m_path.c_str(), output.c_str()) == 0) {
                ::unlink(m_path.c_str());
                m_path.clear();
                return;
            }
            if (errno == EEXIST)
                throw Failure(err::PermissionDenied,
                              output +
                                  " was made while the documents were merged; --force replaces it");
            // No hard links on this file system: fall through to a rename.
            std::error_code ec;
            // When link fails for another reason, an existing output still blocks the move;
            // otherwise rename is used.
            if (fs::exists(fs::symlink_status(output, ec)))
                throw Failure(err::PermissionDenied,
                              output +
                                  " was made while the documents were merged; --force replaces it");
        }
        // The temporary file sits in the output's folder, so rename swaps the complete file in one
        // step and never leaves a half-written output.
        if (::rename(m_path.c_str(), output.c_str()) != 0)
            throw Failure(err::PermissionDenied,
                          "cannot put the merged document in place: " + describeErrno(errno));
        m_path.clear();
    }

private:
    std::string m_path;
    int m_error = 0;
    std::optional<posix::InterruptCleanup> m_cleanup;
};

void appendJsonString(std::string& json, const std::string& text)
{
    json += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            static const char* digits = "0123456789abcdef";
            json += "\\u00";
            json += digits[c >> 4];
            json += digits[c & 15];
            ++i;
        } else if (c < 0x80) {
            json += static_cast<char>(c);
            ++i;
        } else {
            // One well-formed UTF-8 sequence, or U+FFFD for a stray byte.
            const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4
                                       : c >= 0xE0           ? 3
                                       : c >= 0xC2           ? 2
                                                             : 0;
            bool valid = length > 0 && i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid && length == 3) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // Rejects overlong three-byte forms and the surrogates encoded after 0xED.
                valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
            } else if (valid && length == 4) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // Rejects overlong four-byte forms and code points past U+10FFFF.
                valid = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
            }
            if (valid) {
                json.append(text, i, length);
                i += length;
            } else {
                json += "\xEF\xBF\xBD";
                // Only the bad lead byte is replaced; scanning resumes at the next byte, so
                // continuation bytes after it are judged again.
                ++i;
            }
        }
    }
    json += '"';
}

std::string jsonPaths(const std::vector<std::string>& paths)
{
    std::string json = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            json += ",";
        appendJsonString(json, paths[i]);
    }
    return json + "]";
}

int jobsFor(const MergeRequest& request)
{
    if (request.jobs > 0)
        return request.jobs;
    // An explicit jobs value above 0 wins. Otherwise the hardware count is clamped to 1 through 4,
    // and a count of 0 (unknown) becomes 1.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
}

// Progress that tells nothing.
class SilentProgress : public BatchProgress {
public:
    void starting(int, int, const std::string&) override {}
    void finished(const FileOutcome&) override {}
    void storing(const std::string&) override {}
};

} // namespace

// Builds one JSON line with documents, merged, failed and losses lists, output, written, a reason
// only when not written, and seconds with three decimals (2.5 gives "2.500").
std::string summaryJson(const BatchResult& result, const std::string& output, double seconds)
{
    std::string json = "{\"documents\":" + std::to_string(result.files.size()) +
                       ",\"merged\":" + std::to_string(result.mergedCount());
    // The files of one kind, each with its path and why.
    const auto appendFiles = [&](const char* list, const char* why, bool merged) {
        json += std::string(",\"") + list + "\":[";
        bool first = true;
        for (const auto& file : result.files) {
            // The failed list takes unmerged files; the losses list takes merged files whose
            // problem is not empty.
            if (file.merged != merged || (merged && file.problem.empty()))
                continue;
            json += first ? "{\"path\":" : ",{\"path\":";
            first = false;
            appendJsonString(json, file.path);
            json += std::string(",\"") + why + "\":";
            appendJsonString(json, file.problem);
            json += "}";
        }
        json += "]";
    };
    appendFiles("failed", "reason", false);
    appendFiles("losses", "lost", true);
    json += ",\"output\":";
    appendJsonString(json, output);
    json += std::string(",\"written\":") + (result.stored ? "true" : "false");
    if (!result.stored) {
        json += ",\"reason\":";
        appendJsonString(json, result.storeProblem);
    }
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.3f", seconds);
    return json + ",\"seconds\":" + secondsText + "}\n";
}

CheckedRequest checkRequest(const MergeRequest& request, const MergeSurroundings& surroundings)
{
    CheckedRequest checked;
    BatchJob& job = checked.job;
    // Set before checkOutput, which reads it for the write test and the same-file test.
    job.output = fs::absolute(request.output).lexically_normal().string();
    job.overwrite = request.force;
    job.options = request.options;
    job.inputs = readSources(request, surroundings, checked.problems);
    checkOutput(request, job.inputs, checked);
    for (const auto& input : job.inputs)
        if (auto problem = inputProblem(input))
            checked.problems.push_back({false, *problem});
    // Each source is there, so only empty lists (told already) leave none.
    if (job.inputs.empty() && checked.problems.empty())
        checked.problems.push_back({true, "no documents to merge"});
    // The office check is optional and runs last; an empty string means no problem.
    if (surroundings.officeProblem)
        if (std::string problem = surroundings.officeProblem(); !problem.empty())
            checked.problems.push_back({false, problem});
    return checked;
}

int runMergeCommand(const MergeRequest& request, Office& office, WordAutomation& word,
                    const MergeSurroundings& surroundings, const MergeStreams& streams)
{
    const auto started = std::chrono::steady_clock::now();
    CheckedRequest checked = checkRequest(request, surroundings);
    std::optional<TemporaryOutput> temporary;
    // The temporary file is made only once every check has passed, and never on a dry run; making
    // it also removes abandoned temporary outputs.
    if (checked.problems.empty() && !request.dryRun) {
        temporary.emplace(checked.job.output);
        if (temporary->path().empty())
            checked.problems.push_back(
                {true, "cannot write in " + fs::path(checked.job.output).parent_path().string() +
                           ": " + describeErrno(temporary->error())});
    }
    if (!checked.problems.empty()) {
        bool usage = false;
        for (const auto& problem : checked.problems) {
            streams.err << outputText(problem);
            usage = usage || problem.usage;
        }
        streams.err << std::flush;
        // One usage problem among the problems makes the exit status kExitUsage.
        return usage ? kExitUsage : kExitSomeFailed;
    }

    // A dry run writes the paths, or their JSON, to standard output and the count to standard
    // error.
    if (request.dryRun) {
        if (request.json) {
            std::string json =
                "{\"dry_run\":true,\"documents\":" + jsonPaths(checked.job.inputs) + ",\"output\":";
            appendJsonString(json, checked.job.output);
            streams.out << json << "}\n";
        } else {
            for (const auto& path : checked.job.inputs)
                streams.out << path << "\n";
        }
        streams.out << std::flush;
        if (!request.quiet)
            streams.err << checked.job.inputs.size()
                        << (checked.job.inputs.size() == 1 ? " document" : " documents")
                        << " would be merged into " << request.output << "\n"
                        << std::flush;
        return kExitAllMerged;
    }

    BatchJob job = checked.job;
    // The office writes only into the temporary file, never into the output itself.
    job.storePath = temporary->path();
    // The temporary file is ours: it is always written over.
    job.overwrite = true;
    BatchResult result;
    {
        // The block ends the progress's life, so its destructor clears the bar before the summary
        // prints.
        StreamProgress visible(streams.err, streams.terminal);
        SilentProgress silent;
        BatchProgress& progress = request.quiet ? static_cast<BatchProgress&>(silent) : visible;
        result = surroundings.shareOffices
                     ? runSplitMerge(office, word, job, jobsFor(request),
                                     *surroundings.shareOffices, surroundings.shareFolder, progress)
                     : runBatch(office, word, job, progress);
    }
    // A failed move turns the result into not stored; the TemporaryOutput destructor then removes
    // the file.
    if (result.stored) {
        try {
            temporary->moveTo(checked.job.output, request.force);
        } catch (const Failure& failure) {
            result.stored = false;
            result.storeProblem = failure.description();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Quiet hides the summary only when every document merged.
    if (!request.quiet || !result.allMerged())
        streams.err << summaryText(result, request.output) << std::flush;
    if (request.json)
        streams.out << summaryJson(result, checked.job.output, seconds) << std::flush;
    return result.allMerged() ? kExitAllMerged : kExitSomeFailed;
}

} // namespace dv::batch
