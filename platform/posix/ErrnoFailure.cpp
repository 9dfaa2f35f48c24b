#include "platform/posix/ErrnoFailure.h"

#include <cerrno>
#include <cstring>

namespace dv {

Failure errnoFailure(int error, const std::string& path, PathUse use)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return Failure(err::PermissionDenied, "Permission denied: " + path);
    case ENOSPC:
    case EDQUOT: return Failure(err::DiskFull, "Disk full: " + path);
    case ENOENT:
        if (use == PathUse::File)
            return Failure(err::FileNotFound, "File not found: " + path);
        return Failure(err::PathNotFound, "Path not found: " + path);
    case ENOTDIR:
        if (use == PathUse::Folder)
            return Failure(err::PathNotFound, "Path not found: " + path);
        break;
    default: break;
    }
    return Failure(err::PathNotFound,
                   "Path not found: " + path + " (" + std::strerror(error) + ")");
}

} // namespace dv
