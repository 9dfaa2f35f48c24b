#pragma once

// A place of its own for an office that only this process uses: a new
// temporary folder for its profile and a pipe name no other program knows,
// so it never meets the window's office, the user's profile or the desktop.
// The offices started for it end, and the folder goes, when it is ended,
// when it is destroyed, and when SIGINT or SIGTERM end the process. What a
// run killed outright left behind (its office, folder and pipe socket) is
// cleared by the next one: the folder's name carries its process id.

#include "platform/posix/Interruption.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dv::posix {

class PrivateOfficeHome {
public:
    // Throws Failure when no temporary folder can be made.
    PrivateOfficeHome();
    ~PrivateOfficeHome();
    PrivateOfficeHome(const PrivateOfficeHome&) = delete;
    PrivateOfficeHome& operator=(const PrivateOfficeHome&) = delete;

    const std::string& pipe() const { return m_pipe; }
    // The folder for the office's profile (-env:UserInstallation).
    std::string profileFolder() const { return m_folder + "/profile"; }
    // A folder for the office's own temporary files (its TMPDIR), which a
    // killed office cannot remove itself.
    std::string temporaryFolder() const { return m_folder + "/tmp"; }

    // Tells the home the process group of an office started for it.
    void officeStarted(pid_t processGroup);

    // Kills every office started for it with its whole process group, waits
    // until none of their processes is left (at most `limit`) and removes
    // the folder. Safe to call more than once and from any thread.
    void end(std::chrono::milliseconds limit = std::chrono::seconds(10)) noexcept;

private:
    std::mutex m_mutex;
    std::string m_folder;
    std::string m_pipe;
    std::vector<pid_t> m_groups;
    bool m_ended = false;
    std::optional<InterruptCleanup> m_onInterrupt;
};

} // namespace dv::posix
