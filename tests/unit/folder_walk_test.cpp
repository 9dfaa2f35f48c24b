// The folder walk, the listing and the "Add All" command on real temporary
// trees, plus a scripted file system for the cases a real one cannot show
// (the hidden-system values, a drive root, failures at a given step).

#include "filelist/AddFolder.h"
#include "platform/posix/PosixFileSystem.h"
#include "shell/Settings.h"
#include "tests/fakes/Fakes.h"
#include "tests/unit/folder_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace dv {
namespace {

using Texts = std::vector<std::string>;
using dv::testing::TempTree;

// This is the address FakeSettings stores a key under in the program's settings section, so tests
// can read or preset what the command keeps.
std::string settingKey(const char* key)
{
    return fake::FakeSettings::address(kSettingsApp, kSettingsSection, key);
}

// Each test gets a fresh temporary tree, read through the real POSIX file system, while dialogs,
// list, event loop, settings and window come from the fake environment.
class FolderWalkTest : public ::testing::Test {
protected:
    PosixFileSystem realFs;
    fake::FakeEnv fx;
    TempTree tree;

    // The walk and the command reach the disk only through this pointer, so it must be set before
    // env() is taken.
    FolderWalkTest() { fx.fs = &realFs; }

    Env env() { return fx.env(); }

    // The folder list the walk leaves for a chosen folder, relative to the tree.
    Texts walk(const std::string& rel = "", bool recurse = true)
    {
        // The list starts with the chosen folder, with a trailing "/", and GetSubDirectories2016
        // extends it in place.
        Texts folders{tree.path(rel) + "/"};
        Env e = env();
        GetSubDirectories2016(e, folders, recurse);
        Texts out;
        for (const auto& f : folders)
            out.push_back(f.substr(tree.root().size()));
        return out;
    }

    // Runs the command with an answer and a chosen folder.
    Texts addAll(const std::string& answer, const std::string& chosenRel = "")
    {
        // Queues the answer for the prompt and fixes the folder the browser will return, then runs
        // the Add All handler.
        fx.dialogs.inputs.push_back(answer);
        fx.folderBrowser.result = tree.path(chosenRel);
        Env e = env();
        PushButton4_Click(e);
        return relative(fx.list.texts());
    }

    Texts relative(const Texts& paths) const
    {
        Texts out;
        for (const auto& p : paths)
            out.push_back(p.rfind(tree.root(), 0) == 0 ? p.substr(tree.root().size() + 1) : p);
        return out;
    }
};

TEST_F(FolderWalkTest, ListsFoldersBreadthFirstInListingOrder)
{
    // Made out of order: the listing order decides, not creation.
    for (const char* d : {"B/B1", "A/A2", "A/A1"})
        tree.dir(d);
    // Breadth first: every first-level folder comes before any of their children, here in name
    // order although B was made first. Without recursion, only the first level below the chosen
    // folder is listed.
    EXPECT_EQ(walk(), (Texts{"/", "/A/", "/B/", "/A/A1/", "/A/A2/", "/B/B1/"}));
    EXPECT_EQ(walk("", false), (Texts{"/", "/A/", "/B/"}));
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(FolderWalkTest, YieldsOncePerFolderAndPerSubfolderName)
{
    for (const char* d : {"A/A1", "A/A2", "B/B1"})
        tree.dir(d);
    // fx.loop.passes counts the walk's yields to the event loop; the existing comment splits the
    // 19 into reads and appends.
    walk();
    // Reading: R(1+2) A(1+2) B(1+1) A1 A2 B1 (1 each) = 11; appending the
    // found folders: level 1 takes A1 A2 B1 (3), level 0 takes all five (5).
    EXPECT_EQ(fx.loop.passes, 19);
}

TEST_F(FolderWalkTest, AQueuedEventRunsDuringTheWalk)
{
    for (const char* d : {"A/A1", "B"})
        tree.dir(d);
    tree.file("A/A1/deep.doc");
    std::vector<std::string> seenDuringWalk;
    // The fake loop runs a pending event at the walk's first yield. It sees an empty list, so the
    // walk yields before any file is added, and the event's item lands first.
    fx.loop.pending.push_back([&] {
        seenDuringWalk = fx.list.texts();
        fx.list.add("dropped meanwhile");
    });
    EXPECT_EQ(addAll("doc"), (Texts{"dropped meanwhile", "A/A1/deep.doc"}));
    EXPECT_TRUE(seenDuringWalk.empty());
    // The pointer becomes the hourglass for the walk and is restored to the default afterwards,
    // exactly once each.
    EXPECT_EQ(fx.window.pointerHistory, (std::vector<int>{pointer::Hourglass, pointer::Default}));
}

// Names the walk passes over with everything below them, and names it walks.
struct NameCase {
    const char* label;
    std::string name;
    bool walked;
};

class FolderNameTest : public FolderWalkTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FolderNameTest, OddNamesArePassedOverWithTheirTree)
{
    const std::string& name = GetParam().name;
    // Each case puts one file in the folder and one in its subfolder, so a walked name adds 2
    // files and a passed-over one adds 0.
    tree.dir(name + "/below");
    tree.file(name + "/f.doc");
    tree.file(name + "/below/g.doc");
    const Texts expected =
        GetParam().walked ? Texts{"/", "/" + name + "/", "/" + name + "/below/"} : Texts{"/"};
    EXPECT_EQ(walk(), expected);
    EXPECT_EQ(addAll("doc").size(), GetParam().walked ? 2u : 0u);
    // Passing over a name is silent: no box is shown.
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// Each label names the case. Folders whose names hold control characters, "?", malformed UTF-8 or
// characters the labels place outside the code page are skipped with everything below them. Dot
// folders, punctuation and the labelled Latin-1 letters are walked.
INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    ::testing::Values(NameCase{"ControlCharacter", "tab\there", false},
                      NameCase{"Escape", "esc\x1b", false}, NameCase{"Delete", "del\x7f", false},
                      NameCase{"C1Control", "c1\xc2\x85", false},
                      NameCase{"EuroSignIsCode128", "price \xe2\x82\xac", false},
                      NameCase{"EnDashIsCode150", "a \xe2\x80\x93 b", false},
                      NameCase{"CurlyQuoteIsCode146", "it\xe2\x80\x99s", false},
                      NameCase{"QuestionMark", "why?", false},
                      NameCase{"OutsideTheCodePage", "\xe6\x97\xa5\xe6\x9c\xac", false},
                      NameCase{"Cyrillic", "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82", false},
                      NameCase{"MalformedUtf8", "bad\xff", false},
                      NameCase{"Latin1Letters", "caf\xc3\xa9 na\xc3\xafve \xc3\xbf", true},
                      NameCase{"NoBreakSpaceIs160",
                               "a\xc2\xa0"
                               "b",
                               true},
                      NameCase{"DotFolderIsWalked", ".hidden", true},
                      NameCase{"Punctuation", "a b&c [1] {2} #3 %4", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HasOddCharacters, FollowsTheCodePage)
{
    // The bounds shown: codes 32, 160 and 255 pass, while 31, 159 and any character mapped to 63
    // ("?") are odd.
    EXPECT_FALSE(HasOddCharacters(""));
    EXPECT_FALSE(HasOddCharacters("Report 2024 (final).doc"));
    EXPECT_FALSE(HasOddCharacters("\xc2\xa0\xc3\xbf")); // 160 and 255
    EXPECT_TRUE(HasOddCharacters("\x1f"));
    EXPECT_FALSE(HasOddCharacters(" "));       // 32
    EXPECT_TRUE(HasOddCharacters("\xc5\xb8")); // Ÿ is code 159
    EXPECT_TRUE(HasOddCharacters("\xc5\x81")); // Ł has no code: "?"
    EXPECT_EQ(windows1252Code(0x20AC), 128);
    EXPECT_EQ(windows1252Code(0x0178), 159);
    // windows1252Code gives 63 for a code point with no code, but code points on the table's
    // undefined slots, such as 0x81, keep their own value.
    EXPECT_EQ(windows1252Code(0x0081), 0x81); // undefined codes stand for themselves
    EXPECT_EQ(windows1252Code(0x0080), 63);
    EXPECT_EQ(windows1252Code(0x00E9), 0xE9);
    EXPECT_EQ(windows1252Code(0x0141), 63);
}

TEST_F(FolderWalkTest, PathLengthLimitStopsTheWalkAtTwoHundredSixtyCharacters)
{
    // Nested 50-character names until the path passes the limit.
    const std::string part(50, 'n');
    std::string rel, deepest;
    Texts expected{"/"};
    bool stopped = false;
    // Each level adds 51 characters (50 plus "/"). The first folder whose path with its separator
    // reaches kMaxPath is expected in the list, but nothing below it is.
    for (int depth = 0; depth < 8; ++depth) {
        rel += (rel.empty() ? "" : "/") + part;
        tree.dir(rel);
        if (stopped)
            continue;
        expected.push_back("/" + rel + "/");
        // A folder of 260 characters or more is listed but not read.
        stopped = characterCount(tree.path(rel) + "/") >= kMaxPath;
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(walk(), expected);
}

TEST_F(FolderWalkTest, SymbolicLinkLoopsEnd)
{
    tree.dir("A");
    // "self" and "up" lead to a folder already on their own path, so they are not listed. C/toD
    // leads to D, which is not above C, so it is listed; inside it, toC leads back to C and stops
    // there.
    tree.link("A/self", ".");
    tree.dir("B/sibling");
    tree.link("B/up", ".."); // back to the top, which holds several folders
    tree.dir("C");
    tree.dir("D");
    tree.link("C/toD", "../D");
    tree.link("D/toC", "../C"); // a cycle of two links
    tree.dir("E");
    tree.link("E/toA", "../A"); // not a loop: followed, as a shortcut would be
    tree.file("A/a.doc");
    EXPECT_EQ(walk(), (Texts{"/", "/A/", "/B/", "/C/", "/D/", "/E/", "/B/sibling/", "/C/toD/",
                             "/D/toC/", "/E/toA/"}));
    // A/self is not listed, so A's file is added once through A itself and once through the link
    // E/toA, under the link's path.
    EXPECT_EQ(addAll("doc"), (Texts{"A/a.doc", "E/toA/a.doc"}));
}

TEST_F(FolderWalkTest, AddsMatchingFilesFolderByFolder)
{
    tree.file("x.doc");
    tree.file("REPORT.DOC");
    tree.file("notes.docx");
    tree.file("~$x.doc");
    tree.file("a.b.doc");
    tree.dir("folder.doc"); // a folder, not a file
    tree.file("A/z.doc");
    tree.file("A/readme");
    tree.link("link.doc", "x.doc");
    tree.link("dangling.doc", "gone.doc");
    // Matching ignores case and needs a ".doc" ending. Names starting with "~", a folder named
    // like a file, and a dangling link are left out, while a link to a file is added. The top
    // folder's files come before those of its subfolders.
    EXPECT_EQ(addAll("doc"), (Texts{"a.b.doc", "link.doc", "REPORT.DOC", "x.doc", "A/z.doc"}));
    EXPECT_EQ(fx.settings.values[settingKey(kKeyExtension)], "doc");
    // The command stores both the answer and the chosen folder, the folder without a trailing "/".
    EXPECT_EQ(fx.settings.values[settingKey(kKeyLastFolder)], tree.root());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(FolderWalkTest, HiddenFilesFollowTheThirtyFourRule)
{
    tree.file(".~lock.x.doc#");       // writable dot-file: 34, left out
    tree.file(".readonly.doc", 0444); // 35, added
    tree.file("A/.profile.doc");
    tree.file("A/~tmp.doc");
    tree.file("A/plain");
    // These asserts confirm the attribute values the real file system gives, so a failure below
    // points at the filter rather than at the attributes.
    ASSERT_EQ(realFs.attributes(tree.path(".~lock.x.doc#")), 34);
    ASSERT_EQ(realFs.attributes(tree.path(".readonly.doc")), 35);
    // Only the value 34 is left out: A/.profile.doc is also a writable dot-file, and A/~tmp.doc
    // falls to the "~" rule. With "*", A/plain has no dot and is still added.
    EXPECT_EQ(addAll("*"), (Texts{".readonly.doc", "A/plain"}));
}

struct AnswerCase {
    const char* label;
    const char* answer;
    Texts added;
};

class AnswerTest : public FolderWalkTest, public ::testing::WithParamInterface<AnswerCase> {};

// The pattern is "*." plus the answer unchanged. ".doc" gives "*..doc", which only f..doc matches.
// "*.docx" gives "*.*.docx", which needs two dots. "*" gives "*.*", which also takes "e" with no
// dot. A trailing space matches nothing.
TEST_P(AnswerTest, PatternIsStarDotAndTheAnswerAsTyped)
{
    for (const char* f : {"a.doc", "B.DOC", "c.docx", "d.dot", "e", "f..doc", "g.txt", "h.v1.docx"})
        tree.file(f);
    EXPECT_EQ(addAll(GetParam().answer), GetParam().added);
    // The answer is saved exactly as typed, trailing space and case included.
    EXPECT_EQ(fx.settings.values[settingKey(kKeyExtension)], GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(AnswerCase{"Doc", "doc", {"a.doc", "B.DOC", "f..doc"}},
                      AnswerCase{"UpperCase", "DOC", {"a.doc", "B.DOC", "f..doc"}},
                      AnswerCase{"Star",
                                 "*",
                                 {"a.doc", "B.DOC", "c.docx", "d.dot", "e", "f..doc", "g.txt",
                                  "h.v1.docx"}},
                      AnswerCase{"QuestionMark", "do?", {"a.doc", "B.DOC", "d.dot", "f..doc"}},
                      AnswerCase{"LeadingDotKept", ".doc", {"f..doc"}},
                      AnswerCase{"StarDotTwiceWantsTwoDots", "*.docx", {"h.v1.docx"}},
                      AnswerCase{"TrailingSpaceKept", "doc ", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FolderWalkTest, EmptyTreeAddsNothing)
{
    tree.dir("A/A1");
    tree.dir("B");
    // Folders with no files add nothing, and no box is shown.
    EXPECT_TRUE(addAll("*").empty());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(FolderWalkTest, SameFolderTwiceAddsEveryFileTwice)
{
    tree.file("a.doc");
    tree.file("A/b.doc");
    addAll("doc");
    // Items are never deduplicated: a second run on the same folder appends every file again.
    EXPECT_EQ(addAll("doc"), (Texts{"a.doc", "A/b.doc", "a.doc", "A/b.doc"}));
}

TEST_F(FolderWalkTest, SubfolderChosenDirectly)
{
    tree.file("top.doc");
    tree.file("A/a.doc");
    tree.file("A/A1/b.doc");
    // Choosing a subfolder walks only that subfolder and what is below it.
    EXPECT_EQ(addAll("doc", "A"), (Texts{"A/a.doc", "A/A1/b.doc"}));
}

TEST_F(FolderWalkTest, PromptAndBrowserAreAskedAsTheCommandSays)
{
    fx.settings.values[settingKey(kKeyLastFolder)] = "/somewhere/earlier";
    addAll("txt");
    ASSERT_EQ(fx.dialogs.prompts.size(), 1u);
    EXPECT_EQ(fx.dialogs.prompts[0].prompt,
              "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for "
              "all doc files, etc.)");
    EXPECT_EQ(fx.dialogs.prompts[0].title, fx.dialogs.applicationTitle());
    // With nothing saved, the prompt offers "doc", and the browser opens at the saved last folder.
    EXPECT_EQ(fx.dialogs.prompts[0].defaultText, "doc");
    ASSERT_EQ(fx.folderBrowser.calls.size(), 1u);
    EXPECT_EQ(fx.folderBrowser.calls[0],
              (std::pair<std::string, std::string>{"Please select folder:", "/somewhere/earlier"}));

    // The next click offers the answer given last.
    addAll("doc");
    EXPECT_EQ(fx.dialogs.prompts[1].defaultText, "txt");
    // The second click offers the first answer and opens the browser at the folder chosen first.
    EXPECT_EQ(fx.folderBrowser.calls[1].second, tree.root());
}

TEST_F(FolderWalkTest, CancelAtThePromptWritesNothing)
{
    fx.settings.values[settingKey(kKeyExtension)] = "rtf";
    // An empty answer counts as cancel: nothing is written, the browser is not opened and the
    // pointer never changes.
    addAll("");
    EXPECT_TRUE(fx.settings.writes.empty());
    EXPECT_TRUE(fx.folderBrowser.calls.empty());
    EXPECT_EQ(fx.settings.values[settingKey(kKeyExtension)], "rtf");
    EXPECT_TRUE(fx.window.pointerHistory.empty());
}

TEST_F(FolderWalkTest, CancelInTheBrowserKeepsTheAnswerButNotTheFolder)
{
    tree.file("a.txt");
    fx.settings.values[settingKey(kKeyLastFolder)] = "/before";
    fx.dialogs.inputs.push_back("txt");
    // An empty browser result is a cancel after the answer was already saved, so only the
    // extension is written and the last folder keeps its old value.
    fx.folderBrowser.result = "";
    Env e = env();
    PushButton4_Click(e);
    EXPECT_EQ(fx.settings.writes, (Texts{kKeyExtension}));
    EXPECT_EQ(fx.settings.values[settingKey(kKeyExtension)], "txt");
    EXPECT_EQ(fx.settings.values[settingKey(kKeyLastFolder)], "/before");
    EXPECT_TRUE(fx.list.texts().empty());
    EXPECT_TRUE(fx.window.pointerHistory.empty());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(FolderWalkTest, ListFolderFilesGrowsAndTrims)
{
    // 130 and 250 files make the result grow well past any small starting size, and the capacity
    // check shows it is trimmed to fit afterwards.
    for (int count : {130, 250}) {
        TempTree t;
        Texts expected;
        for (int k = 0; k < count; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.doc", k);
            t.file(name);
            expected.push_back(name);
        }
        t.file("other.txt");
        t.dir("sub.doc");
        // A folder named *.doc and a file that does not match are left out; files come back in
        // name order.
        const Texts names = ListFolderFiles(realFs, t.root(), "*.doc");
        EXPECT_EQ(names, expected);
        EXPECT_EQ(names.capacity(), names.size());
        EXPECT_EQ(ListFolderFiles(realFs, t.root() + "/", "*.doc"), expected);
    }
    tree.dir("empty");
    EXPECT_TRUE(ListFolderFiles(realFs, tree.path("empty"), "*.*").empty());
    // An empty folder gives an empty list, but a missing folder throws Failure instead of giving
    // nothing.
    EXPECT_THROW(ListFolderFiles(realFs, tree.path("missing"), "*.*"), Failure);
}

TEST_F(FolderWalkTest, FifosSocketsAndDevicesAreNotFiles)
{
    // Loading a FIFO would wait for a writer that never comes.
    tree.file("a.doc");
    tree.fifo("pipe.doc");
    tree.socket("socket.doc");
    tree.link("pipelink.doc", "pipe.doc");
    tree.link("null.doc", "/dev/null");
    tree.link("alias.doc", "a.doc");
    tree.file("F/b.doc");
    tree.fifo("F/pipe");
    tree.socket("F/socket");
    tree.link("F/null", "/dev/null");
    // Making a device usually needs privilege, so its result is ignored; the expectations hold
    // either way.
    tree.device("F/device");
    EXPECT_EQ(addAll("*"), (Texts{"a.doc", "alias.doc", "F/b.doc"}));
    fx.list.clear();
    EXPECT_EQ(addAll("doc"), (Texts{"a.doc", "alias.doc", "F/b.doc"}));

    // Dropped one by one as well: a path that is there but is no file is
    // left out; one that is not there at all is still taken as given.
    fx.list.clear();
    Env e = env();
    // On a drop, the folder F expands to its regular files. Special files and links to them add
    // nothing. A path that does not exist at all is added as given.
    ListView1_OLEDragDrop(e, {tree.path("pipe.doc"), tree.path("socket.doc"),
                              tree.path("pipelink.doc"), tree.path("null.doc"), "/dev/null",
                              tree.path("F"), tree.path("alias.doc"), tree.path("gone.doc")});
    EXPECT_EQ(relative(fx.list.texts()), (Texts{"F/b.doc", "alias.doc", "gone.doc"}));
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// --- an unreadable folder, as an unprivileged user ---------------------------------

// The checks, as a user who cannot read the folder A of the tree at root.
void checkUnreadableFolder(const std::string& root)
{
    PosixFileSystem fs;
    fake::FakeEnv fx;
    fx.fs = &fs;
    Env env = fx.env();

    // Folder A cannot be read by this user, so it is dropped from the list with its whole subtree
    // and its files are never reached.
    Texts folders{root + "/"};
    GetSubDirectories2016(env, folders, true);
    EXPECT_EQ(folders, (Texts{root + "/", root + "/B/", root + "/B/B1/"}));

    fx.dialogs.inputs.push_back("doc");
    fx.folderBrowser.result = root;
    PushButton4_Click(env);
    EXPECT_EQ(fx.list.texts(), (Texts{root + "/top.doc", root + "/B/b.doc", root + "/B/B1/c.doc"}));

    // The chosen folder itself unreadable: nothing, and nothing said.
    folders = {root + "/A/"};
    GetSubDirectories2016(env, folders, true);
    // When the chosen folder itself is unreadable, even the chosen folder is removed, leaving the
    // list empty, and no box is shown.
    EXPECT_TRUE(folders.empty());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// Root reads every folder, so as root the case runs again in a child process
// as "nobody"; that child finds the tree in DOCUVANE_TREE.
TEST(FolderWalkAsUser, UnreadableFolderIsLeftOutSilently)
{
    // DOCUVANE_TREE is set only in the child started by runAsUnprivileged. The child reports
    // success by writing "passed" into the tree, since the parent sees only its exit status.
    if (const char* root = std::getenv("DOCUVANE_TREE")) {
        ASSERT_NE(::geteuid(), 0u);
        checkUnreadableFolder(root);
        // Read-only is whether this user may write: a root-owned 0644 file is not.
        EXPECT_EQ(PosixFileSystem().attributes(std::string(root) + "/top.doc"), 33);
        EXPECT_EQ(PosixFileSystem().attributes(std::string(root) + "/.shared"), 34);
        if (!::testing::Test::HasFailure())
            std::ofstream(std::string(root) + "/passed") << "passed";
        return;
    }
    TempTree tree;
    tree.file("top.doc");
    tree.file("A/a.doc");
    tree.file("A/A1/deep.doc");
    tree.file("B/b.doc");
    tree.file("B/B1/c.doc");
    tree.file(".shared", 0666);
    // TempTree records the chmod and restores 0755 on destruction so that remove_all can clear the
    // tree.
    tree.chmod("A", 0);
    if (!dv::testing::runningAsRoot()) {
        checkUnreadableFolder(tree.root());
        return;
    }
    // Making the tree root writable for everyone lets the unprivileged child create its "passed"
    // file.
    tree.chmod("", 0777); // the child leaves its verdict there
    std::string why;
    const int status =
        dv::testing::runAsUnprivileged("FolderWalkAsUser.UnreadableFolderIsLeftOutSilently",
                                       {"DOCUVANE_TREE=" + tree.root()}, why);
    // A missing unprivileged user or a missing setpriv makes runAsUnprivileged return -1, and the
    // case is skipped rather than failed.
    if (status < 0)
        GTEST_SKIP() << "cannot run as an unprivileged user: " << why;
    // Both are required: a zero exit status alone could come from a child that ran no matching
    // test.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(tree.path("passed")))
        << "the unprivileged run did not pass";
}

// --- a hostile tree, as an unprivileged user ---------------------------------------

// Names of the hostile tree's long branch: 50 two-byte letters each, so that
// the limit is seen to count characters, not bytes.
const std::string kLongName = [] {
    // Each letter is two bytes, so the name is 50 characters but 100 bytes.
    std::string name;
    for (int k = 0; k < 50; ++k)
        name += "\xc3\xa9";
    return name;
}();

// The branch below root/long/ whose folder path, with its separator, is 258
// characters; its subfolder "x" makes 260.
std::string longBranch(const std::string& root)
{
    std::string rel = "long";
    for (int k = 0; k < 4; ++k)
        rel += "/" + kLongName;
    // root (ASCII) + "/long/" + four names and separators: the last name
    // brings the folder to 258 characters with its separator.
    const std::size_t sofar = root.size() + 6 + 4 * 51;
    return rel + "/" + std::string(258 - sofar - 1, 'e');
}

// What the walk and the drop take from the hostile tree: every regular file
// the rules let in, in folder-list and listing order, and nothing else;
// relative to the tree, with LONG for the long branch.
Texts hostileTreeFiles()
{
    // The top folder's files come first in listing order, then each walked folder's files in
    // folder-list order. The long branch is shown as LONG, and the "x" folder of 260 characters
    // gives its files but not its subfolder's.
    return {"\"quoted\" 'single'.doc",
            ".ro.doc",
            "alias.doc",
            "bad\xff\xfe.doc",
            "hash #1.doc",
            "line\nbreak.doc",
            "plain.doc",
            "two  spaces .doc",
            "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xe5\xa0\xb1\xe5\x91\x8a.doc",
            "dir #2 'q'/x.doc",
            "loop/inner.doc",
            "LONG/f.doc",
            "LONG/x/g.doc"};
}

void makeHostileTree(TempTree& tree)
{
    for (const char* name :
         {"plain.doc", "hash #1.doc", "two  spaces .doc", "line\nbreak.doc",
          "\"quoted\" 'single'.doc", "bad\xff\xfe.doc", "~$plain.doc",
          "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xe5\xa0\xb1\xe5\x91\x8a.doc"})
        tree.file(name);
    // Mode 0666 keeps the file writable even for the unprivileged user, so it reads as 34 there
    // too.
    tree.file(".~lock.plain.doc#", 0666); // writable by anyone: 34, left out
    tree.file(".ro.doc", 0444);           // 35, added
    tree.fifo("pipe.doc");
    tree.socket("socket");
    tree.link("pipelink.doc", "pipe.doc");
    tree.link("nulllink", "/dev/null");
    tree.link("dangling.doc", "nowhere.doc");
    tree.link("alias.doc", "plain.doc");

    tree.file("locked/secret.doc");
    // Owned by root and set to mode 0, it cannot be read by the child, so secret.doc never
    // appears.
    tree.chmod("locked", 0);
    tree.file("loop/inner.doc");
    tree.link("loop/again", "..");
    tree.link("loop/self", ".");
    tree.file("dir #2 'q'/x.doc");
    // Passed over with what is below them, by their names.
    tree.file("\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82/y.doc");
    tree.file("bad\xff"
              "dir/z.doc");
    tree.file("new\nline/n.doc");

    const std::string branch = longBranch(tree.root());
    tree.file(branch + "/f.doc");
    tree.file(branch + "/x/g.doc"); // 260 characters: its files, not its folders
    tree.file(branch + "/x/deeper/h.doc");
}

// The checks, as a user who cannot read the folder "locked".
void checkHostileTree(const std::string& root)
{
    PosixFileSystem fs;
    fake::FakeEnv fx;
    fx.fs = &fs;
    Env env = fx.env();
    // Paths under the long branch are rewritten to "LONG/..." before the general root stripping,
    // so the expected list stays independent of the root's length.
    const std::string branch = root + "/" + longBranch(root) + "/";
    const auto relative = [&](const Texts& paths) {
        Texts out;
        for (const auto& p : paths) {
            if (p.rfind(branch, 0) == 0)
                out.push_back("LONG/" + p.substr(branch.size()));
            else
                out.push_back(p.rfind(root + "/", 0) == 0 ? p.substr(root.size() + 1) : p);
        }
        return out;
    };

    fx.dialogs.inputs.push_back("*");
    fx.folderBrowser.result = root;
    PushButton4_Click(env);
    EXPECT_EQ(relative(fx.list.texts()), hostileTreeFiles());

    // A drop of the same tree, between special files dropped on their own.
    fx.list.clear();
    // The specials add nothing. The tree root expands to the same files as the walk, in the same
    // order, and plain.doc then follows on its own.
    ListView1_OLEDragDrop(env, {root + "/pipe.doc", root + "/socket", root + "/pipelink.doc", root,
                                root + "/nulllink", root + "/plain.doc"});
    Texts dropped = hostileTreeFiles();
    dropped.push_back("plain.doc");
    EXPECT_EQ(relative(fx.list.texts()), dropped);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST(FolderWalkAsUser, HostileTreeGivesExactlyItsRegularFiles)
{
    if (const char* root = std::getenv("DOCUVANE_TREE")) {
        ASSERT_NE(::geteuid(), 0u);
        checkHostileTree(root);
        if (!::testing::Test::HasFailure())
            std::ofstream(std::string(root) + "/passed") << "passed";
        return;
    }
    TempTree tree;
    makeHostileTree(tree);
    if (!dv::testing::runningAsRoot()) {
        checkHostileTree(tree.root());
        return;
    }
    tree.chmod("", 0777); // the child leaves its verdict there
    std::string why;
    const int status =
        dv::testing::runAsUnprivileged("FolderWalkAsUser.HostileTreeGivesExactlyItsRegularFiles",
                                       {"DOCUVANE_TREE=" + tree.root()}, why);
    if (status < 0)
        GTEST_SKIP() << "cannot run as an unprivileged user: " << why;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(tree.path("passed")))
        << "the unprivileged run did not pass";
}

// --- a scripted file system ---------------------------------------------------------

// Folders and files by path; attributes chosen freely; failures scripted.
class ScriptedFs : public FileSystem {
public:
    // Keys are normalized paths; bit 16 of the value marks a folder for openExisting and children.
    std::map<std::string, int> entries; // path without trailing "/" -> attributes
    // path -> (the one call, counted from 1, that fails; error number)
    std::map<std::string, std::pair<int, int>> attributeFailures;
    // The counter only advances for paths with a scripted failure, and only the Nth call fails;
    // calls after it succeed again.
    std::map<std::string, int> attributeCalls;
    // A folder listed here fails on every call for it, with the given error number.
    std::map<std::string, int> subFolderFailures;
    std::map<std::string, int> listFailures;

    // As the system reads a path: runs of "/" are one, no trailing "/".
    static std::string norm(const std::string& path)
    {
        std::string out;
        for (char c : path)
            if (c != '/' || out.empty() || out.back() != '/')
                out.push_back(c);
        if (out.size() > 1 && out.back() == '/')
            out.pop_back();
        return out;
    }
    std::string lastModified(const std::string&) override { return ""; }
    int attributes(const std::string& path) override
    {
        const std::string p = norm(path);
        auto fail = attributeFailures.find(p);
        if (fail != attributeFailures.end() && ++attributeCalls[p] == fail->second.first)
            throw Failure(fail->second.second, "scripted failure");
        auto it = entries.find(p);
        // A path with no entry throws FileNotFound.
        if (it == entries.end())
            throw Failure(err::FileNotFound, "File not found");
        return it->second;
    }
    bool openExisting(const std::string& path) override
    {
        auto it = entries.find(norm(path));
        // Only non-folder entries can be opened.
        return it != entries.end() && !(it->second & 16);
    }
    bool directoryEntryExists(const std::string& path) override
    {
        return entries.count(norm(path)) > 0;
    }
    bool isRootFolder(const std::string& path) override { return norm(path) == "/"; }
    // Gives the names directly under a folder: for "/r", "/r/A" qualifies but "/r/A/a.doc" does
    // not. dirs selects folders or files by bit 16, and the map gives ascending byte order.
    std::vector<std::string> children(const std::string& folder, bool dirs)
    {
        const std::string prefix = norm(folder) == "/" ? "/" : norm(folder) + "/";
        std::vector<std::string> out;
        for (const auto& [path, attrs] : entries)
            if (path.size() > prefix.size() && path.rfind(prefix, 0) == 0 &&
                path.find('/', prefix.size()) == std::string::npos && ((attrs & 16) != 0) == dirs)
                out.push_back(path.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> subFolderNames(const std::string& folder) override
    {
        auto fail = subFolderFailures.find(norm(folder));
        if (fail != subFolderFailures.end())
            throw Failure(fail->second, "scripted failure");
        return children(folder, true);
    }
    std::vector<std::string> listFiles(const std::string& folder,
                                       const std::string& pattern) override
    {
        auto fail = listFailures.find(norm(folder));
        if (fail != listFailures.end())
            throw Failure(fail->second, "scripted failure");
        std::vector<std::string> out;
        // Files are filtered with the product's own matchesPattern, so pattern rules are the same
        // as on a real disk.
        for (const auto& n : children(folder, false))
            if (matchesPattern(pattern, n))
                out.push_back(n);
        return out;
    }
};

class ScriptedWalkTest : public ::testing::Test {
protected:
    ScriptedFs fs;
    fake::FakeEnv fx;
    ScriptedWalkTest() { fx.fs = &fs; }

    Texts walk(const std::string& top)
    {
        Texts folders{top + "/"};
        Env e = fx.env();
        GetSubDirectories2016(e, folders, true);
        return folders;
    }
    Texts addAll(const std::string& chosen, const std::string& answer = "doc")
    {
        fx.dialogs.inputs.push_back(answer);
        fx.folderBrowser.result = chosen;
        Env e = fx.env();
        PushButton4_Click(e);
        return fx.list.texts();
    }
};

TEST_F(ScriptedWalkTest, HiddenSystemFoldersBelowTheChosenOneAreNotRead)
{
    // The values of S and J keep the walk from reading them, while N's value lets it in. Among the
    // files, h.doc (34) is left out, and hr.doc (35) and ho.doc (2) are added.
    fs.entries = {{"/r", 16},      {"/r/S", 22},       {"/r/S/x.doc", 32}, {"/r/S/in", 16},
                  {"/r/J", 1046},  {"/r/J/y.doc", 32}, {"/r/N", 18},       {"/r/N/n.doc", 32},
                  {"/r/N/in", 16}, {"/r/a.doc", 32},   {"/r/h.doc", 34},   {"/r/hr.doc", 35},
                  {"/r/ho.doc", 2}};
    EXPECT_EQ(walk("/r"), (Texts{"/r/", "/r/N/", "/r/N/in/"}));
    EXPECT_EQ(addAll("/r"), (Texts{"/r/a.doc", "/r/ho.doc", "/r/hr.doc", "/r/N/n.doc"}));

    // Chosen directly: its own files, nothing from below.
    fx.list.clear();
    // A folder chosen directly is listed and gives its own files, but its subfolder "in" is not
    // read.
    EXPECT_EQ(walk("/r/S"), (Texts{"/r/S/"}));
    EXPECT_EQ(addAll("/r/S"), (Texts{"/r/S/x.doc"}));
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(ScriptedWalkTest, DriveRootIsWalkedAndJoinedWithOneSeparator)
{
    // The root is walked even with a value that skips other folders. Joining the chosen "/" with
    // "/" gives "//" in the folder list, yet files are joined with one separator.
    fs.entries = {{"/", 22}, {"/a.doc", 32}, {"/d", 16}, {"/d/b.doc", 32}};
    EXPECT_EQ(walk("/"), (Texts{"//", "//d/"}));
    EXPECT_EQ(addAll("/"), (Texts{"/a.doc", "/d/b.doc"}));
}

struct SilentCase {
    const char* label;
    int number;
    bool removed;
};

class SilentFailureTest : public ScriptedWalkTest,
                          public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentFailureTest, FailuresAfterReadingBeganAreNotReported)
{
    fs.entries = {{"/r", 16}, {"/r/A", 16}, {"/r/A/a.doc", 32}, {"/r/B", 16}, {"/r/B/b.doc", 32}};
    // Both failures come after the first entry began reading its subfolders.
    fs.subFolderFailures["/r/A"] = GetParam().number;
    // The walk's third attributes call on /r/B is the one that fails.
    fs.attributeFailures["/r/B"] = {3, GetParam().number}; // its hidden-system test
    // PermissionDenied (70) and PathNotFound (76) remove both failing folders; another number
    // leaves them in. Neither case shows a box.
    const Texts expected = GetParam().removed ? Texts{"/r/"} : Texts{"/r/", "/r/A/", "/r/B/"};
    EXPECT_EQ(walk("/r"), expected);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Numbers, SilentFailureTest,
                         ::testing::Values(SilentCase{"PermissionDenied", 70, true},
                                           SilentCase{"PathNotFound", 76, true},
                                           SilentCase{"OtherIsDroppedButKept", 5, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptedWalkTest, FailureBeforeReadingIsReportedWithItsStep)
{
    fs.entries = {{"/r", 16}, {"/r/A", 16}};
    // IsFolder and the opening succeed; the hidden-system test fails.
    fs.attributeFailures["/r"] = {3, 5};
    EXPECT_EQ(walk("/r"), (Texts{"/r/"}));
    EXPECT_EQ(fx.dialogs.reportedSteps(), (std::vector<int>{116}));
    ASSERT_EQ(fx.dialogs.reports().size(), 1u);
    EXPECT_NE(fx.dialogs.reports()[0].text.find(
                  "\r\nin Brindlecap2021/08/31.AddFolder.GetSubDirectories2016 at line 116"),
              std::string::npos);
}

TEST_F(ScriptedWalkTest, FailureOfTheLastTestStillAppendsTheFolder)
{
    fs.entries = {{"/r", 16}, {"/r/A", 16}};
    // /r/A: IsFolder at level 1, opened, tested; IsFolder again; then fails.
    fs.attributeFailures["/r/A"] = {5, 5};
    EXPECT_EQ(walk("/r"), (Texts{"/r/", "/r/A/"}));
    EXPECT_EQ(fx.dialogs.reportedSteps(), (std::vector<int>{158}));
}

struct CommandFailure {
    const char* label;
    // arrange scripts one fake call to fail before the command runs; steps and added are what the
    // command must then report and add.
    std::function<void(fake::FakeEnv&)> arrange;
    std::vector<int> steps;
    Texts added;
};

class CommandFailureTest : public ScriptedWalkTest,
                           public ::testing::WithParamInterface<CommandFailure> {};

TEST_P(CommandFailureTest, ReportsTheStepAndGoesOn)
{
    fs.entries = {{"/r", 16}, {"/r/a.doc", 32}, {"/r/b.doc", 32}};
    GetParam().arrange(fx);
    EXPECT_EQ(addAll("/r"), GetParam().added);
    EXPECT_EQ(fx.dialogs.reportedSteps(), GetParam().steps);
    // Every report, whatever its step, names the command's procedure.
    for (const auto& box : fx.dialogs.reports())
        EXPECT_NE(box.text.find("in Mergewell2021/08/31.Form1.PushButton4_Click at line "),
                  std::string::npos);
}

// Each failure is reported under the step that was running, and whether files are still added
// depends on that step. A failed read of the extension or a failed browser adds nothing. A failure
// on the first append loses only a.doc.
INSTANTIATE_TEST_SUITE_P(
    Steps, CommandFailureTest,
    ::testing::Values(
        CommandFailure{
            "ReadingExtension", [](auto& f) { f.settings.failOn("get:Extension"); }, {100}, {}},
        CommandFailure{"SavingExtension",
                       [](auto& f) { f.settings.failOn("save:Extension"); },
                       {100},
                       {"/r/a.doc", "/r/b.doc"}},
        CommandFailure{"ReadingLastFolder",
                       [](auto& f) { f.settings.failOn("get:LastFolder"); },
                       {104},
                       {"/r/a.doc", "/r/b.doc"}},
        CommandFailure{"Browser", [](auto& f) { f.folderBrowser.failOn("browse"); }, {104}, {}},
        CommandFailure{"SavingLastFolder",
                       [](auto& f) { f.settings.failOn("save:LastFolder"); },
                       {334},
                       {"/r/a.doc", "/r/b.doc"}},
        CommandFailure{"Pointer",
                       [](auto& f) { f.window.failOn("setMousePointer", 1); },
                       {112},
                       {"/r/a.doc", "/r/b.doc"}},
        CommandFailure{
            "AppendingOneFile", [](auto& f) { f.list.failOn("add", 1); }, {132}, {"/r/b.doc"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptedWalkTest, FailedAttributeTestLetsTheFileIn)
{
    fs.entries = {{"/r", 16}, {"/r/a.doc", 34}};
    // The first attributes call on a 34 file fails, so it is reported at step 132 and the file is
    // let in, because the test never finished.
    fs.attributeFailures["/r/a.doc"] = {1, 5};
    EXPECT_EQ(addAll("/r"), (Texts{"/r/a.doc"}));
    EXPECT_EQ(fx.dialogs.reportedSteps(), (std::vector<int>{132}));
}

TEST_F(ScriptedWalkTest, DropPassesOverWhatVanishesOrCannotBeRead)
{
    fs.entries = {{"/gone", 16},    {"/r", 16},     {"/r/a.doc", 32}, {"/r/b.doc", 32}, {"/u", 16},
                  {"/u/x.doc", 32}, {"/f.doc", 32}, {"/r/.h", 34},    {"/r/~x", 32}};
    // /gone exists but fails when its attributes are read, /r/a.doc is listed but fails in the
    // same way, and listing /u is denied. All three are passed over silently.
    fs.attributeFailures["/gone"] = {1, err::PathNotFound};    // between the two queries
    fs.attributeFailures["/r/a.doc"] = {1, err::FileNotFound}; // after it was listed
    fs.listFailures["/u"] = err::PermissionDenied;
    Env e = fx.env();
    ListView1_OLEDragDrop(e, {"/gone", "/r", "/u", "/f.doc", "/missing.doc"});
    // The 34 file /r/.h and the "~" file are left out. /missing.doc has no entry and is kept as
    // given. No box or prompt is shown.
    EXPECT_EQ(fx.list.texts(), (Texts{"/r/b.doc", "/f.doc", "/missing.doc"}));
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    EXPECT_TRUE(fx.dialogs.prompts.empty());
}

} // namespace
} // namespace dv
