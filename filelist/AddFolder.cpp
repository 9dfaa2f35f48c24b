#include "filelist/AddFolder.h"
namespace dv {
std::string BrowseForFolder(Env& env, const std::string& prompt, const std::string& initialFolder)
{
    return env.folderBrowser.browse(prompt, initialFolder);
}
void PushButton4_Click(Env&) {}
bool ListView1_OLEDragOver(bool offersFiles) { return offersFiles; }
void ListView1_OLEDragDrop(Env&, const std::vector<std::string>&) {}
} // namespace dv
