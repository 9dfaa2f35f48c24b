/*
 * Builds the Qt window and every adapter as members, then wires them together. MainForm gets an
 * Env of references to those members, and ListCommands gets the list services. The form's edits
 * and import runs report to ListCommands. Each context-menu action calls ListCommands, except the
 * last, which opens the merge options dialog. Stored merge options are loaded into the import run
 * before the form becomes the window's event target.
 */
#include "app/QtProgram.h"

#include "platform/qt/QtMergeOptionsDialog.h"
#include "shell/ErrorReport.h"
#include "shell/MergeSettings.h"

namespace dv {

Program::Program(Office& office, WordAutomation& word, DocumentViewer* viewer)
    : m_office(office), m_word(word), m_viewer(viewer ? *viewer : m_realViewer)
{
    // This runs in the body, once every member that env() refers to has been built.
    m_form = std::make_unique<MainForm>(env());
    m_listCommands = std::make_unique<ListCommands>(
        env(), ListServices{m_fileDetails, m_collator, m_window.listView1(), m_history,
                            m_taskProgress, m_listDialogs, m_viewer});
    m_form->setEditRecorder(&m_listCommands->recorder());
    m_form->importRun().setRunObserver(&m_listCommands->runReport());

    // The menu's lambdas hold this raw pointer, which points into m_listCommands.
    ListCommands* c = m_listCommands.get();
    m_listMenu = new QtListMenu(m_window.listView1(), m_window,
                                ListMenuCommands{
                                    [c] { c->undo(); },
                                    [c] { c->redo(); },
                                    [c] { c->sortByName(); },
                                    [c] { c->sortByDateModified(); },
                                    [c] { c->reverseOrder(); },
                                    [c] { c->removeDuplicates(); },
                                    [c] { c->removeMissingFiles(); },
                                    [c] { c->openSelectedDocument(); },
                                    [c] { c->showSelectedInFileManager(); },
                                    [c] { c->saveListAs(); },
                                    [c] { c->openList(); },
                                    [c] { c->checkDocuments(); },
                                    [c] { c->showLastRunReport(); },
                                    [this] { editMergeOptions(); },
                                });
    m_form->importRun().setMergeOptions(loadMergeOptions(m_settings));
    m_window.setEvents(m_form.get());
}

void Program::editMergeOptions()
{
    MergeOptions options = m_form->importRun().mergeOptions();
    // When the dialog returns false, both the run's options and the stored settings stay as they
    // were.
    if (!dv::editMergeOptions(&m_window, options))
        return;
    m_form->importRun().setMergeOptions(options);
    Procedure proc(m_dialogs, "in Mergewell2021/08/31.Form1.MergeOptions ");
    proc.step(10, [&] { saveMergeOptions(m_settings, options); });
}

Env Program::env()
{
    // Each call builds a new Env of references. The form and the list commands keep the Env they
    // were given at construction.
    return Env{m_window.listView1(),
               m_window,
               m_window.progressBar1(),
               m_dialogs,
               m_openDialog,
               m_folderBrowser,
               m_settings,
               m_shell,
               m_fs,
               m_clock,
               m_loop,
               m_app,
               m_office,
               m_word};
}

} // namespace dv
