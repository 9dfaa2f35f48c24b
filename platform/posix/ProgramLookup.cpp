/*
 * Decides whether a program can be started. A name containing "/" is checked as it stands;
 * otherwise each PATH entry is tried in order, and a fixed default list is used when PATH is
 * unset.
 */
#include "platform/posix/ProgramLookup.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace dv::posix {

namespace {

// True only for a regular file that the real user may execute; stat follows links, so a link to an
// executable also counts.
bool executableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool programCanBeStarted(const std::string& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return executableFile(program);
    const char* variable = std::getenv("PATH");
    // A PATH that is set but empty yields one empty entry, so only "./program" is tried.
    const std::string_view path = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string_view folder =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty entry is the current folder.
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate.push_back('/');
        candidate.append(program);
        if (executableFile(candidate))
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

} // namespace dv::posix
