// Checking documents before a run opens each one hidden in the real office,
// as the run would, tells what stands in the way, and leaves nothing open.

#include "filelist/ListCommands.h"
#include "platform/posix/PosixFileDetails.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <gtest/gtest.h>

namespace dv::office_test {
namespace {

TEST(CheckDocumentsTest, TellsEachBadDocumentsProblemAndLeavesNoDocumentOpen)
{
    closeAllDocuments();
    const TestDocuments& docs = testDocuments();
    fake::FakeEnv fakes;
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    fakes.office = &office;
    fakes.word = &word;
    Env env = fakes.env();
    PosixFileDetails files;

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
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        const DocumentVerdict verdict = checkDocument(env, files, each.path);
        EXPECT_EQ(verdict.problem, each.problem) << verdict.reason;
        EXPECT_EQ(openComponentCount(), 0);
    }
}

} // namespace
} // namespace dv::office_test
