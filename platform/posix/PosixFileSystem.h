#pragma once

#include "platform/Interfaces.h"

#include <string>
#include <string_view>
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
// A directory that cannot be read throws Failure 70 (permission denied) or
// 76 (path not found, also for a folder that vanished); a path whose
// attributes cannot be read throws 53 (file not found), 70 or 76.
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
};

// Wildcard match of a file name: "*" any run, "?" one character, compared
// case-insensitively; a pattern ending in ".*" also matches a name without
// a dot, and one ending in "." matches such a name by what comes before it.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The listing order: case-insensitive (upper case), ties in byte order.
bool listingLess(std::string_view a, std::string_view b);
void sortListing(std::vector<std::string>& names);

} // namespace dv
