#include "filelist/AddFolder.h"
namespace dv {
std::string BrowseForFolder(Env& env, const std::string& prompt, const std::string& initialFolder)
{
    return env.folderBrowser.browse(prompt, initialFolder);
}
std::vector<std::string> ListFolderFiles(FileSystem& fs, std::string folder,
                                         const std::string& pattern)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::vector<std::string> names;
    for (const auto& name : fs.listFiles(folder, pattern))
        if (fs.openExisting(folder + name))
            names.push_back(name);
    return names;
}
void PushButton4_Click(Env&) {}
bool ListView1_OLEDragOver(bool offersFiles) { return offersFiles; }
void ListView1_OLEDragDrop(Env&, const std::vector<std::string>&) {}
} // namespace dv
