// Runs the real "docuvane merge" over generated documents (200 of one page,
// 10 of 100 pages) on a private headless office, and the office's own
// insertDocumentFromURL of the same files into one document stored the same
// way; prints both times and the office's memory.

#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
std::string g_pids;

std::set<int> groups()
{
    std::set<int> result;
    std::ifstream in(g_pids);
    for (int pid = 0; in >> pid;)
        result.insert(pid);
    return result;
}

// Resident memory of the office's main process, in MB.
double officeMegabytes()
{
    const std::set<int> wanted = groups();
    double total = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.find("(soffice.bin)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        int pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (!wanted.count(pgrp))
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string field; std::getline(status, field);)
            if (field.rfind("VmRSS:", 0) == 0)
                total += std::atof(field.c_str() + 6) / 1024.0;
    }
    return total;
}

Reference<css::frame::XDesktop2> desktop(dv::uno::OfficeConnection& office)
{
    return css::frame::Desktop::create(office.context());
}

int openDocuments(dv::uno::OfficeConnection& office)
{
    int count = 0;
    auto all = desktop(office)->getComponents()->createEnumeration();
    for (; all->hasMoreElements(); all->nextElement())
        ++count;
    return count;
}

Sequence<css::beans::PropertyValue> filterArguments()
{
    Sequence<css::beans::PropertyValue> arguments(2);
    arguments[0] = dv::uno::property("FilterName", css::uno::Any(rtl::OUString("writer8")));
    arguments[1] = dv::uno::property("Overwrite", css::uno::Any(true));
    return arguments;
}

// A .docx of the given number of pages (about 45 lines of text each).
std::string makeDocument(dv::uno::OfficeConnection& office, const std::string& name, int pages)
{
    std::string body;
    for (int page = 0; page < pages; ++page) {
        for (int p = 0; p < 9; ++p) {
            body += "<text:p>Page " + std::to_string(page + 1) + ", paragraph " +
                    std::to_string(p + 1) +
                    ": the quick brown fox jumps over the lazy dog while the merge goes on, "
                    "and every document carries enough words to fill a page of an ordinary "
                    "letter with text that a reader would recognise as prose.</text:p>";
        }
    }
    const std::string source = g_dir + "/" + name + ".fodt";
    std::ofstream(source) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
                          << body << "</office:text></office:body></office:document>\n";
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = dv::uno::property("Hidden", css::uno::Any(true));
    auto document =
        desktop(office)->loadComponentFromURL(dv::uno::fileUrlOfPath(source), "_blank", 0, hidden);
    const std::string target = g_dir + "/" + name + ".docx";
    Sequence<css::beans::PropertyValue> store(1);
    store[0] = dv::uno::property("FilterName", css::uno::Any(rtl::OUString("MS Word 2007 XML")));
    Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(target), store);
    Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
    return target;
}

std::vector<std::string> copies(const std::string& original, const std::string& name, int n)
{
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        const std::string path = g_dir + "/" + name + "-" + std::to_string(i + 1) + ".docx";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        paths.push_back(path);
    }
    return paths;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs "docuvane merge --force -o OUT FILE..."; returns its exit status.
int runMerge(const std::string& output, const std::vector<std::string>& paths)
{
    std::vector<std::string> arguments{DV_PROGRAM_PATH, "merge", "--force", "-o", output};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = g_dir + "/merge.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void insertReference(dv::uno::OfficeConnection& office, const std::string& output,
                     const std::vector<std::string>& paths)
{
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = dv::uno::property("Hidden", css::uno::Any(true));
    auto document =
        desktop(office)->loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden);
    auto cursor = Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW)
                      ->getText()
                      ->createTextCursor();
    for (const auto& path : paths) {
        cursor->gotoEnd(false);
        Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
            ->insertDocumentFromURL(dv::uno::fileUrlOfPath(path), {});
    }
    Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(output), filterArguments());
    dv::uno::closeQuietly(document);
}

void stopOffice(dv::uno::OfficeConnection& connection)
{
    try {
        if (auto remote = connection.tryConnect(); remote.is())
            css::frame::Desktop::create(remote)->terminate();
    } catch (...) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int group : groups())
        ::kill(-group, SIGKILL);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "dv-batch-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_dir = pattern;
    g_pids = g_dir + "/office.pids";
    const std::string starter = g_dir + "/start-office";
    std::ofstream(starter) << "#!/bin/sh\necho $$ >> '" << g_pids
                           << "'\nexec /usr/lib/libreoffice/program/soffice "
                              "-env:UserInstallation=file://"
                           << g_dir << "/profile --headless \"$@\"\n";
    ::chmod(starter.c_str(), 0755);

    dv::uno::OfficeSettings settings;
    settings.pipe = "dvbatchbench" + std::to_string(::getpid());
    settings.program = starter;
    settings.headless = true;
    settings.startTimeout = std::chrono::seconds(120);
    // The merge command finds the same office through these.
    ::setenv("DOCUVANE_OFFICE_PIPE", settings.pipe.c_str(), 1);
    ::setenv("DOCUVANE_SOFFICE", starter.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto connection = dv::uno::makeOfficeConnection(settings);

    int status = 0;
    try {
        connection->context();
        const std::string onePage = makeDocument(*connection, "one-page", 1);
        const std::string hundredPages = makeDocument(*connection, "hundred-pages", 100);
        // Warm the office's filters up before measuring.
        runMerge(g_dir + "/warm.odt", copies(onePage, "warm", 3));

        struct Case {
            std::string name;
            std::vector<std::string> paths;
        };
        const std::vector<Case> cases{{"200 x 1 page", copies(onePage, "p", 200)},
                                      {"10 x 100 pages", copies(hundredPages, "h", 10)}};
        std::printf("%-16s %12s %12s %7s %20s %10s %5s\n", "case", "batch", "reference", "ratio",
                    "office RSS (MB)", "open after", "exit");
        double ratio200 = 0;
        for (const auto& c : cases) {
            const double before = officeMegabytes();
            auto start = Clock::now();
            const int exit = runMerge(g_dir + "/batch.odt", c.paths);
            const double batch = secondsSince(start);
            const double after = officeMegabytes();
            const int open = openDocuments(*connection);
            start = Clock::now();
            insertReference(*connection, g_dir + "/reference.odt", c.paths);
            const double reference = secondsSince(start);
            const double ratio = batch / reference;
            if (c.paths.size() == 200)
                ratio200 = ratio;
            std::printf("%-16s %10.2f s %10.2f s %7.2f %9.0f -> %6.0f %10d %5d\n", c.name.c_str(),
                        batch, reference, ratio, before, after, open, exit);
            std::fflush(stdout);
        }
        std::printf("batch/reference ratio: %.2f\n", ratio200);
    } catch (const dv::Failure& failure) {
        std::fprintf(stderr, "batch_bench: %s\n", failure.what());
        status = 1;
    } catch (const css::uno::Exception& e) {
        std::fprintf(stderr, "batch_bench: %s\n", dv::uno::toUtf8(e.Message).c_str());
        status = 1;
    }
    stopOffice(*connection);
    std::fflush(nullptr);
    // The UNO runtime's threads do not survive static destruction.
    std::_Exit(status);
}
