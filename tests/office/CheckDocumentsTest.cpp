// Checking documents before a run opens each one hidden in the real office,
// as the run would, tells what stands in the way, and leaves nothing open.

#include "filelist/ListCommands.h"
#include "platform/posix/PosixFileDetails.h"
#include "tests/fakes/ListFakes.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace dv::office_test {
namespace {

TEST(CheckDocumentsTest, TellsEachBadDocumentsProblemAndLeavesNoDocumentOpen)
{
    // Starts with no document open, so the zero checked after each case counts only what
    // checkDocument itself leaves open.
    closeAllDocuments();
    const TestDocuments& docs = testDocuments();
    fake::FakeEnv fakes;
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    fakes.office = &office;
    fakes.word = &word;
    // The Env is taken after the real UnoOffice and UnoWordAutomation are put into fakes, so
    // checkDocument works through the live connection while every other service stays a fake.
    Env env = fakes.env();
    PosixFileDetails files;

    // One expected verdict per input: the two readable documents must pass with None, and each of
    // the other four must be named by its own problem.
    const struct {
        std::string path;
        DocumentProblem problem;
    } cases[] = {
        {docs.word97.path, DocumentProblem::None},
        {docs.listAndEdits.path, DocumentProblem::None},
        {docs.passwordProtected, DocumentProblem::PasswordProtected},
        {docs.truncated, DocumentProblem::Damaged},
        {docs.notADocument, DocumentProblem::NotADocument},
        {docs.missing, DocumentProblem::Missing},
    };
    // The cases run in turn against the same connection; a wrong problem prints the verdict's
    // reason, and the open-component count must be back to zero after every case, the failed opens
    // included.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        const DocumentVerdict verdict = checkDocument(env, files, each.path);
        EXPECT_EQ(verdict.problem, each.problem) << verdict.reason;
        EXPECT_EQ(openComponentCount(), 0);
    }
}

TEST(CheckDocumentsTest, AfterTheOfficeWasEndedTheCheckReachesItAgainAndNeverBlamesTheDocuments)
{
    const TestDocuments& docs = testDocuments();
    fake::FakeEnv fakes;
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    fakes.office = &office;
    fakes.word = &word;
    PosixFileDetails files;
    fake::FakeCollator collator;
    fake::FakeMarks marks;
    fake::FakeHistory history;
    fake::FakeTaskProgress progress;
    fake::FakeListDialogs dialogs;
    fake::FakeViewer viewer;
    ListCommands commands{fakes.env(),
                          ListServices{files, collator, marks, history, progress, dialogs, viewer}};
    fakes.list.setTexts({docs.word97.path, docs.passwordProtected});
    // The connection knew the office, then it was ended.
    connection->context();
    // Killing the office after the connection has reached it leaves the connection pointing at a
    // process that is gone, so checkDocuments has to notice that and reach an office again.
    TestOffice::instance().kill();

    commands.checkDocuments();
    EXPECT_EQ(marks.mark(docs.word97.path), DocumentProblem::None);
    EXPECT_EQ(marks.mark(docs.passwordProtected), DocumentProblem::PasswordProtected);
    EXPECT_TRUE(fakes.dialogs.boxes.empty());
    // A positive process id shows an office is running again once the check is done.
    EXPECT_GT(TestOffice::instance().officePid(), 0);

    // With no office to be had, the check says so and blames no document.
    marks.clearMarks();
    TestOffice::instance().kill();
    {
        const std::string dir = makeTempDir("no office");
        const std::string starter = dir + "/no-office";
        // The starter script ends with status 1 at once and is made executable, so the settings
        // below name a program that runs but never brings up an office.
        writeFile(starter, "#!/bin/sh\nexit 1\n");
        ::chmod(starter.c_str(), 0755);
        auto settings = testOfficeSettings();
        settings.program = starter;
        auto unreachable = uno::makeOfficeConnection(settings);
        uno::UnoOffice noOffice(unreachable);
        uno::UnoWordAutomation noWord(unreachable);
        fakes.office = &noOffice;
        fakes.word = &noWord;
        // A second ListCommands is built because the Env is handed over when it is made; this one
        // carries the connection that cannot reach any office.
        ListCommands again{
            fakes.env(), ListServices{files, collator, marks, history, progress, dialogs, viewer}};
        again.checkDocuments();
    }
    // The marks were cleared, so None here means the failed check set no problem on either
    // document; instead exactly one box says the office is unavailable.
    EXPECT_EQ(marks.mark(docs.word97.path), DocumentProblem::None);
    EXPECT_EQ(marks.mark(docs.passwordProtected), DocumentProblem::None);
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_THAT(
        fakes.dialogs.boxes[0].text,
        ::testing::StartsWith("The documents cannot be checked: the office is unavailable."));
}

} // namespace
} // namespace dv::office_test
