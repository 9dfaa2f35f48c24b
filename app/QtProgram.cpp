#include "app/QtProgram.h"

namespace dv {

Program::Program(Office& office, WordAutomation& word) : m_office(office), m_word(word)
{
    m_form = std::make_unique<MainForm>(env());
    m_window.setEvents(m_form.get());
}

Env Program::env()
{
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
