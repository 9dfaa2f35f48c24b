#pragma once

// Small shared helpers: file-system tests, a wait that keeps the window
// alive, and path-text functions.

#include "platform/Interfaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace dv {

enum class PathStyle { Posix, Backslash };

inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;

constexpr char separatorOf(PathStyle style)
{
    return style == PathStyle::Posix ? '/' : '\\';
}

// True when the path's last-modified time can be read; never throws.
bool FileIsPresent(FileSystem& fs, const std::string& path);

// True for a folder; no value when the attributes cannot be read.
std::optional<bool> IsFolder(FileSystem& fs, const std::string& path);

// Waits while the message loop keeps running; copes with midnight.
void PauseSeconds(Clock& clock, MessageLoop& loop, double seconds);

// Everything after the last separator.
std::string FileNameOfPath(std::string_view path, PathStyle style = kNativePathStyle);

// Removes the doubled separators of a joined path. The backslash style keeps
// a network path's leading pair; the POSIX style has no such prefix.
std::string CollapseBackslashes(std::string_view path, PathStyle style = kNativePathStyle);

} // namespace dv
