#pragma once

// Adding every file of a folder tree, by the folder command and by a drop:
// the folder browser, the breadth-first subfolder walk and the listing of
// one folder's files.

#include "platform/Env.h"

#include <string>
#include <string_view>
#include <vector>

namespace dv {

inline constexpr std::string_view kPushButton4Text =
    "in Mergewell2021/08/31.Form1.PushButton4_Click ";
inline constexpr std::string_view kWalkText =
    "in Brindlecap2021/08/31.AddFolder.GetSubDirectories2016 ";
inline constexpr std::string_view kExtensionPrompt =
    "Enter file extension to load:\r\r"
    "(* for all files, txt for all txt files, doc for all doc files, etc.)";
inline constexpr std::string_view kFolderPrompt = "Please select folder:";

// Folder paths (and names) of this many characters or more are not walked.
inline constexpr int kMaxPath = 260;

// The names (without folder) of the files of one folder that match a
// wildcard pattern, hidden ones included, in listing order; empty when none.
// A folder that cannot be listed throws.
std::vector<std::string> ListFolderFiles(FileSystem& fs, std::string folder,
                                         const std::string& pattern);

// Extends the folder list (paths ending in "/") breadth-first, in place:
// every level below its entries is appended after the deeper levels were
// read; folders whose subfolders cannot be read are taken out. With
// recurse false only one level is added. Yields to the message loop once
// per folder and once per subfolder name. Reports its own failures.
void GetSubDirectories2016(Env& env, std::vector<std::string>& folders, bool recurse);

// True when the path opens as an existing file (not a folder); never throws.
bool PathExists(FileSystem& fs, const std::string& path);

// True when the name holds a character that the Windows-1252 code page
// codes below 32, from 127 to 159, or as "?" (also every character it
// cannot represent); the walk passes such folders over.
bool HasOddCharacters(std::string_view name);

// The Windows-1252 code of one character; 63 ("?") when it has none.
int windows1252Code(char32_t c);

// Length in characters of UTF-8 text, as the length limits count.
int characterCount(std::string_view text);

// The folder browser: the chosen folder, or the empty text on cancel.
std::string BrowseForFolder(Env& env, const std::string& prompt, const std::string& initialFolder);

void PushButton4_Click(Env& env);

// A drag may drop only when it carries local file paths.
bool ListView1_OLEDragOver(bool offersFiles);

// Appends dropped files unchanged and every file of each dropped folder's
// tree, in drop order. Asks nothing and reports nothing; a path that vanishes
// or a folder that cannot be read on the way is passed over, and so is a
// dropped entry that is there but does not open as a file (a FIFO, a socket,
// a device, a link to one of them or to nothing). A path that is not there
// at all is appended as given.
void ListView1_OLEDragDrop(Env& env, const std::vector<std::string>& paths);

} // namespace dv
