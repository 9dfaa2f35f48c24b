#pragma once

// The one mapping from an errno value to a Failure, for every file and folder
// operation of the program.

#include "platform/Failure.h"

#include <string>

namespace dv {

// What the failed operation worked on: a missing file is "file not found",
// a missing folder to list is "path not found".
enum class PathUse { File, Folder };

Failure errnoFailure(int error, const std::string& path, PathUse use = PathUse::File);

[[noreturn]] inline void throwErrnoFailure(int error, const std::string& path,
                                           PathUse use = PathUse::File)
{
    throw errnoFailure(error, path, use);
}

} // namespace dv
