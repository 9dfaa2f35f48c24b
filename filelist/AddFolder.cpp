#include "filelist/AddFolder.h"

#include "platform/Failure.h"
#include "shell/ErrorReport.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <algorithm>
#include <array>
#include <exception>

namespace dv {

namespace {

constexpr int kHiddenSystemFolder = 22;
constexpr int kHiddenSystemAlias = 1046;
constexpr int kHiddenArchive = 34;

bool isHiddenSystemFolder(int attrs)
{
    return attrs == kHiddenSystemFolder || attrs == kHiddenSystemAlias;
}

// Opening a folder as the walk does: a missing path or a file is "path not
// found".
void openFolder(FileSystem& fs, const std::string& path)
{
    int attrs = 0;
    try {
        attrs = fs.attributes(path);
    } catch (const Failure& failure) {
        if (failure.number() == err::FileNotFound)
            throw Failure(err::PathNotFound, "Path not found: " + path);
        throw;
    }
    if ((attrs & 16) == 0)
        throw Failure(err::PathNotFound, "Path not found: " + path);
}

// The next character of UTF-8 text; a malformed sequence counts as "?".
char32_t nextChar(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0)
        return U'?';
    char32_t c = b0 & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return U'?';
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

// Windows-1252 codes 0x80 to 0x9F; 0 where the code page has no character
// (those five codes stand for the C1 controls of the same number).
constexpr std::array<char32_t, 32> kHighCodes = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The statements of a drop: it reports nothing, so a folder that went away
// or cannot be read, or a file that vanished since it was listed, is passed
// over.
struct SilentStatements {
    template <class F>
    bool step(int /*number*/, F&& statement)
    {
        try {
            statement();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    template <class F>
    bool test(int /*number*/, F&& condition)
    {
        try {
            return condition();
        } catch (const std::exception&) {
            return false;
        }
    }
};

// Appends the files of every listed folder that match the pattern, leaving
// out "~" names and hidden-archive files. Statements runs each numbered
// statement: the folder command reports failures, the drop passes over them.
template <class Statements>
void appendFolderFiles(Env& env, const std::vector<std::string>& folders,
                       const std::string& pattern, Statements& statements)
{
    for (const std::string& entry : folders) {
        const std::string folder = entry.substr(0, entry.size() - 1);
        std::vector<std::string> names;
        if (!statements.step(122, [&] { names = ListFolderFiles(env.fs, folder, pattern); }))
            continue;
        for (const std::string& name : names) {
            if (name.front() == '~')
                continue;
            const std::string path = folder + '/' + name;
            if (statements.test(132, [&] {
                    return PathExists(env.fs, path) && env.fs.attributes(path) != kHiddenArchive;
                }))
                statements.step(132, [&] { env.list.add(CollapseBackslashes(path)); });
        }
    }
}

} // namespace

int windows1252Code(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (std::size_t k = 0; k < kHighCodes.size(); ++k) {
        if (kHighCodes[k] == c || (kHighCodes[k] == 0 && c == 0x80 + k))
            return static_cast<int>(0x80 + k);
    }
    return '?';
}

bool HasOddCharacters(std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const auto code = static_cast<short>(windows1252Code(nextChar(name, i)));
        if (code < 32 || (code >= 127 && code <= 159) || code == 63)
            return true;
    }
    return false;
}

int characterCount(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool PathExists(FileSystem& fs, const std::string& path)
{
    try {
        return fs.openExisting(path);
    } catch (...) {
        return false;
    }
}

std::vector<std::string> ListFolderFiles(FileSystem& fs, std::string folder,
                                         const std::string& pattern)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // Grows by 50 from 100 and is trimmed once, so a big folder costs few
    // reallocations.
    std::vector<std::string> names;
    names.reserve(100);
    for (auto& name : fs.listFiles(folder, pattern)) {
        if (!PathExists(fs, folder + name))
            continue;
        if (names.size() == names.capacity())
            names.reserve(names.capacity() + 50);
        names.push_back(std::move(name));
    }
    if (names.empty())
        return {};
    if (names.size() < names.capacity())
        names.shrink_to_fit();
    return names;
}

void GetSubDirectories2016(Env& env, std::vector<std::string>& folders, bool recurse)
{
    FileSystem& fs = env.fs;
    Procedure proc(env.dialogs, kWalkText);
    std::vector<std::string> found;

    // Once an entry has begun to read its subfolders, every later failure of
    // this loop ends the work on its entry without a message; an entry whose
    // folder cannot be read is taken out, so no files are collected from it.
    bool reading = false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string v = folders[i];
        const auto abandon = [&](std::exception_ptr error) {
            const int number = toFailure(error).number();
            if (number != err::PermissionDenied && number != err::PathNotFound)
                return;
            const auto it = std::find(folders.begin(), folders.end(), v);
            if (it == folders.end())
                return;
            // Keeps the loop on the entry that followed the removed one.
            if (static_cast<std::size_t>(it - folders.begin()) <= i)
                --i;
            folders.erase(it);
        };

        if (IsFolder(fs, v) != true)
            continue;
        if (characterCount(v) >= kMaxPath)
            continue;
        if (!reading) {
            proc.step(112, [&] { openFolder(fs, v); });
            proc.step(114, [&] { env.loop.doEvents(); });
            if (proc.test(116, [&] {
                    return !fs.isRootFolder(v) && isHiddenSystemFolder(fs.attributes(v));
                }))
                continue;
        } else {
            try {
                openFolder(fs, v);
                env.loop.doEvents();
                if (!fs.isRootFolder(v) && isHiddenSystemFolder(fs.attributes(v)))
                    continue;
            } catch (const ProgramEnded&) {
                throw;
            } catch (...) {
                abandon(std::current_exception());
                continue;
            }
        }

        reading = true;
        try {
            for (const std::string& n : fs.subFolderNames(v)) {
                env.loop.doEvents();
                if (characterCount(n) >= kMaxPath || HasOddCharacters(n) ||
                    n.find('?') != std::string::npos || n == "." || n == "..")
                    continue;
                found.push_back(v + n + '/');
            }
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            abandon(std::current_exception());
        }
    }

    if (recurse && !found.empty())
        proc.step(150, [&] { GetSubDirectories2016(env, found, true); });

    for (const std::string& w : found) {
        if (IsFolder(fs, w) != true)
            continue;
        proc.step(156, [&] { env.loop.doEvents(); });
        if (proc.test(
                158, [&] { return fs.isRootFolder(w) || !isHiddenSystemFolder(fs.attributes(w)); }))
            proc.step(160, [&] { folders.push_back(w); });
    }
}

std::string BrowseForFolder(Env& env, const std::string& prompt, const std::string& initialFolder)
{
    return env.folderBrowser.browse(prompt, initialFolder);
}

void PushButton4_Click(Env& env)
{
    Procedure proc(env.dialogs, kPushButton4Text);

    const std::string answer = proc.value(
        100,
        [&] {
            return env.dialogs.inputBox(
                std::string(kExtensionPrompt), std::nullopt,
                env.settings.getSetting(kSettingsApp, kSettingsSection, kKeyExtension, "doc"));
        },
        std::string());
    if (!answer.empty())
        proc.step(100, [&] {
            env.settings.saveSetting(kSettingsApp, kSettingsSection, kKeyExtension, answer);
        });
    if (answer.empty())
        return;

    const std::string lastFolder = proc.value(
        104,
        [&] { return env.settings.getSetting(kSettingsApp, kSettingsSection, kKeyLastFolder, ""); },
        std::string());
    const std::string chosen = proc.value(
        104, [&] { return BrowseForFolder(env, std::string(kFolderPrompt), lastFolder); },
        std::string());
    if (chosen.empty())
        return;
    proc.step(334, [&] {
        env.settings.saveSetting(kSettingsApp, kSettingsSection, kKeyLastFolder, chosen);
    });

    proc.step(112, [&] { env.window.setMousePointer(pointer::Hourglass); });
    std::vector<std::string> folders;
    proc.step(114, [&] { folders.push_back(chosen + '/'); });
    proc.step(116, [&] { GetSubDirectories2016(env, folders, true); });

    appendFolderFiles(env, folders, "*." + answer, proc);
    proc.step(136, [&] { env.window.setMousePointer(pointer::Default); });
}

bool ListView1_OLEDragOver(bool offersFiles)
{
    return offersFiles;
}

void ListView1_OLEDragDrop(Env& env, const std::vector<std::string>& paths)
{
    FileSystem& fs = env.fs;
    for (const std::string& p : paths) {
        bool isFolder = false;
        bool present = false;
        try {
            present = fs.directoryEntryExists(p);
            isFolder = present && (fs.attributes(p) & 16) != 0;
        } catch (const std::exception&) {
            continue; // vanished between the two queries
        }
        if (!isFolder) {
            // Taken as given, unless it is there but no file: a FIFO would
            // block the import that opens it, a socket or device holds no
            // document.
            if (!present || PathExists(fs, p))
                env.list.add(p);
            continue;
        }
        std::vector<std::string> folders{p + '/'};
        GetSubDirectories2016(env, folders, true);
        SilentStatements silent;
        appendFolderFiles(env, folders, "*.*", silent);
    }
}

} // namespace dv
