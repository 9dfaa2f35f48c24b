#include "import/ImportRun.h"

#include "import/Word1.h"
#include "import/Writer.h"
#include "merge/DocumentPass.h"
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

// The run's numbers for the steps of one document's pass.
int numberOfStep(PassStep step)
{
    switch (step) {
    case PassStep::MergeWhole:
    case PassStep::Copy: return 134;
    case PassStep::Paste: return 136;
    case PassStep::Finish: return 137;
    }
    return 134;
}

// Pastes with the merged document's layout held until its finishing step
// has run: the layout of what came then happens in the pause that follows,
// not while the finishing step waits for it. A hold that fails is the
// paste's failure: the office or the document is gone.
void pasteHoldingLayout(OfficeDispatcher& dispatcher, OfficeFrame& frame, OfficeDocument& document)
{
    document.holdLayoutForPaste();
    try {
        dispatcher.executeDispatch(frame, ".uno:Paste", "", 0);
    } catch (...) {
        try {
            document.releasePasteHold();
        } catch (const Failure&) {
            // Gone with the office: nothing is held any more.
        }
        throw;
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
            env.word.beginMerge(options, document.get(), {});
        });
        std::string path;
        bool anyPasted = false;
        while (i <= n) {
            const int failuresBefore = proc.failures();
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
            // Steps 134 to 137: copy, paste what the copy put on the clipboard, finish it.
            const DocumentPassResult pass = passDocument(
                {.mergeWhole = {},
                 .copy = [&] { CopyWordDocument(env, path); },
                 .paste =
                     [&] { pasteHoldingLayout(need(dispatcher), need(frame), need(document)); },
                 .finish = [&] { need(document).finishPastedDocument(); }},
                [&](PassStep step, const std::function<void()>& work) {
                    return proc.step(numberOfStep(step), work);
                });
            const bool pasted = pass.merged;
            anyPasted = anyPasted || pasted;
            proc.step(138, [&] { PauseSeconds(env.clock, env.loop, 2); });
            tellObserver(m_observer, [&](RunObserver& o) {
                MergePass report{path, pasted, 0, {}, pass.lost};
                if (proc.failures() > failuresBefore) {
                    report.failedStep = proc.lastFailure().step;
                    report.failure = proc.lastFailure().description;
                }
                o.passEnded(report);
            });
            // 140
            ++i;
        }

        // The last document opened waited in the office for a next one.
        env.word.endMerge();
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
