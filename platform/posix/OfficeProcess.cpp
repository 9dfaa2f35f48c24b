#include "platform/posix/OfficeProcess.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dv {

std::vector<GroupProcess> processesInGroup(pid_t group)
{
    std::vector<GroupProcess> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        pid_t processGroup = 0;
        rest >> state >> parent >> processGroup;
        if (processGroup != group || state.empty())
            continue;
        GroupProcess process;
        process.pid = static_cast<pid_t>(std::atoi(name.c_str()));
        process.name = line.substr(open + 1, close - open - 1);
        process.state = state[0];
        std::ifstream status(entry.path() / "status");
        for (std::string field; std::getline(status, field);)
            if (field.rfind("VmRSS:", 0) == 0)
                process.residentMegabytes = std::atof(field.c_str() + 6) / 1024.0;
        found.push_back(std::move(process));
    }
    return found;
}

std::string commandLineOf(pid_t pid)
{
    // A process that ends while it is read fails the read (ESRCH): read
    // through the stream buffer, which tells that as nothing read, where an
    // iterator throws.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    return read.str();
}

bool groupHasLiveProcess(pid_t group)
{
    const auto processes = processesInGroup(group);
    return std::any_of(processes.begin(), processes.end(),
                       [](const GroupProcess& p) { return p.state != 'Z' && p.state != 'X'; });
}

void killProcessGroups(const std::vector<pid_t>& groups,
                       std::chrono::milliseconds patience) noexcept
{
    for (pid_t group : groups)
        ::kill(-group, SIGKILL);
    // The office's own processes (children of its starter) are waited for
    // until they are gone.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        bool alive = false;
        for (pid_t group : groups) {
            while (::waitpid(-group, nullptr, WNOHANG) > 0) {
            }
            alive = alive || groupHasLiveProcess(group);
        }
        if (!alive || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void StartedOffices::start(const std::vector<std::string>& arguments,
                           const OfficeEnvironment& changes)
{
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the office keeps running when the program ends. The
    // signals this program blocks or ignores (SIGINT and SIGTERM wait for a
    // thread of the command line, SIGPIPE is ignored) are the office's again.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> environment;
    // One allocator arena: the office's work arrives on the bridge's
    // threads, and what a thread's own arena once held (a long document's
    // layout and store) stays resident for good; the main arena gives it
    // back when trimmed. The office's threads mostly take turns anyway.
    std::string oneArena = "MALLOC_ARENA_MAX=1";
    bool arenasGiven = false;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        arenasGiven = arenasGiven || variable.starts_with("MALLOC_ARENA_MAX=");
        if (changes.withoutDisplay &&
            (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")))
            continue;
        if (!changes.temporaryFolder.empty() && variable.starts_with("TMPDIR="))
            continue;
        environment.push_back(*entry);
    }
    std::string temporaryFolder = "TMPDIR=" + changes.temporaryFolder;
    if (!changes.temporaryFolder.empty())
        environment.push_back(temporaryFolder.data());
    if (!arenasGiven)
        environment.push_back(oneArena.data());
    environment.push_back(nullptr);

    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    const std::string& program = arguments.front();
    if (rc == ENOENT || rc == EACCES)
        throw failureOf(FailureKind::OfficeNotInstalled, program);
    if (rc != 0)
        throw Failure(err::CannotCreateObject,
                      "Cannot start the office program " + program + ": " + std::strerror(rc));
    m_groups.push_back(pid);
}

void StartedOffices::reap() noexcept
{
    const auto ended = [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    };
    std::erase_if(m_groups, ended);
    std::erase_if(m_letGo, ended);
}

void StartedOffices::letGo() noexcept
{
    m_letGo.insert(m_letGo.end(), m_groups.begin(), m_groups.end());
    m_groups.clear();
}

std::optional<int> StartedOffices::endOfLast() noexcept
{
    if (m_groups.empty())
        return std::nullopt;
    const pid_t last = m_groups.back();
    int status = 0;
    if (::waitpid(last, &status, WNOHANG) != last)
        return std::nullopt;
    m_groups.pop_back();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void StartedOffices::killAll(std::chrono::milliseconds patience) noexcept
{
    const std::vector<pid_t> groups = m_groups;
    killProcessGroups(groups, patience);
    reap();
}

} // namespace dv
