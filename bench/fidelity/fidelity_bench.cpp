// Merges small fixture documents two ways on a private headless office: with
// the real import run (the two-second pause ended through the clock seam) and
// with the office's own insertDocumentFromURL. Prints, case by case, how many
// of the inputs' paragraphs, structures and paragraph looks each way kept,
// measured against each input opened on its own.

#include "bench/common/BenchOffice.h"
#include "platform/uno/OfficeConnection.h"
#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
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
    const std::string target = dir + "/" + name + "." + extension;
    dv::bench::convertFlatOdf(context, flat, dir + "/" + name + ".fodt", target, filter);
    return target;
}

std::string paragraph(const std::string& text)
{
    return "<text:p>" + text + "</text:p>";
}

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
    const std::string table =
        "<table:table table:name=\"Figures\"><table:table-column "
        "table:number-columns-repeated=\"2\"/><table:table-row><table:table-cell>" +
        paragraph("Region") + "</table:table-cell><table:table-cell>" + paragraph("Count") +
        "</table:table-cell></table:table-row><table:table-row><table:table-cell>" +
        paragraph("North") + "</table:table-cell><table:table-cell>" + paragraph("12") +
        "</table:table-cell></table:table-row></table:table>";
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

    const std::string heading =
        R"(<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>)";
    const std::string bullets =
        R"(<text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>)";
    std::string list = "<text:list text:style-name=\"Bullets\">";
    for (const char* item : {"RTF bullet one", "RTF bullet two", "RTF bullet three"})
        list += "<text:list-item>" + paragraph(item) + "</text:list-item>";
    list += "</text:list>";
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

struct Facts {
    std::vector<dv::fixtures::ParagraphFacts> paragraphs;
    std::map<std::string, int> structures;
};

Facts factsOf(const Reference<css::frame::XModel>& document)
{
    return {dv::fixtures::paragraphsOf(document), dv::fixtures::structuresOf(document)};
}

// Each input opened on its own: paragraphs one after the other, structures summed.
Facts expectedOf(const Reference<css::uno::XComponentContext>& context,
                 const std::vector<std::string>& paths)
{
    Facts all;
    for (const auto& path : paths) {
        OpenDocument alone(dv::fixtures::openHidden(context, path));
        const Facts one = factsOf(alone.model());
        all.paragraphs.insert(all.paragraphs.end(), one.paragraphs.begin(), one.paragraphs.end());
        for (const auto& [kind, count] : one.structures)
            all.structures[kind] += count;
    }
    return all;
}

std::string describe(const std::exception& e)
{
    return e.what();
}

std::string describe(const css::uno::Exception& e)
{
    return dv::uno::toUtf8(e.Message);
}

struct Merged {
    Facts facts;
    // Reports, refusals and anything else worth reading next to the figures.
    std::vector<std::string> notes;
};

// The real import run over the real adapters; the merged document is the one
// Writer document it leaves open.
Merged viaImportRun(const PrivateOffice& office, const std::vector<std::string>& paths)
{
    Merged merged;
    const auto context = office.context();
    closeAll(context);
    try {
        dv::office_test::RealRun run(paths, office.connection());
        run.click();
        for (const auto& report : run.fakes.dialogs.reports())
            merged.notes.push_back("report: " + oneLine(report.text));
        if (run.fakes.dialogs.boxes.empty() || run.fakes.dialogs.boxes.back().text != "Done.")
            merged.notes.push_back("the run did not end with \"Done.\"");
        const auto documents = dv::bench::writerDocuments(context);
        if (documents.size() != 1)
            merged.notes.push_back("the run left " + std::to_string(documents.size()) +
                                   " Writer documents open; the first is measured");
        if (!documents.empty()) {
            OpenDocument document(documents.front());
            merged.facts = factsOf(document.model());
        }
    } catch (const std::exception& e) {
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
    Merged merged;
    const auto context = office.context();
    closeAll(context);
    try {
        OpenDocument document(Reference<css::frame::XModel>(
            css::frame::Desktop::create(context)->loadComponentFromURL(
                "private:factory/swriter", "_blank", 0, hiddenArguments()),
            UNO_QUERY_THROW));
        Reference<css::text::XTextCursor> cursor =
            Reference<css::text::XTextDocument>(document.model(), UNO_QUERY_THROW)
                ->getText()
                ->createTextCursor();
        for (const auto& path : paths) {
            try {
                cursor->gotoEnd(false);
                Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
                    ->insertDocumentFromURL(dv::uno::fileUrlOfPath(path), {});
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

struct Score {
    int textFound = 0;
    int text = 0;
    int structuresKept = 0;
    int structures = 0;
    int lookKept = 0;

    Score& operator+=(const Score& other)
    {
        textFound += other.textFound;
        text += other.text;
        structuresKept += other.structuresKept;
        structures += other.structures;
        lookKept += other.lookKept;
        return *this;
    }
};

Score score(const Facts& expected, Merged& merged)
{
    Score result;
    const dv::fixtures::ParagraphMatch match =
        dv::fixtures::matchParagraphs(expected.paragraphs, merged.facts.paragraphs);
    result.text = match.expected;
    result.textFound = match.found;
    result.lookKept = match.sameLook;
    for (const auto& [kind, want] : expected.structures) {
        const auto at = merged.facts.structures.find(kind);
        const int got = at == merged.facts.structures.end() ? 0 : at->second;
        result.structures += want;
        result.structuresKept += std::min(got, want);
        if (got != want)
            merged.notes.push_back(kind + ": " + std::to_string(got) + " of " +
                                   std::to_string(want));
    }
    // Changes of look and of list label or outline level (not scored) are
    // grouped by what became what; missing paragraphs are listed one by one.
    std::vector<std::pair<std::string, int>> changes;
    for (const auto& problem : match.problems) {
        const auto colon = problem.rfind("\": ");
        if (problem.rfind("missing", 0) == 0 || colon == std::string::npos) {
            merged.notes.push_back(oneLine(problem));
            continue;
        }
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

std::string fraction(int part, int whole)
{
    return std::to_string(part) + "/" + std::to_string(whole);
}

std::string summary(const Score& s)
{
    return "text " + fraction(s.textFound, s.text) + ", structures " +
           fraction(s.structuresKept, s.structures) + ", look " + fraction(s.lookKept, s.text);
}

struct Case {
    std::string name;
    std::vector<std::string> paths;
};

struct Row {
    std::string name;
    Score run;
    Score reference;
    std::vector<std::string> runNotes;
    std::vector<std::string> referenceNotes;
};

int measure()
{
    dv::bench::TempDir dir("dv-fidelity");
    PrivateOffice office(dir.path(), "dvfidelity");
    const auto context = office.context();

    const dv::fixtures::FidelityDocuments docs =
        dv::fixtures::makeFidelityDocuments(context, dir.path());
    const MoreDocuments more = makeMoreDocuments(context, dir.path());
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
    };

    std::vector<Row> rows;
    Score runTotal;
    Score referenceTotal;
    for (const auto& c : cases) {
        std::fprintf(stderr, "fidelity_bench: %s\n", c.name.c_str());
        const Facts expected = expectedOf(context, c.paths);
        Merged run = viaImportRun(office, c.paths);
        Merged reference = viaInsertDocument(office, c.paths);
        const Score runScore = score(expected, run);
        const Score referenceScore = score(expected, reference);
        Row row{c.name, runScore, referenceScore, run.notes, reference.notes};
        runTotal += row.run;
        referenceTotal += row.reference;
        rows.push_back(std::move(row));
    }

    std::printf("%-16s | %-34s | %-34s\n", "", "import run", "insertDocumentFromURL");
    std::printf("%-16s | %-10s %-12s %-10s | %-10s %-12s %-10s\n", "case", "text", "structures",
                "look", "text", "structures", "look");
    const auto print = [](const std::string& name, const Score& a, const Score& b) {
        std::printf(
            "%-16s | %-10s %-12s %-10s | %-10s %-12s %-10s\n", name.c_str(),
            fraction(a.textFound, a.text).c_str(), fraction(a.structuresKept, a.structures).c_str(),
            fraction(a.lookKept, a.text).c_str(), fraction(b.textFound, b.text).c_str(),
            fraction(b.structuresKept, b.structures).c_str(), fraction(b.lookKept, b.text).c_str());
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
    std::printf("\ninsertDocumentFromURL: %s\n", summary(referenceTotal).c_str());
    std::printf("fidelity: %s\n", summary(runTotal).c_str());
    return 0;
}

} // namespace

int main()
{
    dv::bench::runAndExit("fidelity_bench", measure);
}
