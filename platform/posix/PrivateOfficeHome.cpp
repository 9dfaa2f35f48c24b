#include "platform/posix/PrivateOfficeHome.h"

#include "platform/Failure.h"
#include "platform/posix/OfficeProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace dv::posix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "docuvane-merge-";

// The run that made a home: "docuvane-merge-PID-XXXXXX" names it.
std::optional<pid_t> ownerOf(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find('-');
    const std::string_view digits = name.substr(0, dash);
    if (dash == std::string_view::npos || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

bool processAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Where the office's runtime makes the socket of a pipe.
std::string pipeSocket(const std::string& pipe)
{
    return "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe;
}

// The process groups of offices whose profile lies in the home `name`.
std::vector<pid_t> officesOfHome(const std::string& name)
{
    const std::string needle = "/" + name + "/profile";
    std::vector<pid_t> groups;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto process = static_cast<pid_t>(std::stol(pid));
        if (commandLineOf(process).find(needle) == std::string::npos)
            continue;
        const pid_t group = ::getpgid(process);
        if (group > 0 && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    return groups;
}

// What runs that were killed outright (SIGKILL, a crash) left: their
// offices, folders and pipe sockets.
void sweepAbandonedHomes(const std::string& base)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        const auto owner = ownerOf(name);
        if (!owner || processAlive(*owner) || !entry.is_directory(ec))
            continue;
        killProcessGroups(officesOfHome(name), std::chrono::seconds(5));
        ::unlink(pipeSocket(name).c_str());
        fs::remove_all(entry.path(), ec);
    }
}

} // namespace

PrivateOfficeHome::PrivateOfficeHome()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    sweepAbandonedHomes(base);
    std::string pattern =
        base + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw Failure(err::PathNotFound, "cannot make a temporary folder for the office: " +
                                             std::string(std::strerror(errno)));
    m_folder = pattern;
    std::error_code ec;
    fs::create_directory(temporaryFolder(), ec);
    // As unique as the folder, and tells which run a pipe was for.
    m_pipe = fs::path(m_folder).filename().string();
    m_onInterrupt.emplace([this] { end(std::chrono::seconds(5)); });
}

PrivateOfficeHome::~PrivateOfficeHome()
{
    m_onInterrupt.reset();
    end();
}

void PrivateOfficeHome::officeStarted(pid_t processGroup)
{
    std::lock_guard lock(m_mutex);
    m_groups.push_back(processGroup);
}

void PrivateOfficeHome::end(std::chrono::milliseconds limit) noexcept
{
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    killProcessGroups(m_groups, limit);
    // A killed office leaves its pipe's socket behind, where the office's
    // runtime makes it.
    if (!m_groups.empty())
        ::unlink(pipeSocket(m_pipe).c_str());
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

} // namespace dv::posix
