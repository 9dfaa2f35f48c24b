#pragma once

// The real adapters, built once and handed to the logic as an Env.

#include "app/MainForm.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/QtForm1.h"
#include "platform/qt/QtServices.h"

#include <memory>

namespace dv {

class Program {
public:
    // office and word: the office adapters; tests may pass their own.
    Program(Office& office, WordAutomation& word);

    QtForm1& window() { return m_window; }
    MainForm& form() { return *m_form; }
    Env env();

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
    std::unique_ptr<MainForm> m_form;
};

} // namespace dv
