/*
 * Unit tests for Form1 run it against a fake environment and check its load, pointer, unload and
 * home-page behaviour. The fixture builds each form with two hooks that append "record" and
 * "check" to a trace, so tests can count recordings and see that the load ends with the check.
 * Failures are injected by naming a fake call in failOn, and the step numbers collected by the
 * fake dialogs are compared with expected lists.
 */
#include "shell/Form1.h"
#include "shell/Settings.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

namespace dv {
namespace {

class Form1Test : public ::testing::Test {
protected:
    Form1Test()
    {
        fx.app.folder = "/opt/dv";
        // Both files exist by default, so the load finds a skin and a pointer image under the
        // program folder.
        fx.fakeFs.entries = {{"/opt/dv/HAND-M.CUR", 32}, {"/opt/dv/x/o.cjs", 32}};
    }

    Form1 makeForm()
    {
        // The first hook is the snapshot recording and the second the check. With recordStores
        // set, the recording writes a non-empty snapshot, which stops further recordings in the
        // same load.
        return Form1(fx.env(), Form1::Hooks{[this] {
                                                trace.push_back("record");
                                                if (recordStores)
                                                    fx.settings.saveSetting(kSettingsApp,
                                                                            kSettingsSection,
                                                                            kKeySnapshot, "xyz");
                                            },
                                            [this] { trace.push_back("check"); }});
    }

    fake::FakeEnv fx;
    std::vector<std::string> trace;
    bool recordStores = false;
};

TEST_F(Form1Test, LoadSetsUpTheWindow)
{
    makeForm().Form_Load();
    EXPECT_EQ(fx.window.skin, "/opt/dv/x/o.cjs");
    EXPECT_EQ(fx.window.mouseIcon, "/opt/dv/HAND-M.CUR");
    EXPECT_EQ(fx.window.pointer, 0) << "the pointer shape is not changed at load";
    EXPECT_EQ(fx.window.caption, "Docuvane");
    EXPECT_TRUE(fx.window.iconSet);
    EXPECT_EQ(fx.dialogs.applicationTitle(), "Docuvane");
    EXPECT_EQ(fx.list.columns, std::vector<std::string>{" Word Files"});
    EXPECT_EQ(fx.list.columnWidths, std::vector<int>{6500});
    EXPECT_EQ(fx.list.count(), 0);
    EXPECT_EQ(trace.back(), "check");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(Form1Test, MissingSkinAndPointerAreNoFailure)
{
    fx.fakeFs.entries.clear();
    makeForm().Form_Load();
    EXPECT_EQ(fx.window.skin, "");
    EXPECT_EQ(fx.window.mouseIcon, "");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(Form1Test, UnreadableSkinOrPointerKeepsThePlainLookQuietly)
{
    fx.window.skinLoads = false;
    fx.window.mouseIconLoads = false;
    makeForm().Form_Load();
    EXPECT_EQ(fx.window.skin, "");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(Form1Test, SnapshotRecordingRunsAsOftenAsTheSettingStaysEmpty)
{
    // Empty and stays empty: twice.
    makeForm().Form_Load();
    // Nothing stores a snapshot here, so both guarded recordings run.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "record"), 2);

    // Empty, then filled by the first recording: once.
    trace.clear();
    recordStores = true;
    fx.settings.values.clear();
    makeForm().Form_Load();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "record"), 1);

    // Already holding text: never.
    trace.clear();
    makeForm().Form_Load();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "record"), 0);
}

struct LoadFailureCase {
    const char* name;
    std::function<void(fake::FakeEnv&)> arrange;
    std::vector<int> steps;
};

class Form1LoadFailures : public Form1Test,
                          public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(Form1LoadFailures, ReportTheStepAndGoOn)
{
    // arrange makes one named fake call throw, so Form_Load meets a failure at that step.
    GetParam().arrange(fx);
    makeForm().Form_Load();
    // Some failures yield two reports, such as a failed snapshot read, which is reported at 108
    // and 124.
    EXPECT_EQ(fx.dialogs.reportedSteps(), GetParam().steps);
    for (const auto& box : fx.dialogs.reports())
        EXPECT_NE(box.text.find("\r\nin Mergewell2021/08/31.Form1.Form_Load at line "),
                  std::string::npos);
    // The load always reaches its last step.
    EXPECT_EQ(trace.back(), "check");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Form1LoadFailures,
    ::testing::Values(
        LoadFailureCase{"Skin", [](auto& f) { f.window.failOn("applySkin"); }, {102}},
        LoadFailureCase{"PointerImage", [](auto& f) { f.window.failOn("setMouseIcon"); }, {106}},
        LoadFailureCase{"HomePage", [](auto& f) { f.clock.failOn("clock"); }, {108}},
        LoadFailureCase{
            "SnapshotReads", [](auto& f) { f.settings.failOn("get:Snapshot"); }, {108, 124}},
        LoadFailureCase{"Caption", [](auto& f) { f.window.failOn("setCaption"); }, {126}},
        LoadFailureCase{"Icon", [](auto& f) { f.window.failOn("setApplicationIcon"); }, {126}},
        LoadFailureCase{"Column", [](auto& f) { f.list.failOn("addColumn"); }, {128, 130}},
        LoadFailureCase{"ColumnWidth", [](auto& f) { f.list.failOn("setColumnWidth"); }, {130}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, FailedSnapshotTestsStillRecord)
{
    // A failed read does not stop the guarded recordings, so both still run.
    fx.settings.failOn("get:Snapshot");
    makeForm().Form_Load();
    // A failed test lets the recording it guards run.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "record"), 2);
}

TEST_F(Form1Test, RecordingFailureIsReportedUnderItsStep)
{
    // A throwing recording is reported under the same two steps as a failed snapshot read.
    Form1 form(fx.env(), Form1::Hooks{[] { throw Failure(6, "Overflow"); }, [] {}});
    form.Form_Load();
    EXPECT_EQ(fx.dialogs.reportedSteps(), (std::vector<int>{108, 124}));
}

TEST_F(Form1Test, CheckEndingTheProgramEndsTheLoad)
{
    Form1 form(fx.env(), Form1::Hooks{[] {}, [this] { fx.app.endProgram(); }});
    // ProgramEnded leaves Form_Load uncaught and is never turned into a failure report.
    EXPECT_THROW(form.Form_Load(), ProgramEnded);
    EXPECT_TRUE(fx.dialogs.reports().empty());
}

TEST_F(Form1Test, HomePageOpensOnSevenOnly)
{
    for (double r : {0.0, 0.05, 0.06, 0.0699, 0.07, 0.99}) {
        fx.clock.randoms = {r};
        fx.shell.opened.clear();
        makeForm().OpenHomePageAtRandom();
        // The expectation recomputes the truncation of r*100 plus one, so 0.0699 gives 6+1=7 and
        // opens the page, while 0.99 gives 99+1=100 and does not.
        const bool seven = static_cast<int>(r * 100) + 1 == 7;
        EXPECT_EQ(fx.shell.opened.size(), seven ? 1u : 0u) << r;
    }
    EXPECT_FALSE(fx.clock.seeds.empty());
    // 36000 is the seed the fake clock is expected to supply.
    EXPECT_EQ(fx.clock.seeds.back(), 36000.0) << "seeded from the seconds since midnight";
}

TEST(ApplicationTitle, CutsWordsFromTheEnd)
{
    EXPECT_EQ(applicationTitleFor("Docuvane"), "Docuvane");
    // With two or more words the last is dropped even when the title is short.
    EXPECT_EQ(applicationTitleFor("Docuvane Merger"), "Docuvane");
    EXPECT_EQ(applicationTitleFor("Alpha Beta Gamma Delta Epsilon Zeta Eta Theta"),
              "Alpha Beta Gamma Delta Epsilon Zeta Eta");
    // Dropping the last word leaves 41 characters, so the next word goes too, giving 35. The
    // eight-word case above stops at 39 characters.
    EXPECT_EQ(applicationTitleFor("Alpha Beta Gamma Delta Epsilon Zeta Etaxx Theta"),
              "Alpha Beta Gamma Delta Epsilon Zeta");
    // A single word is kept whole even at 45 characters.
    EXPECT_EQ(applicationTitleFor(std::string(45, 'x') + " tail"), std::string(45, 'x'));
    EXPECT_EQ(applicationTitleFor(""), "");
}

TEST_F(Form1Test, PointerFollowsButtonsUnlessBusy)
{
    Form1 form = makeForm();
    form.PushButton_MouseMove();
    EXPECT_EQ(fx.window.pointer, 99);
    form.Form_MouseMove();
    EXPECT_EQ(fx.window.pointer, 0);
    // Any pointer other than 0 or 99 is left alone by both mouse-move handlers.
    fx.window.pointer = 11;
    form.PushButton_MouseMove();
    EXPECT_EQ(fx.window.pointer, 11);
    form.Form_MouseMove();
    EXPECT_EQ(fx.window.pointer, 11);
}

TEST_F(Form1Test, UnloadEndsTheProgram)
{
    EXPECT_THROW(makeForm().Form_Unload(), ProgramEnded);
    // The fake counts endProgram calls, so exactly one happens.
    EXPECT_EQ(fx.app.ended, 1);
}

} // namespace
} // namespace dv
