#pragma once

#include "platform/Interfaces.h"
#include "platform/Office.h"

namespace dv {

// Everything the main window's handlers reach the outside world through.
// The program fills it with the real adapters, tests with fakes.
struct Env {
    ListControl& list;
    Window& window;
    ProgressBar& progress;
    Dialogs& dialogs;
    OpenFileDialog& openDialog;
    FolderBrowser& folderBrowser;
    SettingsStore& settings;
    DesktopShell& shell;
    FileSystem& fs;
    Clock& clock;
    MessageLoop& loop;
    Application& app;
    Office& office;
    WordAutomation& word;
};

} // namespace dv
