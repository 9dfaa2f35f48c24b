/*
 * Tests of `runMergeCommand` against a `FakeOfficeSuite` in a temporary folder tree. The fixture
 * creates three documents, and `request` and `merge` turn names in the tree into a `MergeRequest`
 * and run it, collecting standard output and errors in string streams. The fake records each
 * dispatch, paste, store and close, and can be told to fail a chosen call. Tests then check paste
 * order, the store through a temporary file, exit codes and reports. Checks that must finish
 * before the office is reached are tested by confirming that `createServiceManager` was never
 * called. Separate tests cover `summaryText` and `StreamProgress` directly.
 */
#include "batch/MergeCommand.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/unit/folder_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace dv::batch {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class MergeCommandTest : public ::testing::Test {
protected:
    // Every test starts with `a.doc`, `b.docx` and `c.rtf` present both on disk and in the fake.
    MergeCommandTest()
    {
        for (const char* name : {"a.doc", "b.docx", "c.rtf"})
            document(name);
    }

    // A document on disk that the fake office reads.
    void document(const std::string& name)
    {
        // The byte on disk satisfies the command's own existence checks. The entry in
        // `suite.files` is what the fake reads as the document's text. A file only written with
        // `write` is unknown to the fake and fails to open there.
        write(name, "x");
        suite.files[tree.path(name)] = "text of " + name;
    }

    MergeRequest request(const std::vector<std::string>& names, const std::string& output,
                         bool force)
    {
        // `@name` becomes `@` plus the tree path, `@-` stays as it is, and anything else becomes a
        // tree path. Example: `@lists/merge.txt` becomes `@<root>/lists/merge.txt`.
        MergeRequest request;
        for (const auto& name : names)
            request.sources.push_back(name.starts_with('@') && name != "@-"
                                          ? "@" + tree.path(name.substr(1))
                                      : name == "@-" ? name
                                                     : tree.path(name));
        request.output = tree.path(output);
        request.force = force;
        return request;
    }

    int run(const MergeRequest& request)
    {
        // The same fake serves in both office roles, and both reports go to the fixture's string
        // streams.
        return runMergeCommand(request, suite, suite, surroundings, {out, err, false});
    }

    int merge(const std::vector<std::string>& names, const std::string& output = "out.odt",
              bool force = false)
    {
        return run(request(names, output, force));
    }

    // Files in the tree's top folder, temporary ones included.
    std::vector<std::string> topFiles()
    {
        std::vector<std::string> names;
        // The listing includes dot files, so a temporary file left beside the output would show
        // up.
        for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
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
    MergeSurroundings surroundings;
    std::ostringstream out;
    std::ostringstream err;
};

// Pastes follow the order of the request, not the order of the names.
TEST_F(MergeCommandTest, MergesInOrderStoresAndClosesTheDocument)
{
    EXPECT_EQ(merge({"c.rtf", "a.doc", "b.docx"}), kExitAllMerged);

    EXPECT_THAT(suite.dispatches, ElementsAre(".uno:Paste||0", ".uno:Paste||0", ".uno:Paste||0"));
    EXPECT_EQ(suite.pasted, texts({"c.rtf", "a.doc", "b.docx"}));
    EXPECT_EQ(suite.finished, suite.pasted);
    EXPECT_THAT(suite.loadedUrls, ElementsAre("private:factory/swriter|_blank|0"));
    ASSERT_EQ(suite.stored.size(), 1u);
    // Stored beside the output under a name of its own, then moved into place.
    EXPECT_THAT(
        suite.stored[0].path,
        ::testing::StartsWith(tree.path(".out.odt.docuvane-" + std::to_string(::getpid()) + "-")));
    EXPECT_EQ(suite.stored[0].filterName, "writer8");
    EXPECT_EQ(suite.stored[0].pasted, suite.pasted);
    // The fake writes the stored pastes as text, one per line, so the moved file shows the merge
    // order.
    EXPECT_EQ(read("out.odt"), "text of c.rtf\ntext of a.doc\ntext of b.docx\n");
    EXPECT_THAT(topFiles(), ElementsAre("a.doc", "b.docx", "c.rtf", "out.odt"));
    EXPECT_EQ(suite.documentsClosed, 1);
    // Every substitute instance quit and was released.
    EXPECT_EQ(suite.quits, 3);
    EXPECT_EQ(suite.instancesAlive, 0);
    EXPECT_THAT(err.str(), HasSubstr("3 merged, 0 failed\n"));
    EXPECT_THAT(err.str(), HasSubstr("written: " + tree.path("out.odt")));
}

TEST_F(MergeCommandTest, AFailedCopyIsListedAndPastesNothing)
{
    // There, but the office cannot open it.
    write("unreadable.doc", "x");

    // One failed open among successes gives `kExitSomeFailed`, and the merge still stores.
    EXPECT_EQ(merge({"a.doc", "unreadable.doc", "b.docx"}), kExitSomeFailed);

    // The clipboard still held a.doc after the failed open: not pasted twice.
    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx"}));
    ASSERT_EQ(suite.stored.size(), 1u);
    // The reason shown is the fake's error text for a path it does not know.
    EXPECT_THAT(err.str(), HasSubstr("2 merged, 1 failed:\n  " + tree.path("unreadable.doc") +
                                     ": File not found: " + tree.path("unreadable.doc") + "\n"));
    EXPECT_EQ(suite.instancesAlive, 0);
}

TEST_F(MergeCommandTest, AnIncompleteCopyIsPastedAndNoted)
{
    // Text lost on copying is reported under "merged with losses" but does not count as a failure,
    // so the exit is still `kExitAllMerged`.
    suite.lostOnCopy["text of b.docx"] = "text in headers and footers";

    EXPECT_EQ(merge({"a.doc", "b.docx"}), kExitAllMerged);

    EXPECT_EQ(suite.pasted, texts({"a.doc", "b.docx"}));
    EXPECT_THAT(err.str(), HasSubstr("2 merged, 0 failed\nmerged with losses:\n  " +
                                     tree.path("b.docx") + ": text in headers and footers\n"));
}

// Names the fake operation to fail and which of its calls fails, then lists the expected exit
// code, the documents pasted, whether a store happened, the number of closes and a piece of the
// report.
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
    // Every case fails with the same error number and description.
    suite.failOn(c.operation, c.nth, 462, "The office stopped answering");

    EXPECT_EQ(merge({"a.doc", "b.docx", "c.rtf"}), c.exitCode);

    EXPECT_EQ(suite.pasted, texts(c.pasted));
    EXPECT_EQ(suite.stored.size(), c.stored ? 1u : 0u);
    EXPECT_EQ(suite.documentsClosed, c.closed);
    EXPECT_THAT(err.str(), HasSubstr(c.told));
}

// In `OnePasteFails`, `nth` 2 hits the paste of `b.docx`, so only `a.doc` and `c.rtf` are pasted.
// `NoNewDocument` closes nothing because no document exists, while `NoFrame` closes the one it
// loaded. When finishing or closing fails, the documents still count as merged.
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

// The summary lists the first two failures of a run sharing one reason, then counts the rest. Here
// `c`, `d`, `e`, `f` and `g` give two lines and "and 3 more". A different reason, as for `b.doc`,
// is listed on its own line.
TEST(SummaryTextTest, ARunOfOneReasonIsCounted)
{
    BatchResult result;
    result.files.push_back({"/d/a.doc", true, ""});
    result.files.push_back({"/d/b.doc", false, "Not a document the office can read"});
    for (const char* name : {"c", "d", "e", "f", "g"})
        result.files.push_back(
            {"/d/" + std::string(name) + ".doc", false, "The office stopped answering"});
    result.storeProblem = "The office stopped answering";

    EXPECT_EQ(summaryText(result, "out.odt"),
              "1 merged, 6 failed:\n"
              "  /d/b.doc: Not a document the office can read\n"
              "  /d/c.doc: The office stopped answering\n"
              "  /d/d.doc: The office stopped answering\n"
              "  and 3 more: The office stopped answering\n"
              "not written: out.odt: The office stopped answering\n");
}

TEST_F(MergeCommandTest, NothingIsStoredWhenNoDocumentMerged)
{
    // Present on disk but unknown to the fake, so both opens fail.
    write("gone.doc", "x");
    write("gone.docx", "x");
    EXPECT_EQ(merge({"gone.doc", "gone.docx"}), kExitSomeFailed);
    EXPECT_THAT(suite.stored, IsEmpty());
    // The new document is still closed, and no store is attempted.
    EXPECT_EQ(suite.documentsClosed, 1);
    EXPECT_THAT(err.str(),
                HasSubstr("not written: " + tree.path("out.odt") + ": no document was merged"));
    // The temporary file went too.
    EXPECT_THAT(topFiles(), ElementsAre("a.doc", "b.docx", "c.rtf", "gone.doc", "gone.docx"));
}

// The extension is compared without regard to case, and only the last one counts (`m.v2.Pdf` gives
// PDF). A bare `odt` and `d.odt/m` are refused.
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
        // A refused format is found before any office call is made.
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

    // Without `--force`, an existing output is a usage error found before the office is reached,
    // and the file keeps its content.
    EXPECT_EQ(merge({"a.doc"}, "out.odt", false), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("exists; --force replaces it"));
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
    EXPECT_EQ(read("out.odt"), "earlier work");

    ::chmod(tree.path("out.odt").c_str(), 0600);
    // With umask 022, a new file gets 0666 & ~022 = 0644, unlike the earlier 0600. So mode 0644
    // shows that the output did not inherit the old file's mode.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(merge({"a.doc"}, "out.odt", true), kExitAllMerged);
    ::umask(mask);
    EXPECT_EQ(read("out.odt"), "text of a.doc\n");
    // A new file's mode, not the temporary file's private one.
    struct stat info {};
    ASSERT_EQ(::stat(tree.path("out.odt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(MergeCommandTest, AFailedStoreLeavesTheEarlierOutputAndNoTemporaryFile)
{
    write("out.odt", "earlier work");
    // Fails the store after both documents were pasted, with `--force` set.
    suite.failOn("storeToFile", 0, 440, "The disk is full");

    EXPECT_EQ(merge({"a.doc", "b.docx"}, "out.odt", true), kExitSomeFailed);

    EXPECT_THAT(err.str(),
                HasSubstr("not written: " + tree.path("out.odt") + ": The disk is full"));
    // The earlier output is left untouched, and no temporary file remains beside it.
    EXPECT_EQ(read("out.odt"), "earlier work");
    EXPECT_THAT(topFiles(), ElementsAre("a.doc", "b.docx", "c.rtf", "out.odt"));
}

TEST_F(MergeCommandTest, AStoreTheOfficeCouldNotMakeIsToldInTheAdaptersWords)
{
    // The office adapter words a store failure by its kind (see WriteFailure).
    const Failure notStored = failureOf(FailureKind::NotStored, tree.root());
    suite.failOn("storeToFile", 0, notStored.number(), notStored.description(),
                 FailureKind::NotStored);

    EXPECT_EQ(merge({"a.doc"}), kExitSomeFailed);

    EXPECT_THAT(err.str(), HasSubstr("not written: " + tree.path("out.odt") + ": " +
                                     notStored.description() + "\n"));
}

TEST_F(MergeCommandTest, RefusesAnOutputWithoutAFolderToGoIn)
{
    // A parent folder that does not exist and an output that is itself a folder are both refused
    // before the office.
    EXPECT_EQ(merge({"a.doc"}, "no/such/folder/out.odt"), kExitUsage);
    tree.dir("folder.odt");
    EXPECT_EQ(merge({"a.doc"}, "folder.odt", true), kExitUsage);
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
}

TEST_F(MergeCommandTest, ListFilesGiveTheirPathsInOrderBesideOtherDocuments)
{
    tree.dir("lists/sub");
    document("lists/sub/d.doc");
    // Registered with a plain name, so the pasted text matches `texts`.
    suite.files[tree.path("lists/sub/d.doc")] = "text of d.doc";
    // Read against the list's folder as written, as the office resolves it.
    suite.files[tree.path("lists/../a.doc")] = "text of a.doc";
    // A byte-order mark, CRLF endings, an empty line, a line of spaces, an absolute path and a
    // path relative to the list's folder. Only the four names count, and they take the place of
    // the `@` argument in the order.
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
    // A list holding only blank lines names nothing, just as an absent list does. Both are usage
    // errors found before the office.
    write("blank.txt", "\n \n\r\n");
    EXPECT_EQ(merge({"@absent.txt"}), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("cannot read the list file"));
    EXPECT_EQ(merge({"@blank.txt"}), kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("names no documents"));
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
}

TEST_F(MergeCommandTest, StandardInputListsDocumentsRelativeToTheCurrentFolder)
{
    std::istringstream listed("b.docx\n\n" + tree.path("a.doc") + "\n");
    // `@-` reads from this stream instead of standard input.
    surroundings.input = &listed;
    const auto before = std::filesystem::current_path();
    // Relative names from standard input resolve against the current folder, so the test moves
    // into the tree and moves back before asserting.
    std::filesystem::current_path(tree.root());

    const int status = merge({"c.rtf", "@-"});

    std::filesystem::current_path(before);
    EXPECT_EQ(status, kExitAllMerged) << err.str();
    EXPECT_EQ(suite.pasted, texts({"c.rtf", "b.docx", "a.doc"}));
}

// A `%` in a told line stands for the tree's root. `officeMissing` makes the surroundings report
// that no office is present.
struct CheckCase {
    const char* name;
    std::vector<std::string> sources;
    std::string output;
    bool force;
    bool officeMissing;
    int status;
    std::vector<std::string> told;
};

class CheckTest : public MergeCommandTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    void SetUp() override
    {
        // A folder and a FIFO carrying document names, an existing output, and a list with one
        // missing entry.
        tree.dir("folder.doc");
        tree.fifo("pipe.doc");
        write("out.odt", "earlier work");
        write("list.txt", "a.doc\nnot-there.doc\n");
    }
};

// Every problem is found before the office is reached, and all are told.
TEST_P(CheckTest, ComesBeforeTheOffice)
{
    const CheckCase& c = GetParam();
    if (c.officeMissing)
        surroundings.officeProblem = [] { return std::string("the office is not installed"); };

    EXPECT_EQ(merge(c.sources, c.output, c.force), c.status);

    for (const auto& told : c.told) {
        const std::string line =
            told.find("%") == std::string::npos
                ? told
                : told.substr(0, told.find('%')) + tree.root() + told.substr(told.find('%') + 1);
        EXPECT_THAT(err.str(), HasSubstr("docuvane: " + line + "\n"));
    }
    const std::string told = err.str();
    // Exactly one line per expected message, so every problem is told once and nothing else is
    // written.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), static_cast<long>(c.told.size())) << told;
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
    EXPECT_EQ(read("out.odt"), "earlier work");
    EXPECT_THAT(topFiles(), ElementsAre("a.doc", "b.docx", "c.rtf", "folder.doc", "list.txt",
                                        "out.odt", "pipe.doc"));
}

// Input problems alone give `kExitSomeFailed`. A usage problem gives `kExitUsage` even when input
// problems are told with it. The output is matched against the inputs after path resolution, so
// `./out.odt` and `folder.doc/../out.odt` count as the same file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(
        CheckCase{"EveryBadInputAtOnce",
                  {"a.doc", "missing.doc", "folder.doc", "pipe.doc", "@list.txt"},
                  "new.odt",
                  false,
                  false,
                  kExitSomeFailed,
                  {"%/missing.doc: no such file", "%/folder.doc: is a folder, not a document",
                   "%/pipe.doc: is not a regular file", "%/not-there.doc: no such file"}},
        CheckCase{"TheOutputIsAnInputEvenWithForce",
                  {"a.doc", "out.odt"},
                  "out.odt",
                  true,
                  false,
                  kExitUsage,
                  {"%/out.odt is also one of the documents to merge; it is never replaced"}},
        CheckCase{"TheOutputIsAnInputByAnotherName",
                  {"./out.odt", "a.doc"},
                  "folder.doc/../out.odt",
                  true,
                  false,
                  kExitUsage,
                  {"%/folder.doc/../out.odt is also one of the documents to merge; it is never "
                   "replaced"}},
        CheckCase{"UsageAndInputProblemsTogether",
                  {"missing.doc"},
                  "out.odt",
                  false,
                  true,
                  kExitUsage,
                  {"%/out.odt exists; --force replaces it", "%/missing.doc: no such file",
                   "the office is not installed"}},
        CheckCase{"NoOffice",
                  {"a.doc"},
                  "new.pdf",
                  false,
                  true,
                  kExitSomeFailed,
                  {"the office is not installed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeCommandTest, AFolderThatCannotBeWrittenInIsToldBeforeTheOffice)
{
    // Root writes anywhere; a file system mounted read-only stops it too.
    EXPECT_EQ(run([this] {
                  MergeRequest r = request({"a.doc"}, "out.odt", false);
                  // Set after `request`, because `request` would place the name inside the tree.
                  r.output = "/proc/out.odt";
                  return r;
              }()),
              kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("docuvane: cannot write in /proc: "));
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
}

TEST_F(MergeCommandTest, ADryRunListsTheDocumentsInOrderAndTouchesNothing)
{
    write("list.txt", "c.rtf\na.doc\n");
    // The list is expanded in place, so the dry run shows `b.docx`, `c.rtf` and `a.doc` in that
    // order.
    MergeRequest plain = request({"b.docx", "@list.txt"}, "out.odt", false);
    plain.dryRun = true;
    EXPECT_EQ(run(plain), kExitAllMerged);
    EXPECT_EQ(out.str(),
              tree.path("b.docx") + "\n" + tree.path("c.rtf") + "\n" + tree.path("a.doc") + "\n");
    EXPECT_THAT(err.str(), HasSubstr("3 documents would be merged into " + tree.path("out.odt")));

    // The same request again, this time with JSON output.
    out.str("");
    plain.json = true;
    EXPECT_EQ(run(plain), kExitAllMerged);
    EXPECT_EQ(out.str(), "{\"dry_run\":true,\"documents\":[\"" + tree.path("b.docx") + "\",\"" +
                             tree.path("c.rtf") + "\",\"" + tree.path("a.doc") +
                             "\"],\"output\":\"" + tree.path("out.odt") + "\"}\n");
    EXPECT_EQ(suite.calls("createServiceManager"), 0);
    // No output file and no temporary file were created.
    EXPECT_THAT(topFiles(), ElementsAre("a.doc", "b.docx", "c.rtf", "list.txt"));
}

TEST_F(MergeCommandTest, QuietTellsOnlyWhatWentWrongAndJsonSumsUp)
{
    MergeRequest quiet = request({"a.doc", "b.docx"}, "out.odt", false);
    quiet.quiet = true;
    quiet.json = true;
    suite.lostOnCopy["text of b.docx"] = "text in headers and footers";
    write("bad\xE9.doc", "x");
    // Inserted second, so the failure falls between the two good documents. The name holds a byte
    // that is not valid UTF-8.
    quiet.sources.insert(quiet.sources.begin() + 1, tree.path("bad\xE9.doc"));

    EXPECT_EQ(run(quiet), kExitSomeFailed);

    // No progress, the summary because something failed.
    EXPECT_THAT(err.str(), Not(HasSubstr("[1/3]")));
    EXPECT_THAT(err.str(), HasSubstr("2 merged, 1 failed:\n"));
    const std::string json = out.str();
    EXPECT_THAT(json,
                HasSubstr("{\"documents\":3,\"merged\":2,\"failed\":[{\"path\":\"" +
                          tree.path("bad\xEF\xBF\xBD.doc") +
                          "\",\"reason\":\"File not found: " + tree.path("bad\xEF\xBF\xBD.doc") +
                          "\"}],\"losses\":[{\"path\":\"" + tree.path("b.docx") +
                          "\",\"lost\":\"text in headers and footers\"}],\"output\":\"" +
                          tree.path("out.odt") + "\",\"written\":true,\"seconds\":"));
    EXPECT_TRUE(json.ends_with("}\n"));

    out.str("");
    err.str("");
    // With nothing wrong and JSON off, a quiet run writes nothing to either stream.
    MergeRequest allGood = request({"a.doc"}, "all.odt", false);
    allGood.quiet = true;
    EXPECT_EQ(run(allGood), kExitAllMerged);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "");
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
            // The 24-column bar shows documents already done: at 1/2 it is empty, and at 2/2 it
            // holds (2 - 1) * 24 / 2 = 12 `#` marks. `\r\033[K` returns to the line start and
            // clears the line before each redraw.
            EXPECT_THAT(text, HasSubstr("\r\033[K[------------------------] 1/2 a.doc"));
            EXPECT_THAT(text, HasSubstr("[############------------] 2/2 b.doc"));
            // The bar is cleared before the failure's line and at the end.
            EXPECT_THAT(text, HasSubstr("a.doc\r\033[K  failed:"));
            EXPECT_TRUE(text.ends_with("\r\033[K"));
        } else {
            // Without a terminal there are no escape codes: one line per start, per failure and
            // per store, and nothing for a success.
            EXPECT_EQ(text, "[1/2] /docs/a.doc\n"
                            "  failed: /docs/a.doc: File not found\n"
                            "[2/2] /docs/b.doc\n"
                            "storing /out.odt\n");
        }
    }
}

} // namespace
} // namespace dv::batch
