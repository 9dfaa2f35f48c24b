// Merges small fixture documents two ways on a private headless office: with
// the real import run (the two-second pause ended through the clock seam) and
// with the office's own insertDocumentFromURL. Prints, case by case, how many
// of the inputs' paragraphs, structures and paragraph looks each way kept,
// measured against each input opened on its own. Structures in headers and
// footers are counted on the merge with a page layout per document.

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;
using dv::bench::closeAll;
using dv::bench::hiddenArguments;
using dv::bench::oneLine;
using dv::bench::OpenDocument;
using dv::bench::PrivateOffice;

namespace {

// Flat ODF through the office into another format: dir/name.extension.
std::string convert(const Reference<css::uno::XComponentContext>& context, const std::string& dir,
                    const std::string& name, const std::string& flat, const std::string& extension,
                    const std::string& filter)
{
    // The flat text is written beside the target as the same name with ".fodt", then exported. For
    // example, dir "/t", name "heading and bullets", extension "rtf" writes "/t/heading and
    // bullets.fodt" and returns "/t/heading and bullets.rtf". Names may hold spaces; they go into
    // paths as they are.
    const std::string target = dir + "/" + name + "." + extension;
    dv::bench::convertFlatOdf(context, flat, dir + "/" + name + ".fodt", target, filter);
    return target;
}

std::string paragraph(const std::string& text)
{
    // The text is inserted unescaped, so a caller can put markup inside the paragraph, as the Word
    // 97 document does with its footnote element.
    return "<text:p>" + text + "</text:p>";
}

// Two documents in formats the shared fixtures do not cover, each made as flat ODF and exported
// through the office by the filter named in its call.
struct MoreDocuments {
    // Word 97: a paragraph with a footnote, a two-by-two table.
    std::string word97;
    // RTF: a heading and a bulleted list.
    std::string rtf;
};

MoreDocuments makeMoreDocuments(const Reference<css::uno::XComponentContext>& context,
                                const std::string& dir)
{
    MoreDocuments docs;
    // Two columns declared by one repeated column element, then two rows of two cells, each cell
    // holding one paragraph: four table paragraphs in all.
    const std::string table =
        "<table:table table:name=\"Figures\"><table:table-column "
        "table:number-columns-repeated=\"2\"/><table:table-row><table:table-cell>" +
        paragraph("Region") + "</table:table-cell><table:table-cell>" + paragraph("Count") +
        "</table:table-cell></table:table-row><table:table-row><table:table-cell>" +
        paragraph("North") + "</table:table-cell><table:table-cell>" + paragraph("12") +
        "</table:table-cell></table:table-row></table:table>";
    // The first paragraph carries a footnote whose body is a paragraph of its own. The table and a
    // last paragraph follow, and the whole is exported with the "MS Word 97" filter as a .doc
    // file.
    docs.word97 =
        convert(context, dir, "table and footnote",
                dv::fixtures::flatOdt(
                    paragraph("WORD97-FIRST paragraph with a footnote<text:note text:id=\"w1\" "
                              "text:note-class=\"footnote\"><text:note-citation>1</"
                              "text:note-citation><text:note-body>" +
                              paragraph("The footnote of the old format.") +
                              "</text:note-body></text:note> before a table.") +
                    table + paragraph("WORD97-LAST paragraph after the table.")),
                "doc", "MS Word 97");

    // A paragraph style with default outline level 1, passed to flatOdt beside the body. The
    // heading element below names it as "Heading_20_1", so the two names must stay equal.
    const std::string heading =
        R"(<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>)";
    const std::string bullets =
        R"(<text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>)";
    // Three list items, each one paragraph. The list names the "Bullets" list style declared
    // above; another name would leave the items without that bullet style.
    std::string list = "<text:list text:style-name=\"Bullets\">";
    for (const char* item : {"RTF bullet one", "RTF bullet two", "RTF bullet three"})
        list += "<text:list-item>" + paragraph(item) + "</text:list-item>";
    list += "</text:list>";
    // Heading, plain paragraph, bulleted list, last paragraph, with both styles handed over as the
    // second argument, exported as .rtf with the "Rich Text Format" filter.
    docs.rtf =
        convert(context, dir, "heading and bullets",
                dv::fixtures::flatOdt(
                    "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">RTF-FIRST "
                    "heading</text:h>" +
                        paragraph("A paragraph before the bullets.") + list +
                        paragraph("RTF-LAST paragraph."),
                    heading + bullets),
                "rtf", "Rich Text Format");
    return docs;
}

using Structures = std::map<std::string, int>;

// Structures in headers and footers are scored on the merge with each
// document's own page layout: a plain merge has one page style, so they
// cannot travel there and are reported as losses instead.
struct Facts {
    // Paragraphs in document order, so several inputs' lists can be joined one after another.
    std::vector<dv::fixtures::ParagraphFacts> paragraphs;
    // Structure counts by kind, found in the body only.
    Structures structures;
    // The same counts, found in headers and footers only.
    Structures headerStructures;
    std::vector<dv::fixtures::RunFacts> runs;
};

Facts factsOf(const Reference<css::frame::XModel>& document)
{
    using dv::fixtures::StructurePlace;
    // The braces fill Facts in field order: paragraphs, body structures, header and footer
    // structures, runs. Reordering the fields would silently move these values into the wrong
    // members.
    return {dv::fixtures::paragraphsOf(document),
            dv::fixtures::structuresOf(document, StructurePlace::Body),
            dv::fixtures::structuresOf(document, StructurePlace::HeadersAndFooters),
            dv::fixtures::runsOf(document)};
}

// Each input opened on its own: paragraphs one after the other, structures summed.
Facts expectedOf(const Reference<css::uno::XComponentContext>& context,
                 const std::vector<std::string>& paths)
{
    // Each input is opened hidden and closed again at the end of its iteration by OpenDocument.
    // Paragraph and run lists are appended in input order, and structure counts are summed per
    // kind. For example, inputs counting {x: 1} and {x: 2, y: 1} give {x: 3, y: 1}. A path listed
    // twice is counted twice, just as the merge holds it twice.
    Facts all;
    for (const auto& path : paths) {
        OpenDocument alone(dv::fixtures::openHidden(context, path));
        const Facts one = factsOf(alone.model());
        all.paragraphs.insert(all.paragraphs.end(), one.paragraphs.begin(), one.paragraphs.end());
        all.runs.insert(all.runs.end(), one.runs.begin(), one.runs.end());
        for (const auto& [kind, count] : one.structures)
            all.structures[kind] += count;
        for (const auto& [kind, count] : one.headerStructures)
            all.headerStructures[kind] += count;
    }
    return all;
}

// UNO exceptions do not derive from std::exception, so each kind gets its own catch block. These
// overloads let both blocks build the same text.
std::string describe(const std::exception& e)
{
    return e.what();
}

std::string describe(const css::uno::Exception& e)
{
    // The UNO message is an OUString; it is turned into UTF-8 to sit in the notes.
    return dv::uno::toUtf8(e.Message);
}

// One way's merge: the facts measured on it, empty when the merge failed, so scoring then counts
// every expected item as lost.
struct Merged {
    Facts facts;
    // Reports, refusals and anything else worth reading next to the figures.
    std::vector<std::string> notes;
};

// The real import run over the real adapters; the merged document is the one
// Writer document it leaves open.
Merged viaImportRun(const PrivateOffice& office, const std::vector<std::string>& paths)
{
    // Every open document is closed first, so the Writer documents afterward are only the ones the
    // run left open. They are closed again at the end, so the next measurement starts from an
    // empty office.
    Merged merged;
    const auto context = office.context();
    closeAll(context);
    try {
        dv::office_test::RealRun run(paths, office.connection());
        // The run is started through click(). Its fake dialogs and recorded passes are read only
        // afterwards.
        run.click();
        for (const auto& report : run.fakes.dialogs.reports())
            merged.notes.push_back("report: " + oneLine(report.text));
        // Each pass that recorded something as lost gives a note naming the file by its last path
        // component.
        for (const auto& pass : run.recorded.passes)
            if (!pass.lost.empty())
                merged.notes.push_back("reported lost from " +
                                       fs::path(pass.path).filename().string() + ": " +
                                       oneLine(pass.lost));
        // A run counts as finished only when the last message box reads exactly "Done."; no box at
        // all also gets a note.
        if (run.fakes.dialogs.boxes.empty() || run.fakes.dialogs.boxes.back().text != "Done.")
            merged.notes.push_back("the run did not end with \"Done.\"");
        // With zero documents the note reads "left 0" and the facts stay empty. With more than
        // one, only the first is scored.
        const auto documents = dv::bench::writerDocuments(context);
        if (documents.size() != 1)
            merged.notes.push_back("the run left " + std::to_string(documents.size()) +
                                   " Writer documents open; the first is measured");
        if (!documents.empty()) {
            OpenDocument document(documents.front());
            merged.facts = factsOf(document.model());
        }
    } catch (const std::exception& e) {
        // A failure is kept as a note rather than thrown, so the remaining cases still run. The
        // facts keep whatever was set before the throw, and the office is still emptied below.
        merged.notes.push_back("the run failed: " + describe(e));
    } catch (const css::uno::Exception& e) {
        merged.notes.push_back("the run failed: " + describe(e));
    }
    closeAll(context);
    return merged;
}

// The office's own way: each file inserted at the end of a new hidden Writer document.
Merged viaInsertDocument(const PrivateOffice& office, const std::vector<std::string>& paths)
{
    // Same bracketing by closeAll as the import run, so both ways meet the same empty office.
    Merged merged;
    const auto context = office.context();
    closeAll(context);
    try {
        dv::bench::ReferenceMerge merge(context);
        // The merged document is owned here so it is closed when the try block ends, even when
        // scoring throws.
        OpenDocument document(merge.document());
        for (const auto& path : paths) {
            try {
                // A file the office refuses only adds a note; the following files are still
                // inserted, and the refused file's paragraphs later count as missing.
                merge.insert(path);
            } catch (const css::uno::Exception& e) {
                merged.notes.push_back("cannot insert " + fs::path(path).filename().string() +
                                       ": " + describe(e));
            }
        }
        merged.facts = factsOf(document.model());
    } catch (const std::exception& e) {
        merged.notes.push_back("failed: " + describe(e));
    } catch (const css::uno::Exception& e) {
        merged.notes.push_back("failed: " + describe(e));
    }
    closeAll(context);
    return merged;
}

// ---- pages -----------------------------------------------------------------

struct Raster {
    // Pixels across a page, as read from the picture's header.
    int width = 0;
    int height = 0;
    // Three bytes per pixel, row after row: width × height × 3 bytes in all.
    std::vector<unsigned char> rgb;
};

void storePdf(const Reference<css::frame::XModel>& document, const std::string& path)
{
    // One argument naming the PDF export filter; storeToURL writes a copy at the path without
    // making the document belong to that file.
    css::uno::Sequence<css::beans::PropertyValue> arguments(1);
    arguments[0] =
        dv::uno::property("FilterName", css::uno::Any(rtl::OUString("writer_pdf_Export")));
    Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(path), arguments);
}

Raster readPpm(const std::string& path)
{
    // A binary PPM starts with a text header: magic, width, height and maximum sample value,
    // separated by whitespace.
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Raster raster;
    in >> magic >> raster.width >> raster.height >> maximum;
    // The single whitespace byte after the maximum ends the header; it is consumed here so the
    // pixel bytes start where the read begins.
    in.get();
    // Only a maximum of 255 is accepted, which means one byte per sample and keeps the size
    // computation below correct. For example, "P6 300 400 255" gives 300 × 400 × 3 = 360,000
    // bytes.
    if (magic != "P6" || maximum != 255 || raster.width <= 0 || raster.height <= 0)
        throw std::runtime_error("not a picture pdftoppm made: " + path);
    raster.rgb.resize(static_cast<std::size_t>(raster.width) * raster.height * 3);
    in.read(reinterpret_cast<char*>(raster.rgb.data()),
            static_cast<std::streamsize>(raster.rgb.size()));
    return raster;
}

// The pages of a PDF at 40 dots per inch, through poppler's pdftoppm.
std::vector<Raster> rasterise(const std::string& pdf)
{
    // pdftoppm writes one file per page, named prefix-N.ppm. With "/t/run.pdf" the pages become
    // "/t/run.pdf.page-1.ppm" and onward, beside the PDF itself.
    const std::string prefix = pdf + ".page";
    std::vector<std::string> argv = {"pdftoppm", "-r", "40", pdf, prefix};
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp looks pdftoppm up on PATH and passes on this process's environment; a non-zero
    // return means it was never started.
    if (::posix_spawnp(&child, "pdftoppm", nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("pdftoppm cannot be started (poppler-utils)");
    // The benchmark waits for the conversion. Only a normal exit with status 0 counts as success.
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pdftoppm failed on " + pdf);
    std::vector<std::string> pages;
    const fs::path folder = fs::path(pdf).parent_path();
    // The stem includes the PDF's own name, so pages of alone-1.pdf, run.pdf and insert.pdf in one
    // folder never mix. "alone-1.pdf.page-" also does not match "alone-10.pdf.page-1.ppm", because
    // the character after "alone-1" differs.
    const std::string stem = fs::path(prefix).filename().string() + "-";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0 && entry.path().extension() == ".ppm")
            pages.push_back(entry.path().string());
    }
    // pdftoppm pads the numbers to one width: the names sort in page order.
    std::sort(pages.begin(), pages.end());
    std::vector<Raster> rasters;
    for (const auto& page : pages)
        rasters.push_back(readPpm(page));
    return rasters;
}

// Pixels of two pages of one size that differ clearly.
std::size_t clearlyDiffering(const Raster& a, const Raster& b)
{
    // For each pixel, the largest difference over its three channels is taken; the pixel counts
    // only when that exceeds 64. For example, (255,255,255) against (200,250,255) gives 55 and is
    // not counted. Both pages must be the same size, because b is indexed with a's length.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        if (most > 64)
            ++differing;
    }
    return differing;
}

// A page matches when at most 0.5 % of its pixels differ clearly.
bool samePage(const Raster& a, const Raster& b)
{
    // Size is checked first, which is what lets clearlyDiffering read b with a's indices.
    if (a.width != b.width || a.height != b.height)
        return false;
    // Pixels are rgb bytes / 3, and multiplying by 200 tests the 0.5 % rule without division. For
    // example, 100,000 pixels allow at most 500 differing ones.
    return clearlyDiffering(a, b) * 200 <= a.rgb.size() / 3;
}

// Each input's pages against the pages the merge gave it, in order: the
// merge starts each input on a page of its own. Per input: pages the same,
// pages. An input whose first page is not where the one before ended is
// looked for a few pages around, so one document's reflow does not count
// against every document after it.
// `differing` hears of each page that does not match: the input, its page,
// and the merged page it was compared with (null when the merge has none).
using PageDifference = std::function<void(std::size_t, std::size_t, const Raster&, const Raster*)>;

// `at` is the cursor into the merged pages and is shared across inputs, so each input starts where
// the one before stopped.
std::vector<std::pair<int, int>> comparePagesEach(const std::vector<std::vector<Raster>>& alone,
                                                  const std::vector<Raster>& merged,
                                                  const PageDifference& differing = nullptr)
{
    // One (same, pages) pair per input, in input order; an input with no pages gives (0, 0) and
    // moves nothing.
    std::vector<std::pair<int, int>> each;
    std::size_t at = 0;
    for (const auto& pages : alone) {
        // The search window runs from two pages before the cursor to three after it. The first
        // matching page becomes the new cursor; with no match, the cursor stays and the pages are
        // compared from there. For example, with the cursor at 5, pages 3 through 8 are tried.
        if (!pages.empty() && !(at < merged.size() && samePage(pages.front(), merged[at]))) {
            const std::size_t from = at > 2 ? at - 2 : 0;
            for (std::size_t i = from; i < merged.size() && i <= at + 3; ++i) {
                if (samePage(pages.front(), merged[i])) {
                    at = i;
                    break;
                }
            }
        }
        int same = 0;
        // The cursor advances with every page, matched or not, and can pass the end of the merge;
        // such pages are reported with a null merged page.
        for (std::size_t page = 0; page < pages.size(); ++page, ++at) {
            if (at < merged.size() && samePage(pages[page], merged[at]))
                ++same;
            else if (differing)
                differing(each.size(), page, pages[page],
                          at < merged.size() ? &merged[at] : nullptr);
        }
        each.emplace_back(same, static_cast<int>(pages.size()));
    }
    return each;
}

// Per-input results summed over the case: (pages the same, pages).
std::pair<int, int> comparePages(const std::vector<std::vector<Raster>>& alone,
                                 const std::vector<Raster>& merged,
                                 const PageDifference& differing = nullptr)
{
    std::pair<int, int> sum;
    for (const auto& [same, total] : comparePagesEach(alone, merged, differing)) {
        sum.first += same;
        sum.second += total;
    }
    return sum;
}

// Numerator-denominator pairs, except lookKept, which is measured against `text` like textFound.
struct Score {
    int textFound = 0;
    int text = 0;
    int structuresKept = 0;
    int structures = 0;
    int lookKept = 0;
    int runsKept = 0;
    int runs = 0;
    int pagesSame = 0;
    int pages = 0;

    // Adds field by field, to build the case totals and the "all" row.
    Score& operator+=(const Score& other)
    {
        textFound += other.textFound;
        text += other.text;
        structuresKept += other.structuresKept;
        structures += other.structures;
        lookKept += other.lookKept;
        runsKept += other.runsKept;
        runs += other.runs;
        pagesSame += other.pagesSame;
        pages += other.pages;
        return *this;
    }
};

// Only kinds the inputs have are counted; a kind found only in the merge adds nothing. Kept is
// capped at the wanted count, so surplus cannot make up for a loss. For example, wanting 2 and
// finding 3 keeps 2 and notes "kind: 3 of 2".
void scoreStructures(const Structures& expected, const Structures& merged, const std::string& where,
                     Score& result, std::vector<std::string>& notes)
{
    for (const auto& [kind, want] : expected) {
        const auto at = merged.find(kind);
        const int got = at == merged.end() ? 0 : at->second;
        result.structures += want;
        result.structuresKept += std::min(got, want);
        if (got != want)
            notes.push_back(kind + where + ": " + std::to_string(got) + " of " +
                            std::to_string(want));
    }
}

// Paragraph text, paragraph look and run look come from the fixtures' matchers; the lists of
// problems are condensed into the merge's notes.
Score score(const Facts& expected, Merged& merged)
{
    Score result;
    const dv::fixtures::ParagraphMatch match =
        dv::fixtures::matchParagraphs(expected.paragraphs, merged.facts.paragraphs);
    result.text = match.expected;
    result.textFound = match.found;
    result.lookKept = match.sameLook;
    const dv::fixtures::RunMatch runs = dv::fixtures::matchRuns(expected.runs, merged.facts.runs);
    result.runs = runs.expected;
    result.runsKept = runs.sameLook;
    // Run problems are keyed by the text after their last `": `, or by the whole text when there
    // is none. Equal keys are counted together, in the order first seen.
    std::vector<std::pair<std::string, int>> runChanges;
    for (const auto& problem : runs.problems) {
        const auto colon = problem.rfind("\": ");
        const std::string what = colon == std::string::npos ? problem : problem.substr(colon + 3);
        auto same = std::find_if(runChanges.begin(), runChanges.end(),
                                 [&](const auto& change) { return change.first == what; });
        if (same == runChanges.end())
            runChanges.emplace_back(what, 1);
        else
            ++same->second;
    }
    for (const auto& [what, times] : runChanges)
        merged.notes.push_back("run " + oneLine(what) + " (" + std::to_string(times) + ")");
    scoreStructures(expected.structures, merged.facts.structures, "", result, merged.notes);
    // Changes of look and of list label or outline level (not scored) are
    // grouped by what became what; missing paragraphs are listed one by one.
    std::vector<std::pair<std::string, int>> changes;
    for (const auto& problem : match.problems) {
        const auto colon = problem.rfind("\": ");
        // Problems beginning "missing", and those without a `": `, are kept as they are, so each
        // missing paragraph is listed on its own line.
        if (problem.rfind("missing", 0) == 0 || colon == std::string::npos) {
            merged.notes.push_back(oneLine(problem));
            continue;
        }
        // The key is the problem's first word plus the text after its last `": `, so the same
        // change in many paragraphs makes one note with a count.
        const std::string what =
            problem.substr(0, problem.find(' ')) + ": " + oneLine(problem.substr(colon + 3));
        auto same = std::find_if(changes.begin(), changes.end(),
                                 [&](const auto& change) { return change.first == what; });
        if (same == changes.end())
            changes.emplace_back(what, 1);
        else
            ++same->second;
    }
    for (const auto& [what, times] : changes)
        merged.notes.push_back(what + " (" + std::to_string(times) +
                               (times == 1 ? " paragraph)" : " paragraphs)"));
    return result;
}

// Each input is stored as alone-N.pdf with N counted from 1 per call. An input listed twice in a
// case still gets its own file and pages.
std::vector<std::vector<Raster>> pagesAlone(const Reference<css::uno::XComponentContext>& context,
                                            const std::vector<std::string>& paths,
                                            const std::string& dir)
{
    std::vector<std::vector<Raster>> all;
    int n = 0;
    for (const auto& path : paths) {
        OpenDocument alone(dv::fixtures::openHidden(context, path));
        const std::string pdf = dir + "/alone-" + std::to_string(++n) + ".pdf";
        storePdf(alone.model(), pdf);
        all.push_back(rasterise(pdf));
    }
    return all;
}

// A merge with a page layout per document: its PDF's pages and what its
// headers and footers hold.
struct PagedMerge {
    // Rasterised pages of the merge's PDF, in page order.
    std::vector<Raster> pages;
    Structures headerStructures;
};

// The import run with each document's own page layout.
PagedMerge pagesViaImportRun(const PrivateOffice& office, const std::vector<std::string>& paths,
                             const std::string& dir)
{
    // Unlike viaImportRun there is no catch here: a failure propagates to the caller. In measure
    // that ends the benchmark; in the corpus it becomes a group note.
    const auto context = office.context();
    closeAll(context);
    PagedMerge merged;
    {
        dv::office_test::RealRun run(paths, office.connection());
        dv::MergeOptions options;
        // The merge options are set before click(), so the run is made with a page layout per
        // document.
        options.between = dv::MergeOptions::Between::PageLayout;
        run.run.setMergeOptions(options);
        run.click();
        const auto documents = dv::bench::writerDocuments(context);
        // With no document left open, the page list stays empty, and every page alone is then
        // reported as missing from the merge.
        if (!documents.empty()) {
            OpenDocument document(documents.front());
            merged.headerStructures = dv::fixtures::structuresOf(
                document.model(), dv::fixtures::StructurePlace::HeadersAndFooters);
            // The inner block closes the document and ends the run before the closeAll below.
            storePdf(document.model(), dir + "/run.pdf");
            merged.pages = rasterise(dir + "/run.pdf");
        }
    }
    closeAll(context);
    return merged;
}

// The office's own insert with a page break before each document.
PagedMerge pagesViaInsertDocument(const PrivateOffice& office,
                                  const std::vector<std::string>& paths, const std::string& dir)
{
    const auto context = office.context();
    closeAll(context);
    PagedMerge merged;
    {
        dv::bench::ReferenceMerge merge(context);
        OpenDocument document(merge.document());
        bool first = true;
        for (const auto& path : paths) {
            try {
                // Each file but the first gets a page break before it, so each input starts on a
                // page of its own, as comparePagesEach expects.
                merge.insert(path, !first);
            } catch (const css::uno::Exception&) {
                // Counted: its pages are missing.
            }
            first = false;
        }
        merged.headerStructures = dv::fixtures::structuresOf(
            document.model(), dv::fixtures::StructurePlace::HeadersAndFooters);
        storePdf(document.model(), dir + "/insert.pdf");
        merged.pages = rasterise(dir + "/insert.pdf");
    }
    closeAll(context);
    return merged;
}

std::string fraction(int part, int whole)
{
    // For example, (3, 5) gives "3/5".
    return std::to_string(part) + "/" + std::to_string(whole);
}

std::string summary(const Score& s)
{
    // The order text, structures, look, runs, pages is the order countsOf reads back, and
    // checkAgainst compares in that order.
    return "text " + fraction(s.textFound, s.text) + ", structures " +
           fraction(s.structuresKept, s.structures) + ", look " + fraction(s.lookKept, s.text) +
           ", runs " + fraction(s.runsKept, s.runs) + ", pages " + fraction(s.pagesSame, s.pages);
}

// A named list of inputs merged in the given order; a path may appear more than once.
struct Case {
    std::string name;
    std::vector<std::string> paths;
};

// Both ways' scores and notes for one case, kept until the whole table is printed.
struct Row {
    std::string name;
    Score run;
    Score reference;
    std::vector<std::string> runNotes;
    std::vector<std::string> referenceNotes;
};

// The counts of a "fidelity: ..." line, in order.
std::vector<int> countsOf(const std::string& line)
{
    // Each '/' that has digits right before it yields the number formed by those digits, that is,
    // only the numerators. For example, "text 40/42, structures 9/10, look 38/42, runs 20/25,
    // pages 7/9" gives 40, 9, 38, 20, 7. A '/' with no digit before it is skipped.
    std::vector<int> counts;
    for (std::size_t at = line.find('/'); at != std::string::npos; at = line.find('/', at + 1)) {
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1])))
            --start;
        if (start < at)
            counts.push_back(std::stoi(line.substr(start, at - start)));
    }
    return counts;
}

// With a file of committed figures: fails when a count fell below its figure.
int checkAgainst(const std::string& committed, const Score& total)
{
    // Without a file of figures there is nothing to check, and the benchmark ends with 0.
    if (committed.empty())
        return 0;
    std::ifstream in(committed);
    std::string line;
    std::string want;
    // When several "fidelity: " lines appear, the last one is used.
    while (std::getline(in, line)) {
        if (line.rfind("fidelity: ", 0) == 0)
            want = line;
    }
    if (want.empty()) {
        std::printf("no \"fidelity:\" line in %s\n", committed.c_str());
        return 1;
    }
    const std::vector<int> floor = countsOf(want);
    // Only numerators are compared, so more kept passes and less kept fails. For example, a
    // committed text 40 against 39 now prints "fidelity fell: text 39, committed 40" and returns
    // 1. Only as many counts as both sides have are checked.
    const std::vector<int> now = {total.textFound, total.structuresKept, total.lookKept,
                                  total.runsKept, total.pagesSame};
    const char* names[] = {"text", "structures", "look", "runs", "pages"};
    int status = 0;
    for (std::size_t i = 0; i < now.size() && i < floor.size(); ++i) {
        if (now[i] < floor[i]) {
            std::printf("fidelity fell: %s %d, committed %d\n", names[i], now[i], floor[i]);
            status = 1;
        }
    }
    if (status == 0)
        std::printf("fidelity holds: no count below %s\n", committed.c_str());
    return status;
}

void writePpm(const std::string& path, const Raster& raster)
{
    // The same P6 layout readPpm expects, with maximum 255, so a written page can be read back.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << raster.width << " " << raster.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(raster.rgb.data()),
              static_cast<std::streamsize>(raster.rgb.size()));
}

// A page alone and the merged page it was compared with (if any), beside
// each other in `dir`, to be looked at.
void writeDifference(const std::string& dir, const std::string& stem, const Raster& alone,
                     const Raster* merged)
{
    // Files are named stem-alone.ppm and stem-merged.ppm; without a merged page, only the page
    // alone is written.
    writePpm(dir + "/" + stem + "-alone.ppm", alone);
    if (merged)
        writePpm(dir + "/" + stem + "-merged.ppm", *merged);
}

// How a merged page differs from the page alone, in words.
std::string howItDiffers(const Raster& alone, const Raster* merged)
{
    // A null merged page means the comparison ran past the end of the merge.
    if (!merged)
        return "missing from the merge";
    // The empty check keeps the division below away from zero.
    if (alone.width != merged->width || alone.height != merged->height || alone.rgb.empty())
        return "another page size";
    char text[48];
    // For example, 1,000 clearly differing pixels out of 200,000 read "0.50 % of pixels".
    std::snprintf(text, sizeof text, "%.2f %% of pixels",
                  100.0 * static_cast<double>(clearlyDiffering(alone, *merged)) /
                      static_cast<double>(alone.rgb.size() / 3));
    return text;
}

// Each import-run page that does not match is told on stderr, so a miss in
// an unattended run says where it was; with `differences` set, both pages are
// also written there.
PageDifference tellDiffering(const std::string& caseName, const std::string& differences)
{
    // The lambda captures both strings by value, so it does not depend on the caller's variables.
    // Input and page are printed counted from 1.
    return [caseName, differences](std::size_t input, std::size_t page, const Raster& want,
                                   const Raster* got) {
        std::fprintf(stderr, "fidelity_bench: %s: input %zu, page %zu differs (%s)\n",
                     caseName.c_str(), input + 1, page + 1, howItDiffers(want, got).c_str());
        if (differences.empty())
            return;
        std::string stem =
            caseName + "-" + std::to_string(input + 1) + "-" + std::to_string(page + 1);
        // Spaces become underscores in file names. For example, "sections x2", input 1, page 3
        // gives "sections_x2-1-3".
        std::replace(stem.begin(), stem.end(), ' ', '_');
        writeDifference(differences, stem, want, got);
    };
}

int measure(const std::string& committed, const std::string& differences)
{
    // The folder is declared before the office, so the office is ended before the folder is
    // removed.
    dv::bench::TempDir dir("dv-fidelity");
    PrivateOffice office(dir.path(), "dvfidelity");
    const auto context = office.context();

    const dv::fixtures::FidelityDocuments docs =
        dv::fixtures::makeFidelityDocuments(context, dir.path());
    const MoreDocuments more = makeMoreDocuments(context, dir.path());
    // Documents opened while making the fixtures are closed, so none of them is taken for a merge
    // result.
    closeAll(context);

    // The two text files stay out: the office's own detection cannot read them alone.
    const std::vector<Case> cases = {
        {"sections x2", {docs.sections, docs.sections}},
        {"lists", {docs.listsA, docs.listsB, docs.listsA}},
        {"tracked changes", {docs.fontsA, docs.changes}},
        {"fonts", {docs.fontsA, docs.fontsB, docs.fontsA}},
        {"structures x2", {docs.structures, docs.structures}},
        {"mixed", {docs.changes, docs.structures, docs.listsB, docs.fontsB, docs.sections}},
        {"Word 97 + RTF", {more.word97, more.rtf}},
        {"runs + cells", {docs.runs, docs.tableFonts, docs.runs}},
        {"boxes + notes", {docs.boxesAndNotes, docs.boxesAndNotesDocx}},
        {"char styles", {docs.characterStyles, docs.runs, docs.characterStyles}},
        {"custom fields", {docs.customFields, docs.fontsA, docs.customFields}},
        {"table ends", {docs.tableEnds, docs.tableEndsDocx, docs.tableEnds}},
        {"table notes", {docs.tableEndsNotes, docs.runs, docs.tableEndsNotes}},
        {"page layout", {docs.pageLayout, docs.pictureHeader, docs.sections}},
        {"table header", {docs.tableHeader, docs.runs, docs.tableHeader}},
        {"sided headers", {docs.sidedHeaders, docs.runs, docs.sidedHeaders}},
        {"list at end", {docs.listEnd, docs.fontsA, docs.listEnd, docs.runs}},
        {"picture at end", {docs.pictureEnd, docs.fontsA, docs.pictureEnd, docs.runs}},
        {"note paragraph", {docs.runs, docs.noteParagraph, docs.runs}},
        {"spacing", {docs.spacing, docs.runs, docs.spacing}},
        {"old spacing", {docs.oldSpacing, docs.runs, docs.oldSpacing}},
        {"list indent", {docs.listIndent, docs.runs, docs.listIndent}},
        {"indent tabs", {docs.indentTabs, docs.runs, docs.indentTabs}},
        {"hidden header", {docs.hiddenHeader, docs.fontsA, docs.hiddenHeader}},
        {"numbered heads", {docs.numberedHeadings, docs.runs, docs.numberedHeadings}},
        {"one table", {docs.oneTable, docs.runs, docs.oneTable}},
        {"noted header", {docs.notedHeader, docs.runs}},
    };

    std::vector<Row> rows;
    Score runTotal;
    Score referenceTotal;
    // Each case goes through six passes on the one office: inputs alone, both merges for text,
    // inputs alone as pages, then both merges with a page per document. Only the import run
    // reports its differing pages.
    for (const auto& c : cases) {
        std::fprintf(stderr, "fidelity_bench: %s\n", c.name.c_str());
        const Facts expected = expectedOf(context, c.paths);
        Merged run = viaImportRun(office, c.paths);
        Merged reference = viaInsertDocument(office, c.paths);
        Score runScore = score(expected, run);
        Score referenceScore = score(expected, reference);
        // A folder per case, numbered from 1, keeps its alone-N, run and insert PDFs apart from
        // other cases'.
        const std::string pagesDir = dir.path() + "/pages-" + std::to_string(rows.size() + 1);
        fs::create_directories(pagesDir);
        const auto alone = pagesAlone(context, c.paths, pagesDir);
        const PagedMerge runPaged = pagesViaImportRun(office, c.paths, pagesDir);
        const PagedMerge referencePaged = pagesViaInsertDocument(office, c.paths, pagesDir);
        std::tie(runScore.pagesSame, runScore.pages) =
            comparePages(alone, runPaged.pages, tellDiffering(c.name, differences));
        std::tie(referenceScore.pagesSame, referenceScore.pages) =
            comparePages(alone, referencePaged.pages);
        // Header and footer structures are scored only on the page-layout merges and added to the
        // same Score as the body structures.
        scoreStructures(expected.headerStructures, runPaged.headerStructures,
                        " in headers and footers, own page layout", runScore, run.notes);
        scoreStructures(expected.headerStructures, referencePaged.headerStructures,
                        " in headers and footers, page breaks", referenceScore, reference.notes);
        Row row{c.name, runScore, referenceScore, run.notes, reference.notes};
        runTotal += row.run;
        referenceTotal += row.reference;
        rows.push_back(std::move(row));
    }

    // Column widths are fixed; longer case names or fractions push the columns out of line.
    std::printf("%-16s | %-52s | %-52s\n", "", "import run", "insertDocumentFromURL");
    std::printf("%-16s | %-8s %-10s %-8s %-10s %-8s | %-8s %-10s %-8s %-10s %-8s\n", "case", "text",
                "structures", "look", "runs", "pages", "text", "structures", "look", "runs",
                "pages");
    const auto print = [](const std::string& name, const Score& a, const Score& b) {
        std::printf(
            "%-16s | %-8s %-10s %-8s %-10s %-8s | %-8s %-10s %-8s %-10s %-8s\n", name.c_str(),
            fraction(a.textFound, a.text).c_str(), fraction(a.structuresKept, a.structures).c_str(),
            fraction(a.lookKept, a.text).c_str(), fraction(a.runsKept, a.runs).c_str(),
            fraction(a.pagesSame, a.pages).c_str(), fraction(b.textFound, b.text).c_str(),
            fraction(b.structuresKept, b.structures).c_str(), fraction(b.lookKept, b.text).c_str(),
            fraction(b.runsKept, b.runs).c_str(), fraction(b.pagesSame, b.pages).c_str());
    };
    for (const auto& row : rows)
        print(row.name, row.run, row.reference);
    print("all", runTotal, referenceTotal);

    std::printf("\n");
    for (const auto& row : rows) {
        for (const auto& note : row.runNotes)
            std::printf("%s, import run: %s\n", row.name.c_str(), note.c_str());
        for (const auto& note : row.referenceNotes)
            std::printf("%s, insertDocumentFromURL: %s\n", row.name.c_str(), note.c_str());
    }
    // The "fidelity:" line is printed last, in the format checkAgainst reads when this output is
    // committed.
    std::printf("\ninsertDocumentFromURL: %s\n", summary(referenceTotal).c_str());
    std::printf("fidelity: %s\n", summary(runTotal).c_str());
    // The check's result becomes the exit status.
    return checkAgainst(committed, runTotal);
}

// ---- a folder of documents written by others ---------------------------

// Which half of a folder a document belongs to, by a hash of its name: the
// working set (even) is looked at while fixing, the held-out set (odd) is
// measured once.
bool inWorkingSet(const std::string& name)
{
    // The hash depends only on the file name, so a document stays in the same half whichever
    // folder it sits in or however many files the folder holds.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash % 2 == 0;
}

struct CorpusOptions {
    std::string dir;
    // Documents merged together per group.
    std::size_t group = 8;
    // "working", "held-out" or "all".
    std::string set = "all";
    // Only the documents from `first` on, at most `count` of them (0: all).
    std::size_t first = 0;
    std::size_t count = 0;
    // Where the import run's differing pages are written, if anywhere.
    std::string differences;
};

// One way's figures for one document.
struct DocumentScore {
    // A pair of counts for paragraph text, body look, table cell look and pages.
    int text = 0;
    int textFound = 0;
    int body = 0;
    int bodyLookKept = 0;
    int cells = 0;
    int cellLookKept = 0;
    int pages = 0;
    int pagesSame = 0;
    // A document with zero pages counts as whole, since 0 equals 0.
    bool whole() const { return pagesSame == pages; }

    DocumentScore& operator+=(const DocumentScore& other)
    {
        text += other.text;
        textFound += other.textFound;
        body += other.body;
        bodyLookKept += other.bodyLookKept;
        cells += other.cells;
        cellLookKept += other.cellLookKept;
        pages += other.pages;
        pagesSame += other.pagesSame;
        return *this;
    }
};

struct CorpusDocument {
    // What the document gave alone, and each way's figures with it.
    std::string path;
    std::vector<dv::fixtures::ParagraphFacts> paragraphs;
    std::vector<Raster> pages;
    DocumentScore run;
    DocumentScore reference;
    std::vector<std::string> runProblems;
};

// Each document's paragraphs matched one after the other in a merge's.
void scoreParagraphs(std::vector<CorpusDocument*>& group,
                     const std::vector<dv::fixtures::ParagraphFacts>& merged, bool reference)
{
    // Every document's match gets the same merged list and the starting position `at`.
    std::size_t at = 0;
    for (CorpusDocument* document : group) {
        const dv::fixtures::ParagraphMatch match =
            dv::fixtures::matchParagraphs(document->paragraphs, merged, at);
        DocumentScore& score = reference ? document->reference : document->run;
        score.text = match.expected;
        score.textFound = match.found;
        score.cells = match.inTables;
        score.cellLookKept = match.sameLookInTables;
        // Body counts are the total minus the table counts. For example, 10 expected with 4 in
        // tables gives 4 cells and 6 body.
        score.body = match.expected - match.inTables;
        score.bodyLookKept = match.sameLook - match.sameLookInTables;
        // Problems are kept only for the import run; they are printed per document at the end.
        if (!reference) {
            for (const auto& problem : match.problems)
                document->runProblems.push_back(oneLine(problem));
        }
    }
}

// With `differences` set, each page of the import run that does not match is
// written there beside the page alone, to be looked at.
void scorePages(std::vector<CorpusDocument*>& group, const std::vector<Raster>& merged,
                bool reference, const std::string& differences)
{
    // Each document's pages alone, in group order, so comparePagesEach's input index is an index
    // into `group`.
    std::vector<std::vector<Raster>> alone;
    for (const CorpusDocument* document : group)
        alone.push_back(document->pages);
    PageDifference keep;
    if (!reference && !differences.empty()) {
        // Captures by reference, which holds because the callback is used only during the
        // comparePagesEach call below. File names are the document's file name plus its page
        // counted from 1.
        keep = [&](std::size_t input, std::size_t page, const Raster& want, const Raster* got) {
            writeDifference(differences,
                            fs::path(group[input]->path).filename().string() + "-" +
                                std::to_string(page + 1),
                            want, got);
        };
    }
    const auto each = comparePagesEach(alone, merged, keep);
    for (std::size_t i = 0; i < group.size(); ++i) {
        DocumentScore& score = reference ? group[i]->reference : group[i]->run;
        // `each` has one entry per document in group order, which pairs it with group[i].
        std::tie(score.pagesSame, score.pages) = each[i];
    }
}

std::string percent(int part, int whole)
{
    char text[32];
    // With a whole of zero the result reads "100.0 %", so a measure with nothing to lose shows as
    // fully kept. For example, 3 of 4 gives "75.0 %".
    std::snprintf(text, sizeof text, "%.1f %%", whole == 0 ? 100.0 : 100.0 * part / whole);
    return text;
}

std::string corpusSummary(const DocumentScore& s, int documents, int whole)
{
    // Cell look and body look are shown apart, each with its own percentage.
    return "text " + fraction(s.textFound, s.text) + ", body look " +
           fraction(s.bodyLookKept, s.body) + " (" + percent(s.bodyLookKept, s.body) +
           "), cell look " + fraction(s.cellLookKept, s.cells) + " (" +
           percent(s.cellLookKept, s.cells) + "), pages " + fraction(s.pagesSame, s.pages) + " (" +
           percent(s.pagesSame, s.pages) + "), documents whole " + fraction(whole, documents);
}

int measureCorpus(const CorpusOptions& options)
{
    // Only regular files count. "all" takes every file; "working" takes names whose hash is even;
    // any other value takes the odd ones, because the comparison is then false on the left.
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(options.dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file())
            continue;
        if (options.set == "all" || (options.set == "working") == inWorkingSet(name))
            paths.push_back(entry.path().string());
    }
    // Sorting gives a fixed order, so --first and --count select the same files on each run.
    std::sort(paths.begin(), paths.end());
    // For example, 20 files with --first 5 and --count 10 keep the sixth through the fifteenth.
    if (options.first > 0)
        paths.erase(paths.begin(), paths.begin() + std::min(options.first, paths.size()));
    if (options.count > 0 && paths.size() > options.count)
        paths.resize(options.count);

    dv::bench::TempDir dir("dv-corpus");
    // Declared after the folder, so it is ended before the folder is removed.
    PrivateOffice office(dir.path(), "dvcorpus");

    // Each document alone: its paragraphs and its pages; those the office
    // cannot load alone are skipped.
    std::vector<CorpusDocument> documents;
    std::vector<std::string> skipped;
    for (const auto& path : paths) {
        const std::string name = fs::path(path).filename().string();
        std::fprintf(stderr, "fidelity_bench: alone %s\n", name.c_str());
        // The context is fetched anew for each document; the header says context() starts the
        // office when none runs, so an office ended by an earlier document is replaced.
        try {
            const auto context = office.context();
            closeAll(context);
            CorpusDocument document{path, {}, {}, {}, {}, {}};
            OpenDocument alone(dv::fixtures::openHidden(context, path));
            Reference<css::text::XTextDocument> text(alone.model(), css::uno::UNO_QUERY);
            // Anything the office opens that is not a text document is skipped without pages.
            if (!text.is()) {
                skipped.push_back(name + " (not a text document)");
                continue;
            }
            document.paragraphs = dv::fixtures::paragraphsOf(alone.model());
            // The folder is numbered by how many documents were kept so far.
            const std::string pagesDir = dir.path() + "/alone-" + std::to_string(documents.size());
            fs::create_directories(pagesDir);
            storePdf(alone.model(), pagesDir + "/alone.pdf");
            document.pages = rasterise(pagesDir + "/alone.pdf");
            documents.push_back(std::move(document));
        } catch (const std::exception& e) {
            skipped.push_back(name + " (" + oneLine(describe(e)) + ")");
        } catch (const css::uno::Exception& e) {
            skipped.push_back(name + " (" + oneLine(describe(e)) + ")");
        }
    }

    std::vector<std::string> groupNotes;
    // Consecutive documents in sorted order make a group of options.group, the last one possibly
    // shorter; labels count from 1.
    for (std::size_t from = 0; from < documents.size(); from += options.group) {
        std::vector<CorpusDocument*> group;
        std::vector<std::string> groupPaths;
        for (std::size_t i = from; i < documents.size() && i < from + options.group; ++i) {
            group.push_back(&documents[i]);
            groupPaths.push_back(documents[i].path);
        }
        const std::string label = "group " + std::to_string(from / options.group + 1);
        std::fprintf(stderr, "fidelity_bench: %s (%zu documents)\n", label.c_str(), group.size());
        const std::string pagesDir = dir.path() + "/merged-" + std::to_string(from);
        fs::create_directories(pagesDir);
        // Until a way measures them, its documents count as lost.
        for (CorpusDocument* document : group) {
            // Each way starts out with everything lost: the non-empty paragraphs counted, split
            // into cells and body, and all pages alone. A step that fails leaves these counts in
            // place, with nothing found.
            DocumentScore none;
            for (const auto& paragraph : document->paragraphs) {
                if (paragraph.text.empty())
                    continue;
                ++none.text;
                ++(paragraph.inTable ? none.cells : none.body);
            }
            none.pages = static_cast<int>(document->pages.size());
            document->run = none;
            document->reference = none;
        }
        // Each step catches its own failure, so the later steps and groups still run.
        const auto step = [&](const std::string& what, const std::function<void()>& body) {
            try {
                body();
            } catch (const std::exception& e) {
                groupNotes.push_back(label + ", " + what + " failed: " + oneLine(describe(e)));
            } catch (const css::uno::Exception& e) {
                groupNotes.push_back(label + ", " + what + " failed: " + oneLine(describe(e)));
            }
            // An office that went down is reaped, so the next step starts a
            // fresh one rather than meeting what is left of it.
            if (office.processes().count == 0) {
                groupNotes.push_back(label + ", " + what + ": the office ended");
                office.killAll();
            }
        };
        // The four steps run in order; each opens and closes its own merge, so one step's failure
        // leaves nothing for the next.
        step("import run", [&] {
            Merged run = viaImportRun(office, groupPaths);
            for (const auto& note : run.notes)
                groupNotes.push_back(label + ", import run: " + note);
            scoreParagraphs(group, run.facts.paragraphs, false);
        });
        step("insertDocumentFromURL", [&] {
            Merged reference = viaInsertDocument(office, groupPaths);
            for (const auto& note : reference.notes)
                groupNotes.push_back(label + ", insertDocumentFromURL: " + note);
            scoreParagraphs(group, reference.facts.paragraphs, true);
        });
        step("import run with own page layout", [&] {
            scorePages(group, pagesViaImportRun(office, groupPaths, pagesDir).pages, false,
                       options.differences);
        });
        step("insertDocumentFromURL with page breaks", [&] {
            scorePages(group, pagesViaInsertDocument(office, groupPaths, pagesDir).pages, true, {});
        });
    }

    // The four fractions of one way for one document, in the header's order.
    const auto cells = [](const DocumentScore& s) {
        return fraction(s.textFound, s.text) + " " + fraction(s.bodyLookKept, s.body) + " " +
               fraction(s.cellLookKept, s.cells) + " " + fraction(s.pagesSame, s.pages);
    };
    std::printf("%-60s | %-32s | %-32s\n", "", "import run", "insertDocumentFromURL");
    std::printf("%-60s | %-32s | %-32s\n", "document", "text body-look cell-look pages",
                "text body-look cell-look pages");
    DocumentScore runTotal;
    DocumentScore referenceTotal;
    int runWhole = 0;
    int referenceWhole = 0;
    for (const auto& document : documents) {
        // Names are cut to 60 characters to fit the first column.
        std::printf("%-60s | %-32s | %-32s\n",
                    fs::path(document.path).filename().string().substr(0, 60).c_str(),
                    cells(document.run).c_str(), cells(document.reference).c_str());
        runTotal += document.run;
        referenceTotal += document.reference;
        // A document is whole when every one of its pages matched.
        runWhole += document.run.whole() ? 1 : 0;
        referenceWhole += document.reference.whole() ? 1 : 0;
    }
    std::printf("\n");
    for (const auto& note : groupNotes)
        std::printf("%s\n", note.c_str());
    for (const auto& document : documents) {
        for (const auto& problem : document.runProblems)
            std::printf("%s: %s\n", fs::path(document.path).filename().string().c_str(),
                        problem.c_str());
    }
    for (const auto& name : skipped)
        std::printf("skipped: %s\n", name.c_str());
    // Only documents measured alone are counted; skipped ones appear in neither the rows nor the
    // totals.
    const int count = static_cast<int>(documents.size());
    std::printf("\n%s set of %s: %d documents measured, %zu skipped (the office cannot load them "
                "alone), groups of %zu\n",
                options.set.c_str(), options.dir.c_str(), count, skipped.size(), options.group);
    std::printf("insertDocumentFromURL: %s\n",
                corpusSummary(referenceTotal, count, referenceWhole).c_str());
    std::printf("import run: %s\n", corpusSummary(runTotal, count, runWhole).c_str());
    // The corpus is not checked against committed figures and always ends with 0 when it gets
    // here.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --check FILE: fail when a count falls below the figures committed in FILE.
    // --corpus DIR [--group N] [--set working|held-out|all] [--first N] [--count N]:
    // [--differences DIR]: the folder's documents instead of the fixtures.
    // --differences DIR alone: the fixtures' differing pages are written there.
    std::string committed;
    CorpusOptions corpus;
    // Options are read in pairs. A last option without its value is left out of the loop and
    // caught by the check below; an unknown option ends the benchmark first.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--check")
            committed = value;
        else if (option == "--corpus")
            corpus.dir = value;
        else if (option == "--group")
            corpus.group = std::max(1, std::atoi(value.c_str()));
        else if (option == "--set")
            corpus.set = value;
        else if (option == "--first")
            corpus.first = static_cast<std::size_t>(std::max(0, std::atoi(value.c_str())));
        else if (option == "--differences")
            corpus.differences = value;
        else if (option == "--count")
            corpus.count = static_cast<std::size_t>(std::max(0, std::atoi(value.c_str())));
        else {
            std::fprintf(stderr, "fidelity_bench: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // An even argc means an option was left without a value. For example, "fidelity_bench --check"
    // has argc 2, so the loop never runs and this check exits with 2.
    if (argc % 2 == 0) {
        std::fprintf(stderr, "fidelity_bench: an option without its value\n");
        return 2;
    }
    // The set is checked only for a corpus run, since the fixtures ignore it.
    if (!corpus.dir.empty() && corpus.set != "all" && corpus.set != "working" &&
        corpus.set != "held-out") {
        std::fprintf(stderr, "fidelity_bench: --set is working, held-out or all\n");
        return 2;
    }
    // runAndExit does not return, so the fixture measurement runs only without --corpus.
    if (!corpus.dir.empty())
        dv::bench::runAndExit("fidelity_bench", [&] { return measureCorpus(corpus); });
    dv::bench::runAndExit("fidelity_bench", [&] { return measure(committed, corpus.differences); });
}
