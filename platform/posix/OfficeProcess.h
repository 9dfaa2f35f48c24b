#pragma once

// Office processes this program starts: each one the leader of a session and
// process group of its own, so that it can be ended with everything it
// started, and reaped so that none stays behind as a zombie. The benchmarks
// and tests count and end their offices with the same /proc scan.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dv {

// One process of a process group, as /proc tells it.
struct GroupProcess {
    pid_t pid = 0;
    // The kernel's short name ("soffice.bin").
    std::string name;
    // 'R', 'S', 'T', 'Z'...
    char state = '?';
    double residentMegabytes = 0;
};

// The processes of a process group, zombies included.
std::vector<GroupProcess> processesInGroup(pid_t group);

// A process's command line, its arguments separated by NULs; empty once it
// is gone (also when it ends while being read).
std::string commandLineOf(pid_t pid);

// Whether a process group still has a process that is not a zombie.
bool groupHasLiveProcess(pid_t group);

// Kills every process of the groups at once and waits, up to `patience`,
// until none of them lives; children of this process among them are reaped.
void killProcessGroups(const std::vector<pid_t>& groups,
                       std::chrono::milliseconds patience) noexcept;

// How a started office's environment differs from the program's.
struct OfficeEnvironment {
    // DISPLAY and WAYLAND_DISPLAY left out.
    bool withoutDisplay = false;
    // Its TMPDIR, when not empty.
    std::string temporaryFolder;
};

// The offices started by one connection.
class StartedOffices {
public:
    StartedOffices() = default;
    StartedOffices(const StartedOffices&) = delete;
    StartedOffices& operator=(const StartedOffices&) = delete;

    // Starts `argv[0]` (looked up in PATH) detached: a session of its own,
    // all three standard streams on /dev/null (a caller's pipe must not stay
    // open in it), signals as a new program has them, one allocator arena
    // unless MALLOC_ARENA_MAX says otherwise. Throws Failure 429
    // when the program cannot be found or started.
    void start(const std::vector<std::string>& argv, const OfficeEnvironment& environment = {});

    bool empty() const { return m_groups.empty(); }
    // The process groups of the offices started and not yet collected.
    const std::vector<pid_t>& groups() const { return m_groups; }

    // Collects every started program that has ended.
    void reap() noexcept;

    // When the office started last has ended: its exit status (128 + the
    // signal for a killed one), and it is collected. Empty while it runs.
    std::optional<int> endOfLast() noexcept;

    // Kills every started office with its process group and waits, up to
    // `patience`, until they are gone.
    void killAll(std::chrono::milliseconds patience = std::chrono::seconds(5)) noexcept;

    // The started offices are the user's from now on: never killed, only
    // collected when they end.
    void letGo() noexcept;

private:
    std::vector<pid_t> m_groups;
    std::vector<pid_t> m_letGo;
};

} // namespace dv
