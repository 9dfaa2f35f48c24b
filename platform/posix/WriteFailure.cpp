/*
 * Guesses why writing a path failed: a missing parent folder, a read-only or full file system, or
 * a folder or existing file the user may not write; Other when none applies.
 */
#include "platform/posix/WriteFailure.h"

#include <cerrno>
#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dv {

FailureKind whyNotWritten(const std::string& path, std::optional<std::uintmax_t> neededBytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::absolute(path, ec).parent_path();
    if (ec || !fs::is_directory(folder, ec))
        return FailureKind::PathNotFound;
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return FailureKind::PermissionDenied;
        // Blocks free to unprivileged users times fragment size; 10 blocks of 4096 bytes give
        // 40960, which is too little even for 1 byte.
        const std::uintmax_t free =
            static_cast<std::uintmax_t>(disk.f_bavail) * static_cast<std::uintmax_t>(disk.f_frsize);
        // A file system keeps a little for itself: a file that nearly fills
        // what is left does not fit either.
        if (neededBytes && free < *neededBytes + 64 * 1024)
            return FailureKind::DiskFull;
        // A file system that reports zero total inodes (f_files 0) is not taken as out of them.
        if (disk.f_favail == 0 && disk.f_files != 0)
            return FailureKind::DiskFull;
    }
    if (::access(folder.c_str(), W_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return FailureKind::PermissionDenied;
    if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0)
        return FailureKind::PermissionDenied;
    return FailureKind::Other;
}

} // namespace dv
