/*
 * Holds file tests that turn any thrown error into false or no value, and a wait that keeps
 * pumping messages until the time has passed. It also has path-text functions that take their
 * separator from the given style.
 */
#include "shell/Globals.h"

namespace dv {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Replaces each pair of separators by one, left to right, without overlap.
std::string collapsePairs(std::string_view text, char sep)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // Only the second of each pair is skipped, so with this separator a run of three becomes
        // two, and a run of four also becomes two.
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i;
    }
    return out;
}

} // namespace

bool FileIsPresent(FileSystem& fs, const std::string& path)
{
    try {
        (void)fs.lastModified(path);
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<bool> IsFolder(FileSystem& fs, const std::string& path)
{
    try {
        return (fs.attributes(path) & 16) != 0;
    } catch (...) {
        return std::nullopt;
    }
}

void PauseSeconds(Clock& clock, MessageLoop& loop, double seconds)
{
    const double start = clock.secondsSinceMidnight();
    for (;;) {
        const double now = clock.secondsSinceMidnight();
        double elapsed = now - start;
        // The time of day wraps at midnight: a start of 86399 and a reading of 1 give -86398 +
        // 86400 = 2 seconds elapsed.
        if (now < start)
            elapsed += kSecondsPerDay;
        // Written as a negated comparison, so a zero, negative or NaN wait returns before any
        // message is pumped.
        if (!(elapsed < seconds))
            return;
        loop.doEvents();
        loop.idle();
    }
}

std::string FileNameOfPath(std::string_view path, PathStyle style)
{
    const auto last = path.rfind(separatorOf(style));
    if (last == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(last + 1));
}

std::string CollapseBackslashes(std::string_view path, PathStyle style)
{
    const char sep = separatorOf(style);
    if (style == PathStyle::Posix) {
        // No network prefix to keep: every run of separators becomes one.
        std::string out;
        out.reserve(path.size());
        for (char c : path) {
            if (c == sep && !out.empty() && out.back() == sep)
                continue;
            out.push_back(c);
        }
        return out;
    }
    // A leading run of any length, even a single separator, becomes exactly two, and the rest then
    // has its pairs collapsed; a path without one only has its pairs collapsed.
    if (path.empty() || path.front() != sep)
        return collapsePairs(path, sep);
    const auto firstOther = path.find_first_not_of(sep);
    const std::string_view rest =
        firstOther == std::string_view::npos ? std::string_view{} : path.substr(firstOther);
    return std::string(2, sep) + collapsePairs(rest, sep);
}

} // namespace dv
