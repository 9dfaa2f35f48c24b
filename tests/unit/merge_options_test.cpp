// The merge options: kept in the settings between runs, set from the
// command line, and the window's and the batch's runs with them on and off.

#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "import/ImportRun.h"
#include "shell/MergeSettings.h"
#include "shell/Settings.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/fakes/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv {
namespace {

using Between = MergeOptions::Between;
using ::testing::ElementsAre;

// Builds MergeOptions field by field, so a table row fits on one line. The arguments are between,
// bookmarks, contents and keep field values, in that order.
MergeOptions options(Between between, bool bookmarks, bool contents, bool keep)
{
    MergeOptions o;
    o.between = between;
    o.bookmarks = bookmarks;
    o.contents = contents;
    o.keepFieldValues = keep;
    return o;
}

// Reads the raw stored text for key under the app and section the options are saved to. operator[]
// inserts an empty value for a missing key.
std::string stored(fake::FakeSettings& settings, const char* key)
{
    return settings.values[fake::FakeSettings::address(kSettingsApp, kSettingsSection, key)];
}

// ---- Storage --------------------------------------------------------------

class StoredOptionsTest : public ::testing::TestWithParam<MergeOptions> {};

// Each saved set, the defaults included, must load back equal.
TEST_P(StoredOptionsTest, ReadBackAsSaved)
{
    fake::FakeSettings settings;
    saveMergeOptions(settings, GetParam());
    EXPECT_EQ(loadMergeOptions(settings), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredOptionsTest,
                         ::testing::Values(MergeOptions{},
                                           options(Between::PageBreak, false, false, false),
                                           options(Between::PageLayout, true, false, true),
                                           options(Between::Nothing, false, true, false),
                                           options(Between::PageLayout, true, true, true)));

// A value stored earlier under another key of the same section must survive saving the options.
// The between choice is stored as a word and the flags as 1 or 0.
TEST(MergeSettingsTest, AreStoredAsWordsUnderTheirOwnKeysBesideTheOthers)
{
    fake::FakeSettings settings;
    settings.values[fake::FakeSettings::address(kSettingsApp, kSettingsSection, kKeyExtension)] =
        "docx";
    saveMergeOptions(settings, options(Between::PageLayout, true, false, true));
    EXPECT_EQ(stored(settings, "MergeBetween"), "layout");
    EXPECT_EQ(stored(settings, "MergeBookmarks"), "1");
    EXPECT_EQ(stored(settings, "MergeContents"), "0");
    EXPECT_EQ(stored(settings, "MergeKeepFieldValues"), "1");
    EXPECT_EQ(stored(settings, kKeyExtension), "docx");
}

// An empty store and unrecognised text such as "yes" both load as the default options.
TEST(MergeSettingsTest, MissingOrUnknownValuesReadAsOff)
{
    fake::FakeSettings settings;
    EXPECT_EQ(loadMergeOptions(settings), MergeOptions{});
    for (const char* key :
         {"MergeBetween", "MergeBookmarks", "MergeContents", "MergeKeepFieldValues"})
        settings.values[fake::FakeSettings::address(kSettingsApp, kSettingsSection, key)] = "yes";
    EXPECT_EQ(loadMergeOptions(settings), MergeOptions{});
}

// A failing write of the between key throws Failure rather than being ignored.
TEST(MergeSettingsTest, AWriteThatCannotBeStoredThrows)
{
    fake::FakeSettings settings;
    settings.failOn("save:MergeBetween", 1, 70, "Permission denied");
    EXPECT_THROW(saveMergeOptions(settings, MergeOptions{}), Failure);
}

// ---- The window's run -----------------------------------------------------

class MergeOptionsRunTest : public ::testing::Test {
protected:
    // Seeds the fake suite with three documents and lists their paths, so a run merges all three.
    MergeOptionsRunTest()
    {
        std::vector<std::string> paths;
        for (const char* name : {"a.doc", "b.docx", "c.rtf"}) {
            suite.files[std::string("/docs/") + name] = std::string("text of ") + name;
            paths.push_back(std::string("/docs/") + name);
        }
        fakes.list.setTexts(paths);
    }

    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    // Built from prepared(), which hooks the suite into the environment before env() is read. This
    // relies on fakes and suite being declared above run.
    ImportRun run{prepared()};

private:
    // Points both office and word at the same fake suite, so one object records every call the run
    // makes.
    Env prepared()
    {
        fakes.office = &suite;
        fakes.word = &suite;
        fakes.clock.step = 1.0;
        return fakes.env();
    }
};

// With default options there are no contents-index calls, one merge begun with the defaults, three
// pastes and no reported steps.
TEST_F(MergeOptionsRunTest, AllOffMakesNoOfficeCallOfItsOwn)
{
    run.PushButton2_Click();
    EXPECT_EQ(suite.calls("insertContentsIndex"), 0);
    EXPECT_EQ(suite.calls("updateContentsIndex"), 0);
    EXPECT_THAT(suite.mergesBegun, ElementsAre(MergeOptions{}));
    EXPECT_EQ(suite.pasted.size(), 3u);
    EXPECT_TRUE(fakes.dialogs.reportedSteps().empty());
}

// The chosen options must reach the begun merge unchanged, while each of the three files still
// goes through one executeDispatch call.
TEST_F(MergeOptionsRunTest, TheCopiesCarryTheOptionsOfTheRun)
{
    const MergeOptions chosen = options(Between::PageLayout, true, false, true);
    run.setMergeOptions(chosen);
    run.PushButton2_Click();
    EXPECT_THAT(suite.mergesBegun, ElementsAre(chosen));
    // Nothing but the copies carries them: no extra office call.
    EXPECT_EQ(suite.calls("insertContentsIndex"), 0);
    EXPECT_EQ(suite.calls("updateContentsIndex"), 0);
    EXPECT_EQ(suite.calls("executeDispatch"), 3);
}

// The contents index is inserted when zero files have been pasted and updated after all three, and
// the run still ends with Done.
TEST_F(MergeOptionsRunTest, ContentsAreMadeBeforeTheFirstPasteAndUpdatedAfterTheLast)
{
    run.setMergeOptions(options(Between::Nothing, false, true, false));
    run.PushButton2_Click();
    EXPECT_EQ(suite.contentsIndexAt, 0);
    EXPECT_EQ(suite.contentsUpdatedAt, 3);
    EXPECT_EQ(suite.calls("insertContentsIndex"), 1);
    EXPECT_EQ(suite.calls("updateContentsIndex"), 1);
    ASSERT_FALSE(fakes.dialogs.boxes.empty());
    EXPECT_EQ(fakes.dialogs.boxes.back().text, "Done.");
}

// Names the failing suite call and the step its report must carry.
struct ContentsFailure {
    const char* op;
    int step;
};

class ContentsFailureTest : public MergeOptionsRunTest,
                            public ::testing::WithParamInterface<ContentsFailure> {};

// A failing contents call is reported once at its step, while all three files are still pasted and
// Done is shown.
TEST_P(ContentsFailureTest, IsReportedAtItsStepAndTheRunGoesOn)
{
    run.setMergeOptions(options(Between::Nothing, false, true, false));
    suite.failOn(GetParam().op);
    run.PushButton2_Click();
    EXPECT_THAT(fakes.dialogs.reportedSteps(), ElementsAre(GetParam().step));
    EXPECT_EQ(suite.pasted.size(), 3u);
    EXPECT_EQ(fakes.dialogs.boxes.back().text, "Done.");
}

INSTANTIATE_TEST_SUITE_P(Steps, ContentsFailureTest,
                         ::testing::Values(ContentsFailure{"insertContentsIndex", 121},
                                           ContentsFailure{"updateContentsIndex", 141}),
                         [](const auto& info) { return std::string(info.param.op); });

// ---- Without a window -----------------------------------------------------

class SilentProgress : public batch::BatchProgress {
public:
    // Ignores every progress callback, so the batch runs silently.
    void starting(int, int, const std::string&) override {}
    void finished(const batch::FileOutcome&) override {}
    void storing(const std::string&) override {}
};

// Runs the batch twice, with contents off and on. With no index, contentsIndexAt and
// contentsUpdatedAt stay -1. Otherwise they read 0 and 2: before the first of the two files and
// after the second.
TEST(BatchMergeOptionsTest, TheJobsOptionsReachTheCopiesAndTheContents)
{
    for (const bool contents : {false, true}) {
        fake::FakeOfficeSuite suite;
        suite.files["/a.doc"] = "A";
        suite.files["/b.doc"] = "B";
        batch::BatchJob job;
        job.inputs = {"/a.doc", "/b.doc"};
        job.output = "/out.odt";
        job.filterName = "writer8";
        job.options = options(Between::PageBreak, true, contents, false);
        SilentProgress progress;
        const batch::BatchResult result = batch::runBatch(suite, suite, job, progress);
        EXPECT_TRUE(result.allMerged());
        EXPECT_THAT(suite.mergesBegun, ElementsAre(job.options));
        EXPECT_EQ(suite.contentsIndexAt, contents ? 0 : -1);
        EXPECT_EQ(suite.contentsUpdatedAt, contents ? 2 : -1);
    }
}

// Extra arguments appended to a base merge command, and the options they should yield.
struct OptionArguments {
    std::vector<std::string> arguments;
    MergeOptions expected;
};

class MergeOptionArgumentsTest : public ::testing::TestWithParam<OptionArguments> {};

// The options come after the input file and must still be read as options, not as more inputs.
TEST_P(MergeOptionArgumentsTest, SetTheRequestsOptions)
{
    std::vector<std::string> argv = {"docuvane", "merge", "-o", "out.odt", "a.doc"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const batch::CommandLine line = batch::parseCommandLine(argv);
    ASSERT_EQ(line.action, batch::CommandLine::Action::Merge) << line.text;
    EXPECT_EQ(line.merge.options, GetParam().expected);
}

// Both "--between value" and "--between=value" are accepted, "none" gives the defaults, and each
// flag turns on one option.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOptionArgumentsTest,
    ::testing::Values(OptionArguments{{}, MergeOptions{}},
                      OptionArguments{{"--between", "none"}, MergeOptions{}},
                      OptionArguments{{"--between", "page"},
                                      options(Between::PageBreak, false, false, false)},
                      OptionArguments{{"--between=layout", "--bookmarks"},
                                      options(Between::PageLayout, true, false, false)},
                      OptionArguments{{"--contents", "--keep-fields"},
                                      options(Between::Nothing, false, true, true)}));

// An unknown --between value makes the action UsageError, with a message listing the accepted
// values.
TEST(MergeOptionArgumentsTest, AnUnknownBetweenIsBadUsage)
{
    const batch::CommandLine line = batch::parseCommandLine(
        {"docuvane", "merge", "-o", "out.odt", "--between", "chapter", "a.doc"});
    EXPECT_EQ(line.action, batch::CommandLine::Action::UsageError);
    EXPECT_THAT(line.text, ::testing::HasSubstr("--between takes none, page or layout"));
}

} // namespace
} // namespace dv
