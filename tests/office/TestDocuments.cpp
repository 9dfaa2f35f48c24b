/*
 * Builds, once per test program, a set of input documents for the office tests, each in a
 * different format or with content that a merge might lose, plus several inputs meant to fail.
 * Each good document starts as flat XML text written to a work folder and is turned into its final
 * format by `convert` with a named filter. Its unique first and last words are recorded so a test
 * can check that the text survived. The failing inputs are made after the good ones, because the
 * truncated file is cut from one of them. `testDocuments` caches the whole set in a function-local
 * static.
 */
#include "tests/office/TestDocuments.h"

#include "tests/office/OfficeHarness.h"

#include <filesystem>
#include <random>

namespace dv::office_test {

namespace {

// Base64 text placed inside `office:binary-data` in the image document's `draw:image` element, so
// the picture is stored inside the flat document itself.
const char* kPng = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gA"
                   "AAABJRU5ErkJggg==";

std::string para(const std::string& text)
{
    // No escaping is done; the caller's text must already be valid XML content.
    return "<text:p>" + text + "</text:p>";
}

// Writes a table with every cell typed as a string. The declared column count is taken from the
// first row, so `rows` must hold at least one row, and every row is expected to have that many
// cells.
std::string table(const std::string& name, const std::vector<std::vector<std::string>>& rows)
{
    // Example: rows `{{"a","b"},{"c","d"}}` gives `number-columns-repeated="2"` and then two
    // `table:table-row` elements of two cells each.
    std::string xml = "<table:table table:name=\"" + name +
                      "\"><table:table-column table:number-columns-repeated=\"" +
                      std::to_string(rows.front().size()) + "\"/>";
    for (const auto& row : rows) {
        xml += "<table:table-row>";
        for (const auto& cell : row)
            xml += "<table:table-cell office:value-type=\"string\">" + para(cell) +
                   "</table:table-cell>";
        xml += "</table:table-row>";
    }
    return xml + "</table:table>";
}

// The `.fodt` source stays beside the converted target under the same base name. Two calls with
// the same name would overwrite each other's files.
TestDocument make(const std::string& dir, const std::string& name, const std::string& fodtText,
                  const std::string& extension, const std::string& filter, std::string first,
                  std::string last)
{
    const std::string source = dir + "/" + name + ".fodt";
    writeFile(source, fodtText);
    const std::string target = dir + "/" + name + "." + extension;
    // The returned path is the converted file, not the flat source.
    convert(source, target, filter);
    return {target, std::move(first), std::move(last)};
}

TestDocuments build()
{
    // All documents share one temporary folder. Some names hold spaces and Greek letters, so paths
    // with such characters are exercised too.
    const std::string dir = makeTempDir("documents");
    TestDocuments docs;

    docs.word97 = make(dir, "plain",
                       fodt(para("WORDNINETYSEVEN-FIRST paragraph of a Word 97 document.") +
                            para("A second paragraph with some more words.") +
                            para("The end WORDNINETYSEVEN-LAST")),
                       "doc", "MS Word 97", "WORDNINETYSEVEN-FIRST", "WORDNINETYSEVEN-LAST");

    // Starts with a table, so the first marker word lies inside a cell rather than in a paragraph.
    docs.tableAtStart =
        make(dir, "table at start",
             fodt(table("Start",
                        {{"TABLESTART-FIRST cell", "top right"}, {"bottom left", "bottom right"}}) +
                  para("A paragraph after the table.") + para("TABLESTART-LAST words.")),
             "docx", "MS Word 2007 XML", "TABLESTART-FIRST", "TABLESTART-LAST");

    docs.tableAtEnd = make(
        dir, "table_at_end",
        fodt(para("TABLEEND-FIRST paragraph before a table.") +
             table("End", {{"first cell", "second cell"}, {"third cell", "TABLEEND-LAST cell"}})),
        "rtf", "Rich Text Format", "TABLEEND-FIRST", "TABLEEND-LAST");

    docs.image = make(dir, "image",
                      fodt(para("IMAGEDOC-FIRST text above the picture.") +
                           "<text:p><draw:frame draw:name=\"Picture\" text:anchor-type=\"as-char\" "
                           "svg:width=\"2cm\" svg:height=\"2cm\"><draw:image><office:binary-data>" +
                           kPng + "</office:binary-data></draw:image></draw:frame></text:p>" +
                           para("Text below the picture IMAGEDOC-LAST")),
                      "odt", "writer8", "IMAGEDOC-FIRST", "IMAGEDOC-LAST");

    docs.nonLatin = make(dir, "μη-λατινικά",
                         fodt(para("NONLATIN-FIRST Ελληνικό κείμενο με τόνους.") +
                              para("Русский текст: съешь же ещё этих мягких булок.") +
                              para("中文文本，一些汉字。") + para("نص عربي قصير NONLATIN-LAST")),
                         "docx", "MS Word 2007 XML", "NONLATIN-FIRST", "NONLATIN-LAST");

    // A numbered list style. It is passed to `fodt` beside the body together with the
    // tracked-changes block below.
    const std::string listStyle =
        R"(<text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-number></text:list-style>)";
    const std::string changes =
        R"(<text:tracked-changes text:track-changes="false"><text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Reviewer</dc:creator><dc:date>2021-08-31T10:00:00</dc:date></office:change-info></text:insertion></text:changed-region><text:changed-region text:id="ct2"><text:deletion><office:change-info><dc:creator>Reviewer</dc:creator><dc:date>2021-08-31T10:05:00</dc:date></office:change-info><text:p>removed words</text:p></text:deletion></text:changed-region></text:tracked-changes>)";
    // One insertion and one deletion point at the change regions `ct1` and `ct2` in `changes`. An
    // annotation sits inside a paragraph, so the marker words lie outside every list, change and
    // comment.
    const std::string body =
        para("LISTEDITS-FIRST introduction.") +
        "<text:list text:style-name=\"L1\"><text:list-item>" + para("First numbered item") +
        "</text:list-item><text:list-item>" + para("Second numbered item") +
        "</text:list-item><text:list-item>" + para("Third numbered item") +
        "</text:list-item></text:list>" +
        "<text:p>Kept text <text:change-start text:change-id=\"ct1\"/>inserted by a "
        "reviewer<text:change-end text:change-id=\"ct1\"/> and <text:change "
        "text:change-id=\"ct2\"/>more.</text:p>" +
        "<text:p>A "
        "commented<office:annotation><dc:creator>Reviewer</"
        "dc:creator><dc:date>2021-08-31T10:10:00</dc:date><text:p>Comment "
        "body</text:p></office:annotation> word.</text:p>" +
        para("Closing LISTEDITS-LAST");
    docs.listAndEdits = make(dir, "list and edits", fodt(body, listStyle, changes), "docx",
                             "MS Word 2007 XML", "LISTEDITS-FIRST", "LISTEDITS-LAST");

    // Failing inputs.
    {
        // Written with its own filter and password, so this path is a plain string rather than a
        // `TestDocument` with marker words.
        const std::string source = dir + "/secret.fodt";
        writeFile(source, fodt(para("SECRET text nobody may read.")));
        docs.passwordProtected = dir + "/secret.odt";
        convert(source, docs.passwordProtected, "writer8", "dv-password");
    }
    {
        // Must run after `tableAtStart` is made, since its bytes are read back here. Example: a
        // 9000-byte `.docx` is cut to 9000 * 2 / 3 = 6000 bytes.
        const std::string whole = readFile(docs.tableAtStart.path);
        docs.truncated = dir + "/truncated.docx";
        writeFile(docs.truncated, whole.substr(0, whole.size() * 2 / 3));
    }
    {
        // A fixed seed gives the same 4096 bytes on every run.
        std::mt19937 random(5);
        std::string bytes(4096, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() & 0xff);
        // The first four random bytes are replaced with fixed header bytes, and the file gets a
        // `.doc` name.
        bytes[0] = '\x7f';
        bytes[1] = 'E';
        bytes[2] = 'L';
        bytes[3] = 'F';
        docs.notADocument = dir + "/program.doc";
        writeFile(docs.notADocument, bytes);
    }
    // Only the path is formed; nothing is written there.
    docs.missing = dir + "/does-not-exist.docx";
    return docs;
}

} // namespace

const TestDocuments& testDocuments()
{
    // The first call builds every document and later calls reuse it. C++ makes this initialisation
    // run once, even across threads.
    static const TestDocuments docs = build();
    return docs;
}

} // namespace dv::office_test
