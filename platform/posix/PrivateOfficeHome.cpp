#include "platform/posix/PrivateOfficeHome.h"

#include "platform/Failure.h"
#include "platform/posix/OfficeProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace dv::posix {

namespace fs = std::filesystem;

PrivateOfficeHome::PrivateOfficeHome()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/docuvane-merge-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw Failure(err::PathNotFound, "cannot make a temporary folder for the office: " +
                                             std::string(std::strerror(errno)));
    m_folder = pattern;
    std::error_code ec;
    fs::create_directory(temporaryFolder(), ec);
    std::random_device random;
    m_pipe =
        "docuvane-merge-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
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
        ::unlink(("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + m_pipe).c_str());
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

} // namespace dv::posix
