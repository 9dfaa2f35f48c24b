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
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

} // namespace dv::posix
