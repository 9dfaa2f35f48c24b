// Merges small fixture documents two ways on a private headless office: with
// the real import run (the two-second pause ended through the clock seam) and
// with the office's own insertDocumentFromURL. Prints, case by case, how many
// of the inputs' paragraphs, structures and paragraph looks each way kept,
// measured against each input opened on its own.

#include "platform/uno/OfficeConnection.h"
#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace fs = std::filesystem;

namespace {

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "dv-fidelity-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A headless office of the benchmark's own: its own pipe and profile below
// `dir`. Every start goes through a starter that records its process group,
// so the destructor can end all of them, whatever happened meanwhile.
class PrivateOffice {
public:
    explicit PrivateOffice(const std::string& dir) : m_pids(dir + "/office.pids")
    {
        const std::string starter = dir + "/start-office";
        std::ofstream(starter) << "#!/bin/sh\necho $$ >> '" << m_pids
                               << "'\nexec /usr/lib/libreoffice/program/soffice "
                                  "-env:UserInstallation=file://"
                               << dir << "/profile --headless \"$@\" 2>>'" << dir
                               << "/office.log'\n";
        ::chmod(starter.c_str(), 0755);
        const std::string pipe = "dvfidelity" + std::to_string(::getpid());
        // The adapters' own settings point at this office too.
        ::setenv("DOCUVANE_OFFICE_PIPE", pipe.c_str(), 1);
        ::setenv("DOCUVANE_SOFFICE", starter.c_str(), 1);
        m_connection = dv::uno::makeOfficeConnection(dv::office_test::testOfficeSettings());
    }

    ~PrivateOffice()
    {
        try {
            if (auto remote = m_connection->tryConnect(); remote.is())
                css::frame::Desktop::create(remote)->terminate();
        } catch (...) {
            // The bridge often goes down with the office; the wait below decides.
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (anyAlive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int group : groups())
            ::kill(-group, SIGKILL);
        // Killed processes linger as zombies until reaped; the starters are ours to reap.
        const auto killed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (anyAlive() && std::chrono::steady_clock::now() < killed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_connection.reset();
    }

    PrivateOffice(const PrivateOffice&) = delete;
    PrivateOffice& operator=(const PrivateOffice&) = delete;

    const std::shared_ptr<dv::uno::OfficeConnection>& connection() const { return m_connection; }
    Reference<css::uno::XComponentContext> context() const { return m_connection->context(); }

private:
    std::set<int> groups() const
    {
        std::set<int> result;
        std::ifstream in(m_pids);
        for (int pid = 0; in >> pid;)
            if (pid > 1)
                result.insert(pid);
        return result;
    }

    bool anyAlive() const
    {
        bool alive = false;
        for (int group : groups()) {
            while (::waitpid(-group, nullptr, WNOHANG) > 0) {
            }
            alive = alive || ::kill(-group, 0) == 0;
        }
        return alive;
    }

    std::string m_pids;
    std::shared_ptr<dv::uno::OfficeConnection> m_connection;
};

// A document open in the office, closed when it goes out of scope.
class OpenDocument {
public:
    explicit OpenDocument(Reference<css::frame::XModel> model) : m_model(std::move(model)) {}
    ~OpenDocument() { dv::uno::closeQuietly(Reference<css::lang::XComponent>(m_model, UNO_QUERY)); }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    const Reference<css::frame::XModel>& model() const { return m_model; }

private:
    Reference<css::frame::XModel> m_model;
};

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

void closeAll(const Reference<css::uno::XComponentContext>& context)
{
    for (const auto& component : openComponents(context))
        dv::uno::closeQuietly(component);
}

Sequence<css::beans::PropertyValue> hiddenArguments()
{
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = dv::uno::property("Hidden", Any(true));
    return hidden;
}

// Flat ODF through the office into another format.
std::string convert(const Reference<css::uno::XComponentContext>& context, const std::string& dir,
                    const std::string& name, const std::string& flat, const std::string& extension,
                    const std::string& filter)
{
    const std::string source = dir + "/" + name + ".fodt";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << flat;
        if (!out.flush())
            throw std::runtime_error("cannot write " + source);
    }
    OpenDocument document(Reference<css::frame::XModel>(
        css::frame::Desktop::create(context)->loadComponentFromURL(dv::uno::fileUrlOfPath(source),
                                                                   "_blank", 0, hiddenArguments()),
        UNO_QUERY));
    if (!document.model().is())
        throw std::runtime_error("the office cannot load " + source);
    const std::string target = dir + "/" + name + "." + extension;
    Sequence<css::beans::PropertyValue> store(1);
    store[0] = dv::uno::property("FilterName", Any(dv::uno::fromUtf8(filter)));
    Reference<css::frame::XStorable>(document.model(), UNO_QUERY_THROW)
        ->storeToURL(dv::uno::fileUrlOfPath(target), store);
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

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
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
        std::vector<Reference<css::frame::XModel>> writerDocuments;
        for (const auto& component : openComponents(context)) {
            Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
            if (info.is() && info->supportsService("com.sun.star.text.TextDocument"))
                writerDocuments.emplace_back(component, UNO_QUERY);
        }
        if (writerDocuments.size() != 1)
            merged.notes.push_back("the run left " + std::to_string(writerDocuments.size()) +
                                   " Writer documents open; the first is measured");
        if (!writerDocuments.empty()) {
            OpenDocument document(writerDocuments.front());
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
    TempDir dir;
    PrivateOffice office(dir.path());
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
    int status = 0;
    try {
        status = measure();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fidelity_bench: %s\n", e.what());
        status = 1;
    } catch (const css::uno::Exception& e) {
        std::fprintf(stderr, "fidelity_bench: %s\n", dv::uno::toUtf8(e.Message).c_str());
        status = 1;
    }
    std::fflush(nullptr);
    // The UNO runtime's threads do not survive static destruction.
    std::_Exit(status);
}
