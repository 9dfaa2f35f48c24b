#pragma once

// Joins the window's events to the handlers of every part of the program.

#include "filelist/ListEditRecorder.h"
#include "filelist/ListHandlers.h"
#include "import/ImportRun.h"
#include "platform/Env.h"
#include "platform/Form1Events.h"
#include "shell/Form1.h"

namespace dv {

class MainForm : public Form1Events {
public:
    explicit MainForm(Env env);

    // Start-up; may end the program before the window is shown.
    void load() { m_form.Form_Load(); }

    void Form_MouseMove() override { m_form.Form_MouseMove(); }
    void Form_Unload() override { m_form.Form_Unload(); }
    void PushButton_MouseMove() override { m_form.PushButton_MouseMove(); }
    void PushButton1_Click() override
    {
        edit("Add Files", [&] { m_list.PushButton1_Click(); });
    }
    void PushButton2_Click() override { m_import.PushButton2_Click(); }
    void PushButton4_Click() override;
    void PushButton5_Click() override
    {
        edit("Move Up", [&] { m_list.PushButton5_Click(); });
    }
    void PushButton6_Click() override
    {
        edit("Move Down", [&] { m_list.PushButton6_Click(); });
    }
    void PushButton10_Click() override
    {
        edit("Clear List", [&] { m_list.PushButton10_Click(); });
    }
    void PushButton11_Click() override;
    void ListView1_ItemClick() override { m_list.ListView1_ItemClick(); }
    void ListView1_MouseDown(int b, int s, int x, int y) override;
    void ListView1_MouseMove(int b, int s, int x, int y) override;
    void ListView1_MouseUp(int b, int s, int x, int y) override;
    void ListView1_KeyDown(int keyCode, int shift) override;
    void ListView1_DblClick() override;
    bool ListView1_OLEDragOver(bool offersFiles) override;
    void ListView1_OLEDragDrop(const std::vector<std::string>& paths) override;

    ListHandlers& listHandlers() { return m_list; }
    ImportRun& importRun() { return m_import; }

    // Every edit of the list becomes an undo step through it; optional.
    void setEditRecorder(ListEditRecorder* recorder) { m_recorder = recorder; }

private:
    template <class F>
    void edit(const std::string& label, F&& f)
    {
        if (m_recorder)
            m_recorder->record(label, f);
        else
            f();
    }
    // A drag-reorder is one step from its button-down to its end.
    void endDragStep();

    Env m_env;
    Form1 m_form;
    ListHandlers m_list;
    ImportRun m_import;
    ListEditRecorder* m_recorder = nullptr;
};

} // namespace dv
