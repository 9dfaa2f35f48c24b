#pragma once

#include "platform/Interfaces.h"

#include <string>
#include <string_view>
#include <vector>

namespace dv {

// File-system queries on POSIX: attribute words computed from lstat/stat,
// listings sorted case-insensitively (ties in byte order), wildcards matched
// case-insensitively.
class PosixFileSystem : public FileSystem {
public:
    std::string lastModified(const std::string& path) override;
    int attributes(const std::string& path) override;
    bool openExisting(const std::string& path) override;
    bool directoryEntryExists(const std::string& path) override;
    bool isRootFolder(const std::string& path) override;
    std::vector<std::string> subFolderNames(const std::string& folder) override;
    std::vector<std::string> listFiles(const std::string& folder,
                                       const std::string& pattern) override;
};

// Wildcard match of a file name: "*" and "?" case-insensitively; a trailing
// ".*" also matches a name without a dot.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The listing order: case-insensitive, ties in byte order.
void sortListing(std::vector<std::string>& names);

} // namespace dv
