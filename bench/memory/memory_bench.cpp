// The office's resident memory over many one-page documents: merged by the
// window's import run, by "docuvane merge" (one office of the benchmark's,
// shared through DOCUVANE_MERGE_PIPE), and by the office's own
// insertDocumentFromURL of the same files. Each way runs twice in a row, so
// what the office keeps once (caches, filters) shows apart from what grows
// with every document; the size after closing the merged document tells what
// stays behind once the content is gone. --documents N (default 1000),
// --rounds N (default 2), --only WORD: only the ways whose name holds WORD
// ("window", "merge", "insert").

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "platform/uno/OfficeShaping.h"
#include "tests/office/RealRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using dv::bench::closeAll;
using dv::bench::PrivateOffice;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double before = 0;
    double highest = 0;
    // With the merged document still open (the window's and the reference's way).
    double open = 0;
    // Once the merged document is closed.
    double closed = 0;
    // The office's heap in use (MB): what stays behind apart from what the
    // allocator keeps for later.
    // Resident size once the office gave back what its allocator held free.
    double trimmed = 0;
    double heapBefore = 0;
    double heapOpen = 0;
    double heapClosed = 0;
    double seconds = 0;
    int documents = 0;
    std::string note;
};

// The office's memory once its background work after the last call is done.
double settled(const PrivateOffice& office)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    office.context()->getServiceManager();
    return office.processes().megabytes;
}

// The office's heap in use, through the shaping component inside it; 0 when
// it runs over the bridge (it would tell this process's heap).
double heapMegabytes(const PrivateOffice& office)
{
    dv::uno::OfficeShaping shaping(office.context());
    if (shaping.way() != "in the office")
        return 0;
    return static_cast<double>(shaping.heapInUse()) / (1024.0 * 1024.0);
}

// The office's resident size after it gave back what its allocator held free.
double trimmedMegabytes(const PrivateOffice& office)
{
    dv::uno::OfficeShaping shaping(office.context());
    if (shaping.way() != "in the office")
        return 0;
    shaping.releaseFreeMemory();
    return office.processes().megabytes;
}

// Samples the office's memory every `every` documents.
class Sampler {
public:
    Sampler(const PrivateOffice& office, Figures& figures, int every)
        : m_office(office), m_figures(figures), m_every(every)
    {
    }

    void document(int done)
    {
        if (done % m_every != 0)
            return;
        const double megabytes = m_office.processes().megabytes;
        m_figures.highest = std::max(m_figures.highest, megabytes);
        std::fprintf(stderr, "memory_bench: %d documents, office %.0f MB\n", done, megabytes);
    }

private:
    const PrivateOffice& m_office;
    Figures& m_figures;
    int m_every;
};

// With nothing open in the office: its memory before a run.
Figures figuresBefore(const PrivateOffice& office, std::size_t documents)
{
    closeAll(office.context());
    Figures figures;
    figures.documents = static_cast<int>(documents);
    figures.before = settled(office);
    figures.heapBefore = heapMegabytes(office);
    return figures;
}

// The office's memory with the run's merged document still open, then
// closed, then with the allocator's free memory given back.
void figuresAfter(const PrivateOffice& office, Figures& figures)
{
    figures.open = settled(office);
    figures.heapOpen = heapMegabytes(office);
    figures.highest = std::max(figures.highest, figures.open);
    closeAll(office.context());
    figures.closed = settled(office);
    figures.heapClosed = heapMegabytes(office);
    figures.trimmed = trimmedMegabytes(office);
}

Figures windowRun(const PrivateOffice& office, const std::vector<std::string>& paths)
{
    Figures figures = figuresBefore(office, paths.size());
    Sampler sampler(office, figures, 100);
    const auto start = Clock::now();
    {
        dv::office_test::RealRun run(paths, office.connection());
        std::size_t seen = 0;
        run.fakes.loop.onPass = [&] {
            if (run.fakes.progress.values.size() == seen)
                return;
            seen = run.fakes.progress.values.size();
            sampler.document(static_cast<int>(seen) - 1);
        };
        run.click();
        const auto reports = run.fakes.dialogs.reportedSteps().size();
        if (reports)
            figures.note = std::to_string(reports) + " reports";
    }
    figures.seconds = dv::bench::secondsSince(start);
    figuresAfter(office, figures);
    return figures;
}

// "docuvane merge -o OUT @LIST" on the benchmark's office; its memory is
// sampled while the command runs.
Figures batchRun(const PrivateOffice& office, const std::string& dir,
                 const std::vector<std::string>& paths)
{
    Figures figures = figuresBefore(office, paths.size());
    const std::string list = dir + "/list.txt";
    {
        std::ofstream out(list);
        for (const auto& path : paths)
            out << path << '\n';
    }
    std::vector<std::string> arguments{DV_PROGRAM_PATH,    "merge", "--force", "--jobs", "1", "-o",
                                       dir + "/batch.odt", "-q",    "@" + list};
    const std::string log = dir + "/merge.log";
    const auto start = Clock::now();
    const pid_t pid = dv::bench::spawnProgram(arguments, log);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        figures.highest = std::max(figures.highest, office.processes().megabytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    figures.seconds = dv::bench::secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        figures.note = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                       ": " + dv::bench::oneLine(dv::bench::readFile(log)).substr(0, 200);
    // The command stored and closed its merged document.
    figures.closed = settled(office);
    figures.open = figures.closed;
    figures.heapClosed = heapMegabytes(office);
    figures.trimmed = trimmedMegabytes(office);
    figures.heapOpen = figures.heapClosed;
    return figures;
}

Figures referenceRun(const PrivateOffice& office, const std::vector<std::string>& paths)
{
    Figures figures = figuresBefore(office, paths.size());
    Sampler sampler(office, figures, 100);
    const auto start = Clock::now();
    {
        dv::bench::ReferenceMerge merge(office.context());
        int done = 0;
        for (const auto& path : paths) {
            merge.insert(path);
            sampler.document(++done);
        }
    }
    figures.seconds = dv::bench::secondsSince(start);
    figuresAfter(office, figures);
    return figures;
}

void print(const char* way, int round, const Figures& f)
{
    std::printf("%-26s %5d %7.0f %7.0f %7.0f %7.0f %7.1f %7.0f %7.1f | %7.1f %7.1f %7.1f %7.1f "
                "%7.1f | %6.1f  %s\n",
                way, round, f.before, f.highest, f.open, f.closed, f.closed - f.before, f.trimmed,
                f.trimmed - f.before, f.heapBefore, f.heapOpen, f.heapClosed,
                f.heapClosed - f.heapBefore, (f.heapClosed - f.heapBefore) * 1024.0 / f.documents,
                f.seconds, f.note.c_str());
    std::fflush(stdout);
}

int benchmark(int documents, const std::string& only, int rounds)
{
    const dv::bench::TempDir dir("dv-memory-bench");
    dv::bench::cleanUpOnInterruption(dir.path(), "memory_bench");
    const PrivateOffice office(dir.path(), "dvmemory");
    const auto context = office.context();
    ::setenv("DOCUVANE_MERGE_PIPE", std::getenv("DOCUVANE_OFFICE_PIPE"), 1);
    const std::string onePage = dv::bench::proseDocument(context, dir.path(), "one-page", 1);
    const auto paths = dv::bench::copiesOf(dir.path(), onePage, "m", documents);
    // Every way once before measuring: filters, fonts and the component load.
    const std::vector<std::string> warm(paths.begin(), paths.begin() + std::min(documents, 20));
    windowRun(office, warm);
    if (only.empty() || only == "merge")
        batchRun(office, dir.path(), warm);
    if (only.empty() || only == "insert")
        referenceRun(office, warm);

    std::printf("office memory in MB over %d one-page documents: resident size (also once the "
                "office gave back the memory its allocator held free), then the heap in use; "
                "growth = after closing the merged document - before\n",
                documents);
    std::printf("%-26s %5s %7s %7s %7s %7s %7s %7s %7s | %7s %7s %7s %7s %7s | %6s\n", "way",
                "round", "RSS", "highest", "open", "closed", "growth", "trimmed", "growth", "heap",
                "open", "closed", "growth", "KB/doc", "s");
    struct Way {
        const char* name;
        std::function<Figures()> run;
    };
    const std::vector<Way> ways{
        {"window run (import run)", [&] { return windowRun(office, paths); }},
        {"docuvane merge --jobs 1", [&] { return batchRun(office, dir.path(), paths); }},
        {"insertDocumentFromURL", [&] { return referenceRun(office, paths); }}};
    double windowGrowth = 0;
    double batchGrowth = 0;
    double windowHeap = 0;
    double batchHeap = 0;
    double windowTrimmed = 0;
    double batchTrimmed = 0;
    for (const auto& way : ways) {
        if (!only.empty() && std::string(way.name).find(only) == std::string::npos)
            continue;
        for (int round = 1; round <= rounds; ++round) {
            const Figures figures = way.run();
            print(way.name, round, figures);
            if (way.name == ways[0].name) {
                windowGrowth += figures.closed - figures.before;
                windowHeap += figures.heapClosed - figures.heapBefore;
                windowTrimmed += figures.trimmed - figures.before;
            }
            if (way.name == ways[1].name) {
                batchGrowth += figures.closed - figures.before;
                batchHeap += figures.heapClosed - figures.heapBefore;
                batchTrimmed += figures.trimmed - figures.before;
            }
        }
    }
    std::printf("office growth per %d documents, mean of %d rounds: window run %.1f MB resident "
                "(%.1f MB given back free memory), %.1f MB heap; batch %.1f MB resident (%.1f MB), "
                "%.1f MB heap\n",
                documents, rounds, windowGrowth / rounds, windowTrimmed / rounds,
                windowHeap / rounds, batchGrowth / rounds, batchTrimmed / rounds,
                batchHeap / rounds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    dv::bench::blockInterruptions();
    // The merge command runs without a display, as from a script.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    int documents = 1000;
    int rounds = 2;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--documents")
            documents = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--only")
            only = argv[i + 1];
    }
    dv::bench::runAndExit("memory_bench", [&] { return benchmark(documents, only, rounds); });
}
