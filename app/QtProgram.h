#pragma once

// The real adapters, built once and handed to the logic as an Env.

#include "app/MainForm.h"
#include "filelist/ListCommands.h"
#include "platform/posix/PosixFileDetails.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/QtForm1.h"
#include "platform/qt/QtListMenu.h"
#include "platform/qt/QtListServices.h"
#include "platform/qt/QtServices.h"

#include <memory>

namespace dv {

class Program {
public:
    // office and word: the office adapters; tests may pass their own, and
    // a viewer of their own so no office or file manager window opens.
    Program(Office& office, WordAutomation& word, DocumentViewer* viewer = nullptr);

    QtForm1& window() { return m_window; }
    MainForm& form() { return *m_form; }
    ListCommands& listCommands() { return *m_listCommands; }
    QtListMenu& listMenu() { return *m_listMenu; }
    QtEditHistory& editHistory() { return m_history; }
    Env env();
    // "Merge Options...": the dialog, then the run's options and the settings.
    void editMergeOptions();

private:
    QtForm1 m_window;
    QtDialogs m_dialogs{&m_window};
    QtOpenFileDialog m_openDialog{&m_window};
    QtFolderBrowser m_folderBrowser{&m_window};
    QtSettingsStore m_settings;
    QtDesktopShell m_shell;
    PosixFileSystem m_fs;
    QtClock m_clock;
    QtMessageLoop m_loop;
    QtApplication m_app;
    Office& m_office;
    WordAutomation& m_word;
    PosixFileDetails m_fileDetails;
    QtNameCollator m_collator;
    QtEditHistory m_history;
    QtTaskProgress m_taskProgress{&m_window};
    QtListDialogs m_listDialogs{&m_window};
    QtDocumentViewer m_realViewer;
    DocumentViewer& m_viewer;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<ListCommands> m_listCommands;
    // Owned by the list (a child object); kept to reach its actions.
    QtListMenu* m_listMenu = nullptr;
};

} // namespace dv
