// Runs the real "docuvane merge --jobs N" over generated documents (200 of
// one page, 10 of 100 pages) on N private headless offices started
// beforehand, and the office's own insertDocumentFromURL of the same files
// into one document stored the same way, on the first of them; two rounds,
// the second in reversed order. Prints the times, the offices' memory and,
// last, the ratio of the sums for each size.

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "tests/fixtures/FidelityDocuments.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// Runs "docuvane merge --force --jobs N -o OUT FILE..."; returns its exit status.
int runMerge(const std::string& output, const std::vector<std::string>& paths, int jobs)
{
    std::vector<std::string> arguments{DV_PROGRAM_PATH,      "merge", "--force", "--jobs",
                                       std::to_string(jobs), "-o",    output};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    pid_t pid = -1;
    try {
        pid = dv::bench::spawnProgram(arguments, g_dir + "/merge.log");
    } catch (const std::runtime_error&) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void insertReference(const Reference<css::uno::XComponentContext>& context,
                     const std::string& output, const std::vector<std::string>& paths)
{
    dv::bench::ReferenceMerge merge(context);
    for (const auto& path : paths)
        merge.insert(path);
    Reference<css::frame::XStorable>(merge.document(), UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(output), filterArguments());
    dv::uno::closeQuietly(Reference<css::lang::XComponent>(merge.document(), UNO_QUERY_THROW));
}

} // namespace

int main(int argc, char** argv)
{
    // The merge command runs without a display, as from a script.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // --jobs N: offices for the merge; the default is the command's own.
    int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--jobs")
            jobs = std::max(1, std::atoi(argv[i + 1]));
    dv::bench::runAndExit("batch_bench", [jobs] {
        dv::bench::TempDir dir("dv-batch-bench");
        g_dir = dir.path();
        // The merge's offices, started before measuring like the reference's;
        // the first one also runs the reference.
        std::vector<std::unique_ptr<dv::bench::PrivateOffice>> offices;
        std::string pipes;
        for (int n = 0; n < jobs; ++n) {
            const std::string folder = g_dir + "/office" + std::to_string(n);
            fs::create_directories(folder);
            offices.push_back(std::make_unique<dv::bench::PrivateOffice>(
                folder, "dvbatchbench" + std::to_string(n) + "-"));
            pipes += (n ? "," : "") + std::string(std::getenv("DOCUVANE_OFFICE_PIPE"));
            offices.back()->context();
        }
        ::setenv("DOCUVANE_MERGE_PIPE", pipes.c_str(), 1);
        dv::bench::PrivateOffice& office = *offices.front();
        const auto context = office.context();
        const std::string onePage = dv::bench::proseDocument(context, g_dir, "one-page", 1);
        const std::string hundredPages =
            dv::bench::proseDocument(context, g_dir, "hundred-pages", 100);
        // Warm every office's filters up before measuring.
        runMerge(g_dir + "/warm.odt", dv::bench::copiesOf(g_dir, onePage, "warm", 2 * jobs), jobs);

        struct Case {
            std::string name;
            std::vector<std::string> paths;
            double batch = 0;
            double reference = 0;
        };
        std::vector<Case> cases{
            {"200 x 1 page", dv::bench::copiesOf(g_dir, onePage, "p", 200)},
            {"10 x 100 pages", dv::bench::copiesOf(g_dir, hundredPages, "h", 10)}};
        const auto megabytes = [&] {
            double sum = 0;
            for (const auto& each : offices)
                sum += each->processes().megabytes;
            return sum;
        };
        std::printf("%-6s %-16s %12s %12s %7s %20s %10s %5s\n", "round", "case", "batch",
                    "reference", "ratio", "offices RSS (MB)", "open after", "exit");
        // Two rounds, the second in reversed order, so neither side always
        // finds the office the other warmed or filled.
        for (int round = 1; round <= 2; ++round) {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                Case& c = cases[round == 1 ? k : cases.size() - 1 - k];
                const double before = megabytes();
                double batch = 0;
                double reference = 0;
                int exit = 0;
                const auto runBatch = [&] {
                    const auto start = Clock::now();
                    exit = runMerge(g_dir + "/batch.odt", c.paths, jobs);
                    batch = secondsSince(start);
                };
                const auto runReference = [&] {
                    const auto start = Clock::now();
                    insertReference(office.context(), g_dir + "/reference.odt", c.paths);
                    reference = secondsSince(start);
                };
                if (round == 1) {
                    runBatch();
                    runReference();
                } else {
                    runReference();
                    runBatch();
                }
                const double after = megabytes();
                const auto open = dv::bench::openComponents(office.context()).size();
                c.batch += batch;
                c.reference += reference;
                std::printf("%-6d %-16s %10.2f s %10.2f s %7.2f %9.0f -> %6.0f %10zu %5d\n", round,
                            c.name.c_str(), batch, reference, batch / reference, before, after,
                            open, exit);
                std::fflush(stdout);
            }
        }
        std::printf("processor cores: %u\n", std::thread::hardware_concurrency());
        std::printf("batch/reference ratio: %.2f (200 x 1 page), %.2f (10 x 100 pages), jobs %d\n",
                    cases[0].batch / cases[0].reference, cases[1].batch / cases[1].reference, jobs);
        return 0;
    });
}
