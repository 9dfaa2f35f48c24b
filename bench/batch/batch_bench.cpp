// Runs the real "docuvane merge" over generated documents (200 of one page,
// 10 of 100 pages) on a private headless office, and the office's own
// insertDocumentFromURL of the same files into one document stored the same
// way; prints both times and the office's memory.

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "tests/fixtures/FidelityDocuments.h"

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

Sequence<css::beans::PropertyValue> filterArguments()
{
    Sequence<css::beans::PropertyValue> arguments(2);
    arguments[0] = dv::uno::property("FilterName", css::uno::Any(rtl::OUString("writer8")));
    arguments[1] = dv::uno::property("Overwrite", css::uno::Any(true));
    return arguments;
}

using Clock = std::chrono::steady_clock;

using dv::bench::secondsSince;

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

void insertReference(const Reference<css::uno::XComponentContext>& context,
                     const std::string& output, const std::vector<std::string>& paths)
{
    auto document = css::frame::Desktop::create(context)->loadComponentFromURL(
        "private:factory/swriter", "_blank", 0, dv::bench::hiddenArguments());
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

} // namespace

int main()
{
    // The merge command runs without a display, as from a script.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    dv::bench::runAndExit("batch_bench", [] {
        dv::bench::TempDir dir("dv-batch-bench");
        g_dir = dir.path();
        dv::bench::PrivateOffice office(g_dir, "dvbatchbench");
        // The merge command shares this office instead of starting one of its
        // own per run, so both sides are measured in the same office.
        ::setenv("DOCUVANE_MERGE_PIPE", std::getenv("DOCUVANE_OFFICE_PIPE"), 1);
        const auto context = office.context();
        const std::string onePage = dv::bench::proseDocument(context, g_dir, "one-page", 1);
        const std::string hundredPages =
            dv::bench::proseDocument(context, g_dir, "hundred-pages", 100);
        // Warm the office's filters up before measuring.
        runMerge(g_dir + "/warm.odt", dv::bench::copiesOf(g_dir, onePage, "warm", 3));

        struct Case {
            std::string name;
            std::vector<std::string> paths;
        };
        const std::vector<Case> cases{
            {"200 x 1 page", dv::bench::copiesOf(g_dir, onePage, "p", 200)},
            {"10 x 100 pages", dv::bench::copiesOf(g_dir, hundredPages, "h", 10)}};
        std::printf("%-16s %12s %12s %7s %20s %10s %5s\n", "case", "batch", "reference", "ratio",
                    "office RSS (MB)", "open after", "exit");
        double ratio200 = 0;
        for (const auto& c : cases) {
            const double before = office.processes().megabytes;
            auto start = Clock::now();
            const int exit = runMerge(g_dir + "/batch.odt", c.paths);
            const double batch = secondsSince(start);
            const double after = office.processes().megabytes;
            const auto open = dv::bench::openComponents(office.context()).size();
            start = Clock::now();
            insertReference(office.context(), g_dir + "/reference.odt", c.paths);
            const double reference = secondsSince(start);
            const double ratio = batch / reference;
            if (c.paths.size() == 200)
                ratio200 = ratio;
            std::printf("%-16s %10.2f s %10.2f s %7.2f %9.0f -> %6.0f %10zu %5d\n", c.name.c_str(),
                        batch, reference, ratio, before, after, open, exit);
            std::fflush(stdout);
        }
        std::printf("batch/reference ratio: %.2f\n", ratio200);
        return 0;
    });
}
