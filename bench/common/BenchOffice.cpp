/*
 * Runs private headless offices for benchmarks and supplies document and process helpers. Each
 * PrivateOffice writes a starter script into its folder, points the adapters' environment settings
 * at that starter and a pipe name, and connects through them. The starter appends its process id
 * to the folder's pid file before running the office, and processes() and killAll() read that file
 * back to measure or end every office it started. blockInterruptions() must run before any other
 * thread starts. On a signal, the thread from cleanUpOnInterruption ends the offices, removes the
 * folder and exits, while runAndExit makes the main thread wait for it.
 */
#include "bench/common/BenchOffice.h"

#include "platform/posix/OfficeProcess.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment, including the DOCUVANE_
// variables set with setenv.
extern char** environ;

namespace dv::bench {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Below the benchmark's folder: the office starter, and the process groups
// of every office it started, one a line.
constexpr const char* kStarter = "/start-office";
constexpr const char* kPidFile = "/office.pids";

// A missing file gives an empty set, the set drops repeated ids, and values of 0 and 1 are never
// returned.
std::set<int> recordedGroups(const std::string& pidFile)
{
    std::set<int> result;
    std::ifstream in(pidFile);
    // Reading stops at the end of the file or at the first token that is not a number.
    for (int pid = 0; in >> pid;)
        if (pid > 1)
            result.insert(pid);
    return result;
}

// Only soffice.bin processes that are not zombies are counted, so an office that has exited but is
// not yet reaped adds nothing to the count or to the resident megabytes.
OfficeProcesses officeProcesses(const std::set<int>& groups)
{
    OfficeProcesses result;
    for (int group : groups)
        for (const GroupProcess& process : processesInGroup(group))
            if (process.name == "soffice.bin" && process.state != 'Z') {
                ++result.count;
                result.megabytes += process.residentMegabytes;
                result.pids.push_back(process.pid);
            }
    return result;
}

// Ends every recorded office at once and waits until its processes are gone;
// the starters are this process's children and are reaped there.
void killGroups(const std::string& pidFile, std::chrono::seconds patience) noexcept
{
    const std::set<int> groups = recordedGroups(pidFile);
    killProcessGroups(std::vector<pid_t>(groups.begin(), groups.end()), patience);
}

// The signals are blocked in every thread (the office runtime's included)
// and taken by one thread of their own, which may do more than a handler.
sigset_t interruptions()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Set when the cleanup after an interruption has begun: the main thread then
// leaves the exit to it.
std::atomic<bool> g_interrupted{false};

} // namespace

// mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is passed as writable
// data.
TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

// Errors are swallowed so the destructor cannot throw.
TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

PrivateOffice::PrivateOffice(const std::string& dir, const std::string& pipePrefix)
    : m_pids(dir + kPidFile)
{
    const std::string starter = dir + kStarter;
    {
        std::ofstream out(starter);
        // exec keeps the shell's process id, so the number echoed into the pid file is the
        // office's own. The profile under `dir` keeps offices from sharing a user installation,
        // and "$@" forwards the connection arguments.
        out << "#!/bin/sh\necho $$ >> '" << m_pids
            << "'\nexec /usr/lib/libreoffice/program/soffice "
               "-env:UserInstallation=file://"
            << dir << "/profile --headless \"$@\" 2>>'" << dir << "/office.log'\n";
        if (!out.flush())
            throw std::runtime_error("cannot write " + starter);
    }
    ::chmod(starter.c_str(), 0755);
    // The pid suffix keeps pipe names distinct between benchmark runs, for example prefix
    // "dvbatchbench0-" in process 4242 gives "dvbatchbench0-4242".
    const std::string pipe = pipePrefix + std::to_string(::getpid());
    // The adapters' own settings point at this office too.
    ::setenv("DOCUVANE_OFFICE_PIPE", pipe.c_str(), 1);
    ::setenv("DOCUVANE_SOFFICE", starter.c_str(), 1);
    // The connection reads the settings now, while they still name this office.
    m_connection = uno::makeOfficeConnection(office_test::testOfficeSettings());
}

PrivateOffice::~PrivateOffice()
{
    // Terminating through the desktop is tried first. Any failure is ignored, because the polling
    // loop decides whether the office ended.
    if (processes().count > 0) {
        try {
            if (auto remote = m_connection->tryConnect(); remote.is())
                css::frame::Desktop::create(remote)->terminate();
        } catch (...) {
            // The bridge often goes down with the office; the wait below decides.
        }
        // Polls every 100 ms for up to 15 s. killAll then ends whatever is left, and finds nothing
        // when the office has already exited.
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (processes().count > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    killAll();
    m_connection.reset();
}

OfficeProcesses PrivateOffice::processes() const
{
    return officeProcesses(recordedGroups(m_pids));
}

void PrivateOffice::killAll() noexcept
{
    killGroups(m_pids, std::chrono::seconds(10));
}

void blockInterruptions()
{
    // The mask applies to the calling thread and is inherited by threads it creates later, so this
    // must run before the office runtime starts its threads.
    const sigset_t set = interruptions();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void cleanUpOnInterruption(std::string dir, std::string program)
{
    std::thread([dir = std::move(dir), program = std::move(program)] {
        const sigset_t set = interruptions();
        int signal = 0;
        // If sigwait fails, the thread ends without cleaning up and g_interrupted stays false.
        if (sigwait(&set, &signal) != 0)
            return;
        g_interrupted = true;
        // The main thread goes on meanwhile and may start a new office when
        // it finds its office gone: the starter refuses from now on.
        const std::string starter = dir + kStarter;
        {
            // The refusing script is written under another name and then renamed over the starter.
            // rename replaces it in one step, so a launch sees either the old or the new file,
            // never a half-written one.
            std::ofstream(starter + ".refusing") << "#!/bin/sh\nexit 1\n";
        }
        ::chmod((starter + ".refusing").c_str(), 0755);
        ::rename((starter + ".refusing").c_str(), starter.c_str());
        const std::string pidFile = dir + kPidFile;
        // Killed a second time after the pause to catch a group recorded by a starter that was
        // already running during the first pass.
        killGroups(pidFile, std::chrono::seconds(10));
        // A starter already under way records its group within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        killGroups(pidFile, std::chrono::seconds(10));
        std::error_code ec;
        fs::remove_all(dir, ec);
        std::fprintf(stderr, "%s: interrupted; office ended, folder removed\n", program.c_str());
        // _Exit skips destructors, so TempDir and PrivateOffice do not race this cleanup. The
        // status follows the shell convention, for example SIGINT (2) gives 130.
        std::_Exit(128 + signal);
    }).detach();
}

void runAndExit(const char* program, const std::function<int()>& body)
{
    int status = 0;
    try {
        status = body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        status = 1;
    } catch (const css::uno::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, uno::toUtf8(e.Message).c_str());
        status = 1;
    }
    std::fflush(nullptr);
    // Once cleanup has begun, the main thread sleeps until the cleanup thread's _Exit ends the
    // process, so the status reported is the signal's.
    while (g_interrupted)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    // std::fflush(nullptr) above is needed because _Exit does not flush stdio buffers or run
    // static destructors.
    std::_Exit(status);
}

OpenDocument::OpenDocument(Reference<css::frame::XModel> model) : m_model(std::move(model)) {}

OpenDocument::~OpenDocument()
{
    uno::closeQuietly(Reference<css::lang::XComponent>(m_model, UNO_QUERY));
}

// Opens a hidden empty Writer document. m_end is a single cursor reused by every insert.
ReferenceMerge::ReferenceMerge(const Reference<css::uno::XComponentContext>& context)
    : m_document(css::frame::Desktop::create(context)->loadComponentFromURL(
                     "private:factory/swriter", "_blank", 0, hiddenArguments()),
                 UNO_QUERY_THROW),
      m_text(Reference<css::text::XTextDocument>(m_document, UNO_QUERY_THROW)->getText()),
      m_end(m_text->createTextCursor())
{
}

void ReferenceMerge::insert(const std::string& path, bool pageBreakBefore)
{
    // Moving to the end on each call appends the documents in call order.
    m_end->gotoEnd(false);
    if (pageBreakBefore) {
        m_text->insertControlCharacter(Reference<css::text::XTextRange>(m_end, UNO_QUERY_THROW),
                                       css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        // The new paragraph at the cursor is made to start a page, so the inserted document begins
        // on a fresh page.
        Reference<css::beans::XPropertySet>(m_end, UNO_QUERY_THROW)
            ->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
    }
    Reference<css::document::XDocumentInsertable>(m_end, UNO_QUERY_THROW)
        ->insertDocumentFromURL(uno::fileUrlOfPath(path), {});
}

std::vector<Reference<css::lang::XComponent>>
openComponents(const Reference<css::uno::XComponentContext>& context)
{
    std::vector<Reference<css::lang::XComponent>> result;
    Reference<css::container::XEnumeration> all =
        css::frame::Desktop::create(context)->getComponents()->createEnumeration();
    while (all->hasMoreElements())
        result.emplace_back(all->nextElement(), UNO_QUERY);
    return result;
}

std::vector<Reference<css::frame::XModel>>
writerDocuments(const Reference<css::uno::XComponentContext>& context)
{
    std::vector<Reference<css::frame::XModel>> result;
    for (const auto& component : openComponents(context)) {
        Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
        // Components that cannot report their services are skipped rather than failing the query.
        if (info.is() && info->supportsService("com.sun.star.text.TextDocument"))
            result.emplace_back(component, UNO_QUERY);
    }
    return result;
}

void closeAll(const Reference<css::uno::XComponentContext>& context)
{
    for (const auto& component : openComponents(context))
        uno::closeQuietly(component);
}

Sequence<css::beans::PropertyValue> hiddenArguments()
{
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = uno::property("Hidden", Any(true));
    return hidden;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    // An unreadable or missing file yields an empty string rather than an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void convertFlatOdf(const Reference<css::uno::XComponentContext>& context, const std::string& flat,
                    const std::string& source, const std::string& target, const std::string& filter)
{
    writeFile(source, flat);
    // OpenDocument closes the loaded model when it leaves scope, including when storeToURL throws.
    OpenDocument document(Reference<css::frame::XModel>(
        css::frame::Desktop::create(context)->loadComponentFromURL(uno::fileUrlOfPath(source),
                                                                   "_blank", 0, hiddenArguments()),
        UNO_QUERY));
    // loadComponentFromURL can return an empty reference when the office cannot load the file,
    // which is turned into an exception here.
    if (!document.model().is())
        throw std::runtime_error("the office cannot load " + source);
    Sequence<css::beans::PropertyValue> store(1);
    store[0] = uno::property("FilterName", Any(uno::fromUtf8(filter)));
    Reference<css::frame::XStorable>(document.model(), UNO_QUERY_THROW)
        ->storeToURL(uno::fileUrlOfPath(target), store);
}

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string proseDocument(const css::uno::Reference<css::uno::XComponentContext>& context,
                          const std::string& dir, const std::string& name, int pages)
{
    std::string body;
    for (int page = 0; page < pages; ++page) {
        // Nine paragraphs per requested page, so pages = 100 gives 900 paragraphs. No explicit
        // page breaks are written.
        for (int p = 0; p < 9; ++p) {
            body += "<text:p>Page " + std::to_string(page + 1) + ", paragraph " +
                    std::to_string(p + 1) +
                    ": the quick brown fox jumps over the lazy dog while the merge goes on, "
                    "and every document carries enough words to fill a page of an ordinary "
                    "letter with text that a reader would recognise as prose.</text:p>";
        }
    }
    const std::string flat = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)" +
                             body + "</office:text></office:body></office:document>\n";
    const std::string target = dir + "/" + name + ".docx";
    // The .fodt source stays in `dir` beside the converted .docx.
    convertFlatOdf(context, flat, dir + "/" + name + ".fodt", target, kDocxFilter);
    return target;
}

std::vector<std::string> copiesOf(const std::string& dir, const std::string& original,
                                  const std::string& name, int n)
{
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        // Copies are numbered from 1, for example name "p" and n = 200 give p-1.docx to
        // p-200.docx, and existing files are overwritten.
        const std::string path = dir + "/" + name + "-" + std::to_string(i + 1) + ".docx";
        std::filesystem::copy_file(original, path,
                                   std::filesystem::copy_options::overwrite_existing);
        paths.push_back(path);
    }
    return paths;
}

double secondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

pid_t spawnProgram(const std::vector<std::string>& arguments, const std::string& log)
{
    // argv needs pointers to mutable characters, and `arguments` is const, so a local copy owns
    // them for the duration of the spawn.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2, the child's error stream, goes to `log`, which is created or truncated.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns an error number
    // instead of setting errno.
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Callers such as runMerge catch this std::runtime_error and report -1.
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments.front());
    return pid;
}

} // namespace dv::bench
