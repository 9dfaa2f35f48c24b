#include "import/ImportRun.h"

#include "import/Word1.h"
#include "import/Writer.h"
#include "shell/ErrorReport.h"
#include "shell/Globals.h"

#include <memory>
#include <string>

namespace dv {

namespace {

// A call on an object that was never created, as after a failed creation.
template <class T>
T& need(const std::shared_ptr<T>& object)
{
    if (!object)
        throw Failure(91, "Object variable or With block variable not set");
    return *object;
}

// The observer only listens: nothing it does may change the run.
template <class F>
void tellObserver(RunObserver* observer, F&& f) noexcept
{
    if (!observer)
        return;
    try {
        f(*observer);
    } catch (...) {
    }
}

} // namespace

void ImportRun::PushButton2_Click()
{
    Env& env = m_env;
    Procedure proc(env.dialogs, kImportProcedureText);

    // 100
    if (ImportInProgress)
        return;
    // 102
    ImportInProgress = true;

    // Held until the run returns; dropped in reverse order on every way out.
    std::shared_ptr<WordApplication> word;
    std::shared_ptr<OfficeServiceManager> serviceManager;
    std::shared_ptr<OfficeDesktop> desktop;
    std::shared_ptr<OfficeDocument> document;
    std::shared_ptr<OfficeDispatcher> dispatcher;
    std::shared_ptr<OfficeController> controller;
    std::shared_ptr<OfficeFrame> frame;

    if (proc.test(104, [&] { return env.list.count() >= 1; })) {
        proc.step(106, [&] { env.window.setMousePointer(pointer::Hourglass); });
        proc.step(108, [&] { word = env.word.createInstance(); });
        proc.step(110, [&] { serviceManager = env.office.createServiceManager(); });
        proc.step(112, [&] { desktop = need(serviceManager).createDesktop(); });
        proc.step(114, [&] {
            document = need(desktop).loadComponentFromURL("private:factory/swriter", "_blank", 0);
        });
        proc.step(116, [&] { dispatcher = need(serviceManager).createDispatchHelper(); });
        proc.step(118, [&] { controller = need(document).getCurrentController(); });
        proc.step(120, [&] { frame = need(need(document).getCurrentController()).getFrame(); });
        // The options hold for the whole run, even when changed meanwhile.
        const MergeOptions options = m_options;
        if (options.contents)
            proc.step(121, [&] { need(document).insertContentsIndex(); });

        tellObserver(m_observer, [](RunObserver& o) { o.runStarted(); });
        int n = 0;
        int i = 1;
        proc.step(122, [&] {
            n = env.list.count();
            i = 1;
            env.word.beginMerge(options, document.get());
        });
        std::string path;
        bool anyPasted = false;
        while (i <= n) {
            const int failuresBefore = proc.failures();
            bool pasted = false;
            proc.step(124, [&] { path = env.list.text(i); });
            proc.step(126, [&] {
                const int count = env.list.count();
                if (count == 0)
                    throw Failure(11, "Division by zero");
                env.progress.setValue(static_cast<double>(i) / static_cast<double>(count) * 100.0);
            });
            proc.step(128, [&] { env.progress.setText("Processing: " + FileNameOfPath(path)); });
            proc.step(130, [&] { env.loop.doEvents(); });
            proc.step(132, [&] { env.window.setMousePointer(pointer::Hourglass); });
            std::string lost;
            const bool copied = proc.step(134, [&] {
                try {
                    CopyWordDocument(env, path);
                } catch (const IncompleteCopy& incomplete) {
                    // Not a failure: what could not travel goes to the run's
                    // report, and the rest is on the clipboard to paste.
                    lost = incomplete.description();
                }
            });
            // Without a fresh copy the clipboard still holds the previous
            // document, or whatever the user copied last: nothing to paste.
            if (copied) {
                pasted = proc.step(136, [&] {
                    need(dispatcher).executeDispatch(need(frame), ".uno:Paste", "", 0);
                });
                if (pasted) {
                    anyPasted = true;
                    proc.step(137, [&] { need(document).finishPastedDocument(); });
                }
            }
            proc.step(138, [&] { PauseSeconds(env.clock, env.loop, 2); });
            tellObserver(m_observer, [&](RunObserver& o) {
                MergePass pass{path, pasted, 0, {}, pasted ? lost : std::string()};
                if (proc.failures() > failuresBefore) {
                    pass.failedStep = proc.lastFailure().step;
                    pass.failure = proc.lastFailure().description;
                }
                o.passEnded(pass);
            });
            // 140
            ++i;
        }

        if (options.contents)
            proc.step(141, [&] { need(document).updateContentsIndex(); });
        proc.step(142, [&] { QuitWord(env); });
        // What the merge added only for the pastes goes. A failure here
        // leaves an empty paragraph at the end, not worth a report.
        if (document && anyPasted) {
            try {
                document->finishMerge();
            } catch (const Failure&) {
            }
        }
        proc.step(144, [&] { env.window.setMousePointer(pointer::Default); });
        proc.step(146, [&] { env.progress.setValue(0); });
        proc.step(148, [&] { env.progress.setText("Progress Bar"); });
        proc.step(150, [&] { env.dialogs.msgBox("Done.", mb::OkOnly); });
    } else {
        proc.step(152, [&] { env.dialogs.msgBox("No files added.", mb::OkOnly); });
    }

    // 154
    ImportInProgress = false;
}

} // namespace dv
