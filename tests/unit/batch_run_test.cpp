#include "batch/MergeCommand.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/unit/folder_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace dv::batch {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class MergeCommandTest : public ::testing::Test {
protected:
    MergeCommandTest()
    {
        for (const char* name : {"a.doc", "b.docx", "c.rtf"})
            suite.files[tree.path(name)] = std::string("text of ") + name;
    }

    int merge(std::vector<std::string> names, const std::string& output = "out.odt",
              bool force = false)
    {
        MergeRequest request;
        for (const auto& name : names)
            request.sources.push_back(name.starts_with('@') ? "@" + tree.path(name.substr(1))
                                                            : tree.path(name));
        request.output = tree.path(output);
        request.force = force;
        return runMergeCommand(request, suite, suite, err, false);
    }

    std::vector<std::string> texts(const std::vector<std::string>& names)
    {
        std::vector<std::string> result;
        for (const auto& name : names)
            result.push_back("text of " + name);
        return result;
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(tree.path(name), std::ios::binary) << bytes;
    }

    std::string read(const std::string& name)
    {
        std::ifstream in(tree.path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    dv::testing::TempTree tree;
    fake::FakeOfficeSuite suite;
    std::ostringstream err;
};

TEST_F(MergeCommandTest, MergesInOrderStoresAndClosesTheDocument)
{
    EXPECT_EQ(merge({"c.rtf", "a.doc", "b.docx"}), kExitAllMerged);

    EXPECT_THAT(suite.dispatches, ElementsAre(".uno:Paste||0", ".uno:Paste||0", ".uno:Paste||0"));
    EXPECT_EQ(suite.pasted, texts({"c.rtf", "a.doc", "b.docx"}));
    EXPECT_EQ(suite.finished, suite.pasted);
    EXPECT_THAT(suite.loadedUrls, ElementsAre("private:factory/swriter|_blank|0"));
    ASSERT_EQ(suite.stored.size(), 1u);
    EXPECT_EQ(suite.stored[0].path, tree.path("out.odt"));
    EXPECT_EQ(suite.stored[0].filterName, "writer8");
    EXPECT_FALSE(suite.stored[0].overwrite);
    EXPECT_EQ(suite.stored[0].pasted, suite.pasted);
    EXPECT_EQ(suite.documentsClosed, 1);
    // Every substitute instance quit and was released.
    EXPECT_EQ(suite.quits, 3);
    EXPECT_EQ(suite.instancesAlive, 0);
    EXPECT_THAT(err.str(), HasSubstr("3 merged, 0 failed\n"));
    EXPECT_THAT(err.str(), HasSubstr("written: " + tree.path("out.odt")));
}

TEST_F(MergeCommandTest, AFailedCopyIsListedAndPastesNothing)
{
    EXPECT_EQ(merge({"a.doc", "missing.doc", "b.docx"}), kExitSomeFailed);

    // The clipboard still held a.doc after the failed open: not pasted twice.
    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx"}));
    ASSERT_EQ(suite.stored.size(), 1u);
    EXPECT_THAT(err.str(), HasSubstr("2 merged, 1 failed:\n  " + tree.path("missing.doc") +
                                     ": File not found: " + tree.path("missing.doc") + "\n"));
    EXPECT_EQ(suite.instancesAlive, 0);
}

TEST_F(MergeCommandTest, AnIncompleteCopyIsPastedAndNoted)
{
    suite.lostOnCopy["text of b.docx"] = "text in headers and footers";

    EXPECT_EQ(merge({"a.doc", "b.docx"}), kExitAllMerged);

    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx"}));
    EXPECT_THAT(err.str(), HasSubstr("2 merged, 0 failed\nmerged with losses:\n  " +
                                     tree.path("b.docx") + ": text in headers and footers\n"));
}

struct OfficeFailureCase {
    const char* name;
    const char* operation;
    int nth;
    int exitCode;
    std::vector<std::string> pasted;
    bool stored;
    int closed;
    std::string told;
};

class OfficeFailureTest : public MergeCommandTest,
                          public ::testing::WithParamInterface<OfficeFailureCase> {};

TEST_P(OfficeFailureTest, IsToldAndEndsTheRunCleanly)
{
    const OfficeFailureCase& c = GetParam();
    suite.failOn(c.operation, c.nth, 462, "The office stopped answering");

    EXPECT_EQ(merge({"a.doc", "b.docx", "c.rtf"}), c.exitCode);

    EXPECT_EQ(suite.pasted, texts(c.pasted));
    EXPECT_EQ(suite.stored.size(), c.stored ? 1u : 0u);
    EXPECT_EQ(suite.documentsClosed, c.closed);
    EXPECT_THAT(err.str(), HasSubstr(c.told));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeFailureTest,
    ::testing::Values(
        OfficeFailureCase{"NoOffice",
                          "createServiceManager",
                          0,
                          kExitSomeFailed,
                          {},
                          false,
                          0,
                          "0 merged, 3 failed:\n  " /* each with the reason */},
        OfficeFailureCase{"NoNewDocument",
                          "loadComponentFromURL",
                          0,
                          kExitSomeFailed,
                          {},
                          false,
                          0,
                          "not written"},
        OfficeFailureCase{
            "NoFrame", "getFrame", 0, kExitSomeFailed, {}, false, 1, "0 merged, 3 failed"},
        OfficeFailureCase{"OnePasteFails",
                          "executeDispatch",
                          2,
                          kExitSomeFailed,
                          {"a.doc", "c.rtf"},
                          true,
                          1,
                          "2 merged, 1 failed"},
        OfficeFailureCase{"FinishingFails",
                          "finishPastedDocument",
                          1,
                          kExitAllMerged,
                          {"a.doc", "b.docx", "c.rtf"},
                          true,
                          1,
                          "merged, but The office stopped answering"},
        OfficeFailureCase{"StoringFails",
                          "storeToFile",
                          0,
                          kExitSomeFailed,
                          {"a.doc", "b.docx", "c.rtf"},
                          false,
                          1,
                          "not written: " /* with the reason */},
        OfficeFailureCase{"ClosingFails",
                          "close",
                          0,
                          kExitAllMerged,
                          {"a.doc", "b.docx", "c.rtf"},
                          true,
                          0,
                          "3 merged, 0 failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeCommandTest, NothingIsStoredWhenNoDocumentMerged)
{
    EXPECT_EQ(merge({"gone.doc", "gone.docx"}), kExitSomeFailed);
    EXPECT_THAT(suite.stored, IsEmpty());
    EXPECT_EQ(suite.documentsClosed, 1);
    EXPECT_THAT(err.str(),
                HasSubstr("not written: " + tree.path("out.odt") + ": no document was merged"));
}

struct FormatCase {
    const char* output;
    std::string filter; // empty: refused
};

class OutputFormatTest : public MergeCommandTest,
                         public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormatTest, FollowsTheExtension)
{
    const FormatCase& c = GetParam();
    const int status = merge({"a.doc"}, c.output);
    if (c.filter.empty()) {
        EXPECT_EQ(status, kExitUsage);
        EXPECT_THAT(err.str(), HasSubstr(".odt, .docx or .pdf"));
        EXPECT_EQ(suite.calls("createServiceManager"), 0);
    } else {
        EXPECT_EQ(status, kExitAllMerged);
        ASSERT_EQ(suite.stored.size(), 1u);
        EXPECT_EQ(suite.stored[0].filterName, c.filter);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFormatTest,
                         ::testing::Values(FormatCase{"m.odt", "writer8"},
                                           FormatCase{"M.DOCX", "MS Word 2007 XML"},
                                           FormatCase{"m.v2.Pdf", "writer_pdf_Export"},
                                           FormatCase{"m.doc", ""}, FormatCase{"m.txt", ""},
                                           FormatCase{"odt", ""}, FormatCase{"d.odt/m", ""}));

TEST_F(MergeCommandTest, AnExistingOutputIsReplacedOnlyWithForce)
{
    write("out.odt", "earlier work");

    EXPECT_EQ(merge({"a.doc"}, "out.odt", false), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("exists; --force replaces it"));
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
    EXPECT_EQ(read("out.odt"), "earlier work");

    EXPECT_EQ(merge({"a.doc"}, "out.odt", true), kExitAllMerged);
    ASSERT_EQ(suite.stored.size(), 1u);
    EXPECT_TRUE(suite.stored[0].overwrite);
}

TEST_F(MergeCommandTest, RefusesAnOutputWithoutAFolderToGoIn)
{
    EXPECT_EQ(merge({"a.doc"}, "no/such/folder/out.odt"), kExitUsage);
    tree.dir("folder.odt");
    EXPECT_EQ(merge({"a.doc"}, "folder.odt", true), kExitUsage);
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
}

TEST_F(MergeCommandTest, ListFilesGiveTheirPathsInOrderBesideOtherDocuments)
{
    tree.dir("lists/sub");
    suite.files[tree.path("lists/sub/d.doc")] = "text of d.doc";
    // Read against the list's folder as written, as the office resolves it.
    suite.files[tree.path("lists/../a.doc")] = "text of a.doc";
    write("lists/merge.txt", "\xEF\xBB\xBF"
                             "sub/d.doc\r\n"
                             "\n"
                             "   \n" +
                                 tree.path("c.rtf") +
                                 "\r\n"
                                 "../a.doc");

    EXPECT_EQ(merge({"b.docx", "@lists/merge.txt"}), kExitAllMerged);
    EXPECT_EQ(suite.pasted, texts({"b.docx", "d.doc", "c.rtf", "a.doc"}));
}

TEST_F(MergeCommandTest, AListThatCannotBeReadOrIsEmptyIsBadUsage)
{
    write("blank.txt", "\n \n\r\n");
    EXPECT_EQ(merge({"@absent.txt"}), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("cannot read the list file"));
    EXPECT_EQ(merge({"@blank.txt"}), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("no documents to merge"));
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
}

TEST(StreamProgressTest, DrawsABarOnATerminalAndLinesOtherwise)
{
    for (const bool terminal : {false, true}) {
        std::ostringstream out;
        {
            StreamProgress progress(out, terminal);
            progress.starting(1, 2, "/docs/a.doc");
            progress.finished({"/docs/a.doc", false, "File not found"});
            progress.starting(2, 2, "/docs/b.doc");
            progress.finished({"/docs/b.doc", true, ""});
            progress.storing("/out.odt");
        }
        const std::string text = out.str();
        EXPECT_THAT(text, HasSubstr("  failed: /docs/a.doc: File not found\n"));
        if (terminal) {
            EXPECT_THAT(text, HasSubstr("\r\033[K[------------------------] 1/2 a.doc"));
            EXPECT_THAT(text, HasSubstr("[############------------] 2/2 b.doc"));
            // The bar is cleared before the failure's line and at the end.
            EXPECT_THAT(text, HasSubstr("a.doc\r\033[K  failed:"));
            EXPECT_TRUE(text.ends_with("\r\033[K"));
        } else {
            EXPECT_EQ(text, "[1/2] /docs/a.doc\n"
                            "  failed: /docs/a.doc: File not found\n"
                            "[2/2] /docs/b.doc\n"
                            "storing /out.odt\n");
        }
    }
}

} // namespace
} // namespace dv::batch
