// The run holds up when the office dies, hangs or never comes up, and when
// inputs are anything but documents: each failure is reported at its step,
// fast, nothing is pasted twice or out of order, and no office process is
// left behind.

#include "shell/IsInstalled.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dv::office_test {
namespace {

using css::uno::Sequence;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Stops the office and returns once it is stopped: the signal takes
// effect when the kernel next schedules it, which on a busy machine can be
// after the program's next call went through.
void stopOffice(int pid)
{
    ::kill(pid, SIGSTOP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state follows the command's closing parenthesis.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'T')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override
    {
        // A test may leave the office dead or stopped: the harness starts a new one.
        if (const int pid = TestOffice::instance().officePid(); pid > 0)
            ::kill(pid, SIGCONT);
        closeAllDocuments();
    }

    // Ten small documents, each with words of its own.
    std::vector<std::string> tenDocuments()
    {
        const std::string dir = makeTempDir("ten");
        std::vector<std::string> paths;
        for (int i = 1; i <= 10; ++i) {
            const std::string name = dir + "/doc" + std::to_string(i);
            writeFile(name + ".fodt",
                      fodt("<text:p>DOCUMENT-" + std::to_string(i) + "-START and DOCUMENT-" +
                           std::to_string(i) + "-END</text:p>"));
            convert(name + ".fodt", name + ".docx", "MS Word 2007 XML");
            paths.push_back(name + ".docx");
        }
        return paths;
    }

    static void expectAllOnceInOrder(const std::string& text, int count)
    {
        std::size_t at = 0;
        for (int i = 1; i <= count; ++i) {
            const std::string word = "DOCUMENT-" + std::to_string(i) + "-START";
            EXPECT_EQ(occurrences(text, word), 1u) << word << " in\n" << text;
            const auto found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " out of order in\n" << text;
            at = found;
        }
    }
};

TEST_F(ReliabilityTest,
       AnOfficeKilledDuringTheThirdOfTenFilesFailsTheRestAtOnceAndTheNextRunMergesAll)
{
    const auto paths = tenDocuments();
    RealRun run(paths);
    // The message-loop pass of the third file: the office dies.
    bool killed = false;
    run.fakes.loop.onPass = [&] {
        if (!killed && run.fakes.progress.text() == "Processing: doc3.docx") {
            killed = true;
            TestOffice::instance().kill();
        }
    };
    run.click();
    run.fakes.loop.onPass = nullptr;

    // Every later copy fails at its step without starting or waiting for a
    // new office: none runs after the run.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(),
                ElementsAre(134, 134, 134, 134, 134, 134, 134, 134));
    for (const auto& report : run.fakes.dialogs.reports())
        EXPECT_THAT(report.text, HasSubstr("The office stopped answering"));
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");
    EXPECT_EQ(TestOffice::instance().officePid(), -1);
    EXPECT_EQ(run.fakes.list.texts(), paths);

    run.fakes.dialogs.boxes.clear();
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    expectAllOnceInOrder(mergedDocumentText(), 10);
}

TEST_F(ReliabilityTest, AnOfficeStoppedDuringAPasteIsKilledAfterTheLimitAndTheNextRunMergesAll)
{
    const auto paths = tenDocuments();
    const std::vector<std::string> four(paths.begin(), paths.begin() + 4);
    ScopedEnv limit("DOCUVANE_OFFICE_TIMEOUT", "5");
    // The run's own connection starts the office, so it is the run's to kill.
    TestOffice::instance().kill();
    RealRun run(four);
    // The pointer is set once at 106, then six times a pass, the last right
    // before the paste: the second file's paste meets a stopped office.
    int pointers = 0;
    run.fakes.window.onPointer = [&] {
        if (++pointers == 13)
            stopOffice(TestOffice::instance().officePid());
    };
    const auto start = std::chrono::steady_clock::now();
    run.click();
    const auto took = std::chrono::steady_clock::now() - start;
    run.fakes.window.onPointer = nullptr;

    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ElementsAre(136, 134, 134));
    ASSERT_EQ(run.fakes.dialogs.reports().size(), 3u);
    EXPECT_THAT(run.fakes.dialogs.reports()[0].text,
                HasSubstr("The office did not answer within 5 seconds"));
    EXPECT_THAT(run.fakes.dialogs.reports()[1].text, HasSubstr("The office stopped answering"));
    // The limit ended the wait, not the office.
    EXPECT_GE(took, std::chrono::seconds(5));
    EXPECT_LT(took, std::chrono::seconds(60));
    // The stopped office was killed, and no new one was started during the run.
    EXPECT_EQ(TestOffice::instance().officePid(), -1);

    run.fakes.dialogs.boxes.clear();
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    expectAllOnceInOrder(mergedDocumentText(), 4);
}

// An office that the program under test did not start, with a profile and
// pipe of its own: no other bridge of this process holds its objects.
class ForeignOffice {
public:
    ForeignOffice()
    {
        const std::string dir = makeTempDir("foreign");
        std::filesystem::copy(TestOffice::instance().workDir() + "/profile", dir + "/profile",
                              std::filesystem::copy_options::recursive);
        m_pipe = "dvforeign" + std::to_string(::getpid()) + "_" + std::to_string(++s_count);
        m_processes.start({"/usr/lib/libreoffice/program/soffice",
                           "-env:UserInstallation=file://" + dir + "/profile", "--headless",
                           "--norestore", "--nologo", "--nolockcheck",
                           "--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext"});
    }
    ~ForeignOffice()
    {
        for (pid_t group : m_processes.groups())
            ::kill(-group, SIGCONT);
        m_processes.killAll(std::chrono::seconds(10));
    }
    const std::string& pipe() const { return m_pipe; }
    // The office's main process (soffice.bin), or -1.
    int pid() const
    {
        for (pid_t group : m_processes.groups())
            for (const GroupProcess& process : processesInGroup(group))
                if (process.name == "soffice.bin" && process.state != 'Z')
                    return process.pid;
        return -1;
    }

private:
    static inline int s_count = 0;
    std::string m_pipe;
    StartedOffices m_processes;
};

TEST_F(ReliabilityTest, AForeignOfficeStoppedAndResumedIsReachedAgainByTheNextRunInTheSameWindow)
{
    const auto paths = tenDocuments();
    ForeignOffice foreign;
    ScopedEnv pipe("DOCUVANE_OFFICE_PIPE", foreign.pipe());
    // Long enough for any ordinary call on a busy machine.
    ScopedEnv limit("DOCUVANE_OFFICE_TIMEOUT", "4");
    RealRun run(paths);
    // Up before the run, so the run's connection finds it and starts none.
    for (int tries = 0; tries < 600 && !run.connection->tryConnect().is(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int office = foreign.pid();
    ASSERT_GT(office, 0);
    bool stopped = false;
    run.fakes.loop.onPass = [&] {
        if (!stopped && run.fakes.progress.text() == "Processing: doc3.docx") {
            stopped = true;
            stopOffice(office);
        }
    };
    run.click();
    run.fakes.loop.onPass = nullptr;
    ::kill(office, SIGCONT);
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ::testing::Contains(134));
    // Given up, never killed: it is not the program's own.
    EXPECT_EQ(foreign.pid(), office);

    run.fakes.dialogs.boxes.clear();
    const auto context = run.connection->context();
    for (const auto& component : openComponents(context))
        uno::closeQuietly(component);
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    EXPECT_EQ(foreign.pid(), office);
    expectAllOnceInOrder(textOf(theMergedDocument(run.connection->context())), 10);
}

// Answers the question about a call past its limit as a script says.
class ScriptedWaitQuestion : public OfficeWaitQuestion {
public:
    ScriptedWaitQuestion() { setOfficeWaitQuestion(this); }
    ~ScriptedWaitQuestion() override { setOfficeWaitQuestion(nullptr); }
    bool keepWaiting(std::chrono::seconds, bool endsOffice, const std::function<bool()>&) override
    {
        ++asked;
        askedToEnd = endsOffice;
        return answer();
    }
    std::function<bool()> answer;
    int asked = 0;
    bool askedToEnd = false;
};

TEST_F(ReliabilityTest, TheUsersOfficeIsEndedOnlyWhenTheUserSaysSoAndWaitingLetsTheRunFinish)
{
    const auto paths = tenDocuments();
    const std::vector<std::string> four(paths.begin(), paths.begin() + 4);
    // The run's connection starts the office with the user's profile (no
    // private office): the user works in it too.
    TestOffice::instance().kill();
    auto settings = testOfficeSettings();
    settings.privateOffice = false;
    // Long enough for any ordinary call on a busy machine.
    settings.callTimeout = std::chrono::seconds(4);
    auto connection = uno::makeOfficeConnection(settings);
    connection->context();
    const int office = TestOffice::instance().officePid();
    ASSERT_GT(office, 0);
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = uno::property("Hidden", css::uno::Any(true));
    Reference<css::lang::XComponent> users =
        css::frame::Desktop::create(TestOffice::instance().context())
            ->loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden);
    Reference<css::text::XTextDocument>(users, css::uno::UNO_QUERY_THROW)
        ->getText()
        ->setString("The user's unsaved words.");

    ScriptedWaitQuestion question;
    // Wait: the office comes back while the question is open.
    question.answer = [&] {
        ::kill(office, SIGCONT);
        return true;
    };
    RealRun run(four, connection);
    int pointers = 0;
    run.fakes.window.onPointer = [&] {
        // Right before the second file's paste; the merged document is unsaved.
        if (++pointers == 13)
            stopOffice(office);
    };
    run.click();
    EXPECT_EQ(question.asked, 1);
    EXPECT_TRUE(question.askedToEnd);
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    EXPECT_EQ(TestOffice::instance().officePid(), office);
    EXPECT_TRUE(Reference<css::util::XModifiable>(users, css::uno::UNO_QUERY_THROW)->isModified());
    // The user's document and the merged one, whole.
    EXPECT_EQ(openComponentCount(), 2);
    uno::closeQuietly(users);
    expectAllOnceInOrder(mergedDocumentText(), 4);
    closeAllDocuments();

    // End the office: only now is it killed, and the run goes on failing fast.
    question.asked = 0;
    question.answer = [] { return false; };
    pointers = 0;
    run.fakes.dialogs.boxes.clear();
    run.click();
    EXPECT_EQ(question.asked, 1);
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ElementsAre(136, 134, 134));
    EXPECT_EQ(TestOffice::instance().officePid(), -1);
}

TEST_F(ReliabilityTest, AStarterThatNeverAnswersEndsTheStartUpCheckWithinTheLimitAndLeavesNothing)
{
    const std::string dir = makeTempDir("silent");
    const std::string pidFile = dir + "/pid";
    const std::string starter = dir + "/silent-office";
    writeFile(starter, "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 600\n");
    ::chmod(starter.c_str(), 0755);
    uno::OfficeSettings settings;
    settings.pipe = "dv-silent-" + std::to_string(::getpid());
    settings.program = starter;
    settings.headless = true;
    settings.startTimeout = std::chrono::seconds(3);
    settings.callTimeout = std::chrono::seconds(3);
    auto connection = uno::makeOfficeConnection(settings);
    uno::UnoOffice office(connection);

    for (int attempt = 0; attempt < 2; ++attempt) {
        fake::FakeEnv fakes;
        fakes.office = &office;
        Env env = fakes.env();
        EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);
        ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
        EXPECT_THAT(fakes.dialogs.boxes[0].text, HasSubstr("did not answer within 3 seconds"));
        EXPECT_TRUE(fakes.shell.opened.empty());
        // The starter that did not answer is gone: nothing piles up.
        std::ifstream in(pidFile);
        int pid = 0;
        ASSERT_TRUE(in >> pid);
        EXPECT_NE(::kill(pid, 0), 0) << "starter " << pid << " still runs";
    }
}

TEST_F(ReliabilityTest, StoringOnAFullDiskSaysTheDiskIsFullInTheUsersWords)
{
    const std::string dir = makeTempDir("full disk");
    // A disk with room for less than an empty document.
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmounted {
        std::string dir;
        ~Unmounted() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmounted{dir};
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    const auto document = office.createServiceManager()->createDesktop()->loadComponentFromURL(
        "private:factory/swriter", "_blank", 0);
    try {
        document->storeToFile(dir + "/merged.odt", "writer8", false);
        ADD_FAILURE() << "stored on a full disk";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::DiskFull);
        EXPECT_EQ(failure.number(), err::DiskFull);
        EXPECT_THAT(failure.description(), HasSubstr("The disk is full (" + dir + ")"));
        // The office's own words stay out.
        EXPECT_THAT(failure.description(), ::testing::Not(HasSubstr("impl_store")));
        EXPECT_THAT(failure.description(), ::testing::Not(HasSubstr("0x")));
    }
    document->close();
}

struct BadInput {
    const char* name;
    std::string path;
    const char* says;
};

TEST_F(ReliabilityTest, EveryKindOfBadInputFailsWithItsOwnReasonAndNothingOfItIsPasted)
{
    const TestDocuments& docs = testDocuments();
    const std::string dir = makeTempDir("bad");
    std::vector<BadInput> bad{
        {"missing", docs.missing, "File not found"},
        {"truncated", docs.truncated, "damaged and cannot be read"},
        {"password odt", docs.passwordProtected, "protected by a password"},
        {"program", docs.notADocument, "Not a document the office can read (a program)"},
    };
    {
        // (This office cannot write an encrypted .docx.)
        const std::string source = dir + "/secret.fodt";
        writeFile(source, fodt("<text:p>SECRET words of a locked document.</text:p>"));
        convert(source, dir + "/secret.doc", "MS Word 97", "dv-password");
        bad.push_back({"password doc", dir + "/secret.doc", "protected by a password"});
    }
    writeFile(dir + "/empty.docx", "");
    bad.push_back({"empty", dir + "/empty.docx", "The file is empty"});
    writeFile(dir + "/picture.doc",
              std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\x07'));
    bad.push_back({"picture", dir + "/picture.doc", "(a picture)"});
    ::mkfifo((dir + "/pipe.doc").c_str(), 0644);
    bad.push_back({"fifo", dir + "/pipe.doc", "(a named pipe)"});
    std::filesystem::create_directory(dir + "/folder.doc");
    bad.push_back({"folder", dir + "/folder.doc", "is a folder"});

    std::vector<std::string> paths{docs.word97.path};
    for (const auto& input : bad)
        paths.push_back(input.path);
    paths.push_back(docs.image.path);
    RealRun run(paths);
    run.click();

    const auto reports = run.fakes.dialogs.reports();
    ASSERT_EQ(reports.size(), bad.size());
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].name);
        EXPECT_EQ(run.fakes.dialogs.reportedSteps()[i], 134);
        EXPECT_THAT(reports[i].text, HasSubstr(bad[i].says));
        EXPECT_THAT(reports[i].text, HasSubstr(bad[i].path));
        // Office internals never reach the user.
        EXPECT_THAT(reports[i].text, ::testing::Not(HasSubstr(".cxx")));
    }
    const std::string text = mergedDocumentText();
    EXPECT_EQ(occurrences(text, docs.word97.first), 1u) << text;
    EXPECT_EQ(occurrences(text, docs.image.first), 1u) << text;
    EXPECT_EQ(occurrences(text, "SECRET"), 0u) << text;
    EXPECT_EQ(occurrences(text, docs.tableAtStart.first), 0u) << text;
}

TEST_F(ReliabilityTest, ADocumentLockedElsewhereIsMergedReadOnlyWithoutAPromptOrANewLockFile)
{
    const TestDocuments& docs = testDocuments();
    const std::string dir = makeTempDir("locked");
    const std::string foreign = dir + "/foreign.doc";
    std::filesystem::copy_file(docs.word97.path, foreign);
    const std::string foreignLock = dir + "/.~lock.foreign.doc#";
    const std::string lockText = "Someone Else,otherhost,otherhost,01.01.2026 10:00,file:///x;\n";
    writeFile(foreignLock, lockText);
    // Open for editing in the office: it holds a lock of its own.
    const std::string edited = dir + "/edited.odt";
    std::filesystem::copy_file(docs.image.path, edited);
    Reference<css::frame::XDesktop2> desktop =
        css::frame::Desktop::create(TestOffice::instance().context());
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = uno::property("Hidden", css::uno::Any(true));
    Reference<css::lang::XComponent> open =
        desktop->loadComponentFromURL(uno::fileUrlOfPath(edited), "_blank", 0, hidden);
    ASSERT_TRUE(open.is());
    const auto lockFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".~lock.", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    const auto locksBefore = lockFiles();

    RealRun run({foreign, edited});
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    EXPECT_EQ(lockFiles(), locksBefore);
    EXPECT_EQ(readFile(foreignLock), lockText);
    uno::closeQuietly(open);
    EXPECT_EQ(lockFiles(), std::set<std::string>{".~lock.foreign.doc#"});
}

TEST_F(ReliabilityTest, TheUsersUnsavedDocumentIsLeftAsItWasAndOneDocumentIsAdded)
{
    Reference<css::frame::XDesktop2> desktop =
        css::frame::Desktop::create(TestOffice::instance().context());
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = uno::property("Hidden", css::uno::Any(true));
    Reference<css::lang::XComponent> users =
        desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden);
    Reference<css::text::XTextDocument>(users, css::uno::UNO_QUERY_THROW)
        ->getText()
        ->setString("The user's unsaved words.");

    const TestDocuments& docs = testDocuments();
    RealRun run({docs.word97.path, docs.image.path});
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    EXPECT_EQ(openComponentCount(), 2);
    EXPECT_TRUE(Reference<css::util::XModifiable>(users, css::uno::UNO_QUERY_THROW)->isModified());
    EXPECT_EQ(uno::toUtf8(Reference<css::text::XTextDocument>(users, css::uno::UNO_QUERY_THROW)
                              ->getText()
                              ->getString()),
              "The user's unsaved words.");
}

TEST_F(ReliabilityTest, NamesThatAreNotUtf8AndOddCharactersReachTheOfficeByteForByte)
{
    const TestDocuments& docs = testDocuments();
    const std::string dir = makeTempDir("odd names");
    std::vector<std::string> paths;
    for (const char* name :
         {"not utf8 \xff\xfe.doc", "hash # percent %41 quote ' .doc", "Ελληνικά και 中文.doc"}) {
        paths.push_back(dir + "/" + name);
        std::filesystem::copy_file(docs.word97.path, paths.back());
    }
    RealRun run(paths);
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    EXPECT_EQ(occurrences(mergedDocumentText(), docs.word97.first), paths.size());
}

// Inodes of the sockets listening on TCP, over IPv4 and IPv6.
std::set<std::string> listeningTcpInodes()
{
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state == "0A")
                inodes.insert(inode);
        }
    }
    return inodes;
}

// The socket inodes a process holds.
std::set<std::string> socketsOf(int pid)
{
    std::set<std::string> sockets;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fdDir, ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            sockets.insert(target.substr(8, target.size() - 9));
    }
    return sockets;
}

TEST_F(ReliabilityTest, NeitherTheProgramNorTheOfficeItStartsListensOnTcp)
{
    // The run's own connection starts the office.
    TestOffice::instance().kill();
    const TestDocuments& docs = testDocuments();
    RealRun run({docs.word97.path});
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    const int office = TestOffice::instance().officePid();
    ASSERT_GT(office, 0);
    const auto listening = listeningTcpInodes();
    for (int pid : {office, static_cast<int>(::getpid())})
        for (const auto& socket : socketsOf(pid))
            EXPECT_EQ(listening.count(socket), 0u) << "process " << pid << " listens on TCP";
}

} // namespace
} // namespace dv::office_test
