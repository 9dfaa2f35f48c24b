// Merges N generated documents with the real import run (the two-second
// pause replaced through the clock seam) and with the office's own
// insertDocumentFromURL, on a private headless office, and prints the time
// per document and the office's memory; then where the time of one pass goes,
// phase by phase (--profile: only that; --200: only the 200 one-page
// documents of the last line, for paired comparisons).

#include "bench/common/BenchOffice.h"
#include "import/ImportRun.h"
#include "platform/uno/OfficeConnection.h"
#include "platform/uno/UnoOffice.h"
#include "tests/fakes/Fakes.h"

#include <com/sun/star/frame/Desktop.hpp>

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

// The run's two-second pause as a real run spends it, without the wait: the
// office finishes what it does in the background (the merged document's
// layout) until its processes used no CPU over `quietMs` and a call that
// needs the office's lock is answered. Returns the seconds it took.
double letOfficeFinish(const PrivateOffice& office, int quietMs = 40)
{
    const auto start = Clock::now();
    constexpr int kPollMs = 10;
    double last = officeCpuSeconds(office);
    for (int quiet = 0; quiet < quietMs;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        const double now = officeCpuSeconds(office);
        quiet = now == last ? quiet + kPollMs : 0;
        last = now;
    }
    // Waits while the office still lays out.
    css::frame::Desktop::create(office.context())->getCurrentComponent();
    return dv::bench::secondsSince(start);
}

struct Result {
    // Per document, nothing left out but the pause's wait itself (the
    // office's background work counted where the next call waits for it).
    double clipboardMs;
    // The same, the pause emulated (letOfficeFinish) and left out: the
    // office work outside the pause, as in a real run.
    double outsidePauseMs;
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
    const auto runOnce = [&](bool emulatePause) {
        dv::fake::FakeEnv fakes;
        dv::uno::UnoOffice office(privateOffice.connection());
        dv::uno::UnoWordAutomation word(privateOffice.connection());
        fakes.office = &office;
        fakes.word = &word;
        // The fixed two-second pause is left out of the figures.
        fakes.clock.step = 1.0;
        fakes.list.setTexts(paths);
        // Every pass of the message loop (the pause's and the one before each
        // document) lets the office finish, uncounted.
        double uncounted = 0;
        if (emulatePause)
            fakes.loop.onPass = [&] { uncounted += letOfficeFinish(privateOffice); };
        dv::ImportRun run(fakes.env());
        const auto start = Clock::now();
        run.PushButton2_Click();
        const double ms = (dv::bench::secondsSince(start) - uncounted) * 1000.0 /
                          static_cast<double>(paths.size());
        result.reports += static_cast<int>(fakes.dialogs.reports().size());
        return ms;
    };
    result.clipboardMs = runOnce(false);
    result.openAfter = static_cast<int>(openComponents(privateOffice.context()).size());
    result.after = privateOffice.processes().megabytes;
    closeAll(privateOffice.context());
    result.outsidePauseMs = runOnce(true);
    closeAll(privateOffice.context());

    const auto start = Clock::now();
    dv::bench::ReferenceMerge merge(privateOffice.context());
    for (const auto& path : paths)
        merge.insert(path);
    result.referenceMs =
        dv::bench::secondsSince(start) * 1000.0 / static_cast<double>(paths.size());
    closeAll(privateOffice.context());
    return result;
}

// Where the time of one pass goes: the run's own calls through the real
// adapters (Documents.Open, Copy, quit, the paste, the finishing step), one
// by one, into a merged document made as the run makes it; and the CPU time
// the office spent per document, the work it does after the last call
// (laying the merged document out) included.
constexpr const char* kPause = "pause (the office finishing, uncounted)";

void profile(const PrivateOffice& office, const std::string& name,
             const std::vector<std::string>& paths, bool holdForPaste, bool emulatePause)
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
        if (holdForPaste)
            document->holdLayoutForPaste();
        dispatcher->executeDispatch(*frame, ".uno:Paste", "", 0);
        lap("paste", at);
        document->finishPastedDocument();
        lap("finish", at);
        if (emulatePause) {
            letOfficeFinish(office);
            lap(kPause, at);
        }
    }
    // What the office still does in the background (the merged document's
    // layout) is its work too: a call after a while waits for the rest.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    document->getCurrentController();
    const double cpuMs = (officeCpuSeconds(office) - cpuBefore) * 1000.0;
    std::printf("profile of %s%s%s, ms per document:", name.c_str(),
                holdForPaste ? ", layout held from the paste to the finishing step" : "",
                emulatePause ? ", pause emulated" : "");
    double sum = 0;
    for (const auto& [phase, unused] : phases) {
        const double each = totals[phase] / static_cast<double>(paths.size());
        if (phase != kPause)
            sum += each;
        std::printf("  %s %.1f", phase.c_str(), each);
    }
    std::printf("  (total %.1f; office CPU %.1f)\n", sum,
                cpuMs / static_cast<double>(paths.size()));
    std::fflush(stdout);
    closeAll(office.context());
}

int benchmark(bool profileOnly, bool manyOnePageOnly)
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
    // A short run for paired comparisons: the case of the last line alone.
    if (manyOnePageOnly)
        cases = {cases[3]};

    double ratio200 = 0;
    double ratio200All = 0;
    double ratio100 = 0;
    double ratio100All = 0;
    if (!profileOnly)
        std::printf("%-16s %14s %14s %14s %7s %7s %18s %10s %8s\n", "case", "outside pause",
                    "all/doc", "reference/doc", "ratio", "all", "office RSS (MB)", "open after",
                    "reports");
    for (const auto& c : profileOnly ? std::vector<Case>() : cases) {
        const Result r = measure(office, c.paths);
        const double ratio = r.outsidePauseMs / r.referenceMs;
        const double ratioAll = r.clipboardMs / r.referenceMs;
        if (c.paths.size() == 200) {
            ratio200 = ratio;
            ratio200All = ratioAll;
        }
        if (c.paths.size() == 10 && c.name.find("100") != std::string::npos) {
            ratio100 = ratio;
            ratio100All = ratioAll;
        }
        std::printf("%-16s %11.1f ms %11.1f ms %11.1f ms %7.2f %7.2f %8.0f -> %6.0f %10d %8d\n",
                    c.name.c_str(), r.outsidePauseMs, r.clipboardMs, r.referenceMs, ratio, ratioAll,
                    r.before, r.after, r.openAfter, r.reports);
        std::fflush(stdout);
    }
    for (const auto& c : manyOnePageOnly ? std::vector<Case>() : std::vector{cases[2], cases[4]}) {
        profile(office, c.name, c.paths, false, false);
        profile(office, c.name, c.paths, true, false);
        profile(office, c.name, c.paths, true, true);
    }
    if (!profileOnly) {
        // The run's own figure first, the pause emulated and left out; then
        // the same with nothing left out but the pause's wait.
        std::printf("outside the pause, at 10 x 100 pages: %.2f; nothing left out: %.2f at 200 x "
                    "1 page, %.2f at 10 x 100 pages\n",
                    ratio100, ratio200All, ratio100All);
        std::printf("overhead/reference ratio: %.2f\n", ratio200);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --profile: only the breakdown of a pass, without the table.
    // --200: only the 200 one-page documents of the last line, no profile.
    const std::string option = argc > 1 ? argv[1] : "";
    dv::bench::runAndExit("import_bench",
                          [&] { return benchmark(option == "--profile", option == "--200"); });
}
