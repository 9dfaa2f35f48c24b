#include "platform/posix/PosixFileSystem.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dv {

namespace {

[[noreturn]] void throwErrno(int error, const std::string& path)
{
    switch (error) {
    case EACCES:
    case EPERM:
        throw Failure(err::PermissionDenied, "Permission denied: " + path);
    case ENOENT:
        throw Failure(err::FileNotFound, "File not found: " + path);
    default:
        throw Failure(err::PathNotFound, "Path not found: " + path + " (" + std::strerror(error) + ")");
    }
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool globMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string baseName(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string withSlash(const std::string& folder)
{
    return (!folder.empty() && folder.back() == '/') ? folder : folder + '/';
}

// RAII for a directory stream.
class Dir {
public:
    explicit Dir(const std::string& path) : m_dir(opendir(path.c_str()))
    {
        if (!m_dir)
            throwErrno(errno, path);
    }
    ~Dir()
    {
        if (m_dir)
            closedir(m_dir);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    dirent* next() { return readdir(m_dir); }
    int fd() const { return dirfd(m_dir); }

private:
    DIR* m_dir;
};

// Whether a directory entry is a folder (following symbolic links).
bool entryIsFolder(const Dir& dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    struct stat st {};
    return fstatat(dir.fd(), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (globMatch(pattern, name))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           globMatch(pattern.substr(0, pattern.size() - 2), name);
}

void sortListing(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char x = lower(a[i]), y = lower(b[i]);
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
}

std::string PosixFileSystem::lastModified(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        throwErrno(path.empty() ? ENOENT : errno, path);
    char buffer[32];
    std::tm tm {};
    localtime_r(&st.st_mtime, &tm);
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

int PosixFileSystem::attributes(const std::string& path)
{
    struct stat link {};
    if (path.empty() || ::lstat(path.c_str(), &link) != 0)
        throwErrno(path.empty() ? ENOENT : errno, path);
    int attrs = 0;
    struct stat target {};
    const bool isLink = S_ISLNK(link.st_mode);
    const bool resolved = !isLink || ::stat(path.c_str(), &target) == 0;
    const struct stat& st = isLink && resolved ? target : link;
    if (isLink)
        attrs |= 1024;
    if (resolved && S_ISDIR(st.st_mode))
        attrs |= 16;
    else
        attrs |= 32;
    const std::string name = baseName(path);
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attrs |= 2;
    if (::access(path.c_str(), W_OK) != 0)
        attrs |= 1;
    return attrs;
}

bool PosixFileSystem::openExisting(const std::string& path)
{
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}

bool PosixFileSystem::directoryEntryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool PosixFileSystem::isRootFolder(const std::string& path)
{
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

std::vector<std::string> PosixFileSystem::subFolderNames(const std::string& folder)
{
    Dir dir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = dir.next()) {
        if (!isDotName(entry->d_name) && entryIsFolder(dir, entry))
            names.emplace_back(entry->d_name);
    }
    sortListing(names);
    return names;
}

std::vector<std::string> PosixFileSystem::listFiles(const std::string& folder,
                                                    const std::string& pattern)
{
    Dir dir(withSlash(folder));
    std::vector<std::string> names;
    while (const dirent* entry = dir.next()) {
        if (isDotName(entry->d_name) || !matchesPattern(pattern, entry->d_name))
            continue;
        if (!entryIsFolder(dir, entry))
            names.emplace_back(entry->d_name);
    }
    sortListing(names);
    return names;
}

} // namespace dv
