#pragma once

#include "platform/Interfaces.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dv {

// File-system queries on POSIX.
//
// Attribute word, from lstat (and stat for a link's target): 16 directory,
// 32 any other entry, 2 hidden for a name beginning with ".", 1024 symbolic
// link, 1 read-only when the current user may not write it (for root: when
// no write bit is set at all, since root may write everything).
//
// Listings are sorted the way a Windows file system lists names: compared
// in upper case, ties in byte order. Wildcards match case-insensitively;
// "*.*" also matches a name without a dot.
//
// A FIFO, a socket or a device is neither file nor folder: the file listing
// leaves it out, and it does not open as an existing file, nor does a link
// to one (reading a FIFO would wait for a writer that may never come).
//
// A directory that cannot be read throws Failure 70 (permission denied) or
// 76 (path not found, also for a folder that vanished); a path whose
// attributes cannot be read throws 53 (file not found), 70 or 76.
//
// Keeps a little state between calls (see below): one object serves one
// thread.
class PosixFileSystem : public FileSystem {
public:
    std::string lastModified(const std::string& path) override;
    int attributes(const std::string& path) override;
    bool openExisting(const std::string& path) override;
    bool directoryEntryExists(const std::string& path) override;
    bool isRootFolder(const std::string& path) override;
    // A symbolic link that leads back to the folder itself or to a folder
    // above it on the path is left out: following it would only walk the same
    // folders again, and with more than one subfolder on the way that grows
    // exponentially long before any length limit ends it.
    std::vector<std::string> subFolderNames(const std::string& folder) override;
    std::vector<std::string> listFiles(const std::string& folder,
                                       const std::string& pattern) override;

private:
    // The listings read each entry once, inside the open folder; for a short
    // while those attribute words answer the queries by full path that
    // follow at once (the folder scan checks every folder and file it
    // listed), which would otherwise walk the whole path again each time.
    using TimePoint = std::chrono::steady_clock::time_point;
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    // The attribute words of the entries one reading of a folder saw,
    // sorted by name.
    struct FolderNote {
        TimePoint at;
        std::vector<std::pair<std::string, int>> entries;
    };
    void noteFolders(std::string folder, FolderNote note);
    int attributesOf(const std::string& trimmed, const std::string& path);
    // The attribute word noted for a path, if a fresh note has it.
    const int* noted(std::string_view path) const;

    // Subfolders by the folder they were read from; files of the folder
    // listed last only, since their checks follow the listing at once.
    std::unordered_map<std::string, FolderNote, PathHash, std::equal_to<>> m_folderNotes;
    std::deque<std::pair<TimePoint, std::string>> m_folderNoteOrder;
    std::string m_fileNoteFolder;
    FolderNote m_fileNote;
};

// Wildcard match of a file name: "*" any run, "?" one character, compared
// case-insensitively; a pattern ending in ".*" also matches a name without
// a dot, and one ending in "." matches such a name by what comes before it.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The listing order: case-insensitive (upper case), ties in byte order.
bool listingLess(std::string_view a, std::string_view b);
void sortListing(std::vector<std::string>& names);

} // namespace dv
