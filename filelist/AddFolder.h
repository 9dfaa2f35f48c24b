#pragma once

// Adding every file of a folder tree, by the folder command and by a drop.

#include "platform/Env.h"

#include <string>
#include <vector>

namespace dv {

// The names (without folder) of the files of one folder that match a
// wildcard pattern, hidden ones included, in listing order; empty when none.
std::vector<std::string> ListFolderFiles(FileSystem& fs, std::string folder,
                                         const std::string& pattern);

// The folder browser: the chosen folder, or the empty text on cancel.
std::string BrowseForFolder(Env& env, const std::string& prompt, const std::string& initialFolder);

void PushButton4_Click(Env& env);

bool ListView1_OLEDragOver(bool offersFiles);
void ListView1_OLEDragDrop(Env& env, const std::vector<std::string>& paths);

} // namespace dv
