// The list's extra commands through fakes, on real temporary folders where
// the file system matters: list files, sorting and pruning, undo and redo,
// the document check and the last run's report.

#include "filelist/ListCommands.h"
#include "filelist/ListFile.h"
#include "import/ImportRun.h"
#include "platform/posix/PosixFileDetails.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/fakes/Fakes.h"
#include "tests/fakes/ListFakes.h"
#include "tests/unit/folder_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace dv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

// --- The list file --------------------------------------------------------------

struct ParseCase {
    // bytes is the raw list-file content; paths is what parseListFile must return, with /lists as
    // the folder that relative lines resolve against.
    const char* name;
    std::string bytes;
    Texts paths;
};

class ListFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ListFileParse, ReadsEachLineAsOnePath)
{
    EXPECT_EQ(parseListFile(GetParam().bytes, "/lists"), GetParam().paths);
}

// Each non-blank line is one path. A relative line is joined to the lists folder without resolving
// .., a CR before LF is dropped, the leading marker in ByteOrderMark is skipped, and lines of only
// spaces or tabs are left out. Spaces, #, quotes and bytes that are not UTF-8 are kept as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Lines, ListFileParse,
    ::testing::Values(
        ParseCase{"Absolute", "/docs/a.doc\n/docs/b.docx\n", {"/docs/a.doc", "/docs/b.docx"}},
        ParseCase{"RelativeToTheListsFolder",
                  "a.doc\nsub/b.doc\n../up.doc\n",
                  {"/lists/a.doc", "/lists/sub/b.doc", "/lists/../up.doc"}},
        ParseCase{"BlankLinesLeftOut", "\n/a.doc\n\n  \t\n/b.doc", {"/a.doc", "/b.doc"}},
        ParseCase{"CrLf", "/a.doc\r\n/b.doc\r\n", {"/a.doc", "/b.doc"}},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF/a.doc\n", {"/a.doc"}},
        ParseCase{"SpacesKept", "/my docs/ report .doc\n", {"/my docs/ report .doc"}},
        ParseCase{"HashIsPartOfTheName",
                  "#1 draft.doc\n/x/#2.doc\n",
                  {"/lists/#1 draft.doc", "/x/#2.doc"}},
        ParseCase{"QuotesArePartOfTheName",
                  "\"quoted\".doc\n/x/it's.doc\n",
                  {"/lists/\"quoted\".doc", "/x/it's.doc"}},
        ParseCase{"NonLatinScripts",
                  "/Χαιρετισμός.docx\nотчёт.doc\n草稿.odt\n",
                  {"/Χαιρετισμός.docx", "/lists/отчёт.doc", "/lists/草稿.odt"}},
        ParseCase{"NotUtf8KeptByteForByte", "/x/caf\xE9.doc\n", {"/x/caf\xE9.doc"}},
        ParseCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The paths are absolute, so the folder passed to parseListFile plays no part; the round trip must
// keep every byte, including the non-UTF-8 one.
TEST(ListFile, FormatReadsBackToTheSamePaths)
{
    const Texts paths{"/a b/#c.doc", "/x/\"q\".doc", "/x/caf\xE9.doc", "/Χ/草.odt"};
    EXPECT_EQ(parseListFile(formatListFile(paths), "/elsewhere"), paths);
}

// --- Commands ---------------------------------------------------------------------

class ListCommandsTest : public ::testing::Test {
protected:
    // A file with content, so the file system sees it.
    std::string make(const std::string& rel, const std::string& text = "text")
    {
        // Written in binary so the given bytes reach disk unchanged; the stream is a temporary,
        // closed before the path is returned.
        const std::string full = tree.path(rel);
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }

    // Takes the current list as the after state. It checks that one undo gives before and one redo
    // gives after again, so a caller must use it right after a single command.
    void checkUndoRedo(const Texts& before)
    {
        const Texts after = fakes.list.texts();
        commands.undo();
        EXPECT_EQ(fakes.list.texts(), before);
        commands.redo();
        EXPECT_EQ(fakes.list.texts(), after);
    }

    // tree is a real temporary folder, and files reads details from that real disk, while the
    // other services are fakes.
    dv::testing::TempTree tree;
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    PosixFileDetails files;
    fake::FakeCollator collator;
    fake::FakeMarks marks;
    fake::FakeHistory history;
    fake::FakeTaskProgress progress;
    fake::FakeListDialogs dialogs;
    fake::FakeViewer viewer;
    // Built last, after every service it is given; withOffice wires the suite into the environment
    // before it is passed.
    ListCommands commands{withOffice(),
                          ListServices{files, collator, marks, history, progress, dialogs, viewer}};

private:
    // Points office and word at the fake suite before the environment is handed to commands.
    Env withOffice()
    {
        fakes.office = &suite;
        fakes.word = &suite;
        return fakes.env();
    }
};

TEST_F(ListCommandsTest, EveryReorderAndPruneIsOneUndoStep)
{
    const std::string a = make("a.doc");
    const std::string b = make("B.doc");
    const std::string c = make("c.doc");
    const std::string gone = tree.path("gone.doc");
    tree.dir("sub");
    // aAgain reaches a.doc through sub/.., so it differs as text but is the same file.
    // removeDuplicates drops it as a later copy, and sorting by name places it right after a.
    const std::string aAgain = tree.path("sub/../a.doc");

    // The start list mixes a missing file, an upper-case name and a second spelling of a.doc.
    const Texts start{c, gone, a, b, aAgain};
    fakes.list.setTexts(start);

    struct Row {
        const char* name;
        void (ListCommands::*command)();
        Texts expected;
    };
    // Names go through the fake collator, so B.doc falls between a and c. Reverse only flips the
    // order. Each prune keeps the order of what remains.
    const std::vector<Row> rows{
        {"sort by name", &ListCommands::sortByName, {a, aAgain, b, c, gone}},
        {"reverse", &ListCommands::reverseOrder, {aAgain, b, a, gone, c}},
        {"remove duplicates", &ListCommands::removeDuplicates, {c, gone, a, b}},
        {"remove missing", &ListCommands::removeMissingFiles, {c, a, b, aAgain}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.list.setTexts(start);
        (commands.*row.command)();
        EXPECT_EQ(fakes.list.texts(), row.expected);
        checkUndoRedo(start);
        // Undoing once more after the redo leaves no step listed, which the check after the loop
        // depends on.
        commands.undo();
    }
    EXPECT_THAT(history.labels(), IsEmpty());
}

TEST_F(ListCommandsTest, SortByDateIsOldestFirstWithMissingFilesLast)
{
    const std::string older = make("older.doc");
    const std::string newer = make("newer.doc");
    const std::string gone = tree.path("gone.doc");
    // Sets older.doc's access and modification times to 1000 seconds after the epoch, well before
    // newer.doc was written. gone.doc has no date and must sort last.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, older.c_str(), times, 0), 0);
    fakes.list.setTexts({gone, newer, older});
    commands.sortByDateModified();
    EXPECT_EQ(fakes.list.texts(), (Texts{older, newer, gone}));
    checkUndoRedo({gone, newer, older});
}

TEST_F(ListCommandsTest, NothingChangesWhileTheWindowIsBusy)
{
    fakes.list.setTexts({"/z.doc", "/a.doc", "/a.doc"});
    // An hourglass pointer means the window is busy. Every command must then return without
    // editing the list or starting an instance.
    fakes.window.pointer = pointer::Hourglass;
    commands.sortByName();
    commands.removeDuplicates();
    commands.removeMissingFiles();
    commands.checkDocuments();
    EXPECT_EQ(fakes.list.texts(), (Texts{"/z.doc", "/a.doc", "/a.doc"}));
    EXPECT_EQ(suite.instancesCreated, 0);
}

TEST_F(ListCommandsTest, UndoStepsFollowEachOtherBackToTheEmptyList)
{
    ListEditRecorder& recorder = commands.recorder();
    // Each record call becomes a labelled step in history that undo and redo replay.
    recorder.record("Add", [&] { fakes.list.add("/b.doc"); });
    recorder.record("Add", [&] { fakes.list.add("/a.doc"); });
    // An edit made while another runs is part of it.
    recorder.record("Walk", [&] {
        fakes.list.add("/c.doc");
        recorder.record("Drop", [&] { fakes.list.add("/d.doc"); });
    });
    commands.sortByName();
    // A drag's swaps are one step.
    recorder.openSpan("Drag");
    fakes.list.setText(1, "/b.doc");
    fakes.list.setText(2, "/a.doc");
    recorder.closeSpan();
    // The nested Drop is folded into Walk, the sort adds its own label, and the drag's two setText
    // calls make one step, giving five labels.
    EXPECT_EQ(history.labels(), (Texts{"Add", "Add", "Walk", "Sort by Name", "Drag"}));

    // states[i] is the list after i steps; undoing from the end must walk down to the empty list,
    // and redoing must climb back up.
    const std::vector<Texts> states{{},
                                    {"/b.doc"},
                                    {"/b.doc", "/a.doc"},
                                    {"/b.doc", "/a.doc", "/c.doc", "/d.doc"},
                                    {"/a.doc", "/b.doc", "/c.doc", "/d.doc"},
                                    {"/b.doc", "/a.doc", "/c.doc", "/d.doc"}};
    // The i-- > 0 test visits states[4] down to states[0] without underflowing the unsigned index.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        commands.undo();
        EXPECT_EQ(fakes.list.texts(), states[i]);
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        commands.redo();
        EXPECT_EQ(fakes.list.texts(), states[i]);
    }
}

TEST_F(ListCommandsTest, OpenedListIsAppendedWithMissingFilesKeptAndMarked)
{
    tree.dir("lists");
    const std::string here = make("lists/here.doc");
    // The list file starts with the same leading marker as the ByteOrderMark case and uses CRLF
    // with a blank line. missing.doc is relative to lists, /abs/other.doc is absolute, and neither
    // exists.
    make("lists/list.txt", "\xEF\xBB\xBFhere.doc\r\nmissing.doc\r\n\r\n/abs/other.doc\r\n");
    fakes.list.setTexts({"/first.doc"});
    dialogs.nextName = tree.path("lists/list.txt");
    commands.openList();

    const std::string missing = tree.path("lists/missing.doc");
    // Opened items are appended after what the list held. Missing ones are kept and marked
    // Missing, and the list file's folder is stored in settings.
    EXPECT_EQ(fakes.list.texts(), (Texts{"/first.doc", here, missing, "/abs/other.doc"}));
    EXPECT_EQ(marks.mark(missing), DocumentProblem::Missing);
    EXPECT_EQ(marks.mark("/abs/other.doc"), DocumentProblem::Missing);
    EXPECT_EQ(marks.mark(here), DocumentProblem::None);
    EXPECT_EQ(fakes.settings
                  .values[fake::FakeSettings::address("Quillmoor", "Docuvane", kKeyListFileFolder)],
              tree.path("lists"));
    checkUndoRedo({"/first.doc"});
}

TEST_F(ListCommandsTest, SavedListOpensToTheSameItems)
{
    // The names hold a space, #, a byte that is not UTF-8, Cyrillic and quotes; the last file is
    // never created yet must still come back.
    const Texts paths{make("with space #1.doc"), make("caf\xE9.doc"), make("отчёт.doc"),
                      tree.path("gone \"x\".doc")};
    fakes.list.setTexts(paths);
    dialogs.nextName = tree.path("saved.lst");
    commands.saveListAs();
    fakes.list.setTexts({});
    commands.openList();
    EXPECT_EQ(fakes.list.texts(), paths);
    // No box means both the save and the open succeeded.
    EXPECT_THAT(fakes.dialogs.boxes, IsEmpty());
}

TEST_F(ListCommandsTest, FileThatIsNotTextIsRefusedWithAMessage)
{
    // Bytes that are not text, given with an explicit length of 16 so the embedded NUL bytes are
    // kept in the string.
    make("picture.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    dialogs.nextName = tree.path("picture.txt");
    commands.openList();
    EXPECT_THAT(fakes.list.texts(), IsEmpty());
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_THAT(fakes.dialogs.boxes[0].text, ::testing::HasSubstr("not a list of files"));
    EXPECT_FALSE(history.canUndo());
}

TEST_F(ListCommandsTest, ListThatCannotBeWrittenOrReadIsToldAndChangesNothing)
{
    fakes.list.setTexts({"/a.doc"});
    // A path under folders that do not exist makes both the save and the open fail. Each gives its
    // own box, and the list stays as it was.
    dialogs.nextName = tree.path("no/such/folder/list.txt");
    commands.saveListAs();
    commands.openList();
    EXPECT_EQ(fakes.list.texts(), (Texts{"/a.doc"}));
    ASSERT_EQ(fakes.dialogs.boxes.size(), 2u);
    EXPECT_THAT(fakes.dialogs.boxes[0].text, ::testing::HasSubstr("could not be saved"));
    EXPECT_THAT(fakes.dialogs.boxes[1].text, ::testing::HasSubstr("could not be read"));
}

TEST_F(ListCommandsTest, SelectedDocumentIsOpenedAndShown)
{
    fakes.list.setTexts({"/a.doc", "/b.doc"});
    commands.openSelectedDocument();
    // Without a selection nothing opens; select(2) picks /b.doc, so items are numbered from 1.
    EXPECT_THAT(viewer.opened, IsEmpty());
    fakes.list.select(2);
    commands.openSelectedDocument();
    commands.showSelectedInFileManager();
    EXPECT_THAT(viewer.opened, ElementsAre("/b.doc"));
    EXPECT_THAT(viewer.shown, ElementsAre("/b.doc"));
}

// --- Check documents ---------------------------------------------------------------

struct CheckCase {
    // number and description form the injected failure; kind is its classification, which alone
    // decides the resulting mark.
    const char* name;
    int number;
    const char* description;
    FailureKind kind;
    DocumentProblem problem;
};

class CheckDocumentsTable : public ListCommandsTest,
                            public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckDocumentsTable, ReasonOfAFailedOpenIsTheMark)
{
    const std::string path = make("doc.docx");
    suite.files[path] = "text";
    // nth 0 makes every DocumentsOpen fail with the row's number, description and kind.
    suite.failOn("DocumentsOpen", 0, GetParam().number, GetParam().description, GetParam().kind);
    fakes.list.setTexts({path});
    commands.checkDocuments();
    ASSERT_EQ(marks.mark(path), GetParam().problem);
    // The failure's description is stored as the mark's second part.
    EXPECT_EQ(marks.marks[path].second, GetParam().description);
    EXPECT_EQ(suite.instancesAlive, 0);
    // Every instance created for the check is told to quit and is released.
    EXPECT_EQ(suite.quits, suite.instancesCreated);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CheckDocumentsTable,
    ::testing::Values(
        // The words do not decide: a text that says "password" about
        // something else is no password.
        CheckCase{"Password", 440, "Locked", FailureKind::PasswordProtected,
                  DocumentProblem::PasswordProtected},
        CheckCase{"Damaged", 440, "Broken", FailureKind::Damaged, DocumentProblem::Damaged},
        CheckCase{"NotADocument", 440, "Not a document the office can read (a picture): /x",
                  FailureKind::NotADocument, DocumentProblem::NotADocument},
        CheckCase{"NamedPasswordTxt", 440, "Not a document the office can read: /password.txt",
                  FailureKind::NotADocument, DocumentProblem::NotADocument},
        CheckCase{"GoneMeanwhile", 53, "File not found: /x", FailureKind::FileNotFound,
                  DocumentProblem::Missing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListCommandsTest, CheckMarksEachDocumentOnceAndLeavesNothingOpen)
{
    const std::string good = make("good.doc");
    const std::string locked = make("locked.docx");
    const std::string gone = tree.path("gone.doc");
    suite.files[good] = "good";
    suite.files[locked] = "locked";
    // The second open is the locked document's: the good one is listed twice
    // but opened once.
    suite.failOn("DocumentsOpen", 2, 440, "The document is protected by a password",
                 FailureKind::PasswordProtected);
    // A stale MergeFailed mark on good.doc must give way to None once it opens.
    marks.setMark(good, DocumentProblem::MergeFailed, "from before");
    fakes.list.setTexts({good, gone, locked, good});

    commands.checkDocuments();

    EXPECT_EQ(marks.mark(good), DocumentProblem::None);
    EXPECT_EQ(marks.mark(gone), DocumentProblem::Missing);
    EXPECT_EQ(marks.mark(locked), DocumentProblem::PasswordProtected);
    // good.doc is listed twice but opened once, and gone.doc is never opened, so only two opens
    // happen.
    EXPECT_EQ(suite.calls("DocumentsOpen"), 2);
    EXPECT_EQ(suite.instancesAlive, 0);
    EXPECT_EQ(suite.quits, suite.instancesCreated);
    // The progress total counts the three distinct documents.
    EXPECT_EQ(progress.total, 3);
    EXPECT_EQ(progress.finished, 1);
    // The check edits nothing and leaves the pointer as it was.
    EXPECT_EQ(fakes.list.texts(), (Texts{good, gone, locked, good}));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(fakes.window.pointer, pointer::Default);
    EXPECT_THAT(suite.pasted, IsEmpty());
}

TEST_F(ListCommandsTest, CancelledCheckStopsBeforeTheNextDocument)
{
    const std::string a = make("a.doc");
    const std::string b = make("b.doc");
    fakes.list.setTexts({a, b});
    // With cancelAfter at 1, only the first document is opened; the progress is still finished
    // once and no instance is left alive.
    progress.cancelAfter = 1;
    commands.checkDocuments();
    EXPECT_EQ(suite.calls("DocumentsOpen"), 1);
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(suite.instancesAlive, 0);
}

TEST_F(ListCommandsTest, CheckWithoutTheOfficeSaysSoAndMarksNothing)
{
    const std::string a = make("a.doc");
    const std::string b = make("b.doc");
    const std::string c = make("c.doc");
    for (const auto& path : {a, b, c})
        suite.files[path] = "text";
    fakes.list.setTexts({a, b, c});
    // Lost during the second document: the rest is not called "not a document".
    suite.failOn("DocumentsOpen", 2, 440, "The office stopped answering", FailureKind::OfficeGone);
    commands.checkDocuments();
    EXPECT_EQ(marks.mark(a), DocumentProblem::None);
    EXPECT_EQ(marks.mark(b), DocumentProblem::None);
    EXPECT_EQ(marks.mark(c), DocumentProblem::None);
    // Losing the office on the second open stops the check. c.doc is never opened, and no document
    // is marked. One box gives the reason, followed by the failure's text.
    EXPECT_EQ(suite.calls("DocumentsOpen"), 2);
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes[0].text,
              "The documents cannot be checked: the office is unavailable.\r"
              "The office stopped answering");

    // Unreachable from the start: not one document is opened.
    suite.clear("DocumentsOpen");
    suite.failOn("createServiceManager", 0, err::OfficeUnavailable,
                 "The office was started but did not answer within 3 seconds",
                 FailureKind::OfficeNotStarted);
    commands.checkDocuments();
    EXPECT_EQ(suite.calls("DocumentsOpen"), 2);
    EXPECT_EQ(fakes.dialogs.boxes.size(), 2u);
    EXPECT_EQ(marks.mark(a), DocumentProblem::None);
}

// --- The last run's report ----------------------------------------------------------

TEST_F(ListCommandsTest, RunReportHasOneLinePerPassAndMarksTheFailures)
{
    commands.showLastRunReport();
    // Before any run the report is one line saying none has run.
    EXPECT_THAT(dialogs.report, ElementsAre("No import has run yet."));

    suite.files["/docs/a.doc"] = "a";
    suite.files["/docs/c.doc"] = "c";
    suite.lostOnCopy["c"] = "Headers and footers did not travel";
    fakes.list.setTexts({"/docs/a.doc", "/docs/b.doc", "/docs/c.doc"});
    // Each clock reading moves a second on, so every pause ends at once. b.doc has no text in the
    // suite and fails to open at step 134.
    fakes.clock.step = 1.0;
    ImportRun run(fakes.env());
    // The report collects passes as the run's observer. showLastRunReport then writes one line per
    // pass, adding the failed step and description, or what was lost.
    run.setRunObserver(&commands.runReport());
    run.PushButton2_Click();

    commands.showLastRunReport();
    EXPECT_THAT(dialogs.report,
                ElementsAre("Merged: /docs/a.doc",
                            "Failed: /docs/b.doc - step 134: File not found: /docs/b.doc",
                            "Merged: /docs/c.doc - not all of it: Headers and footers did not "
                            "travel"));
    EXPECT_EQ(marks.mark("/docs/b.doc"), DocumentProblem::MergeFailed);
    // A loss is a warning on the item, with what was lost as its tool tip.
    EXPECT_EQ(marks.mark("/docs/c.doc"), DocumentProblem::MergedWithLosses);
    EXPECT_EQ(marks.marks["/docs/c.doc"].second,
              "Merged in the last run, but not all of it: Headers and footers did not travel");
    // Only the failure raised a box; the loss did not.
    EXPECT_EQ(fakes.dialogs.reportedSteps(), (std::vector<int>{134}));
}

} // namespace
} // namespace dv
