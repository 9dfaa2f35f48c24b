/*
 * Runs the whole merge and the start-up office check where things go wrong, and checks what the
 * user is told. Bad inputs among good ones each get one report while the good files are merged
 * exactly once; an office whose program is missing or ends at once makes CheckOfficeSuite show one
 * Yes/No box, open the download page and end the program, while a reachable office passes without
 * a box. A run with no office reports each office step and each copy, then finishes.
 * unreachableOffice builds the connection for those cases, and the fixture closes every document
 * before and after each test.
 */
#include "shell/IsInstalled.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv::office_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FailureTest : public ::testing::Test {
protected:
    // Closing all documents on both sides of each test keeps one test's merged document from being
    // read by the next.
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override { closeAllDocuments(); }
};

TEST_F(FailureTest, BadInputsAreReportedAsCopyFailuresAndTheRestIsMerged)
{
    const TestDocuments& docs = testDocuments();
    const std::vector<std::string> paths{docs.word97.path,  docs.missing,
                                         docs.truncated,    docs.passwordProtected,
                                         docs.notADocument, docs.image.path};
    RealRun run(paths);
    run.click();

    // Four reports, one per bad input and in list order; word97 and the image raise none.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ElementsAre(134, 134, 134, 134));
    const auto reports = run.fakes.dialogs.reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_THAT(reports[0].text, HasSubstr("File not found: " + docs.missing));
    EXPECT_THAT(reports[1].text, HasSubstr("damaged and cannot be read: " + docs.truncated));
    EXPECT_THAT(reports[2].text, HasSubstr("protected by a password: " + docs.passwordProtected));
    EXPECT_THAT(reports[3].text,
                HasSubstr("Not a document the office can read (a program): " + docs.notADocument));
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");
    // The list still holds every path afterwards, the failed ones included.
    EXPECT_EQ(run.fakes.list.texts(), paths);

    // A failed copy pastes nothing: each good file arrives exactly once, and
    // the hidden documents of failed opens are gone.
    const std::string text = mergedDocumentText();
    // Counting the first and last text of a good file shows it arrived whole and only once.
    EXPECT_EQ(occurrences(text, docs.word97.first), 1u) << text;
    EXPECT_EQ(occurrences(text, docs.word97.last), 1u) << text;
    EXPECT_EQ(occurrences(text, docs.image.first), 1u) << text;
    EXPECT_EQ(occurrences(text, "SECRET"), 0u) << text;
    EXPECT_EQ(occurrences(text, docs.tableAtStart.first), 0u) << text;
}

// An office that cannot be started: the program behind the office is missing
// or ends at once.
std::shared_ptr<uno::OfficeConnection> unreachableOffice(const std::string& program)
{
    uno::OfficeSettings settings;
    // A pipe name made unique by the process id, so no office already listening answers and the
    // connection has to start program, which fails.
    settings.pipe = "dv-nobody-" + std::to_string(::getpid());
    settings.program = program;
    settings.headless = true;
    // Five seconds bounds how long each failed start waits.
    settings.startTimeout = std::chrono::seconds(5);
    return uno::makeOfficeConnection(settings);
}

TEST_F(FailureTest, WithoutAnOfficeTheStartUpCheckOffersTheDownloadAndEndsTheProgram)
{
    // A path that does not exist and a program that exits at once must both lead to the same
    // offer.
    for (const std::string program : {"/nonexistent/soffice", "/bin/false"}) {
        SCOPED_TRACE(program);
        fake::FakeEnv fakes;
        uno::UnoOffice office(unreachableOffice(program));
        fakes.office = &office;
        // With Yes as the one queued answer, the box is expected to lead to kOfficeDownloadPage
        // being opened and the app ending once.
        fakes.dialogs.answers = {mb::Yes};
        Env env = fakes.env();
        // The end of the program arrives as a thrown ProgramEnded, after which the fakes are
        // inspected.
        EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);
        ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
        EXPECT_EQ(fakes.dialogs.boxes[0].text, officeMissingText());
        EXPECT_EQ(fakes.dialogs.boxes[0].style, mb::YesNo);
        EXPECT_EQ(fakes.dialogs.boxes[0].title, fakes.dialogs.applicationTitle());
        EXPECT_THAT(fakes.shell.opened, ElementsAre(std::string(kOfficeDownloadPage)));
        EXPECT_EQ(fakes.app.ended, 1);
    }
}

TEST_F(FailureTest, WithTheOfficeRunningTheStartUpCheckPassesQuietly)
{
    fake::FakeEnv fakes;
    uno::UnoOffice office(uno::makeOfficeConnection(testOfficeSettings()));
    fakes.office = &office;
    Env env = fakes.env();
    CheckOfficeSuite(env);
    EXPECT_TRUE(fakes.dialogs.boxes.empty());
    EXPECT_EQ(fakes.app.ended, 0);
}

TEST_F(FailureTest, ARunWithoutAnOfficeReportsEveryOfficeStepAndEveryCopy)
{
    const TestDocuments& docs = testDocuments();
    // The second argument replaces the office connection the run would use with one whose program
    // exits at once.
    RealRun run({docs.word97.path, docs.image.path}, unreachableOffice("/bin/false"));
    run.click();
    // The Word instance needs no office until it opens a document; the
    // failed start is told at once for every later office call of the run.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(),
                ElementsAre(110, 112, 114, 116, 118, 120, 134, 134));
    // Every report names either the failed start or the object-variable message, depending on
    // which call failed.
    for (const auto& report : run.fakes.dialogs.reports())
        EXPECT_THAT(report.text, ::testing::AnyOf(HasSubstr("could not be started"),
                                                  HasSubstr("Object variable")));
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");
    // ImportInProgress must be false again once the failing run has finished.
    EXPECT_FALSE(run.run.ImportInProgress);
}

} // namespace
} // namespace dv::office_test
