/*
 * Sends each window event to the shell form, the list handlers or the import run, and wraps every
 * change to the list in edit(), which makes it one labelled undo step when a recorder is set and
 * simply runs it when none is. A drag reorder opens a span on mouse-down and closes it once the
 * list handlers report that the drag is over.
 */
#include "app/MainForm.h"

#include "filelist/AddFolder.h"
#include "samples/Main.h"
#include "shell/IsInstalled.h"

namespace dv {

// m_env is declared first, so it is built before the hooks can use it.
MainForm::MainForm(Env env)
    : m_env(env), m_form(env, Form1::Hooks{[this] { RecordSampleSnapshot(m_env); },
                                           [this] { CheckOfficeSuite(m_env); }}),
      m_list(env), m_import(env)
{
}

void MainForm::PushButton4_Click()
{
    edit("Add All Files in Folder", [&] { dv::PushButton4_Click(m_env); });
}

void MainForm::PushButton11_Click()
{
    edit("Load Sample Files", [&] { dv::PushButton11_Click(m_env); });
}

void MainForm::ListView1_MouseDown(int b, int s, int x, int y)
{
    m_list.ListView1_MouseDown(b, s, x, y);
    if (m_recorder && m_list.DragActive)
        m_recorder->openSpan("Move by Dragging");
}

void MainForm::ListView1_MouseMove(int b, int s, int x, int y)
{
    m_list.ListView1_MouseMove(b, s, x, y);
    endDragStep();
}

void MainForm::ListView1_MouseUp(int b, int s, int x, int y)
{
    m_list.ListView1_MouseUp(b, s, x, y);
    endDragStep();
}

void MainForm::endDragStep()
{
    // A mouse move in the middle of a drag leaves the span open. The span closes only once
    // DragActive turns false.
    if (m_recorder && m_recorder->spanOpen() && !m_list.DragActive)
        m_recorder->closeSpan();
}

void MainForm::ListView1_KeyDown(int keyCode, int shift)
{
    // Only Delete edits; other keys need no look at the list.
    if (keyCode == keycode::Delete)
        edit("Remove", [&] { m_list.ListView1_KeyDown(keyCode, shift); });
    else
        m_list.ListView1_KeyDown(keyCode, shift);
}

void MainForm::ListView1_DblClick()
{
    edit("Remove", [&] { m_list.ListView1_DblClick(); });
}

bool MainForm::ListView1_OLEDragOver(bool offersFiles)
{
    // This call bypasses edit(), so it never records a step.
    return dv::ListView1_OLEDragOver(offersFiles);
}

void MainForm::ListView1_OLEDragDrop(const std::vector<std::string>& paths)
{
    edit("Add Dropped Files", [&] { dv::ListView1_OLEDragDrop(m_env, paths); });
}

} // namespace dv
