/*
 * Drives ImportRun's merge button through fakes for the office suite, list, progress bar, dialogs,
 * pointer, clock and loop, then checks what each run leaves behind. The fixture puts four
 * documents under /docs in the fake suite and points both the office and word sides of the
 * environment at that one fake before ImportRun is built. Each test sets the list, clicks, and
 * inspects the pasted texts, dispatches, progress history, message boxes, instance counts and
 * error reports. The failure table makes one fake operation fail and checks which steps are
 * reported and which files still arrive.
 */
#include "import/ImportRun.h"
#include "import/Word1.h"
#include "import/Writer.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/fakes/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pointwise;

// Members are initialised in declaration order: fakes and suite come before run, so prepared() can
// wire them while run is being built.
class ImportRunTest : public ::testing::Test {
protected:
    ImportRunTest()
    {
        for (const char* name : {"a.doc", "b.docx", "c.rtf", "d.odt"})
            suite.files[std::string("/docs/") + name] = std::string("text of ") + name;
    }

    // Turns bare names into /docs paths and makes them the list's items, in order.
    void setList(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const auto& name : names)
            paths.push_back("/docs/" + name);
        fakes.list.setTexts(paths);
    }

    // Builds the texts the fake suite holds for the named documents, to compare with what was
    // pasted.
    std::vector<std::string> texts(const std::vector<std::string>& names)
    {
        std::vector<std::string> result;
        for (const auto& name : names)
            result.push_back("text of " + name);
        return result;
    }

    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    ImportRun run{prepared()};

private:
    // Called from run's initializer; both office and word point at the same suite, so every
    // instance the run creates is counted in one place.
    Env prepared()
    {
        fakes.office = &suite;
        fakes.word = &suite;
        // Each clock reading moves a second on, so the pause ends at once.
        fakes.clock.step = 1.0;
        return fakes.env();
    }
};

TEST_F(ImportRunTest, ThreeFilesArePastedInListOrderWithProgressAndDone)
{
    setList({"a.doc", "b.docx", "c.rtf"});
    run.PushButton2_Click();

    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx", "c.rtf"}));
    EXPECT_THAT(suite.dispatches, ::testing::Each(".uno:Paste||0"));
    // Laid out in the pause after each finishing step, not before it.
    EXPECT_THAT(suite.pastedWithLayoutHeld, ElementsAre(true, true, true));
    EXPECT_FALSE(suite.layoutHeld);
    EXPECT_THAT(suite.loadedUrls, ElementsAre("private:factory/swriter|_blank|0"));
    // After each file the progress is the files done times 100 over the list count: 100/3, 200/3,
    // then 100. It is then reset to 0, and the caption goes back to Progress Bar.
    EXPECT_THAT(fakes.progress.values,
                Pointwise(DoubleNear(1e-9), std::vector<double>{100.0 / 3, 200.0 / 3, 100, 0}));
    EXPECT_THAT(fakes.progress.textHistory, ElementsAre("Processing: a.doc", "Processing: b.docx",
                                                        "Processing: c.rtf", "Progress Bar"));
    // The only box is the closing Done., with OK only and the application's own title.
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes[0].text, "Done.");
    EXPECT_EQ(fakes.dialogs.boxes[0].style, mb::OkOnly);
    EXPECT_EQ(fakes.dialogs.boxes[0].title, fakes.dialogs.applicationTitle());
    EXPECT_EQ(fakes.window.pointer, pointer::Default);
    EXPECT_FALSE(run.ImportInProgress);
    // One instance per file plus the run's own; all told to quit (the run's
    // own by QuitWord) and all released when the run returns.
    EXPECT_EQ(suite.instancesCreated, 4);
    EXPECT_EQ(suite.quits, 4);
    EXPECT_EQ(suite.instancesAlive, 0);
    // The last copy waited in the office until the merge ended.
    EXPECT_EQ(suite.mergeEndedAt, 3);
    // One pass of the loop at 130 and the two-second pause after each paste.
    EXPECT_GE(fakes.loop.passes, 6);
}

TEST_F(ImportRunTest, AnEmptyListOnlySaysSoAndStartsNothing)
{
    run.PushButton2_Click();
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes[0].text, "No files added.");
    EXPECT_EQ(fakes.dialogs.boxes[0].style, mb::OkOnly);
    // Counts by operation name show nothing was started: no Word instance and no service manager.
    EXPECT_EQ(suite.calls("createInstance"), 0);
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
    EXPECT_THAT(fakes.window.pointerHistory, IsEmpty());
    EXPECT_THAT(fakes.progress.values, IsEmpty());
    EXPECT_FALSE(run.ImportInProgress);
}

TEST_F(ImportRunTest, APathWithoutSeparatorIsShownWhole)
{
    // This item has no slash, so the whole text is shown as the name in the caption.
    suite.files["plain.doc"] = "plain";
    fakes.list.setTexts({"plain.doc"});
    run.PushButton2_Click();
    EXPECT_EQ(fakes.progress.textHistory.front(), "Processing: plain.doc");
    EXPECT_THAT(suite.pasted, ElementsAre("plain"));
}

// One row: operation is the fake operation made to fail, and nth is which of its calls fails.
// steps are the step numbers expected in the error reports, in order. pasted lists the files that
// must still arrive.
struct FailureCase {
    const char* name;
    const char* operation;
    int nth; // 0: every call
    std::vector<int> steps;
    std::vector<std::string> pasted;
};

class ImportRunFailureTest : public ImportRunTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImportRunFailureTest, ReportsTheStepAndGoesOn)
{
    const FailureCase& row = GetParam();
    setList({"a.doc", "b.docx", "c.rtf"});
    // Every injected failure carries number 440 and the text Automation error; the first report
    // must begin with that text and its step.
    suite.failOn(row.operation, row.nth, 440, "Automation error");
    run.PushButton2_Click();

    EXPECT_EQ(fakes.dialogs.reportedSteps(), row.steps);
    EXPECT_EQ(suite.pasted, texts(row.pasted));
    // The first report carries the failure's own description; later ones in
    // the same chain may be calls on objects never created.
    if (!row.steps.empty()) {
        EXPECT_THAT(fakes.dialogs.reports().front().text,
                    ::testing::StartsWith("Automation error\r\nin Mergewell2021/08/31.Form1."
                                          "PushButton2_Click at line " +
                                          std::to_string(row.steps.front()) + "\r\r"));
    }
    EXPECT_EQ(fakes.dialogs.boxes.back().text, "Done.");
    // A failure never removes items from the list.
    EXPECT_EQ(fakes.list.count(), 3);
    EXPECT_FALSE(run.ImportInProgress);
    EXPECT_EQ(fakes.window.pointer, pointer::Default);
    EXPECT_EQ(suite.instancesAlive, 0);
    // In every row the merge ends after as many copies as were pasted, so a failure does not end
    // it early.
    EXPECT_EQ(suite.mergeEndedAt, static_cast<int>(row.pasted.size()));
    // A failed paste or finishing step leaves the window's layout free.
    EXPECT_FALSE(suite.layoutHeld);
}

// A setup failure, such as no Word instance, no service manager, desktop, dispatcher or frame,
// reports one step per later use of the missing object, and nothing is pasted. A failure inside
// one file's pass reports a single step, and the other files go on. A failed finishing step is
// reported after its paste has already landed.
INSTANTIATE_TEST_SUITE_P(
    Steps, ImportRunFailureTest,
    ::testing::Values(
        FailureCase{"WordMissing", "createInstance", 0, {108, 134, 134, 134}, {}},
        FailureCase{"OfficeMissing",
                    "createServiceManager",
                    0,
                    {110, 112, 114, 116, 118, 120, 136, 136, 136},
                    {}},
        FailureCase{"DesktopFails", "createDesktop", 0, {112, 114, 118, 120, 136, 136, 136}, {}},
        FailureCase{"DispatcherFails", "createDispatchHelper", 0, {116, 136, 136, 136}, {}},
        FailureCase{"FrameFails", "getFrame", 0, {120, 136, 136, 136}, {}},
        // A failed copy pastes nothing: not the previous file a second time.
        FailureCase{"SecondOpenFails", "DocumentsOpen", 2, {134}, {"a.doc", "c.rtf"}},
        FailureCase{"FirstOpenFails", "DocumentsOpen", 1, {134}, {"b.docx", "c.rtf"}},
        FailureCase{"ThirdCopyFails", "Copy", 3, {134}, {"a.doc", "b.docx"}},
        FailureCase{"QuitAfterCopyFails", "quit", 2, {134}, {"a.doc", "c.rtf"}},
        FailureCase{"SecondPasteFails", "executeDispatch", 2, {136}, {"a.doc", "c.rtf"}},
        FailureCase{
            "SecondFinishFails", "finishPastedDocument", 2, {137}, {"a.doc", "b.docx", "c.rtf"}},
        FailureCase{"SecondHoldFails", "holdLayoutForPaste", 2, {136}, {"a.doc", "c.rtf"}},
        // QuitWord swallows its own failures.
        FailureCase{
            "RunningInstanceMissing", "getRunningInstance", 0, {}, {"a.doc", "b.docx", "c.rtf"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportRunTest, EachPasteIsFinishedRightAfterItAndAnIncompleteCopyIsPastedWithoutABox)
{
    setList({"a.doc", "b.docx", "c.rtf"});
    // The fake copy of b.docx reports what could not travel; the run must record this as a loss on
    // the pass and not as a failure.
    suite.lostOnCopy["text of b.docx"] =
        "Part of the document could not be merged, frames: /docs/b.docx";
    // Without a number, the injected failure hits the third paste, that of c.rtf.
    suite.failOn("executeDispatch", 3);
    // Records each ended pass so its loss text and failedStep can be read; failedStep 0 marks a
    // pass that did not fail.
    struct Passes : RunObserver {
        std::vector<MergePass> passes;
        void runStarted() override {}
        void passEnded(const MergePass& pass) override { passes.push_back(pass); }
    } observer;
    run.setRunObserver(&observer);
    run.PushButton2_Click();

    // What could not travel is no failure: the only box is the failed paste's.
    EXPECT_EQ(fakes.dialogs.reportedSteps(), (std::vector<int>{136}));
    ASSERT_EQ(observer.passes.size(), 3u);
    EXPECT_EQ(observer.passes[1].lost,
              "Part of the document could not be merged, frames: /docs/b.docx");
    EXPECT_EQ(observer.passes[1].failedStep, 0);
    EXPECT_TRUE(observer.passes[0].lost.empty());
    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx"}));
    // Finished after its own paste; a failed paste leaves nothing to finish,
    // and lets go of the layout it held.
    EXPECT_EQ(suite.finished, texts({"a.doc", "b.docx"}));
    EXPECT_FALSE(suite.layoutHeld);
    // The incomplete copy's instance was still told to quit.
    EXPECT_EQ(suite.quits, 4);
    EXPECT_EQ(fakes.dialogs.boxes.back().text, "Done.");
}

TEST_F(ImportRunTest, AClickDuringARunDoesNothing)
{
    setList({"a.doc", "b.docx", "c.rtf"});
    // This handler runs during the first pause while ImportInProgress is set. The nested click
    // must return without starting a second run, as the single service manager and single Done.
    // box show.
    fakes.loop.pending.push_back([&] {
        EXPECT_TRUE(run.ImportInProgress);
        run.PushButton2_Click();
    });
    run.PushButton2_Click();
    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx", "c.rtf"}));
    EXPECT_EQ(suite.calls("createServiceManager"), 1);
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes[0].text, "Done.");
    EXPECT_FALSE(run.ImportInProgress);
}

TEST_F(ImportRunTest, AFileAddedDuringTheFirstPassIsNotImportedButShrinksTheProgress)
{
    setList({"a.doc", "b.docx", "c.rtf"});
    // The run keeps the three files it started with but divides by the list's current count after
    // d.odt arrives: 2/4 gives 50, 3/4 gives 75.
    fakes.loop.pending.push_back([&] { fakes.list.add("/docs/d.odt"); });
    run.PushButton2_Click();
    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx", "c.rtf"}));
    EXPECT_THAT(fakes.progress.values,
                Pointwise(DoubleNear(1e-9), std::vector<double>{100.0 / 3, 50, 75, 0}));
}

TEST_F(ImportRunTest, AReorderDuringARunChangesWhatLaterPassesRead)
{
    setList({"a.doc", "b.docx", "c.rtf"});
    // Items are numbered from 1 and read again on every pass, so swapping items 2 and 3 in the
    // first pause changes what passes 2 and 3 paste.
    fakes.loop.pending.push_back([&] {
        fakes.list.setText(2, "/docs/c.rtf");
        fakes.list.setText(3, "/docs/b.docx");
    });
    run.PushButton2_Click();
    EXPECT_EQ(suite.pasted, texts({"a.doc", "c.rtf", "b.docx"}));
}

TEST_F(ImportRunTest, TheSameFileListedTwiceIsPastedTwice)
{
    // Duplicates are not filtered: each listed item is a pass of its own.
    setList({"a.doc", "a.doc"});
    run.PushButton2_Click();
    EXPECT_EQ(suite.pasted, texts({"a.doc", "a.doc"}));
}

TEST_F(ImportRunTest, AFailedReadOfAnItemKeepsThePreviousPath)
{
    setList({"a.doc", "b.docx"});
    // Reading the second item fails. Step 124 is reported, and the pass goes on with the previous
    // path, so a.doc is shown and pasted twice.
    fakes.list.failOn("text", 2);
    run.PushButton2_Click();
    EXPECT_THAT(fakes.dialogs.reportedSteps(), ElementsAre(124));
    EXPECT_EQ(suite.pasted, texts({"a.doc", "a.doc"}));
    EXPECT_THAT(fakes.progress.textHistory,
                ElementsAre("Processing: a.doc", "Processing: a.doc", "Progress Bar"));
}

TEST(CopyWordDocumentTest, CopiesTheWholeTextSetsTheHourglassAndQuits)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    suite.files["/docs/a.doc"] = "alpha";
    fakes.word = &suite;
    Env env = fakes.env();
    // CopyWordDocument alone puts the document's text on the fake clipboard, quits and releases
    // the instance, and sets the hourglass on each of its five pointer changes.
    CopyWordDocument(env, "/docs/a.doc");
    EXPECT_EQ(suite.clipboard, "alpha");
    EXPECT_EQ(suite.quits, 1);
    EXPECT_EQ(suite.instancesAlive, 0);
    EXPECT_THAT(fakes.window.pointerHistory, ::testing::Each(pointer::Hourglass));
    EXPECT_EQ(fakes.window.pointerHistory.size(), 5u);
}

TEST(CopyWordDocumentTest, AMissingFileFailsLeavesTheClipboardAndReleasesTheInstance)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    fakes.word = &suite;
    Env env = fakes.env();
    try {
        // A missing file throws a Failure with FileNotFound. The preset clipboard text stays, and
        // the instance is released without being told to quit.
        CopyWordDocument(env, "/docs/missing.doc");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), err::FileNotFound);
    }
    EXPECT_EQ(suite.clipboard, "<user's clipboard>");
    EXPECT_EQ(suite.quits, 0);
    EXPECT_EQ(suite.instancesAlive, 0);
}

TEST(QuitWordTest, QuitsARunningInstanceAndIsQuietWithoutOne)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    fakes.word = &suite;
    Env env = fakes.env();
    // QuitWord quits a running instance. It does nothing when none runs or when the only one has
    // already quit. It swallows a failing quit.
    QuitWord(env); // nothing running
    auto instance = suite.createInstance();
    QuitWord(env);
    EXPECT_EQ(suite.quits, 1);
    QuitWord(env); // the only instance has quit already
    EXPECT_EQ(suite.quits, 1);
    suite.failOn("quit");
    auto another = suite.createInstance();
    EXPECT_NO_THROW(QuitWord(env));
}

} // namespace
} // namespace dv
