#pragma once

// Real temporary folder trees for the walk, listing and drop tests, and a
// way to run one test case as an unprivileged user (root reads every folder).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dv::testing {

class TempTree {
public:
    TempTree()
    {
        char pattern[] = "/tmp/docuvane-tree-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        m_root = made;
        // Readable by the unprivileged user that some cases run as.
        ::chmod(m_root.c_str(), 0755);
    }
    ~TempTree()
    {
        for (const auto& rel : m_locked)
            ::chmod(path(rel).c_str(), 0755);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& rel) const
    {
        return rel.empty() ? m_root : m_root + "/" + rel;
    }

    void dir(const std::string& rel)
    {
        std::filesystem::create_directories(path(rel));
        ::chmod(path(rel).c_str(), 0755);
    }
    void file(const std::string& rel, mode_t mode = 0644)
    {
        const auto full = std::filesystem::path(path(rel));
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << "x";
        ::chmod(full.c_str(), mode);
    }
    void link(const std::string& rel, const std::string& target)
    {
        std::filesystem::create_symlink(target, path(rel));
    }
    // Entries that are neither files nor folders.
    void fifo(const std::string& rel)
    {
        if (::mkfifo(path(rel).c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo " + rel + ": " + std::strerror(errno));
    }
    void socket(const std::string& rel)
    {
        const std::string full = path(rel);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (full.size() >= sizeof address.sun_path)
            throw std::runtime_error("socket path too long: " + full);
        std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
        const Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        // The socket's entry stays after the socket is closed.
        if (fd.value < 0 ||
            ::bind(fd.value, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("socket " + rel + ": " + std::strerror(errno));
    }
    // A character device like /dev/null; false where this user may not make one.
    bool device(const std::string& rel)
    {
        return ::mknod(path(rel).c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    }
    void chmod(const std::string& rel, mode_t mode)
    {
        ::chmod(path(rel).c_str(), mode);
        m_locked.push_back(rel);
    }

private:
    struct Fd {
        explicit Fd(int fd) : value(fd) {}
        ~Fd()
        {
            if (value >= 0)
                ::close(value);
        }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        int value;
    };

    std::string m_root;
    std::vector<std::string> m_locked;
};

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Runs one test of this very binary as the user "nobody" and
// returns its exit status; -1 when that cannot be done here, with the
// reason in why.
inline int runAsUnprivileged(const std::string& test, const std::vector<std::string>& env,
                             std::string& why)
{
    if (!::getpwnam("nobody")) {
        why = "no user \"nobody\" on this machine";
        return -1;
    }
    const char* group = ::getgrnam("nogroup") ? "nogroup" : "nobody";
    const std::string setpriv = "/usr/bin/setpriv";
    if (::access(setpriv.c_str(), X_OK) != 0) {
        why = "setpriv is not installed";
        return -1;
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> args = {
        setpriv, "--reuid=nobody",        std::string("--regid=") + group, "--clear-groups",
        self,    "--gtest_filter=" + test};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, setpriv.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        why = "cannot start setpriv";
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
        why = "the unprivileged run did not exit normally";
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace dv::testing
