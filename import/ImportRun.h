#pragma once

// The import run: every listed document merged into one new Writer document.

#include "platform/Env.h"
#include "platform/RunObserver.h"

#include <string_view>

namespace dv {

inline constexpr std::string_view kImportProcedureText =
    "in Mergewell2021/08/31.Form1.PushButton2_Click ";

// The run behind "Start Importing To Writer": every file of the list, in
// list order, is copied through the Word substitute and pasted into one new
// Writer document. Lives as long as the main window.
class ImportRun {
public:
    explicit ImportRun(Env env) : m_env(env) {}

    void PushButton2_Click();

    // Told of every pass, for a report after the run; optional.
    void setRunObserver(RunObserver* observer) { m_observer = observer; }

    // How the documents join; all off unless set. Read when a run starts.
    void setMergeOptions(const MergeOptions& options) { m_options = options; }
    const MergeOptions& mergeOptions() const { return m_options; }

    // True while a run is under way; a click meanwhile does nothing.
    bool ImportInProgress = false;

private:
    Env m_env;
    RunObserver* m_observer = nullptr;
    MergeOptions m_options;
};

} // namespace dv
