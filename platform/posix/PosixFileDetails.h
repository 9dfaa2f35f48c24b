/*
 * Declares the POSIX implementation of FileDetails. realPath and modifiedTime return empty on
 * failure, while readFile and writeFile throw Failure.
 */
#pragma once

#include "platform/ListServices.h"

namespace dv {

// FileDetails through stat, realpath and whole-file streams.
class PosixFileDetails : public FileDetails {
public:
    std::optional<std::string> realPath(const std::string& path) override;
    // Nanoseconds of the last change.
    std::optional<std::int64_t> modifiedTime(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::string readFile(const std::string& path) override;
    void writeFile(const std::string& path, const std::string& bytes) override;
};

} // namespace dv
