// The POSIX file system on real temporary trees: the attribute word, the
// listing order, wildcards, and the failures it throws.

#include "platform/Failure.h"
#include "platform/posix/PosixFileSystem.h"
#include "tests/unit/folder_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace dv {
namespace {

using Texts = std::vector<std::string>;
using dv::testing::TempTree;

// Each test gets a fresh file system object and its own temporary tree, which is removed along
// with the fixture.
class PosixFsTest : public ::testing::Test {
protected:
    PosixFileSystem fs;
    TempTree tree;
};

TEST_F(PosixFsTest, AttributeWordFromPosixFacts)
{
    tree.dir("dir");
    tree.dir(".hiddendir");
    tree.file("file.doc");
    tree.file(".dotfile", 0644);
    tree.file(".readonly", 0444);
    tree.file("readonly.doc", 0444);
    tree.link("dirlink", "dir");
    tree.link("filelink", "file.doc");
    tree.link(".dotlink", "file.doc");
    tree.link("dangling", "nowhere");
    // Per the rows, a plain file gives 32 and a directory gives 16. A leading dot in the entry's
    // own name adds 2 and mode 0444 adds 1, so .readonly is 32+2+1=35. A symbolic link adds 1024
    // to what its target gives, and a dangling link counts as a plain file, giving 1056. A
    // trailing slash changes nothing.
    struct Row {
        const char* path;
        int attrs;
    } rows[] = {{"dir", 16},        {"dir/", 16},       {".hiddendir", 18},   {"file.doc", 32},
                {".dotfile", 34},   {".readonly", 35},  {"readonly.doc", 33}, {"dirlink", 1040},
                {"dirlink/", 1040}, {"filelink", 1056}, {".dotlink", 1058},   {"dangling", 1056}};
    for (const auto& row : rows)
        EXPECT_EQ(fs.attributes(tree.path(row.path)), row.attrs) << row.path;
    // The root has no name that could start with a dot, so it reads as a plain directory.
    EXPECT_EQ(fs.attributes("/"), 16);
}

TEST_F(PosixFsTest, FailuresCarryTheirNumbers)
{
    tree.file("file");
    // Runs the action and returns the Failure's number, or 0 when nothing was thrown, so a missing
    // throw shows up as a mismatch.
    const auto number = [](auto&& f) {
        try {
            f();
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0;
    };
    // A missing leaf gives FileNotFound for attributes and lastModified. A folder operation on a
    // missing path or a non-folder, and any path that runs through a file, gives PathNotFound. An
    // empty path counts as a missing file.
    EXPECT_EQ(number([&] { fs.attributes(tree.path("missing")); }), err::FileNotFound);
    EXPECT_EQ(number([&] { fs.attributes(""); }), err::FileNotFound);
    EXPECT_EQ(number([&] { fs.attributes(tree.path("file/x")); }), err::PathNotFound);
    EXPECT_EQ(number([&] { fs.subFolderNames(tree.path("missing")); }), err::PathNotFound);
    EXPECT_EQ(number([&] { fs.subFolderNames(tree.path("file")); }), err::PathNotFound);
    EXPECT_EQ(number([&] { fs.listFiles(tree.path("missing"), "*.*"); }), err::PathNotFound);
    EXPECT_EQ(number([&] { fs.lastModified(tree.path("missing")); }), err::FileNotFound);
}

TEST_F(PosixFsTest, OpenExistingIsForFilesThatResolve)
{
    tree.dir("dir");
    tree.file("file");
    tree.file("locked", 0);
    tree.link("filelink", "file");
    tree.link("dirlink", "dir");
    tree.link("dangling", "nowhere");
    // openExisting is true only for a path that ends, after following links, at a file;
    // directories, links to directories, dangling links, missing paths and the empty path all give
    // false.
    EXPECT_TRUE(fs.openExisting(tree.path("file")));
    EXPECT_TRUE(fs.openExisting(tree.path("locked"))); // no access is asked for
    EXPECT_TRUE(fs.openExisting(tree.path("filelink")));
    EXPECT_FALSE(fs.openExisting(tree.path("dir")));
    EXPECT_FALSE(fs.openExisting(tree.path("dirlink")));
    EXPECT_FALSE(fs.openExisting(tree.path("dangling")));
    EXPECT_FALSE(fs.openExisting(tree.path("missing")));
    EXPECT_FALSE(fs.openExisting(""));

    // directoryEntryExists looks at the entry itself, so a dangling link exists even though it
    // opens as nothing.
    EXPECT_TRUE(fs.directoryEntryExists(tree.path("dir")));
    EXPECT_TRUE(fs.directoryEntryExists(tree.path("dir/")));
    EXPECT_TRUE(fs.directoryEntryExists(tree.path("dangling")));
    EXPECT_FALSE(fs.directoryEntryExists(tree.path("missing")));

    // A path made only of slashes is a root; the empty path is not.
    EXPECT_TRUE(fs.isRootFolder("/"));
    EXPECT_TRUE(fs.isRootFolder("//"));
    EXPECT_FALSE(fs.isRootFolder("/tmp"));
    EXPECT_FALSE(fs.isRootFolder(""));
}

TEST_F(PosixFsTest, OnlyRegularFilesOpenAsFiles)
{
    // Opening a FIFO blocks until a writer comes, and a socket or a device
    // is no document: none of them is a file, nor is a link to one.
    tree.file("file.doc");
    tree.fifo("pipe.doc");
    tree.socket("socket.doc");
    tree.link("filelink.doc", "file.doc");
    tree.link("pipelink.doc", "pipe.doc");
    tree.link("nulllink.doc", "/dev/null");
    Texts special = {"pipe.doc", "socket.doc", "pipelink.doc", "nulllink.doc"};
    // Making a device node may not be permitted, so it is checked only when the tree manages to
    // create one.
    if (tree.device("device.doc"))
        special.push_back("device.doc");
    // Links are listed whatever they lead to, as a dangling one is; opening
    // is what tells them apart.
    EXPECT_EQ(fs.listFiles(tree.root(), "*.doc"),
              (Texts{"file.doc", "filelink.doc", "nulllink.doc", "pipelink.doc"}));
    // A second instance that has never listed the folder must give the same answers, so
    // openExisting cannot depend on what an earlier listing remembered.
    PosixFileSystem fresh;
    for (const char* name : {"file.doc", "filelink.doc"}) {
        EXPECT_TRUE(fs.openExisting(tree.path(name))) << name;
        EXPECT_TRUE(fresh.openExisting(tree.path(name))) << name;
    }
    for (const auto& name : special) {
        EXPECT_FALSE(fs.openExisting(tree.path(name))) << name;
        EXPECT_FALSE(fresh.openExisting(tree.path(name))) << name;
        EXPECT_TRUE(fs.directoryEntryExists(tree.path(name))) << name;
    }
    EXPECT_FALSE(fs.openExisting("/dev/null"));
    // Special files and links to files are not counted as subfolders.
    EXPECT_TRUE(fs.subFolderNames(tree.root()).empty());
}

TEST(ListingOrder, AsAWindowsFileSystemListsNames)
{
    // Compared in upper case, so "_" and "[" come after the letters; equal
    // names in upper case keep byte order; shorter first on a common prefix.
    const Texts sorted = {"A",
                          "a",
                          "b",
                          "B.doc",
                          "E",
                          "Z",
                          "[x",
                          "_a",
                          "\xc3\x89", // É
                          "\xc3\xa9" /* é */,
                          "\xc3\xa9t\xc3\xa9",
                          "\xd0\x96"};
    // Five fixed seeds give varied input orders that are still the same on every run.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        Texts names = sorted;
        std::shuffle(names.begin(), names.end(), std::mt19937(seed));
        sortListing(names);
        EXPECT_EQ(names, sorted);
    }
}

TEST_F(PosixFsTest, ListingsAreSortedAndSeparateFilesFromFolders)
{
    for (const char* f : {"b.doc", "A.doc", "a.doc", ".hidden.doc", "c.txt", "Z.DOC"})
        tree.file(f);
    tree.dir("sub.doc");
    tree.dir("Beta");
    tree.dir("alpha");
    tree.link("link.doc", "a.doc");
    tree.link("dirlink.doc", "sub.doc");
    tree.link("dangling.doc", "nowhere");
    // The hidden file is listed and sorts first. Z.DOC matches *.doc despite its case, and c.txt
    // fails the pattern. The directory sub.doc and the link to it are left out, while the dangling
    // link is kept.
    EXPECT_EQ(fs.listFiles(tree.root(), "*.doc"), (Texts{".hidden.doc", "A.doc", "a.doc", "b.doc",
                                                         "dangling.doc", "link.doc", "Z.DOC"}));
    EXPECT_EQ(fs.subFolderNames(tree.root()), (Texts{"alpha", "Beta", "dirlink.doc", "sub.doc"}));
    // A trailing slash on the folder path gives the same listing.
    EXPECT_EQ(fs.subFolderNames(tree.root() + "/"), fs.subFolderNames(tree.root()));
}

TEST_F(PosixFsTest, LinksBackIntoTheirOwnPathAreNotSubfolders)
{
    tree.dir("a/b");
    tree.dir("other");
    tree.link("a/b/self", ".");
    tree.link("a/b/parent", "..");
    tree.link("a/b/top", tree.root());
    tree.link("a/b/slash", "/");
    tree.link("a/b/other", "../../other");
    // self, parent, top and slash each lead back to b or to a folder above it on the path, so only
    // other, which leads sideways, counts as a subfolder.
    EXPECT_EQ(fs.subFolderNames(tree.path("a/b")), (Texts{"other"}));
    // Reached through a link, the path walked is what counts: "parent" leads
    // off that path once, and its way back is caught one level further on.
    tree.link("c", "a/b");
    EXPECT_EQ(fs.subFolderNames(tree.path("c")), (Texts{"other", "parent"}));
    EXPECT_EQ(fs.subFolderNames(tree.path("c/parent/b")), (Texts{"other"}));
}

TEST_F(PosixFsTest, ChecksAfterAListingAgreeWithTheDisk)
{
    tree.file("a.doc");
    tree.file(".ro.doc", 0444);
    tree.file("b.doc");
    tree.dir("sub");
    ASSERT_EQ(fs.listFiles(tree.root(), "*.doc"), (Texts{".ro.doc", "a.doc", "b.doc"}));
    ASSERT_EQ(fs.subFolderNames(tree.root()), (Texts{"sub"}));
    // Answers from what the listings read equal those from the disk.
    PosixFileSystem fresh;
    for (const char* name : {"a.doc", ".ro.doc", "b.doc", "sub", "sub/"}) {
        // Comparing against a fresh instance shows that values kept from the listings match a
        // direct look at the disk.
        EXPECT_EQ(fs.attributes(tree.path(name)), fresh.attributes(tree.path(name))) << name;
        EXPECT_EQ(fs.openExisting(tree.path(name)), fresh.openExisting(tree.path(name))) << name;
    }
    // A new listing sees what changed since the last one.
    std::filesystem::remove(tree.path("b.doc"));
    std::filesystem::remove(tree.path("sub"));
    // sub changes from a folder into a file with the same name, so any folder status held from the
    // earlier listing must not survive into the next one.
    tree.file("sub");
    EXPECT_EQ(fs.listFiles(tree.root(), "*"), (Texts{".ro.doc", "a.doc", "sub"}));
    EXPECT_FALSE(fs.openExisting(tree.path("b.doc")));
    EXPECT_TRUE(fs.subFolderNames(tree.root()).empty());
    EXPECT_EQ(fs.attributes(tree.path("sub")), 32);
    EXPECT_TRUE(fs.openExisting(tree.path("sub")));
    // Paths that only look alike are not taken for listed ones.
    EXPECT_THROW(fs.attributes(tree.path("a.doc/")), Failure);
    EXPECT_FALSE(fs.openExisting(tree.path("a.doc/")));
}

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

// The rows show that matching ignores case, including in the multi-byte rows; that ? stands for
// one character whatever its byte length; that *.* matches names without a dot; that a.* also
// matches a bare a; and that a trailing space in the pattern must match literally.
TEST_P(PatternTest, Matches)
{
    EXPECT_EQ(matchesPattern(GetParam().pattern, GetParam().name), GetParam().matches)
        << GetParam().pattern << " against " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, PatternTest,
    ::testing::Values(PatternCase{"*.doc", "REPORT.DOC", true},
                      PatternCase{"*.doc", "report.docx", false},
                      PatternCase{"*.doc", "a.b.doc", true}, PatternCase{"*.doc", "doc", false},
                      PatternCase{"*.*", "README", true}, PatternCase{"*.*", ".profile", true},
                      PatternCase{"*.*", "a.b", true}, PatternCase{"*.do*", "report.DOCX", true},
                      PatternCase{"*.do?", "x.dot", true}, PatternCase{"*.do?", "x.do", false},
                      PatternCase{"*..doc", "f..doc", true}, PatternCase{"*..doc", "f.doc", false},
                      PatternCase{"*.doc ", "a.doc", false},
                      PatternCase{"*.\xc3\xa9t\xc3\xa9", "x.\xc3\x89T\xc3\x89", true},
                      PatternCase{"?.doc", "\xc3\xa9.doc", true}, // one character, two bytes
                      PatternCase{"*.\xd0\xb4", "x.\xd0\x94", true}, PatternCase{"a.*", "a", true},
                      PatternCase{"a.*", "ab", false}, PatternCase{"*", "anything.at.all", true}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

} // namespace
} // namespace dv
