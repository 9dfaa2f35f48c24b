/*
 * Runs a private headless office for the integration tests and gives them helpers to build, load,
 * convert and read documents through it. start makes a temporary folder, a pipe name and a shell
 * starter, and exports the pipe and starter through environment variables, so every office
 * launched through the starter uses the same profile. The starter appends its own process id to a
 * record file before exec turns it into the office. liveGroups reads that record, and kill, stop
 * and officePid all go through it. A gtest environment starts the office before the first test and
 * stops it after the last.
 */
#include "tests/office/OfficeHarness.h"

#include "platform/posix/Signals.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dv::office_test {

using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Reads whitespace-separated integers until the first non-number; a missing file yields an empty
// set. Repeats collapse, and 0 and 1 are dropped because kill(-1) would signal every process the
// caller may signal.
std::set<int> recordedGroups(const std::string& pidFile)
{
    std::set<int> groups;
    std::ifstream in(pidFile);
    int pid = 0;
    while (in >> pid)
        if (pid > 1)
            groups.insert(pid);
    return groups;
}

} // namespace

// The recorded groups that still hold a live process of this harness's
// offices. A group's number outlives its office in the record, and the
// system later gives it to other processes (other offices among them):
// only a process started with the harness's profile counts.
std::set<int> TestOffice::liveGroups() const
{
    std::set<int> live;
    for (int group : recordedGroups(m_pidFile)) {
        for (const GroupProcess& process : processesInGroup(group)) {
            // 'Z' and 'X' are exited processes whose entries linger. Matching m_dir in the command
            // line ties the process to this harness's profile.
            if (process.state != 'Z' && process.state != 'X' &&
                commandLineOf(process.pid).find(m_dir) != std::string::npos) {
                live.insert(group);
                break;
            }
        }
    }
    return live;
}

TestOffice& TestOffice::instance()
{
    static TestOffice office;
    return office;
}

void TestOffice::start()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string must be writable and keep its
    // length.
    std::string pattern = (std::filesystem::temp_directory_path() / "dv-office-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make the test office's folder");
    m_dir = pattern;
    // The "dv-office-" prefix is 10 characters, so substr(10) keeps the six random ones: pid 4242
    // and folder dv-office-a1B2c3 give "dvtest4242_a1B2c3".
    m_pipe = "dvtest" + std::to_string(::getpid()) + "_" +
             std::filesystem::path(m_dir).filename().string().substr(10);
    m_pidFile = m_dir + "/office.pids";
    m_starter = m_dir + "/start-office";
    // "echo $$" records the shell's pid, and exec keeps that pid for soffice, so the record names
    // the office's launcher. "$@" forwards whatever arguments the connection adds.
    writeFile(m_starter, "#!/bin/sh\n"
                         "echo $$ >> '" +
                             m_pidFile +
                             "'\n"
                             "exec /usr/lib/libreoffice/program/soffice "
                             "-env:UserInstallation=file://" +
                             m_dir + "/profile --headless \"$@\"\n");
    ::chmod(m_starter.c_str(), 0755);
    ::setenv("DOCUVANE_OFFICE_PIPE", m_pipe.c_str(), 1);
    ::setenv("DOCUVANE_SOFFICE", m_starter.c_str(), 1);

    // The settings are read only after both variables are set, so the connection picks up the
    // harness's pipe and starter.
    uno::OfficeSettings settings = uno::OfficeSettings::fromEnvironment();
    settings.headless = true;
    // A first start with a new profile takes longer than a user's.
    settings.startTimeout = std::chrono::seconds(120);
    settings.privateOffice = true;
    m_connection = uno::makeOfficeConnection(settings);
    // Asking for the context here brings the office up during setup, not inside the first test.
    m_connection->context();
}

void TestOffice::stop() noexcept
{
    // Without start, or on a second stop, there is nothing to do; m_dir is cleared at the end to
    // keep it that way.
    if (m_dir.empty())
        return;
    try {
        // Only an office that already answers is asked to terminate; no new one is started just to
        // stop it.
        if (auto remote = m_connection ? m_connection->tryConnect() : nullptr; remote.is()) {
            Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(remote);
            desktop->terminate();
        }
    } catch (...) {
        // A terminate call often loses its bridge on the way; the wait below decides.
    }
    // Polls every 100 ms for at most 15 seconds. Whatever is still alive afterwards is killed
    // below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        if (liveGroups().empty() || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill();
    // The connection is dropped before the folder holding the profile and pipe record is removed.
    m_connection.reset();
    std::error_code ec;
    // The error_code overload keeps a failing removal from throwing out of a noexcept function.
    std::filesystem::remove_all(m_dir, ec);
    m_dir.clear();
}

void TestOffice::kill() noexcept
{
    // A negative pid signals the whole process group, so the launcher and every child die
    // together.
    for (int group : liveGroups())
        ::kill(-group, SIGKILL);
    // Let the bridges notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

int TestOffice::officePid() const
{
    // If several groups hold a live soffice.bin, the last one found wins; -1 means none.
    int found = -1;
    for (int group : liveGroups())
        for (const GroupProcess& process : processesInGroup(group))
            if (process.name == "soffice.bin" && process.state != 'Z')
                found = process.pid;
    return found;
}

std::string makeTempDir(const std::string& name)
{
    // Needs start to have run, since workDir is empty before. An existing folder of that name is
    // wiped first.
    const std::string dir = TestOffice::instance().workDir() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is checked only after the write, so a failed open surfaces as the same error.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string rather than an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Reference<css::lang::XComponent> theMergedDocument()
{
    return theMergedDocument(TestOffice::instance().context());
}

Reference<css::lang::XComponent>
theMergedDocument(const Reference<css::uno::XComponentContext>& context)
{
    const auto components = openComponents(context);
    // Zero or several documents both throw, with the count in the message.
    if (components.size() != 1)
        throw std::runtime_error("expected the merged document alone in the office, found " +
                                 std::to_string(components.size()) + " documents");
    return components.front();
}

std::string mergedDocumentText()
{
    return textOf(theMergedDocument());
}

std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    // The search resumes one past each hit, so overlaps count: "aa" occurs twice in "aaa". An
    // empty word matches at every position plus the end, giving length + 1.
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::string fodt(const std::string& body, const std::string& autoStyles,
                 const std::string& trackedChanges)
{
    // Tracked changes are placed before the body, inside office:text.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"
 xmlns:ooo="http://openoffice.org/2004/office"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>)" +
           autoStyles + R"(</office:automatic-styles>
<office:body><office:text>)" +
           trackedChanges + body + R"(</office:text></office:body>
</office:document>
)";
}

Reference<css::lang::XComponent> loadHidden(const std::string& path)
{
    auto context = TestOffice::instance().context();
    Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
    Sequence<css::beans::PropertyValue> args(1);
    args[0] = uno::property("Hidden", Any(true));
    Reference<css::lang::XComponent> document =
        desktop->loadComponentFromURL(uno::fileUrlOfPath(path), "_blank", 0, args);
    if (!document.is())
        throw std::runtime_error("the office cannot load " + path);
    return document;
}

void storeAs(const Reference<css::lang::XComponent>& document, const std::string& path,
             const std::string& filter, const std::string& password)
{
    Reference<css::frame::XStorable> storable(document, UNO_QUERY_THROW);
    // Two properties without a password and three with one, so an empty password never reaches the
    // filter.
    Sequence<css::beans::PropertyValue> args(password.empty() ? 2 : 3);
    args[0] = uno::property("FilterName", Any(uno::fromUtf8(filter)));
    args[1] = uno::property("Overwrite", Any(true));
    if (!password.empty())
        args[2] = uno::property("Password", Any(uno::fromUtf8(password)));
    storable->storeToURL(uno::fileUrlOfPath(path), args);
}

void convert(const std::string& from, const std::string& to, const std::string& filter,
             const std::string& password)
{
    Reference<css::lang::XComponent> document = loadHidden(from);
    // The document is closed before the error propagates, so a failed store leaves no extra open
    // document behind for theMergedDocument to trip over.
    try {
        storeAs(document, to, filter, password);
    } catch (...) {
        uno::closeQuietly(document);
        throw;
    }
    uno::closeQuietly(document);
}

std::string textOf(const Reference<css::lang::XComponent>& document)
{
    // The counter gives each export its own file, so earlier text files are never overwritten.
    static int serial = 0;
    const std::string path =
        TestOffice::instance().workDir() + "/text-" + std::to_string(++serial) + ".txt";
    Reference<css::frame::XStorable> storable(document, UNO_QUERY_THROW);
    Sequence<css::beans::PropertyValue> args(3);
    args[0] = uno::property("FilterName", Any(rtl::OUString("Text (encoded)")));
    args[1] = uno::property("FilterOptions", Any(rtl::OUString("UTF8,LF")));
    args[2] = uno::property("Overwrite", Any(true));
    storable->storeToURL(uno::fileUrlOfPath(path), args);
    std::string text = readFile(path);
    // Strips a UTF-8 byte order mark, if present, so the text starts with the document's first
    // character.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

std::vector<Reference<css::lang::XComponent>> openComponents()
{
    return openComponents(TestOffice::instance().context());
}

std::vector<Reference<css::lang::XComponent>>
openComponents(const Reference<css::uno::XComponentContext>& context)
{
    Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
    Reference<css::container::XEnumeration> components =
        desktop->getComponents()->createEnumeration();
    std::vector<Reference<css::lang::XComponent>> result;
    while (components->hasMoreElements())
        result.emplace_back(components->nextElement(), UNO_QUERY);
    return result;
}

int openComponentCount()
{
    return static_cast<int>(openComponents().size());
}

void closeAllDocuments()
{
    for (const auto& component : openComponents())
        uno::closeQuietly(component);
}

namespace {

// gtest calls SetUp once before the first test and TearDown once after the last, even when tests
// fail.
class OfficeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestOffice::instance().start(); }
    void TearDown() override { TestOffice::instance().stop(); }
};

} // namespace

} // namespace dv::office_test

int main(int argc, char** argv)
{
    // As in the program: an office that dies while a bridge writes to its
    // pipe is a failed write, not the end of the tests.
    dv::posix::ignoreBrokenPipeSignals();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new dv::office_test::OfficeEnvironment);
    const int status = RUN_ALL_TESTS();
    // The UNO runtime's threads do not survive static destruction: leave
    // without it once the office is stopped.
    std::fflush(nullptr);
    // _Exit flushes no stdio buffers, hence the fflush just before. It returns the status
    // RUN_ALL_TESTS reported.
    std::_Exit(status);
}
