// A soak of the import run on a private headless office. Generates hundreds
// of one-page .docx files and a few of 200 pages, each opening and closing
// with a marker of its own (SOAK-0001-START ... SOAK-0001-END). Run A merges
// them all with the real import run over the real adapters; run B kills the
// office in the middle of a run, then clicks again; run C stops an office the
// run did not start and resumes it, then clicks again (recovered: yes|no). Prints the office's
// memory, the time per document, the reports, and which markers did not
// arrive exactly once and in list order. --small: 50 one-page documents and
// one of 200 pages.

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "shell/Globals.h"
#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;
using dv::bench::closeAll;
using dv::bench::OfficeProcesses;
using dv::bench::OpenDocument;
using dv::bench::PrivateOffice;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds as a double, so sub-second spans keep their fraction.
double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Which documents the list holds and where the office dies in run B.
struct Layout {
    // Total number of documents in the list, one-page and 200-page together.
    int documents;
    // List positions (1-based) of the 200-page documents.
    std::vector<int> big;
    // Run B kills the office when the caption shows this document.
    int killAt;

    // Linear search; `big` holds only a few positions.
    bool isBig(int position) const
    {
        return std::find(big.begin(), big.end(), position) != big.end();
    }
};

// Plain text of a document (UTF-8) through the office's text export.
std::string plainText(const Reference<css::frame::XModel>& document, const std::string& path)
{
    // The office writes the text to `path` and it is read back from there. Overwrite lets the same
    // scratch path be reused on every call.
    Sequence<css::beans::PropertyValue> args(3);
    args[0] = dv::uno::property("FilterName", Any(rtl::OUString("Text (encoded)")));
    args[1] = dv::uno::property("FilterOptions", Any(rtl::OUString("UTF8,LF")));
    args[2] = dv::uno::property("Overwrite", Any(true));
    Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(path), args);
    std::string text = dv::bench::readFile(path);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing after the text has already been
    // read.
    fs::remove(path, ec);
    return text;
}

// The page count the office lays the document out to.
int pageCount(const Reference<css::uno::XComponentContext>& context, const std::string& path)
{
    OpenDocument document(dv::fixtures::openHidden(context, path));
    Reference<css::text::XTextViewCursorSupplier> supplier(document.model()->getCurrentController(),
                                                           UNO_QUERY_THROW);
    Reference<css::text::XPageCursor> pages(supplier->getViewCursor(), UNO_QUERY_THROW);
    // The view cursor's page number on the last page is the page count as the office lays the
    // document out.
    pages->jumpToLastPage();
    return pages->getPage();
}

// --- the documents ----------------------------------------------------------

std::string marker(int position, bool end)
{
    // Four zero-padded digits: position 7 as an end marker gives "SOAK-0007-END". markersIn reads
    // exactly these four digits.
    char text[32];
    std::snprintf(text, sizeof text, "SOAK-%04d-%s", position, end ? "END" : "START");
    return text;
}

// Varied prose from a fixed seed: every document reads differently, and a
// second run of the benchmark writes the same documents.
class Prose {
public:
    // A fixed seed makes the word sequence, and so each document's text, the same on every run of
    // the benchmark.
    explicit Prose(unsigned seed) : m_random(seed) {}

    std::string words(int count)
    {
        // Built once and shared by every Prose. All entries are lowercase ASCII.
        static const std::vector<std::string> pool = {
            "harbour",   "ledger",   "morning",  "window",   "invoice",  "river",    "quarter",
            "account",   "garden",   "meeting",  "letter",   "station",  "customer", "schedule",
            "report",    "engine",   "summer",   "market",   "contract", "village",  "signal",
            "budget",    "shipment", "council",  "library",  "evening",  "question", "answer",
            "delivery",  "orchard",  "printer",  "weather",  "journey",  "kitchen",  "pattern",
            "committee", "figure",   "surface",  "balance",  "machine",  "document", "paper",
            "north",     "south",    "careful",  "quiet",    "early",    "late",     "steady",
            "bright",    "narrow",   "ordinary", "several",  "another",  "every",    "small",
            "large",     "simple",   "patient",  "plain",    "the",      "a",        "of",
            "and",       "to",       "in",       "with",     "for",      "on",       "after",
            "before",    "under",    "between",  "while",    "because",  "although", "keeps",
            "reads",     "writes",   "carries",  "measures", "returns",  "follows",  "opens",
            "closes",    "signs",    "checks",   "counts",   "sends",    "holds",    "turns",
            "moves",     "waits",    "answers",  "collects", "prepares", "explains", "finds"};
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? " " : "") + pool[pick(m_random)];
        return text;
    }

    std::string sentence()
    {
        // A sentence has 6 to 18 words. Its first letter is uppercased by ASCII arithmetic, which
        // holds because every pool word starts with a lowercase ASCII letter.
        std::string text = words(std::uniform_int_distribution<int>(6, 18)(m_random));
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text + ".";
    }

    std::string paragraph(int minWords, int maxWords)
    {
        // Whole sentences are added until the word count reaches the target, so a paragraph can
        // overshoot it by up to 17 words. Words are counted as spaces + 1.
        const int target = std::uniform_int_distribution<int>(minWords, maxWords)(m_random);
        std::string text;
        for (int count = 0; count < target;) {
            const std::string next = sentence();
            count += static_cast<int>(std::count(next.begin(), next.end(), ' ')) + 1;
            text += (text.empty() ? "" : " ") + next;
        }
        return text;
    }

private:
    std::mt19937 m_random;
};

// The text goes in unescaped, so it must hold no XML markup characters. The prose and the markers
// here hold none.
std::string p(const std::string& text)
{
    return "<text:p>" + text + "</text:p>";
}

std::string onePageDocument(int position)
{
    // Seeding by position gives each one-page document its own prose: 5 paragraphs of 45 to 70
    // words between its start and end markers.
    Prose prose(static_cast<unsigned>(position));
    const std::string number = std::to_string(position);
    std::string body = p(marker(position, false) + " opens document " + number + " of the soak.");
    for (int i = 0; i < 5; ++i)
        body += p(prose.paragraph(45, 70));
    body += p("Document " + number + " ends with " + marker(position, true));
    return dv::fixtures::flatOdt(body);
}

// Enough paragraphs of 150 to 250 words for about 200 pages.
constexpr int kLongParagraphs = 660;

std::string longDocument(int position)
{
    const std::string heading =
        R"(<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>)";
    const std::string bullets =
        R"(<text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>)";
    // The 100000 offset keeps a long document's seed apart from every one-page seed.
    Prose prose(100000u + static_cast<unsigned>(position));
    const std::string number = std::to_string(position);
    std::string body =
        p(marker(position, false) + " opens document " + number + " of the soak, a long one.");
    int chapter = 0;
    for (int i = 0; i < kLongParagraphs; ++i) {
        // A heading every 80 paragraphs gives chapters at i = 0, 80, ..., 640: 9 chapters over the
        // 660 paragraphs.
        if (i % 80 == 0)
            body += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Chapter " +
                    std::to_string(++chapter) + ": " + prose.words(4) + "</text:h>";
        // One bulleted list of 12 sentences sits halfway, at paragraph 330, so the long documents
        // carry list styling as well.
        if (i == kLongParagraphs / 2) {
            body += "<text:list text:style-name=\"Bullets\">";
            for (int item = 0; item < 12; ++item)
                body += "<text:list-item>" + p(prose.sentence()) + "</text:list-item>";
            body += "</text:list>";
        }
        body += p(prose.paragraph(150, 250));
    }
    body += p("Document " + number + " ends with " + marker(position, true));
    // The heading and bullet styles are passed to flatOdt alongside the body, since the body's
    // elements refer to them by name.
    return dv::fixtures::flatOdt(body, heading + bullets);
}

std::vector<std::string> generate(const PrivateOffice& office, const std::string& dir,
                                  const Layout& layout)
{
    const auto context = office.context();
    const std::string docs = dir + "/docs";
    fs::create_directories(docs);
    std::vector<std::string> paths;
    double onePageSeconds = 0;
    double longSeconds = 0;
    const auto start = Clock::now();
    for (int position = 1; position <= layout.documents; ++position) {
        char name[48];
        const bool big = layout.isBig(position);
        // Long documents get a "-long" suffix, so their file names alone show which ones are big.
        std::snprintf(name, sizeof name, big ? "soak-%04d-long" : "soak-%04d", position);
        const std::string path = docs + "/" + name + ".docx";
        const auto begin = Clock::now();
        // The same scratch .fodt serves every conversion. Conversion time is added to the one-page
        // or the long total according to the document's kind.
        dv::bench::convertFlatOdf(context, big ? longDocument(position) : onePageDocument(position),
                                  dir + "/scratch.fodt", path, dv::bench::kDocxFilter);
        (big ? longSeconds : onePageSeconds) += secondsBetween(begin, Clock::now());
        paths.push_back(path);
        if (position % 50 == 0)
            std::fprintf(stderr, "soak_bench: generated %d of %d documents, %.0f s\n", position,
                         layout.documents, secondsBetween(start, Clock::now()));
    }
    closeAll(context);
    const int onePage = layout.documents - static_cast<int>(layout.big.size());
    // If position 1 were big, index 1 would be the first one-page document.
    const std::string firstOnePage =
        paths[static_cast<std::size_t>(layout.isBig(1) ? 1 : 0)]; // the list never starts long
    // `big` holds 1-based positions, so front() - 1 is the first long document's index in `paths`.
    const std::string firstLong = paths[static_cast<std::size_t>(layout.big.front() - 1)];
    std::printf("generated: %d one-page documents in %.1f s (%.0f ms each), %zu of about 200 "
                "pages in %.1f s (%.1f s each); %.1f s in all\n",
                onePage, onePageSeconds, onePageSeconds * 1000.0 / onePage, layout.big.size(),
                longSeconds, longSeconds / static_cast<double>(layout.big.size()),
                secondsBetween(start, Clock::now()));
    std::printf("pages as the office lays them out: %s %d, %s %d\n",
                fs::path(firstOnePage).filename().c_str(), pageCount(context, firstOnePage),
                fs::path(firstLong).filename().c_str(), pageCount(context, firstLong));
    std::fflush(stdout);
    return paths;
}

// --- what arrived -------------------------------------------------------------

// Markers in text order, each as 2 * (position - 1), plus 1 for an end marker.
std::vector<int> markersIn(const std::string& text)
{
    std::vector<int> found;
    // The search resumes 5 characters past each hit, past "SOAK-", so overlapping hits are still
    // seen.
    for (auto at = text.find("SOAK-"); at != std::string::npos; at = text.find("SOAK-", at + 5)) {
        // 13 characters is the shorter form, "SOAK-dddd-END". The checks on the dash and the
        // digits skip stray "SOAK-" text.
        if (at + 13 > text.size() || text[at + 9] != '-')
            continue;
        const std::string digits = text.substr(at + 5, 4);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int position = std::stoi(digits);
        if (position < 1)
            continue;
        // compare clamps its count at the string's end, so a truncated START near the end simply
        // fails to match. For example, "SOAK-0003-END" gives code 2 * 2 + 1 = 5.
        if (text.compare(at + 10, 5, "START") == 0)
            found.push_back(2 * (position - 1));
        else if (text.compare(at + 10, 3, "END") == 0)
            found.push_back(2 * (position - 1) + 1);
    }
    return found;
}

std::string markerOfCode(int code)
{
    // Inverse of the coding in markersIn: code 5 gives position 5 / 2 + 1 = 3, odd, so
    // SOAK-0003-END.
    return marker(code / 2 + 1, code % 2 == 1);
}

// Sorted markers, consecutive ones as ranges: "SOAK-0001-START..SOAK-0249-END".
std::string describeCodes(std::vector<int> codes)
{
    // Sorts and removes duplicates, so the count at the end is of distinct markers.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<std::string> ranges;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        // Extends j over consecutive codes. {0, 1, 2, 5} gives "SOAK-0001-START..SOAK-0002-START,
        // SOAK-0003-END (4 markers)".
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        ranges.push_back(i == j ? markerOfCode(codes[i])
                                : markerOfCode(codes[i]) + ".." + markerOfCode(codes[j]));
        i = j + 1;
    }
    std::string text;
    // At most 20 ranges are printed; the rest are only counted.
    const std::size_t shown = std::min<std::size_t>(ranges.size(), 20);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + ranges[i];
    if (shown < ranges.size())
        text += ", ... (" + std::to_string(ranges.size() - shown) + " more ranges)";
    return text + " (" + std::to_string(codes.size()) +
           (codes.size() == 1 ? " marker)" : " markers)");
}

// Every marker of the first `documents` documents exactly once and in list order?
struct Arrival {
    // Two markers per document: for 3 documents, 6 are expected.
    int expected = 0;
    int found = 0;
    std::vector<int> missing;
    std::vector<int> duplicated;
    // Found once, but after a marker of a later document.
    std::vector<int> outOfOrder;
    // Markers of documents past the expected ones.
    std::vector<int> unexpected;

    // Only missing and duplicated markers count as lost. Out-of-order and unexpected markers are
    // reported but not counted.
    int lost() const { return static_cast<int>(missing.size() + duplicated.size()); }

    std::string describe() const
    {
        std::vector<std::string> parts;
        if (!missing.empty())
            parts.push_back("missing " + describeCodes(missing));
        if (!duplicated.empty())
            parts.push_back("duplicated " + describeCodes(duplicated));
        if (!outOfOrder.empty())
            parts.push_back("out of order " + describeCodes(outOfOrder));
        if (!unexpected.empty())
            parts.push_back("not expected " + describeCodes(unexpected));
        if (parts.empty())
            return "none";
        std::string text;
        for (const auto& part : parts)
            text += (text.empty() ? "" : "; ") + part;
        return text;
    }
};

Arrival arrivalOf(const std::vector<int>& found, int documents)
{
    Arrival arrival;
    arrival.expected = 2 * documents;
    arrival.found = static_cast<int>(found.size());
    // Per-code tallies for the expected range only. Codes at or beyond it belong to documents
    // outside the check and go to `unexpected`.
    std::vector<int> count(static_cast<std::size_t>(arrival.expected), 0);
    for (int code : found) {
        if (code < arrival.expected)
            ++count[static_cast<std::size_t>(code)];
        else
            arrival.unexpected.push_back(code);
    }
    for (int code = 0; code < arrival.expected; ++code) {
        const int times = count[static_cast<std::size_t>(code)];
        if (times == 0)
            arrival.missing.push_back(code);
        else if (times > 1)
            arrival.duplicated.push_back(code);
    }
    int latest = -1;
    // Only markers found exactly once are checked for order. `latest` is the highest such code
    // seen so far, and any lower code after it is out of order.
    for (int code : found) {
        if (code >= arrival.expected || count[static_cast<std::size_t>(code)] != 1)
            continue;
        // For found 0, 1, 4, 5, 2, 3, both 2 and 3 come after 5 and are flagged. A document that
        // arrives late marks its own markers, not the ones it jumped ahead of.
        if (code < latest)
            arrival.outOfOrder.push_back(code);
        else
            latest = code;
    }
    return arrival;
}

struct MergedText {
    // How many Writer documents were open, so a run that left none, or several, shows in the
    // output.
    int writerDocuments = 0;
    std::string text;
};

// The text of the Writer document a run left open (the first, if several).
MergedText readMerged(const Reference<css::uno::XComponentContext>& context, const std::string& dir)
{
    MergedText merged;
    // With no Writer document open, the text stays empty and every marker counts as missing.
    const auto documents = dv::bench::writerDocuments(context);
    merged.writerDocuments = static_cast<int>(documents.size());
    if (!documents.empty())
        merged.text = plainText(documents.front(), dir + "/merged.txt");
    return merged;
}

// --- one click, timed ---------------------------------------------------------

struct RunFigures {
    // Wall-clock bounds of the click, from run.click() entering to it returning.
    Clock::time_point begin;
    Clock::time_point end;
    // When each document's pass began, by list position - 1.
    std::vector<Clock::time_point> starts;
    // Time the benchmark's own hook took during each pass, left out of it.
    std::vector<double> hookSeconds;
    std::vector<dv::fake::ShownBox> reports;
    bool done = false;

    // Run time minus every hook's own time, so the benchmark's sampling and run B's kill do not
    // inflate it.
    double totalSeconds() const
    {
        double hooks = 0;
        for (double s : hookSeconds)
            hooks += s;
        return secondsBetween(begin, end) - hooks;
    }

    // The pass of document `position` (1-based), to the next pass or the end.
    double passSeconds(int position) const
    {
        // `starts` and `hookSeconds` grow together in the hook, so both hold an entry for every
        // position up to starts.size(). The last pass runs to `end`.
        const auto i = static_cast<std::size_t>(position - 1);
        const Clock::time_point next = i + 1 < starts.size() ? starts[i + 1] : end;
        return secondsBetween(starts[i], next) - hookSeconds[i];
    }
};

// Clicks the run's button. A document's pass begins when the progress bar
// moves to it; `atDocument` runs then, on the message-loop pass of step 130.
RunFigures timedClick(dv::office_test::RealRun& run, const PrivateOffice& office,
                      const std::string& label,
                      const std::function<void(int document)>& atDocument = {})
{
    RunFigures figures;
    // The counts before this click let a second click on the same run object look only at its own
    // boxes and progress values.
    const std::size_t boxesBefore = run.fakes.dialogs.boxes.size();
    std::size_t valuesSeen = run.fakes.progress.values.size();
    const int documents = run.fakes.list.count();
    // Each loop pass calls this hook. A new progress value marks the next document's pass, so the
    // pass count equals the number of progress moves.
    run.fakes.loop.onPass = [&] {
        if (run.fakes.progress.values.size() == valuesSeen)
            return;
        valuesSeen = run.fakes.progress.values.size();
        const auto now = Clock::now();
        figures.starts.push_back(now);
        const int document = static_cast<int>(figures.starts.size());
        if (document % 50 == 0)
            std::fprintf(stderr, "soak_bench: %s, document %d of %d, %.0f s, office %.0f MB\n",
                         label.c_str(), document, documents, secondsBetween(figures.begin, now),
                         office.processes().megabytes);
        if (atDocument)
            atDocument(document);
        // The hook's time covers the progress line and atDocument, for example run B's snapshot
        // and kill, and is later subtracted from the pass.
        figures.hookSeconds.push_back(secondsBetween(now, Clock::now()));
    };
    figures.begin = Clock::now();
    run.click();
    figures.end = Clock::now();
    // The hook captures this function's locals by reference, so it must be cleared before they go
    // out of scope.
    run.fakes.loop.onPass = nullptr;
    const auto& boxes = run.fakes.dialogs.boxes;
    for (std::size_t i = boxesBefore; i < boxes.size(); ++i)
        if (boxes[i].title == "Application Error")
            figures.reports.push_back(boxes[i]);
    // Counts as done only if this click showed at least one box and the last box reads "Done.".
    figures.done = boxes.size() > boxesBefore && boxes.back().text == "Done.";
    return figures;
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    // An empty list gives 0 rather than dividing by zero.
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The upper middle for an even count: for 4 values, index 2.
    return values[values.size() / 2];
}

// `setup` says what the time before the first document's pass holds.
void printTimes(const RunFigures& figures, const Layout& layout, const char* setup)
{
    const int passes = static_cast<int>(figures.starts.size());
    std::printf("  time: %.1f s in all, %.1f ms per document (run time / %d documents); "
                "before the first document %.2f s (%s)\n",
                figures.totalSeconds(), figures.totalSeconds() * 1000.0 / layout.documents,
                layout.documents,
                passes ? secondsBetween(figures.begin, figures.starts.front()) : 0.0, setup);
    // passSeconds is indexed by list position, so the per-document breakdown needs exactly one
    // pass per document.
    if (passes != layout.documents) {
        std::printf("  (the run made %d passes for %d documents)\n", passes, layout.documents);
        return;
    }
    std::vector<double> onePage;
    std::string blocks;
    // Blocks of 100 for the full list and 10 for --small. With 503 documents the last block is
    // 501-503.
    const int block = layout.documents >= 200 ? 100 : 10;
    for (int from = 1; from <= layout.documents; from += block) {
        std::vector<double> these;
        for (int position = from; position < from + block && position <= layout.documents;
             ++position)
            if (!layout.isBig(position))
                these.push_back(figures.passSeconds(position) * 1000.0);
        onePage.insert(onePage.end(), these.begin(), these.end());
        char text[64];
        std::snprintf(text, sizeof text, "%s%d-%d %.0f", blocks.empty() ? "" : ", ", from,
                      std::min(from + block - 1, layout.documents), mean(these));
        blocks += text;
    }
    std::printf("  one-page documents: mean %.1f ms, median %.1f ms; mean ms by list position: "
                "%s\n",
                mean(onePage), median(onePage), blocks.c_str());
    std::printf("  200-page documents:");
    for (int position : layout.big)
        std::printf(" #%d %.2f s", position, figures.passSeconds(position));
    std::printf("\n");
}

// The count, the steps, and the descriptions (most frequent first).
void printReports(const std::vector<dv::fake::ShownBox>& reports, const std::string& dir)
{
    std::map<int, int> steps;
    std::map<std::string, int> descriptions;
    for (const auto& report : reports) {
        // The step is the number after "at line "; atoi stops at the first non-digit.
        const auto at = report.text.find("at line ");
        if (at != std::string::npos)
            ++steps[std::atoi(report.text.c_str() + at + 8)];
        // The description is everything before the first carriage return.
        std::string description = report.text.substr(0, report.text.find('\r'));
        // The same failure for every file reads as one.
        for (auto place = description.find(dir); place != std::string::npos;
             place = description.find(dir))
            description.replace(place, dir.size(), "<tmp>");
        ++descriptions[dv::bench::oneLine(description)];
    }
    std::printf("  reports: %zu", reports.size());
    for (const auto& [step, times] : steps)
        std::printf("%sstep %d x%d", step == steps.begin()->first ? " (" : ", ", step, times);
    std::printf("%s\n", steps.empty() ? "" : ")");
    std::vector<std::pair<int, std::string>> ordered;
    for (const auto& [text, times] : descriptions)
        ordered.emplace_back(times, text);
    // Most frequent first, with ties in text order; only the top 5 are printed.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const std::size_t shown = std::min<std::size_t>(ordered.size(), 5);
    for (std::size_t i = 0; i < shown; ++i)
        std::printf("    x%d: %s\n", ordered[i].first, ordered[i].second.c_str());
    if (shown < ordered.size())
        std::printf("    ... and %zu other descriptions\n", ordered.size() - shown);
}

// --- the two runs -------------------------------------------------------------

std::string positions(const std::vector<int>& values)
{
    std::string text;
    for (int value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    return text;
}

// Run A: one import run over the whole list.
int runA(const PrivateOffice& office, const std::vector<std::string>& paths, const Layout& layout,
         const std::string& dir)
{
    // Closing everything first makes the "before" memory figure and the Writer count afterwards
    // this run's alone.
    closeAll(office.context());
    const double before = office.processes().megabytes;
    RunFigures figures;
    {
        // The run object lives only inside the block, so it is gone before the "after" memory
        // figure is taken.
        dv::office_test::RealRun run(paths, office.connection());
        figures = timedClick(run, office, "run A");
    }
    const double after = office.processes().megabytes;
    const MergedText merged = readMerged(office.context(), dir);
    closeAll(office.context());
    const double closed = office.processes().megabytes;
    const Arrival arrival = arrivalOf(markersIn(merged.text), layout.documents);

    std::printf("\nrun A: one import run over %d documents (200 pages at %s)\n", layout.documents,
                positions(layout.big).c_str());
    std::printf("  office RSS: %.0f MB before, %.0f MB after (merged document open), %.0f MB "
                "after closing it\n",
                before, after, closed);
    printTimes(figures, layout, "the new Writer document");
    printReports(figures.reports, dir);
    std::printf("  ended with \"Done.\": %s; Writer documents open after the run: %d\n",
                figures.done ? "yes" : "no", merged.writerDocuments);
    std::printf("  merged document: %d of %d markers found; every marker once and in list order "
                "is checked\n",
                arrival.found, arrival.expected);
    std::printf("  lost: %s\n", arrival.describe().c_str());
    std::fflush(stdout);
    return arrival.lost();
}

// Run B: the office killed in the middle of a run, then a second click of
// the same run object over the whole list into a new document.
int runB(PrivateOffice& office, const std::vector<std::string>& paths, const Layout& layout,
         const std::string& dir)
{
    closeAll(office.context());
    const double before = office.processes().megabytes;
    // One run object serves both clicks, so the second click shows how a run recovers after its
    // office died.
    dv::office_test::RealRun run(paths, office.connection());
    const std::string killCaption =
        "Processing: " + dv::FileNameOfPath(paths[static_cast<std::size_t>(layout.killAt - 1)]);

    bool killed = false;
    std::string captionAtKill;
    Clock::time_point killBegan;
    Clock::time_point snapshotEnded;
    Clock::time_point killEnded;
    double megabytesAtKill = 0;
    Arrival beforeKill;
    std::string snapshotFailure;
    const auto killInTheMiddle = [&](int document) {
        // Fires once, at the pass of killAt. If the caption shows some other document, nothing is
        // killed and the caption is printed instead.
        if (killed || document != layout.killAt)
            return;
        captionAtKill = run.fakes.progress.text();
        if (captionAtKill != killCaption)
            return;
        killed = true;
        killBegan = Clock::now();
        megabytesAtKill = office.processes().megabytes;
        // What the run had merged so far; the document goes down with the office.
        try {
            // The partial merge is read before the kill, since it is lost with the office. Markers
            // are expected only for the killAt - 1 documents already passed.
            const MergedText partial = readMerged(office.context(), dir);
            beforeKill = arrivalOf(markersIn(partial.text), layout.killAt - 1);
        } catch (const css::uno::Exception& e) {
            snapshotFailure = dv::uno::toUtf8(e.Message);
        } catch (const std::exception& e) {
            snapshotFailure = e.what();
        }
        snapshotEnded = Clock::now();
        // The kill runs inside the hook, so its time is left out of the pass times.
        office.killAll();
        killEnded = Clock::now();
        std::fprintf(stderr, "soak_bench: run B, office killed at document %d\n", document);
    };
    const RunFigures failed = timedClick(run, office, "run B, first click", killInTheMiddle);
    const OfficeProcesses afterFailed = office.processes();

    std::printf("\nrun B: the office killed (SIGKILL of its process group) when the caption "
                "showed document %d\n",
                layout.killAt);
    std::printf(" first click:\n");
    std::printf("  office RSS: %.0f MB before, %.0f MB at the kill\n", before, megabytesAtKill);
    if (!killed) {
        std::printf("  the office was not killed: at document %d the caption read \"%s\"\n",
                    layout.killAt, captionAtKill.c_str());
    } else {
        const int beforeCount = layout.killAt - 1;
        // The passes from killAt onward: with killAt 250 and 503 passes, 254.
        const int afterCount = static_cast<int>(failed.starts.size()) - beforeCount;
        std::printf("  %d documents before the kill in %.1f s (%.1f ms per document); "
                    "killing and reaping took %.2f s\n",
                    beforeCount, secondsBetween(failed.begin, killBegan),
                    secondsBetween(failed.begin, killBegan) * 1000.0 / beforeCount,
                    secondsBetween(snapshotEnded, killEnded));
        std::printf("  after the kill: %d passes in %.2f s (%.1f ms per document)\n", afterCount,
                    secondsBetween(killEnded, failed.end),
                    afterCount ? secondsBetween(killEnded, failed.end) * 1000.0 / afterCount : 0.0);
        if (snapshotFailure.empty())
            std::printf("  merged document read at the kill (%.2f s): %d of %d markers of "
                        "documents 1-%d; lost: %s\n",
                        secondsBetween(killBegan, snapshotEnded), beforeKill.found,
                        beforeKill.expected, beforeCount, beforeKill.describe().c_str());
        else
            std::printf("  merged document could not be read at the kill: %s\n",
                        snapshotFailure.c_str());
    }
    printReports(failed.reports, dir);
    std::printf("  ended with \"Done.\": %s; office processes running after it: %d\n",
                failed.done ? "yes" : "no", afterFailed.count);
    std::fflush(stdout);

    // The second click starts the new office itself (step 110), as a user's would.
    const RunFigures second = timedClick(run, office, "run B, second click");
    const double after = office.processes().megabytes;
    const MergedText merged = readMerged(office.context(), dir);
    closeAll(office.context());
    const double closed = office.processes().megabytes;
    // The second click must hold every document, not just those after the kill.
    const Arrival arrival = arrivalOf(markersIn(merged.text), layout.documents);

    std::printf(" second click (same run object, the whole list into a new document):\n");
    std::printf("  office RSS (new office): %s before, %.0f MB after (merged document open), "
                "%.0f MB after closing it\n",
                afterFailed.count ? "an office still ran" : "none running", after, closed);
    printTimes(second, layout, "the start of the new office and the new Writer document");
    printReports(second.reports, dir);
    std::printf("  ended with \"Done.\": %s; Writer documents open after it: %d (the first "
                "click's document went down with the office)\n",
                second.done ? "yes" : "no", merged.writerDocuments);
    std::printf("  verified: the second click's merged document holds each of the %d markers "
                "of all %d documents exactly once and in list order; %d found\n",
                arrival.expected, layout.documents, arrival.found);
    std::printf("  lost: %s\n", arrival.describe().c_str());
    std::fflush(stdout);
    return arrival.lost();
}

// Run C: the office, which this run's connection did not start, stops
// answering in the middle of a run (SIGSTOP) and is resumed after it; a
// second click of the same run object, in the same window, must merge every
// document without a restart of the program.
int runC(PrivateOffice& office, const std::vector<std::string>& paths, const Layout& layout,
         const std::string& dir, bool& recovered)
{
    closeAll(office.context());
    // One-page documents only, so a pass is quick against the call limit.
    const int documents = std::min(layout.documents, layout.big.front() - 1);
    const std::vector<std::string> list(paths.begin(), paths.begin() + documents);
    const int stopAt = documents / 2;
    // The benchmark's own connection lets go of its objects: the run's bridge
    // is the only one, as in the program.
    office.connection()->abandon(false);
    auto settings = dv::office_test::testOfficeSettings();
    // A 3-second call limit makes calls into the stopped office fail quickly instead of hanging
    // the first click.
    settings.callTimeout = std::chrono::seconds(3);
    auto connection = dv::uno::makeOfficeConnection(settings);
    dv::office_test::RealRun run(list, connection);
    // The pids are taken before the run, so the check afterwards shows whether the same processes
    // still serve it.
    const std::vector<int> pids = office.processes().pids;
    bool stopped = false;
    Clock::time_point stoppedAt;
    const RunFigures first = timedClick(run, office, "run C, first click", [&](int document) {
        if (stopped || document != stopAt)
            return;
        stopped = true;
        stoppedAt = Clock::now();
        for (int pid : pids)
            ::kill(pid, SIGSTOP);
    });
    // The office resumes only after the first click has returned.
    for (int pid : pids)
        ::kill(pid, SIGCONT);
    const RunFigures second = timedClick(run, office, "run C, second click");
    const std::vector<int> pidsAfter = office.processes().pids;
    const MergedText merged = readMerged(connection->context(), dir);
    closeAll(connection->context());
    const Arrival arrival = arrivalOf(markersIn(merged.text), documents);
    // Recovered means the office was stopped, and the second click ended with "Done.", showed no
    // reports, lost no markers and kept the same office processes.
    recovered = stopped && second.done && second.reports.empty() && arrival.lost() == 0 &&
                pidsAfter == pids;

    std::printf("\nrun C: %d one-page documents; the office (not started by the run's "
                "connection, call limit 3 s) stopped at document %d, resumed after the run\n",
                documents, stopAt);
    std::printf(" first click: %d reports, %.1f s from the stop to the end of the run\n",
                static_cast<int>(first.reports.size()),
                stopped ? secondsBetween(stoppedAt, first.end) : 0.0);
    std::printf(" second click: %d reports, %.1f s; the same office: %s\n",
                static_cast<int>(second.reports.size()), second.totalSeconds(),
                pidsAfter == pids ? "yes" : "no");
    printReports(second.reports, dir);
    std::printf("  %d of %d markers found; lost: %s\n", arrival.found, arrival.expected,
                arrival.describe().c_str());
    std::printf("  recovered: %s\n", recovered ? "yes" : "no");
    std::fflush(stdout);
    return arrival.lost();
}

int soak(const Layout& layout)
{
    const auto start = Clock::now();
    dv::bench::TempDir dir("dv-soak");
    dv::bench::cleanUpOnInterruption(dir.path(), "soak_bench");
    PrivateOffice office(dir.path(), "dvsoak");
    // Asking for the context here starts the office, so its start time can be printed.
    office.context();
    std::printf("soak_bench: %d documents, %zu of them 200 pages long (at %s); office started in "
                "%.1f s\n",
                layout.documents, layout.big.size(), positions(layout.big).c_str(),
                secondsBetween(start, Clock::now()));
    const std::vector<std::string> paths = generate(office, dir.path(), layout);
    const int lostA = runA(office, paths, layout, dir.path());
    const int lostB = runB(office, paths, layout, dir.path());
    bool recovered = false;
    const int lostC = runC(office, paths, layout, dir.path(), recovered);
    std::printf("\nwall time %.0f s\n", secondsBetween(start, Clock::now()));
    std::printf("soak: A lost %d, B lost %d, C lost %d, recovered: %s\n", lostA, lostB, lostC,
                recovered ? "yes" : "no");
    // Always returns 0: losses and recovery show only in the printed summary.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists, so every thread inherits the mask.
    dv::bench::blockInterruptions();
    const std::string option = argc > 1 ? argv[1] : "";
    // More than one argument, or any option but --small, prints the usage and exits with status 2.
    if (argc > 2 || (!option.empty() && option != "--small")) {
        std::fprintf(stderr, "usage: soak_bench [--small]\n");
        return 2;
    }
    const Layout layout =
        option == "--small" ? Layout{51, {26}, 26} : Layout{503, {100, 250, 400}, 250};
    dv::bench::runAndExit("soak_bench", [&] { return soak(layout); });
}
