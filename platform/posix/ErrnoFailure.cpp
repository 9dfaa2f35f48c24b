/*
 * Maps an errno value to a failure kind; any value with no kind of its own becomes path-not-found
 * carrying the system's message.
 */
#include "platform/posix/ErrnoFailure.h"

#include <cerrno>
#include <cstring>

namespace dv {

Failure errnoFailure(int error, const std::string& path, PathUse use)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return failureOf(FailureKind::PermissionDenied, path);
    case ENOSPC:
    case EDQUOT: return failureOf(FailureKind::DiskFull, path);
    case ENOENT:
        return failureOf(
            use == PathUse::File ? FailureKind::FileNotFound : FailureKind::PathNotFound, path);
    case ENOTDIR:
        // For a file, ENOTDIR falls through to the default, keeping the system's message.
        if (use == PathUse::Folder)
            return failureOf(FailureKind::PathNotFound, path);
        break;
    default: break;
    }
    return failureOf(FailureKind::PathNotFound, path, std::strerror(error));
}

} // namespace dv
