#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/ErrnoFailure.h"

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

// --- text ----------------------------------------------------------------------

constexpr char32_t kInvalidByte = 0xDC00; // + the byte: keeps bad UTF-8 distinct

// The next character of UTF-8 text; a byte that starts no valid sequence
// stands for itself.
char32_t nextChar(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return kInvalidByte + b0;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return kInvalidByte + b0;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalidByte + b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

// Upper case for ASCII and the common European letters, as a Windows file
// system compares names.
char32_t upper(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        return oddUpper ? ((c & 1) ? c : c - 1) : ((c & 1) ? c - 1 : c);
    }
    if (c >= 0x3B1 && c <= 0x3C9)
        return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

std::u32string upperChars(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        out.push_back(upper(nextChar(s, i)));
    return out;
}

// "*" and "?" over two sequences already in upper case.
template <class Str, class Fold>
bool globMatch(const Str& pattern, const Str& name, Fold fold)
{
    using Char = typename Str::value_type;
    constexpr Char star = '*', question = '?';
    constexpr auto npos = Str::npos;
    std::size_t p = 0, n = 0, starP = npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == question || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == star) {
            starP = p++;
            starN = n;
        } else if (starP != npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == star)
        ++p;
    return p == pattern.size();
}

bool globMatchText(std::string_view pattern, std::string_view name)
{
    if (isAscii(pattern) && isAscii(name))
        return globMatch(pattern, name, upperAscii);
    return globMatch(upperChars(pattern), upperChars(name), [](char32_t c) { return c; });
}

// --- paths -----------------------------------------------------------------------

// The path without trailing separators, so lstat looks at a link itself.
std::string withoutTrailingSlash(const std::string& path)
{
    const auto last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return path.empty() ? path : "/";
    return path.substr(0, last + 1);
}

std::string baseName(const std::string& trimmed)
{
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string withSlash(const std::string& folder)
{
    return (!folder.empty() && folder.back() == '/') ? folder : folder + '/';
}

// Entries a file listing may hold: regular files and links, and entries of
// a type the file system does not give. FIFOs, sockets and devices are no
// files a document can be read from.
bool isFileOrLink(unsigned char type)
{
    return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// How long a listing's file attributes answer later queries: the folder
// scan checks a folder's files at once, without letting other work run.
constexpr auto kRecentFor = std::chrono::milliseconds(500);

uid_t effectiveUser()
{
    static const uid_t uid = ::geteuid();
    return uid;
}

// Whether the current user may not write an entry, given by a folder and a
// path relative to it (or AT_FDCWD and a full path).
bool readOnlyFor(int dirFd, const char* path, const struct stat& st)
{
    constexpr mode_t anyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    const uid_t me = effectiveUser();
    if (me == 0)
        return (st.st_mode & anyWrite) == 0;
    // The owner's rights are the owner bits, ACLs or not; no call needed.
    if (st.st_uid == me)
        return (st.st_mode & S_IWUSR) == 0;
    if (::faccessat(dirFd, path, W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// The attribute word of an entry that is no symbolic link, from its stat.
int entryAttributes(int dirFd, const char* name, const struct stat& st)
{
    int attrs = S_ISDIR(st.st_mode) ? 16 : 32;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attrs |= 2;
    if (readOnlyFor(dirFd, name, st))
        attrs |= 1;
    return attrs;
}

// RAII for a directory stream.
class Dir {
public:
    explicit Dir(const std::string& path) : m_dir(::opendir(path.c_str()))
    {
        if (!m_dir)
            throwErrnoFailure(errno, path, PathUse::Folder);
    }
    ~Dir()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;

    // The next entry; throws when reading fails part-way.
    dirent* next(const std::string& path)
    {
        errno = 0;
        dirent* entry = ::readdir(m_dir);
        if (!entry && errno != 0)
            throwErrnoFailure(errno, path, PathUse::Folder);
        return entry;
    }
    int fd() const { return ::dirfd(m_dir); }

private:
    DIR* m_dir;
};

struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
};

// The folders a path passes through, the folder itself included.
std::vector<Identity> pathIdentities(const std::string& folder, int folderFd)
{
    std::vector<Identity> ids;
    struct stat st {};
    if (::fstat(folderFd, &st) == 0)
        ids.push_back({st.st_dev, st.st_ino});
    const std::string trimmed = withoutTrailingSlash(folder);
    std::size_t pos = trimmed.empty() || trimmed[0] != '/' ? 0 : 1;
    if (pos == 1 && ::stat("/", &st) == 0)
        ids.push_back({st.st_dev, st.st_ino});
    else if (pos == 0 && ::stat(".", &st) == 0)
        ids.push_back({st.st_dev, st.st_ino});
    while ((pos = trimmed.find('/', pos)) != std::string::npos) {
        if (pos > 0 && trimmed[pos - 1] != '/' && ::stat(trimmed.substr(0, pos).c_str(), &st) == 0)
            ids.push_back({st.st_dev, st.st_ino});
        ++pos;
    }
    return ids;
}

} // namespace

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (globMatchText(pattern, name))
        return true;
    if (name.find('.') != std::string_view::npos)
        return false;
    // DOS rules: "x.*" also matches "x", and "x." matches "x".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return globMatchText(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == '.')
        return globMatchText(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

bool listingLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        char32_t x, y;
        if (ca < 0x80 && cb < 0x80) {
            x = static_cast<unsigned char>(upperAscii(static_cast<char>(ca)));
            y = static_cast<unsigned char>(upperAscii(static_cast<char>(cb)));
            ++i;
            ++j;
        } else {
            x = upper(nextChar(a, i));
            y = upper(nextChar(b, j));
        }
        if (x != y)
            return x < y;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

void sortListing(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return listingLess(a, b); });
}

std::string PosixFileSystem::lastModified(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        throwErrnoFailure(path.empty() ? ENOENT : errno, path);
    char buffer[32];
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

namespace {

const int* findNoted(const std::vector<std::pair<std::string, int>>& entries, std::string_view name)
{
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const auto& e, std::string_view n) { return e.first < n; });
    return it != entries.end() && it->first == name ? &it->second : nullptr;
}

void sortNote(std::vector<std::pair<std::string, int>>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

} // namespace

void PosixFileSystem::noteFolders(std::string folder, FolderNote note)
{
    while (!m_folderNoteOrder.empty() && note.at - m_folderNoteOrder.front().first > kRecentFor) {
        const auto it = m_folderNotes.find(m_folderNoteOrder.front().second);
        if (it != m_folderNotes.end() && it->second.at == m_folderNoteOrder.front().first)
            m_folderNotes.erase(it);
        m_folderNoteOrder.pop_front();
    }
    m_folderNoteOrder.emplace_back(note.at, folder);
    m_folderNotes.insert_or_assign(std::move(folder), std::move(note));
}

const int* PosixFileSystem::noted(std::string_view path) const
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == path.size())
        return nullptr;
    const std::string_view folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    const FolderNote* note = nullptr;
    if (folder == m_fileNoteFolder && findNoted(m_fileNote.entries, name))
        note = &m_fileNote;
    else if (const auto it = m_folderNotes.find(folder); it != m_folderNotes.end())
        note = &it->second;
    if (!note || std::chrono::steady_clock::now() - note->at > kRecentFor)
        return nullptr;
    return findNoted(note->entries, name);
}

int PosixFileSystem::attributes(const std::string& path)
{
    const std::string trimmed = withoutTrailingSlash(path);
    const int attrs = attributesOf(trimmed, path);
    // "name/" names a folder; for anything else it names nothing.
    if (trimmed.size() != path.size() && (attrs & 16) == 0)
        throwErrnoFailure(ENOTDIR, path);
    return attrs;
}

int PosixFileSystem::attributesOf(const std::string& trimmed, const std::string& path)
{
    if (const int* known = noted(trimmed))
        return *known;
    struct stat link {};
    if (trimmed.empty() || ::lstat(trimmed.c_str(), &link) != 0)
        throwErrnoFailure(trimmed.empty() ? ENOENT : errno, path);
    int attrs = 0;
    struct stat target = link;
    bool resolved = true;
    if (S_ISLNK(link.st_mode)) {
        attrs |= 1024;
        resolved = ::stat(trimmed.c_str(), &target) == 0;
    }
    attrs |= (resolved && S_ISDIR(target.st_mode)) ? 16 : 32;
    const std::string name = baseName(trimmed);
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attrs |= 2;
    if (resolved && readOnlyFor(AT_FDCWD, trimmed.c_str(), target))
        attrs |= 1;
    return attrs;
}

bool PosixFileSystem::openExisting(const std::string& path)
{
    // Opening with no access asks what stat asks: the path resolves, every
    // folder on the way may be searched, and it is a regular file. A FIFO
    // would block whoever opens it to read, and a socket or a device holds
    // no document. The listings note regular files and folders only.
    if (const int* known = noted(path))
        return (*known & 16) == 0;
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixFileSystem::directoryEntryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(withoutTrailingSlash(path).c_str(), &st) == 0;
}

bool PosixFileSystem::isRootFolder(const std::string& path)
{
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

std::vector<std::string> PosixFileSystem::subFolderNames(const std::string& folder)
{
    const std::string prefix = withSlash(folder);
    Dir dir(prefix);
    FolderNote note{std::chrono::steady_clock::now(), {}};
    std::vector<std::string> names;
    std::vector<Identity> above;
    bool aboveKnown = false;
    while (const dirent* entry = dir.next(folder)) {
        if (isDotName(entry->d_name) || entry->d_type == DT_REG)
            continue;
        if (entry->d_type == DT_DIR) {
            struct stat st {};
            if (::fstatat(dir.fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode))
                note.entries.emplace_back(entry->d_name,
                                          entryAttributes(dir.fd(), entry->d_name, st));
            names.emplace_back(entry->d_name);
            continue;
        }
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        if (::fstatat(dir.fd(), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
            continue;
        struct stat own {};
        const bool isLink = entry->d_type == DT_LNK ||
                            (::fstatat(dir.fd(), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISLNK(own.st_mode));
        if (isLink) {
            if (!aboveKnown) {
                above = pathIdentities(folder, dir.fd());
                aboveKnown = true;
            }
            if (std::find(above.begin(), above.end(), Identity{st.st_dev, st.st_ino}) !=
                above.end())
                continue;
        }
        names.emplace_back(entry->d_name);
    }
    sortListing(names);
    sortNote(note.entries);
    noteFolders(prefix, std::move(note));
    return names;
}

std::vector<std::string> PosixFileSystem::listFiles(const std::string& folder,
                                                    const std::string& pattern)
{
    const std::string prefix = withSlash(folder);
    m_fileNoteFolder.clear();
    m_fileNote.entries.clear();
    Dir dir(prefix);
    FolderNote note{std::chrono::steady_clock::now(), {}};
    std::vector<std::string> names;
    while (const dirent* entry = dir.next(folder)) {
        if (!isFileOrLink(entry->d_type) || isDotName(entry->d_name) ||
            !matchesPattern(pattern, entry->d_name))
            continue;
        bool isLink = entry->d_type == DT_LNK;
        if (!isLink) {
            // One lookup inside the open folder, where a check by full path
            // later would walk the whole path again.
            struct stat st {};
            if (::fstatat(dir.fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISREG(st.st_mode)) {
                    note.entries.emplace_back(entry->d_name,
                                              entryAttributes(dir.fd(), entry->d_name, st));
                    names.emplace_back(entry->d_name);
                    continue;
                }
                // FIFOs, sockets and devices a file system that gives no
                // types showed as unknown.
                if (!S_ISLNK(st.st_mode))
                    continue;
                isLink = true;
            }
        }
        if (isLink) {
            // A link to a folder is a folder. Any other link is listed, a
            // dangling one too; whether it opens as a file is asked later.
            struct stat st {};
            if (::fstatat(dir.fd(), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
                continue;
        }
        names.emplace_back(entry->d_name);
    }
    sortListing(names);
    sortNote(note.entries);
    m_fileNoteFolder = prefix;
    m_fileNote = std::move(note);
    return names;
}

} // namespace dv
