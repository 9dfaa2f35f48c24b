// The real program's "merge" command, run as a child process against the
// test office (it finds it through DOCUVANE_OFFICE_PIPE): exit status, what
// it tells on the error stream, and the stored document opened again.

#include "tests/office/OfficeHarness.h"
#include "tests/office/TestDocuments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dv::office_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// A child process that is killed and reaped on every way out.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::string& outFile,
          const std::string& errFile)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // No display: the command must not need one.
        std::vector<char*> env;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
                std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0)
                env.push_back(*entry);
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int failed =
            ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            throw std::runtime_error("cannot start " + arguments[0]);
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or -1 when it is still running after `limit`.
    int wait(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        closeAllDocuments();
        dir = makeTempDir("batch");
    }
    void TearDown() override { closeAllDocuments(); }

    Finished docuvane(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), DV_PROGRAM_PATH);
        Finished finished;
        {
            Child child(arguments, dir + "/stdout", dir + "/stderr");
            finished.status = child.wait(std::chrono::seconds(300));
        }
        finished.out = readFile(dir + "/stdout");
        finished.err = readFile(dir + "/stderr");
        return finished;
    }

    // The text of a stored document, opened again in the office.
    static std::string reopened(const std::string& path)
    {
        Reference<css::lang::XComponent> document = loadHidden(path);
        std::string text = textOf(document);
        uno::closeQuietly(document);
        return text;
    }

    // Each document's first and last words arrive, in the order given.
    static void expectInOrder(const std::string& text, const std::vector<TestDocument>& docs)
    {
        std::size_t at = 0;
        for (const auto& doc : docs) {
            for (const auto& word : {doc.first, doc.last}) {
                const auto found = text.find(word, at);
                ASSERT_NE(found, std::string::npos) << word << " of " << doc.path << " in\n"
                                                    << text;
                at = found;
            }
        }
    }

    static std::vector<std::string> pathsOf(const std::vector<TestDocument>& docs)
    {
        std::vector<std::string> paths;
        for (const auto& doc : docs)
            paths.push_back(doc.path);
        return paths;
    }

    std::string dir;
};

TEST_F(BatchTest, MergesEveryKindOfDocumentIntoEachFormatAndLeavesNothingOpen)
{
    const std::vector<TestDocument> docs = testDocuments().mergeable();
    for (const char* extension : {"odt", "docx", "pdf"}) {
        SCOPED_TRACE(extension);
        const std::string output = dir + "/merged." + extension;
        std::vector<std::string> arguments{"merge", "-o", output};
        for (const auto& path : pathsOf(docs))
            arguments.push_back(path);

        const Finished run = docuvane(arguments);

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(std::to_string(docs.size()) + " merged, 0 failed\n"));
        // Not a terminal: plain lines, one per document.
        EXPECT_THAT(run.err, HasSubstr("[1/6] " + docs[0].path + "\n"));
        EXPECT_THAT(run.err, Not(HasSubstr("\r")));
        EXPECT_EQ(openComponentCount(), 0);
        const std::string bytes = readFile(output);
        if (std::string(extension) == "pdf") {
            EXPECT_TRUE(bytes.starts_with("%PDF-"));
            EXPECT_THAT(bytes.substr(bytes.size() - 16), HasSubstr("%%EOF"));
        } else {
            EXPECT_TRUE(bytes.starts_with("PK"));
            expectInOrder(reopened(output), docs);
        }
    }
}

TEST_F(BatchTest, BadFilesAreListedWithTheirReasonsAndTheRestIsStored)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";

    const Finished run =
        docuvane({"merge", "-o", output, docs.word97.path, docs.notADocument, docs.image.path});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("2 merged, 1 failed:\n  " + docs.notADocument +
                                   ": Not a document the office can read"));
    EXPECT_THAT(run.err, HasSubstr("written: " + output));
    expectInOrder(reopened(output), {docs.word97, docs.image});
    EXPECT_EQ(openComponentCount(), 0);
}

TEST_F(BatchTest, InputsThatCannotBeUsedStopTheRunBeforeAnyMerging)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    writeFile(dir + "/list.txt", docs.missing + "\n");

    const Finished run =
        docuvane({"merge", "-o", output, docs.word97.path, dir, "@" + dir + "/list.txt"});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "docuvane: " + dir + ": is a folder, not a document\ndocuvane: " +
                           docs.missing + ": no such file\n");
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(openComponentCount(), 0);
}

TEST_F(BatchTest, NamesThatAreNotUtf8ReachTheirFiles)
{
    const TestDocuments& docs = testDocuments();
    const std::string odd = dir + "/caf\xE9 \xFF.doc";
    std::filesystem::copy_file(docs.word97.path, odd);
    const std::string output = dir + "/l\xE9.odt";

    const Finished run = docuvane({"merge", "-o", output, odd});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[1/1] " + odd + "\n"));
    EXPECT_THAT(run.err, HasSubstr("written: " + output + "\n"));
    expectInOrder(reopened(output), {docs.word97});
}

TEST_F(BatchTest, AnInputIsNeverOverwrittenEvenWithForce)
{
    const TestDocuments& docs = testDocuments();
    const std::string same = dir + "/same.docx";
    std::filesystem::copy_file(docs.tableAtStart.path, same);
    const std::string before = readFile(same);

    const Finished run = docuvane({"merge", "--force", "-o", same, same, docs.word97.path});

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "docuvane: " + same +
                           " is also one of the documents to merge; it is never replaced\n");
    EXPECT_EQ(readFile(same), before);
}

// Killed while the office stores: the output is either not there or whole,
// never a part of a document.
TEST_F(BatchTest, AnOutputIsNeverLeftPartWritten)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    std::vector<std::string> arguments{DV_PROGRAM_PATH, "merge", "-o", output};
    for (int copy = 0; copy < 8; ++copy)
        for (const auto& doc : docs.mergeable())
            arguments.push_back(doc.path);
    {
        Child child(arguments, dir + "/stdout", dir + "/stderr");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (readFile(dir + "/stderr").find("storing ") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The child's destructor kills it with SIGKILL: no cleanup of its own runs.
    }
    closeAllDocuments();
    if (std::filesystem::exists(output))
        expectInOrder(reopened(output), docs.mergeable());
    else
        SUCCEED() << "killed before the output was in place";
}

TEST_F(BatchTest, AListFileNamesDocumentsRelativeToItsFolder)
{
    const TestDocuments& docs = testDocuments();
    const std::string listDir = makeTempDir("batch-list");
    std::filesystem::copy_file(docs.tableAtEnd.path, listDir + "/end table.rtf");
    writeFile(listDir + "/list.txt",
              docs.nonLatin.path + "\n\nend table.rtf\r\n" + docs.tableAtStart.path + "\n");
    const std::string output = dir + "/from list.docx";

    const Finished run = docuvane({"merge", "@" + listDir + "/list.txt", "-o", output});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[2/3] " + listDir + "/end table.rtf\n"));
    expectInOrder(reopened(output), {docs.nonLatin, docs.tableAtEnd, docs.tableAtStart});
}

TEST_F(BatchTest, AnExistingOutputIsKeptWithoutForceAndReplacedWithIt)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    writeFile(output, "earlier work");

    const Finished refused = docuvane({"merge", "-o", output, docs.word97.path});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("exists; --force replaces it"));
    EXPECT_EQ(readFile(output), "earlier work");

    const Finished forced = docuvane({"merge", "--force", "-o", output, docs.word97.path});
    EXPECT_EQ(forced.status, 0) << forced.err;
    expectInOrder(reopened(output), {docs.word97});
}

TEST_F(BatchTest, UsageHelpAndVersionNeedNoOffice)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"merge", testDocuments().word97.path}, 2, "", "-o OUT"},
        {{"merge", "-o", dir + "/x.odt", "--keep-everything", "a.doc"}, 2, "", "keep-everything"},
        {{"merge", "-o", dir + "/x.txt", testDocuments().word97.path},
         2,
         "",
         ".odt, .docx or .pdf"},
        {{"--help"}, 0, "merge", ""},
        {{"merge", "--help"}, 0, "docuvane merge [OPTION...] -o OUT FILE...", ""},
        // Mistakes: one line with the reason, the hint, no window, no crash.
        {{"mrege", "-o", dir + "/x.odt", "a.doc"},
         2,
         "",
         "did you mean 'merge'?\nTry 'docuvane --help'"},
        {{"--bogus"}, 2, "", "docuvane: unknown option --bogus\nTry 'docuvane --help'"},
        {{"-o", dir + "/x.odt", "merge", "a.doc"}, 2, "", "goes after it: docuvane merge -o OUT"},
        {{"--version"}, 0, "docuvane 1.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const Finished run = docuvane(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out));
        EXPECT_THAT(run.err, HasSubstr(c.err));
        EXPECT_FALSE(std::filesystem::exists(dir + "/x.odt"));
    }
}

} // namespace
} // namespace dv::office_test
