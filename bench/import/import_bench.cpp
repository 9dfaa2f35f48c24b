// Merges N generated documents with the real import run (the two-second
// pause replaced through the clock seam) and with the office's own
// insertDocumentFromURL, on a private headless office, and prints the time
// per document and the office's memory; then where the time of one pass goes,
// phase by phase (--profile: only that).

#include "bench/common/BenchOffice.h"
#include "import/ImportRun.h"
#include "platform/uno/OfficeConnection.h"
#include "platform/uno/UnoOffice.h"
#include "tests/fakes/Fakes.h"

#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;
using dv::bench::closeAll;
using dv::bench::openComponents;
using dv::bench::PrivateOffice;

namespace {

using Clock = std::chrono::steady_clock;
using dv::bench::copiesOf;

struct Result {
    double clipboardMs;
    double referenceMs;
    double before;
    double after;
    int openAfter;
    int reports;
};

Result measure(const PrivateOffice& privateOffice, const std::vector<std::string>& paths)
{
    Result result{};
    closeAll(privateOffice.context());
    result.before = privateOffice.processes().megabytes;
    {
        dv::fake::FakeEnv fakes;
        dv::uno::UnoOffice office(privateOffice.connection());
        dv::uno::UnoWordAutomation word(privateOffice.connection());
        fakes.office = &office;
        fakes.word = &word;
        // The fixed two-second pause is left out of the figures.
        fakes.clock.step = 1.0;
        fakes.list.setTexts(paths);
        dv::ImportRun run(fakes.env());
        const auto start = Clock::now();
        run.PushButton2_Click();
        result.clipboardMs =
            dv::bench::secondsSince(start) * 1000.0 / static_cast<double>(paths.size());
        result.reports = static_cast<int>(fakes.dialogs.reports().size());
    }
    result.openAfter = static_cast<int>(openComponents(privateOffice.context()).size());
    result.after = privateOffice.processes().megabytes;
    closeAll(privateOffice.context());

    const auto start = Clock::now();
    auto document = css::frame::Desktop::create(privateOffice.context())
                        ->loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                               dv::bench::hiddenArguments());
    auto cursor = Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW)
                      ->getText()
                      ->createTextCursor();
    for (const auto& path : paths) {
        cursor->gotoEnd(false);
        Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
            ->insertDocumentFromURL(dv::uno::fileUrlOfPath(path), {});
    }
    result.referenceMs =
        dv::bench::secondsSince(start) * 1000.0 / static_cast<double>(paths.size());
    closeAll(privateOffice.context());
    return result;
}

// CPU seconds the office's processes have used so far.
double officeCpuSeconds(const PrivateOffice& office)
{
    double seconds = 0;
    for (int pid : office.processes().pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // utime and stime: fields 14 and 15, the state being field 3.
        std::istringstream fields(line.substr(close + 2));
        std::string skipped;
        for (int field = 3; field < 14; ++field)
            fields >> skipped;
        long user = 0;
        long system = 0;
        fields >> user >> system;
        seconds += static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// Where the time of one pass goes: the run's own calls through the real
// adapters (Documents.Open, Copy, quit, the paste, the finishing step), one
// by one, into a merged document made as the run makes it; and the CPU time
// the office spent per document, the work it does after the last call
// (laying the merged document out) included.
void profile(const PrivateOffice& office, const std::string& name,
             const std::vector<std::string>& paths)
{
    closeAll(office.context());
    dv::uno::UnoOffice unoOffice(office.connection());
    dv::uno::UnoWordAutomation word(office.connection());
    auto serviceManager = unoOffice.createServiceManager();
    auto document = serviceManager->createDesktop()->loadComponentFromURL("private:factory/swriter",
                                                                          "_blank", 0);
    auto dispatcher = serviceManager->createDispatchHelper();
    auto frame = document->getCurrentController()->getFrame();
    word.beginMerge({}, document.get(), {});

    std::vector<std::pair<std::string, double>> phases;
    std::map<std::string, double> totals;
    auto lap = [&](const char* phase, Clock::time_point& since) {
        const auto now = Clock::now();
        if (!totals.count(phase))
            phases.emplace_back(phase, 0.0);
        totals[phase] += std::chrono::duration<double>(now - since).count() * 1000.0;
        since = now;
    };
    const double cpuBefore = officeCpuSeconds(office);
    for (const auto& path : paths) {
        auto at = Clock::now();
        auto instance = word.createInstance();
        auto opened = instance->DocumentsOpen(path);
        lap("Documents.Open", at);
        opened->Range()->Copy();
        lap("Copy", at);
        instance->quit();
        lap("quit", at);
        dispatcher->executeDispatch(*frame, ".uno:Paste", "", 0);
        lap("paste", at);
        document->finishPastedDocument();
        lap("finish", at);
    }
    // What the office still does in the background (the merged document's
    // layout) is its work too: a call after a while waits for the rest.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    document->getCurrentController();
    const double cpuMs = (officeCpuSeconds(office) - cpuBefore) * 1000.0;
    std::printf("profile of %s, ms per document:", name.c_str());
    double sum = 0;
    for (const auto& [phase, unused] : phases) {
        const double each = totals[phase] / static_cast<double>(paths.size());
        sum += each;
        std::printf("  %s %.1f", phase.c_str(), each);
    }
    std::printf("  (total %.1f; office CPU %.1f)\n", sum,
                cpuMs / static_cast<double>(paths.size()));
    std::fflush(stdout);
    closeAll(office.context());
}

int benchmark(bool profileOnly)
{
    const dv::bench::TempDir dir("dv-bench");
    const PrivateOffice office(dir.path(), "dvbench");
    office.context();
    const std::string onePage =
        dv::bench::proseDocument(office.context(), dir.path(), "one-page", 1);
    const std::string hundredPages =
        dv::bench::proseDocument(office.context(), dir.path(), "hundred-pages", 100);
    // Warm the office's filters up before measuring.
    measure(office, copiesOf(dir.path(), onePage, "warm", 3));

    struct Case {
        std::string name;
        std::vector<std::string> paths;
    };
    std::vector<Case> cases;
    for (int n : {1, 10, 50, 200})
        cases.push_back({std::to_string(n) + " x 1 page",
                         copiesOf(dir.path(), onePage, "p" + std::to_string(n), n)});
    cases.push_back({"10 x 100 pages", copiesOf(dir.path(), hundredPages, "h", 10)});

    double ratio200 = 0;
    if (!profileOnly)
        std::printf("%-16s %14s %14s %7s %18s %10s %8s\n", "case", "clipboard/doc", "reference/doc",
                    "ratio", "office RSS (MB)", "open after", "reports");
    for (const auto& c : profileOnly ? std::vector<Case>() : cases) {
        const Result r = measure(office, c.paths);
        const double ratio = r.clipboardMs / r.referenceMs;
        if (c.paths.size() == 200)
            ratio200 = ratio;
        std::printf("%-16s %11.1f ms %11.1f ms %7.2f %8.0f -> %6.0f %10d %8d\n", c.name.c_str(),
                    r.clipboardMs, r.referenceMs, ratio, r.before, r.after, r.openAfter, r.reports);
        std::fflush(stdout);
    }
    profile(office, "50 x 1 page", cases[2].paths);
    profile(office, "10 x 100 pages", cases[4].paths);
    if (!profileOnly)
        std::printf("overhead/reference ratio: %.2f\n", ratio200);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --profile: only the breakdown of a pass, without the table.
    const bool profileOnly = argc > 1 && std::string(argv[1]) == "--profile";
    dv::bench::runAndExit("import_bench", [&] { return benchmark(profileOnly); });
}
