#include "app/MainForm.h"

#include "filelist/AddFolder.h"
#include "samples/Main.h"
#include "shell/IsInstalled.h"

namespace dv {

MainForm::MainForm(Env env)
    : m_env(env), m_form(env, Form1::Hooks{[this] { RecordSampleSnapshot(m_env); },
                                           [this] { CheckOfficeSuite(m_env); }}),
      m_list(env), m_import(env)
{
}

void MainForm::PushButton4_Click()
{
    dv::PushButton4_Click(m_env);
}

void MainForm::PushButton11_Click()
{
    dv::PushButton11_Click(m_env);
}

bool MainForm::ListView1_OLEDragOver(bool offersFiles)
{
    return dv::ListView1_OLEDragOver(offersFiles);
}

void MainForm::ListView1_OLEDragDrop(const std::vector<std::string>& paths)
{
    dv::ListView1_OLEDragDrop(m_env, paths);
}

} // namespace dv
