// The real program's "merge" command, run as a child process against the
// test office (it finds it through DOCUVANE_OFFICE_PIPE): exit status, what
// it tells on the error stream, and the stored document opened again.

#include "tests/office/OfficeHarness.h"
#include "tests/office/TestDocuments.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/linguistic2/LinguProperties.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The calling process's environment, copied entry by entry into each child's unless overridden.
extern char** environ;

namespace dv::office_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What a finished run left: its exit status as Child::wait reports it, and the whole text of its
// stdout and stderr files.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// A child process that is killed and reaped on every way out.
class Child {
public:
    // `environment`: variables set ("NAME=value") or left out ("NAME") on
    // top of the test's own, which has no display.
    Child(const std::vector<std::string>& arguments, const std::string& outFile,
          const std::string& errFile, const std::vector<std::string>& environment = {})
    {
        // posix_spawn wants mutable char pointers; they point into `arguments`, and argv[0] is
        // used as the path itself, with no search of PATH.
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // True when an inherited entry names a variable that `environment` sets or removes: for
        // "TMPDIR=/x" or plain "TMPDIR" the name is TMPDIR, and the '=' in the compared prefix
        // keeps an inherited TMPDIRS from matching.
        auto changed = [&](const char* entry) {
            for (const auto& change : environment) {
                const std::string name = change.substr(0, change.find('='));
                if (std::strncmp(entry, (name + "=").c_str(), name.size() + 1) == 0)
                    return true;
            }
            return false;
        };
        // No display: the command must not need one.
        m_environment = {"DISPLAY", "WAYLAND_DISPLAY"};
        // env holds pointers into these strings, so they live in the member; entries without '='
        // only remove, which is how both display variables are dropped and never set.
        m_environment.insert(m_environment.end(), environment.begin(), environment.end());
        std::vector<char*> env;
        // Inherited entries come first, minus both display variables and anything overridden; the
        // replacements follow.
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
                std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0 && !changed(*entry))
                env.push_back(*entry);
        for (auto& change : m_environment)
            if (change.find('=') != std::string::npos)
                env.push_back(change.data());
        env.push_back(nullptr);
        // The child's stdout and stderr are opened on the two files and truncated, so each run's
        // text starts empty; stdin is inherited.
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
    // Runs only for a child that wait() has not reaped: SIGKILL, then waitpid, so no process or
    // zombie outlives the object, even when an assertion ends the test early.
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    void signal(int number) { ::kill(m_pid, number); }

    // The exit status, or -1 when it is still running after `limit`.
    int wait(std::chrono::seconds limit)
    {
        // Looked at once at least, so a limit of 0 polls.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            // WNOHANG returns at once while it runs; once reaped, m_pid is set to -1 so the
            // destructor leaves it alone.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // A death by signal maps as a shell reports it: SIGTERM (15) gives 143 and SIGKILL
                // (9) gives 137, the same values a program exiting with 128 plus the number gives.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            // Polls every 20 ms until the limit is reached.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t m_pid = -1;
    std::vector<std::string> m_environment;
};

// The command line of a process, its NUL-separated arguments joined by spaces.
std::string commandLineOf(const std::string& pid)
{
    // Each argument ends with a NUL, so the text ends with a space: the arguments sh and -c become
    // "sh -c ".
    std::string text = readFile("/proc/" + pid + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// "pid (name) state ppid pgrp ...": the process group, or -1.
pid_t processGroupOf(const std::string& pid)
{
    const std::string stat = readFile("/proc/" + pid + "/stat");
    // Searched from the end, since the name in parentheses may itself hold spaces or ')'; the
    // fields after it are state, parent and group, in that order.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    pid_t group = -1;
    rest >> state >> parent >> group;
    return group;
}

// Processes whose command line holds `needle`, by process group, with their command lines.
std::map<pid_t, std::string> processGroupsWith(const std::string& needle)
{
    std::map<pid_t, std::string> groups;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only the numeric entries of /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line = commandLineOf(pid);
        if (line.find(needle) == std::string::npos)
            continue;
        // Where its standard streams go.
        line += "streams:";
        for (const char* fd : {"0", "1", "2"})
            line += " " + std::filesystem::read_symlink("/proc/" + pid + "/fd/" + fd, ec).string();
        // The lines of processes in one group are joined under that group, one per line; a process
        // whose stat cannot be parsed is left out.
        if (const pid_t group = processGroupOf(pid); group > 0)
            groups[group] += line + "\n";
    }
    return groups;
}

// True while any process of the group has not ended; a zombie, state Z, has exited and only waits
// to be reaped, so it does not count.
bool processGroupLives(pid_t group)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile("/proc/" + pid + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        pid_t processGroup = -1;
        rest >> state >> parent >> processGroup;
        if (processGroup == group && state != "Z")
            return true;
    }
    return false;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts and ends with no document open in the shared office, so the
        // openComponentCount() checks see only what the run left.
        closeAllDocuments();
        dir = makeTempDir("batch");
    }
    void TearDown() override { closeAllDocuments(); }

    Finished docuvane(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        // The program path becomes argv[0], which Child also uses as the file to run.
        arguments.insert(arguments.begin(), DV_PROGRAM_PATH);
        // The test office is shared rather than started per run.
        environment.push_back("DOCUVANE_MERGE_PIPE=" + TestOffice::instance().pipe());
        Finished finished;
        {
            // The inner scope ends the child (killed if it outlived the 300 s limit, with status
            // -1) before its output files are read.
            Child child(arguments, dir + "/stdout", dir + "/stderr", environment);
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
        // Each word is searched from where the previous one was found, so for documents A then B
        // the text must hold A's first, A's last, B's first and B's last in that order; an ASSERT
        // here ends only this helper, not the test.
        std::size_t at = 0;
        for (const auto& doc : docs) {
            for (const auto& word : {doc.first, doc.last}) {
                const auto found = text.find(word, at);
                ASSERT_NE(found, std::string::npos) << word << " of " << doc.path << " in\n"
                                                    << text;
                // Kept at the match's start, not past it, so a document whose first and last words
                // are the same word still passes.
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
    // One run per output format, over the same inputs.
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
        // A carriage return would mean a line redrawn in place, as for a terminal.
        EXPECT_THAT(run.err, Not(HasSubstr("\r")));
        EXPECT_EQ(openComponentCount(), 0);
        const std::string bytes = readFile(output);
        // A PDF starts with %PDF- and has %%EOF within its last 16 bytes; the other two formats
        // are zip packages starting with PK, checked further by their text.
        if (std::string(extension) == "pdf") {
            EXPECT_TRUE(bytes.starts_with("%PDF-"));
            EXPECT_THAT(bytes.substr(bytes.size() - 16), HasSubstr("%%EOF"));
        } else {
            EXPECT_TRUE(bytes.starts_with("PK"));
            expectInOrder(reopened(output), docs);
        }
    }
}

TEST_F(BatchTest, TheStoredPageCountIsThatOfTheLaidOutDocument)
{
    // Laid out only once, before storing: the count in the file is still right.
    const std::vector<std::string> paths = pathsOf(testDocuments().mergeable());
    std::map<std::string, std::string> outputs;
    for (const char* extension : {"odt", "pdf"}) {
        outputs[extension] = dir + "/paged." + extension;
        std::vector<std::string> arguments{"merge", "--between=page", "-o", outputs[extension]};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        // The check below expects at least one page per input from these page-separated runs.
        ASSERT_EQ(docuvane(arguments).status, 0);
    }
    const std::string pdf = readFile(outputs["pdf"]);
    int pdfPages = 0;
    // Counts each "/Type/Page/"; the page tree's "/Type/Pages" does not match, because an 's'
    // stands where the slash is needed.
    for (auto at = pdf.find("/Type/Page/"); at != std::string::npos;
         at = pdf.find("/Type/Page/", at + 1))
        ++pdfPages;
    EXPECT_GE(pdfPages, static_cast<int>(paths.size()));

    Reference<css::lang::XComponent> document = loadHidden(outputs["odt"]);
    const css::uno::Sequence<css::beans::NamedValue> statistics =
        Reference<css::document::XDocumentPropertiesSupplier>(document, css::uno::UNO_QUERY_THROW)
            ->getDocumentProperties()
            ->getDocumentStatistics();
    uno::closeQuietly(document);
    // Stays 0 if the statistics hold no PageCount, which then fails against a nonzero PDF count.
    sal_Int32 stored = 0;
    for (const auto& value : statistics)
        if (value.Name == "PageCount")
            value.Value >>= stored;
    EXPECT_EQ(stored, pdfPages);
}

// The office's aids for someone typing, which a run pauses.
struct TypingAids {
    bool spelling = false;
    bool collectingWords = false;
    bool operator==(const TypingAids&) const = default;
};

Reference<css::beans::XPropertySet> completionSettings()
{
    // A NamedValue "nodepath" selects the Writer word-completion node for the configuration
    // provider.
    const css::uno::Any node(css::beans::NamedValue(
        "nodepath", css::uno::Any(rtl::OUString("/org.openoffice.Office.Writer/AutoFunction/"
                                                "Completion"))));
    const auto context = TestOffice::instance().context();
    // An update access rather than a read-only one, so setTypingAids can write through the same
    // node.
    return Reference<css::beans::XPropertySet>(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationUpdateAccess",
            css::uno::Sequence<css::uno::Any>(&node, 1)),
        css::uno::UNO_QUERY_THROW);
}

TypingAids typingAids()
{
    TypingAids aids;
    aids.spelling = css::linguistic2::LinguProperties::create(TestOffice::instance().context())
                        ->getIsSpellAuto();
    // The Any's value goes into the bool; if it holds no boolean, the field keeps false.
    completionSettings()->getPropertyValue("CollectWords") >>= aids.collectingWords;
    return aids;
}

void setTypingAids(const TypingAids& aids)
{
    css::linguistic2::LinguProperties::create(TestOffice::instance().context())
        ->setIsSpellAuto(aids.spelling);
    const Reference<css::beans::XPropertySet> completion = completionSettings();
    completion->setPropertyValue("CollectWords", css::uno::Any(aids.collectingWords));
    // Without commitChanges the changed value is not written back to the configuration.
    Reference<css::util::XChangesBatch>(completion, css::uno::UNO_QUERY_THROW)->commitChanges();
}

TEST_F(BatchTest, AnOfficesTypingAidsAreAsTheyWereAfterTheRun)
{
    // Paused while the run merges, given back each as it was.
    const TypingAids office = typingAids();
    const std::vector<std::string> paths = pathsOf(testDocuments().mergeable());
    // Two settings with each aid in both states, so a run that switches an aid instead of giving
    // it back shows in one of them.
    for (const TypingAids before : {TypingAids{true, false}, TypingAids{false, true}}) {
        setTypingAids(before);
        // The name differs by the spelling flag, aids1.odt then aids0.odt, so the second run does
        // not meet the first run's output and get refused without --force.
        const std::string output = dir + "/aids" + std::to_string(before.spelling) + ".odt";
        EXPECT_EQ(docuvane({"merge", "-o", output, paths[0], paths[1]}).status, 0);
        EXPECT_EQ(typingAids(), before);
    }
    setTypingAids(office);
}

TEST_F(BatchTest, BadFilesAreListedWithTheirReasonsAndTheRestIsStored)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";

    // A document the office fails to load, after one it loaded, leaves the
    // hidden frame they share fit for the next (the office crashed there).
    const Finished run =
        docuvane({"merge", "--jobs", "1", "-o", output, docs.word97.path, docs.truncated,
                  docs.passwordProtected, docs.notADocument, docs.image.path});

    EXPECT_EQ(run.status, 1) << run.err;
    // The summary counts two merged and three failed, then lists each failure with its path and
    // reason, the damaged file first.
    EXPECT_THAT(run.err, HasSubstr("2 merged, 3 failed:\n  " + docs.truncated +
                                   ": The document is damaged and cannot be read"));
    EXPECT_THAT(run.err, HasSubstr(docs.passwordProtected + ": The document is protected"));
    EXPECT_THAT(run.err, HasSubstr(docs.notADocument + ": Not a document the office can read"));
    EXPECT_THAT(run.err, HasSubstr("written: " + output));
    // Only the two good documents reach the output, in the order given.
    expectInOrder(reopened(output), {docs.word97, docs.image});
    EXPECT_EQ(openComponentCount(), 0);
}

TEST_F(BatchTest, InputsThatCannotBeUsedStopTheRunBeforeAnyMerging)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    // The list names a file that does not exist, a second kind of unusable input beside the folder
    // given directly.
    writeFile(dir + "/list.txt", docs.missing + "\n");

    const Finished run =
        docuvane({"merge", "-o", output, docs.word97.path, dir, "@" + dir + "/list.txt"},
                 {"DOCUVANE_SOFFICE=/nonexistent/soffice"});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "docuvane: " + dir +
                           ": is a folder, not a document\ndocuvane: " + docs.missing +
                           ": no such file\ndocuvane: the office is not installed: "
                           "/nonexistent/soffice was not found (install LibreOffice Writer: "
                           "apt install libreoffice-writer)\n");
    // Nothing was merged, so no output exists.
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(openComponentCount(), 0);
}

TEST_F(BatchTest, NamesThatAreNotUtf8ReachTheirFiles)
{
    const TestDocuments& docs = testDocuments();
    // 0xE9 followed by a space, and a lone 0xFF, are not valid UTF-8, so these names work only if
    // they are passed on as raw bytes.
    const std::string odd = dir + "/caf\xE9 \xFF.doc";
    std::filesystem::copy_file(docs.word97.path, odd);
    const std::string output = dir + "/l\xE9.odt";

    const Finished run = docuvane({"merge", "-o", output, odd});

    EXPECT_EQ(run.status, 0) << run.err;
    // The progress and result lines repeat both names byte for byte.
    EXPECT_THAT(run.err, HasSubstr("[1/1] " + odd + "\n"));
    EXPECT_THAT(run.err, HasSubstr("written: " + output + "\n"));
    expectInOrder(reopened(output), {docs.word97});
}

TEST_F(BatchTest, AnInputIsNeverOverwrittenEvenWithForce)
{
    const TestDocuments& docs = testDocuments();
    const std::string same = dir + "/same.docx";
    // A copy, so the test never touches the shared test document.
    std::filesystem::copy_file(docs.tableAtStart.path, same);
    const std::string before = readFile(same);

    // The output is also the first input; --force must not allow that.
    const Finished run = docuvane({"merge", "--force", "-o", same, same, docs.word97.path});

    // Status 2, like the refusal of an existing output and the usage mistakes below.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "docuvane: " + same +
                           " is also one of the documents to merge; it is never replaced\n");
    // Compared byte for byte with the copy read before the run.
    EXPECT_EQ(readFile(same), before);
}

// A full disk, as the office meets it while storing: told in a user's words,
// not in the office's ("SfxBaseModel::impl_store ... 0x20d").
TEST_F(BatchTest, AFullDiskIsToldInAUsersWords)
{
    const std::string small = dir + "/small";
    std::filesystem::create_directory(small);
    // A file system of 16 KB: the checks' probe file fits, the document does not.
    if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Its destructor unmounts on every way out of the test, whatever the checks found.
    struct Unmount {
        std::string path;
        ~Unmount() { (void)std::system(("umount '" + path + "'").c_str()); }
    } unmount{small};
    const TestDocuments& docs = testDocuments();

    const Finished run =
        docuvane({"merge", "-o", small + "/merged.odt", docs.word97.path, docs.image.path});

    EXPECT_EQ(run.status, 1) << run.err;
    // The adapter's words, by the failure's kind.
    EXPECT_THAT(run.err, HasSubstr("not written: " + small + "/merged.odt: The disk is full ("));
    EXPECT_THAT(run.err, HasSubstr("Free some space on it"));
    EXPECT_THAT(run.err, Not(HasSubstr("impl_store")));
    // Nothing at all, not even a temporary file, is left on the small file system.
    EXPECT_TRUE(std::filesystem::is_empty(small));
}

// Killed while the office stores: the output is either not there or whole,
// never a part of a document.
TEST_F(BatchTest, AnOutputIsNeverLeftPartWritten)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    std::vector<std::string> arguments{DV_PROGRAM_PATH, "merge", "-o", output};
    // Eight copies of every mergeable document make storing last long enough to be caught while it
    // runs.
    for (int copy = 0; copy < 8; ++copy)
        for (const auto& doc : docs.mergeable())
            arguments.push_back(doc.path);
    {
        // Its folder for an office stays in the test's own.
        Child child(arguments, dir + "/stdout", dir + "/stderr",
                    {"DOCUVANE_MERGE_PIPE=" + TestOffice::instance().pipe(), "TMPDIR=" + dir});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        // Polls every 2 ms until the run reports storing, or for at most 300 s; on timeout it is
        // killed all the same.
        while (readFile(dir + "/stderr").find("storing ") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The child's destructor kills it with SIGKILL: no cleanup of its own runs.
    }
    // The shared office outlives the killed run, so any documents left open there are closed
    // before the output is reopened.
    closeAllDocuments();
    // Either outcome passes, as long as an output that exists is whole: every document's words, in
    // order.
    if (std::filesystem::exists(output))
        expectInOrder(reopened(output), docs.mergeable());
    else
        SUCCEED() << "killed before the output was in place";
}

TEST_F(BatchTest, AListFileNamesDocumentsRelativeToItsFolder)
{
    const TestDocuments& docs = testDocuments();
    const std::string listDir = makeTempDir("batch-list");
    // Copied under a name with a space into the list's own folder, so only a relative entry can
    // reach it.
    std::filesystem::copy_file(docs.tableAtEnd.path, listDir + "/end table.rtf");
    // The list mixes absolute paths, an empty line and a CRLF line ending; the relative name is
    // resolved against the list's folder, not the working directory.
    writeFile(listDir + "/list.txt",
              docs.nonLatin.path + "\n\nend table.rtf\r\n" + docs.tableAtStart.path + "\n");
    const std::string output = dir + "/from list.docx";

    // The list argument comes before -o, and the run must still succeed.
    const Finished run = docuvane({"merge", "@" + listDir + "/list.txt", "-o", output});

    EXPECT_EQ(run.status, 0) << run.err;
    // The second progress line shows the resolved name: the list's folder joined to the listed
    // name.
    EXPECT_THAT(run.err, HasSubstr("[2/3] " + listDir + "/end table.rtf\n"));
    expectInOrder(reopened(output), {docs.nonLatin, docs.tableAtEnd, docs.tableAtStart});
}

TEST_F(BatchTest, AnExistingOutputIsKeptWithoutForceAndReplacedWithIt)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    // Not a document at all, so any replacement would show in its bytes.
    writeFile(output, "earlier work");

    const Finished refused = docuvane({"merge", "-o", output, docs.word97.path});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("exists; --force replaces it"));
    EXPECT_EQ(readFile(output), "earlier work");

    // The same run with --force replaces it.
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
    // An empty expected text always matches, so those cases check only the other stream; an
    // unknown option names itself and a misspelt command gets a suggestion.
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
        // The first and last arguments label each case in failure messages.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const Finished run = docuvane(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out));
        EXPECT_THAT(run.err, HasSubstr(c.err));
        // Checked after every case: none may create the output that several of them name.
        EXPECT_FALSE(std::filesystem::exists(dir + "/x.odt"));
    }
}

// Without a shared office, each run starts a private headless office of its
// own, on its own pipe and profile, and ends it: the window's office (the
// test office, on the pipe the window would use) is never reached.
class PrivateOfficeTest : public BatchTest {
protected:
    // The process groups of a run's private office, seen while it ran, with
    // their command lines; found by their profile, in the test's own folder.
    void lookForOffices()
    {
        // Gathers each process whose command line holds the private profile's location in the test
        // folder; called often, since the office exists only while the run lasts.
        for (auto& [group, line] :
             processGroupsWith("-env:UserInstallation=file://" + dir + "/docuvane-merge-"))
            officeGroups.emplace(group, line);
    }
    std::map<pid_t, std::string> officeGroups;

    // The test office is the window's: its pipe is the default one.
    std::vector<std::string> privateEnvironment() const
    {
        // Names without '=' remove the inherited shared-office variables, TMPDIR puts the private
        // profile in the test folder, and the test office takes the window's pipe, so reaching it
        // would show as open documents.
        return {"DOCUVANE_MERGE_PIPE", "DOCUVANE_SOFFICE", "TMPDIR=" + dir,
                "DOCUVANE_OFFICE_PIPE=" + TestOffice::instance().pipe()};
    }

    void expectNothingLeft()
    {
        // Asserted first so the loop below cannot pass over an empty map.
        ASSERT_FALSE(officeGroups.empty()) << "no private office was seen";
        for (const auto& [group, line] : officeGroups) {
            EXPECT_THAT(line, HasSubstr("--headless"));
            // All three standard streams on /dev/null: the office holds none of the run's pipes or
            // files.
            EXPECT_THAT(line, HasSubstr("streams: /dev/null /dev/null /dev/null\n"));
            EXPECT_THAT(line, HasSubstr("--nodefault"));
            EXPECT_THAT(line, HasSubstr("--accept=pipe,name=docuvane-merge-"));
            // The accept argument must not name the test office's pipe, which is followed there by
            // ';'.
            EXPECT_THAT(line, Not(HasSubstr("name=" + TestOffice::instance().pipe() + ";")));
            // The whole group must have ended, not only the process seen.
            EXPECT_FALSE(processGroupLives(group)) << line;
        }
        // The window's office got nothing.
        EXPECT_EQ(openComponentCount(), 0);
    }

    // The folder's entries but the run's own stdout and stderr.
    std::vector<std::string> leftInDir(const std::vector<std::string>& besides)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // list.txt is skipped too, since some tests write it themselves.
            if (name != "stdout" && name != "stderr" && name != "list.txt" &&
                std::find(besides.begin(), besides.end(), name) == besides.end())
                names.push_back(name);
        }
        return names;
    }
};

TEST_F(PrivateOfficeTest, APipelineFinishesAndTheOfficeEndsWithTheRun)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/piped.odt";
    writeFile(dir + "/list.txt", docs.word97.path + "\n" + docs.tableAtEnd.path + "\n");
    // The office's streams must not hold the pipe open: `cat` ends only when
    // every writer of its input has gone.
    const std::string script = std::string("'") + DV_PROGRAM_PATH + "' merge -o '" + output +
                               "' @- < '" + dir + "/list.txt' 2>&1 | cat; echo done: $?";
    int status = -1;
    {
        Child shell({"/bin/sh", "-c", script}, dir + "/stdout", dir + "/stderr",
                    privateEnvironment());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Looks for the office between polls while the shell runs, for up to 120 s; status stays
        // -1 if it never ends, failing the assertion after.
        while (status < 0 && std::chrono::steady_clock::now() < end) {
            lookForOffices();
            status = shell.wait(std::chrono::seconds(0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::string printed = readFile(dir + "/stdout");
    ASSERT_EQ(status, 0) << "the pipeline did not finish:\n" << printed;
    EXPECT_THAT(printed, HasSubstr("written: " + output + "\ndone: 0\n"));
    expectInOrder(reopened(output), {docs.word97, docs.tableAtEnd});
    // Closes the reopened output before expectNothingLeft counts open documents.
    closeAllDocuments();
    expectNothingLeft();
    // Its profile went with it.
    EXPECT_THAT(leftInDir({"piped.odt"}), ::testing::IsEmpty());
}

// SIGKILL leaves no time to clean up: the next run ends the office the
// killed one left and removes its folder and pipe socket.
TEST_F(PrivateOfficeTest, WhatAKilledRunLeftTheNextRunClears)
{
    const TestDocuments& docs = testDocuments();
    std::vector<std::string> arguments{DV_PROGRAM_PATH, "merge", "-o", dir + "/merged.odt"};
    for (int copy = 0; copy < 10; ++copy)
        for (const auto& doc : docs.mergeable())
            arguments.push_back(doc.path);
    {
        Child child(arguments, dir + "/stdout", dir + "/stderr", privateEnvironment());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Waits for the second progress line, so the private office is up and working when the run
        // is killed.
        while (readFile(dir + "/stderr").find("[2/") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lookForOffices();
        // The destructor kills it outright.
    }
    // The office's group must still be alive after the kill, or the next run would have nothing to
    // clear.
    ASSERT_FALSE(officeGroups.empty());
    for (const auto& [group, line] : officeGroups)
        EXPECT_TRUE(processGroupLives(group)) << "the killed run's office is gone already";

    // Writes in the same folder, where the killed run left its temporary output.
    Child next({DV_PROGRAM_PATH, "merge", "-o", dir + "/next.odt", docs.word97.path},
               dir + "/stdout", dir + "/stderr", privateEnvironment());
    // Waited on, unlike the killed run, so it is reaped before the checks.
    EXPECT_EQ(next.wait(std::chrono::seconds(120)), 0) << readFile(dir + "/stderr");

    expectNothingLeft();
    EXPECT_THAT(leftInDir({"next.odt"}), ::testing::IsEmpty()) << readFile(dir + "/stderr");
    // The office's pipe socket is looked for in /tmp, named from the user id and the pipe name
    // taken from each recorded command line.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        for (const auto& [group, line] : officeGroups) {
            const auto at = line.find("name=docuvane-merge-");
            // at + 5 skips "name="; the name runs to the next ';', so "name=docuvane-merge-X;urp"
            // yields "docuvane-merge-X".
            const std::string pipe = line.substr(at + 5, line.find(';', at) - at - 5);
            EXPECT_NE(name, "OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe);
        }
    }
}

// One signal case: its test name, the signal sent, and the status expected, 128 plus the signal
// number.
struct Interruption {
    const char* name;
    int signal;
    int status;
};

class InterruptedRunTest : public PrivateOfficeTest,
                           public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedRunTest, EndsTheOfficeAndKeepsTheEarlierOutput)
{
    const TestDocuments& docs = testDocuments();
    const std::string output = dir + "/merged.odt";
    // An output that already exists, with --force below, so an interrupted run could have replaced
    // it.
    writeFile(output, "earlier work");
    std::vector<std::string> arguments{DV_PROGRAM_PATH, "merge", "--force", "-o", output};
    for (int copy = 0; copy < 10; ++copy)
        for (const auto& doc : docs.mergeable())
            arguments.push_back(doc.path);
    int status = -1;
    {
        Child child(arguments, dir + "/stdout", dir + "/stderr", privateEnvironment());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Interrupted in the middle of the merge.
        while (readFile(dir + "/stderr").find("[3/") == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            lookForOffices();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        lookForOffices();
        // Sent while the run works; wait gives it 30 s to clean up and exit before the destructor
        // kills it.
        child.signal(GetParam().signal);
        status = child.wait(std::chrono::seconds(30));
    }
    EXPECT_EQ(status, GetParam().status) << readFile(dir + "/stderr");
    // The earlier output is still there, untouched.
    EXPECT_EQ(readFile(output), "earlier work");
    expectNothingLeft();
    // No temporary output, no profile.
    EXPECT_THAT(leftInDir({"merged.odt"}), ::testing::IsEmpty()) << readFile(dir + "/stderr");
}

// The lambda names the cases CtrlC and Terminated in test output.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest,
                         ::testing::Values(Interruption{"CtrlC", SIGINT, 130},
                                           Interruption{"Terminated", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv::office_test
