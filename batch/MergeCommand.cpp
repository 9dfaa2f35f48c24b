#include "batch/MergeCommand.h"

#include <filesystem>
#include <fstream>

namespace dv::batch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usageError(std::ostream& err, const std::string& message)
{
    err << "docuvane: " << message << "\n";
    return kExitUsage;
}

} // namespace

std::vector<std::string> readListFile(const std::string& listPath)
{
    std::ifstream in(listPath, std::ios::binary);
    if (!in || fs::is_directory(listPath))
        throw Failure(err::FileNotFound, "cannot read the list file " + listPath);
    const fs::path folder = fs::absolute(listPath).parent_path();
    std::vector<std::string> paths;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.starts_with(kUtf8Mark))
            line.erase(0, kUtf8Mark.size());
        first = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isBlank(line))
            continue;
        const fs::path path(line);
        paths.push_back(path.is_absolute() ? line : (folder / path).string());
    }
    if (in.bad())
        throw Failure(err::PermissionDenied, "cannot read the list file " + listPath);
    return paths;
}

std::vector<std::string> expandSources(const std::vector<std::string>& sources)
{
    std::vector<std::string> paths;
    for (const auto& source : sources) {
        if (source.starts_with('@')) {
            for (auto& path : readListFile(source.substr(1)))
                paths.push_back(std::move(path));
        } else {
            paths.push_back(fs::absolute(source).string());
        }
    }
    return paths;
}

StreamProgress::StreamProgress(std::ostream& out, bool terminal, int width)
    : m_out(out), m_terminal(terminal), m_width(std::max(width, 40))
{
}

StreamProgress::~StreamProgress()
{
    clearBar();
}

void StreamProgress::clearBar()
{
    if (m_barShown)
        m_out << "\r\033[K" << std::flush;
    m_barShown = false;
}

void StreamProgress::starting(int index, int total, const std::string& path)
{
    const std::string count = std::to_string(index) + "/" + std::to_string(total);
    if (!m_terminal) {
        m_out << "[" << count << "] " << path << "\n" << std::flush;
        return;
    }
    // The bar shows the documents done so far; the name is the one at work.
    constexpr int kBarWidth = 24;
    const int filled = total > 0 ? (index - 1) * kBarWidth / total : 0;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                       count + " " + fileNameOf(path);
    if (static_cast<int>(line.size()) >= m_width)
        line.resize(static_cast<std::size_t>(m_width - 1));
    m_out << "\r\033[K" << line << std::flush;
    m_barShown = true;
}

void StreamProgress::finished(const FileOutcome& outcome)
{
    if (outcome.problem.empty())
        return;
    clearBar();
    m_out << (outcome.merged ? "  merged with losses: " : "  failed: ") << outcome.path << ": "
          << outcome.problem << "\n"
          << std::flush;
}

void StreamProgress::storing(const std::string& output)
{
    clearBar();
    if (!m_terminal)
        m_out << "storing " << output << "\n" << std::flush;
}

std::string summaryText(const BatchResult& result, const std::string& output)
{
    std::string text = std::to_string(result.mergedCount()) + " merged, " +
                       std::to_string(result.failedCount()) + " failed";
    text += result.failedCount() > 0 ? ":\n" : "\n";
    for (const auto& file : result.files)
        if (!file.merged)
            text += "  " + file.path + ": " + file.problem + "\n";
    bool lossesTold = false;
    for (const auto& file : result.files) {
        if (!file.merged || file.problem.empty())
            continue;
        if (!lossesTold)
            text += "merged with losses:\n";
        lossesTold = true;
        text += "  " + file.path + ": " + file.problem + "\n";
    }
    text += result.stored ? "written: " + output + "\n"
                          : "not written: " + output + ": " + result.storeProblem + "\n";
    return text;
}

int runMergeCommand(const MergeRequest& request, Office& office, WordAutomation& word,
                    std::ostream& err, bool terminal)
{
    BatchJob job;
    job.output = fs::absolute(request.output).string();
    job.overwrite = request.force;
    job.options = request.options;
    const std::optional<std::string> filter = exportFilterFor(request.output);
    if (!filter)
        return usageError(err, "cannot tell the format of " + request.output +
                                   ": give it the extension .odt, .docx or .pdf");
    job.filterName = *filter;
    try {
        job.inputs = expandSources(request.sources);
    } catch (const Failure& failure) {
        return usageError(err, failure.description());
    }
    if (job.inputs.empty())
        return usageError(err, "no documents to merge");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(job.output, ec)) && !request.force)
        return usageError(err, request.output + " exists; --force replaces it");
    if (fs::is_directory(job.output, ec))
        return usageError(err, request.output + " is a folder");
    if (!fs::is_directory(fs::path(job.output).parent_path(), ec))
        return usageError(err, "no folder to write " + request.output + " in");

    BatchResult result;
    {
        StreamProgress progress(err, terminal);
        result = runBatch(office, word, job, progress);
    }
    err << summaryText(result, request.output) << std::flush;
    return result.allMerged() ? kExitAllMerged : kExitSomeFailed;
}

} // namespace dv::batch
