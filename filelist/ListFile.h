#pragma once

// A list file: plain UTF-8 text, one path per line, so a list can be kept
// between sessions and edited in any text editor.

#include <string>
#include <string_view>
#include <vector>

namespace dv {

// The list's paths, each on a line of its own ending in "\n".
std::string formatListFile(const std::vector<std::string>& paths);

// The paths a list file names, in order. A byte-order mark, CR line ends
// and blank lines (also lines of only blanks) are left out; every other line is a path, taken byte
// for byte (spaces, "#" and quotes are ordinary characters of a name). A line that is not an
// absolute path is read against the list file's folder.
std::vector<std::string> parseListFile(std::string_view bytes, std::string_view listFolder);

// The folder part of a path, without its trailing separator ("/" for the root).
std::string folderOfPath(std::string_view path);

} // namespace dv
