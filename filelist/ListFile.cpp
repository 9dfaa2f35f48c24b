/*
 * Writes and reads the plain-text list file, one path per line, each ended by a newline. Reading
 * drops a leading UTF-8 byte-order mark, accepts both LF and CRLF endings, and skips lines of only
 * blanks and tabs. Lines that are not absolute are resolved against the list file's folder.
 */
#include "filelist/ListFile.h"

#include "shell/Globals.h"

namespace dv {

std::string formatListFile(const std::vector<std::string>& paths)
{
    std::string text;
    for (const auto& path : paths) {
        text.append(path);
        text.push_back('\n');
    }
    return text;
}

std::vector<std::string> parseListFile(std::string_view bytes, std::string_view listFolder)
{
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom))
        bytes.remove_prefix(kBom.size());
    std::vector<std::string> paths;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a newline is taken whole.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Editors leave lines of blanks behind; no file name is all blanks.
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        // The line cannot be empty here, since lines of blanks were skipped above, so front is
        // valid.
        if (line.front() == '/')
            paths.emplace_back(line);
        else
            paths.push_back(CollapseBackslashes(std::string(listFolder) + "/" + std::string(line)));
    }
    return paths;
}

std::string folderOfPath(std::string_view path)
{
    // For example, "a.doc" gives ".", "/a.doc" gives "/", and "/x/a.doc" gives "/x".
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

} // namespace dv
