// The merge options through the real run: what goes between documents
// (pages counted on the merged document's view, page styles and headers on
// each document's first page), a bookmark per document, a table of contents
// with one entry per document, and fields that keep the source's values.

#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv::office_test {
namespace {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using testing::ElementsAre;
using testing::HasSubstr;
using Between = MergeOptions::Between;

struct Fixtures {
    std::string alpha;   // A4 portrait, header "Header of alpha", a title, a file-name field
    std::string bravo;   // A4 landscape, header "Header of bravo"
    std::string charlie; // Letter portrait, no header, two pages
};

// Builds a flat ODF page-layout element with 2 cm margins. The orientation comes from comparing
// width and height as strings, character by character, not as numbers: "29.7cm" > "21cm" because
// the second characters compare '9' > '1', giving landscape; "21cm" against "29.7cm" gives
// portrait, and so does "21.59cm" against "27.94cm" ('1' < '7'). The header-style element is added
// only when `header` is non-empty, judged by its first character alone.
std::string page(const char* name, const char* width, const char* height, const char* header)
{
    return std::string(R"(<style:page-layout style:name=")") + name +
           R"("><style:page-layout-properties fo:page-width=")" + width + R"(" fo:page-height=")" +
           height + R"(" style:print-orientation=")" +
           (std::string(width) > std::string(height) ? "landscape" : "portrait") +
           R"(" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>)" +
           (header[0] ? "<style:header-style/>" : "") + "</style:page-layout>";
}

// Builds the master page named "Standard" on `layout`. A header paragraph is added only when
// `header` is non-empty, and its text goes in unescaped, so it can carry markup such as bravo's
// page-number field.
std::string master(const char* layout, const char* header)
{
    return std::string(R"(<style:master-page style:name="Standard" style:page-layout-name=")") +
           layout + R"(">)" +
           (header[0] ? std::string("<style:header><text:p>") + header + "</text:p></style:header>"
                      : std::string()) +
           "</style:master-page>";
}

// Writes the flat XML to dir/name.fodt and converts it with the "writer8" filter. It returns the
// .odt path, so the tests merge .odt files, and file names such as "alpha.odt" are what bookmarks
// and contents entries are expected to show.
std::string make(const std::string& dir, const std::string& name, std::string flat)
{
    const std::string source = dir + "/" + name + ".fodt";
    writeFile(source, flat);
    const std::string target = dir + "/" + name + ".odt";
    convert(source, target, "writer8");
    return target;
}

const Fixtures& fixtures()
{
    // Built once, on the first call, in a function-local static. Every later test reuses the same
    // three files in the same temporary directory, so no test may change them.
    static const Fixtures made = [] {
        const std::string dir = makeTempDir("merge-options");
        Fixtures f;
        // Alpha's second paragraph holds a file-name field that shows name and extension, with "x"
        // as its stored text. The final argument gives alpha the title "Alpha Title", which the
        // contents test expects in place of alpha's file name.
        const std::string alpha = fixtures::flatOdt(
            "<text:p>ALPHA-FIRST paragraph.</text:p><text:p>ALPHA-LAST file <text:file-name "
            "text:display=\"name-and-extension\">x</text:file-name> here.</text:p>",
            {}, page("pmA", "21cm", "29.7cm", "h"), master("pmA", "Header of alpha"), {},
            "<dc:title>Alpha Title</dc:title>");
        f.alpha = make(dir, "alpha", alpha);
        // Bravo's header ends in a current-page page-number field, which the PageLayout case
        // checks is still a field after the merge.
        f.bravo = make(dir, "bravo",
                       fixtures::flatOdt("<text:p>BRAVO-FIRST paragraph.</text:p>", {},
                                         page("pmB", "29.7cm", "21cm", "h"),
                                         master("pmB", "Header of bravo, page <text:page-number "
                                                       "text:select-page=\"current\">1</"
                                                       "text:page-number>")));
        // Charlie's second paragraph uses style P1, which breaks to a new page before it, so
        // charlie alone spans two pages. Charlie has no header.
        f.charlie = make(
            dir, "charlie",
            fixtures::flatOdt(
                "<text:p>CHARLIE-FIRST paragraph.</text:p><text:p "
                "text:style-name=\"P1\">CHARLIE-SECOND page.</text:p>",
                {},
                page("pmC", "21.59cm", "27.94cm", "") +
                    R"(<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>)",
                master("pmC", "")));
        return f;
    }();
    return made;
}

Reference<css::frame::XModel> merged()
{
    return Reference<css::frame::XModel>(theMergedDocument(), UNO_QUERY_THROW);
}

int pageCount(const Reference<css::frame::XModel>& model)
{
    // Counts pages through the controller's view cursor: it jumps to the last page and reads that
    // page's number, so the count follows the laid-out view and not the model. It throws if the
    // model has no controller or the cursor lacks XPageCursor.
    Reference<css::text::XPageCursor> cursor(Reference<css::text::XTextViewCursorSupplier>(
                                                 model->getCurrentController(), UNO_QUERY_THROW)
                                                 ->getViewCursor(),
                                             UNO_QUERY_THROW);
    cursor->jumpToLastPage();
    return cursor->getPage();
}

// The body paragraph whose text starts with `start`.
Reference<css::beans::XPropertySet> paragraphStarting(const Reference<css::frame::XModel>& model,
                                                      const std::string& start)
{
    Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(
            Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText(), UNO_QUERY_THROW)
            ->createEnumeration();
    // Walks the top-level body elements in order, and the first one whose text starts with `start`
    // wins. Elements that are not XTextRange come back null from UNO_QUERY and are skipped.
    while (paragraphs->hasMoreElements()) {
        Reference<css::text::XTextRange> paragraph(paragraphs->nextElement(), UNO_QUERY);
        if (paragraph.is() && uno::toUtf8(paragraph->getString()).starts_with(start))
            return Reference<css::beans::XPropertySet>(paragraph, UNO_QUERY_THROW);
    }
    // A miss is a non-fatal failure that returns an empty reference, so the caller's other checks
    // still run.
    ADD_FAILURE() << "no paragraph starts with " << start;
    return {};
}

struct PageFacts {
    std::string style;
    std::string header;
    bool landscape = false;
    // The header shows the page number as a field, not as fixed text.
    bool pageNumberField = false;
};

// Reads the page style named by the paragraph's PageStyleName, then looks that style up in the
// "PageStyles" family for its header and orientation. If no paragraph matches, every field stays
// at its default: an empty style and header, and false for both flags.
PageFacts pageOf(const Reference<css::frame::XModel>& model, const std::string& start)
{
    PageFacts facts;
    Reference<css::beans::XPropertySet> paragraph = paragraphStarting(model, start);
    if (!paragraph.is())
        return facts;
    rtl::OUString name;
    paragraph->getPropertyValue("PageStyleName") >>= name;
    facts.style = uno::toUtf8(name);
    Reference<css::beans::XPropertySet> style(
        Reference<css::container::XNameAccess>(
            Reference<css::style::XStyleFamiliesSupplier>(model, UNO_QUERY_THROW)
                ->getStyleFamilies()
                ->getByName("PageStyles"),
            UNO_QUERY_THROW)
            ->getByName(name),
        UNO_QUERY_THROW);
    // The header text is read only when HeaderIsOn is set, so a page style with its header off
    // reports an empty header.
    bool headerOn = false;
    style->getPropertyValue("HeaderIsOn") >>= headerOn;
    if (headerOn) {
        Reference<css::text::XText> header;
        style->getPropertyValue("HeaderText") >>= header;
        if (header.is()) {
            facts.header = uno::toUtf8(header->getString());
            // Walks each header paragraph's text portions. Any portion of type "TextField" whose
            // field supports the PageNumber service sets the flag, and the || keeps it set once it
            // has been found.
            Reference<css::container::XEnumeration> paragraphs =
                Reference<css::container::XEnumerationAccess>(header, UNO_QUERY_THROW)
                    ->createEnumeration();
            while (paragraphs->hasMoreElements()) {
                Reference<css::container::XEnumeration> portions =
                    Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(),
                                                                  UNO_QUERY_THROW)
                        ->createEnumeration();
                while (portions->hasMoreElements()) {
                    Reference<css::beans::XPropertySet> portion(portions->nextElement(),
                                                                UNO_QUERY_THROW);
                    rtl::OUString type;
                    portion->getPropertyValue("TextPortionType") >>= type;
                    if (type != "TextField")
                        continue;
                    Reference<css::lang::XServiceInfo> field(portion->getPropertyValue("TextField"),
                                                             UNO_QUERY);
                    facts.pageNumberField =
                        facts.pageNumberField ||
                        (field.is() &&
                         field->supportsService("com.sun.star.text.textfield.PageNumber"));
                }
            }
        }
    }
    // The orientation is read whether or not the style has a header.
    style->getPropertyValue("IsLandscape") >>= facts.landscape;
    return facts;
}

class MergeOptionsTest : public testing::Test {
protected:
    // Each test starts and ends with no documents open.
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override { closeAllDocuments(); }

    // When `paths` is empty, merges alpha, bravo and charlie in that order. It builds the run,
    // sets the options, then clicks.
    void mergeWith(const MergeOptions& options, std::vector<std::string> paths = {})
    {
        if (paths.empty())
            paths = {fixtures().alpha, fixtures().bravo, fixtures().charlie};
        RealRun run(paths);
        run.run.setMergeOptions(options);
        run.click();
        // Without a page style of its own a document's header is told as lost.
        for (const auto& report : run.fakes.dialogs.reports()) {
            if (options.between == Between::PageLayout ||
                report.text.find("headers and footers") == std::string::npos)
                ADD_FAILURE() << report.text;
        }
    }
};

// One parameter row. `name` becomes the instance suffix, and `pages` is the expected page count of
// the merged view.
struct BetweenCase {
    const char* name;
    Between between;
    int pages;
    // Each document's first page: its style's name (a prefix) and header.
    std::vector<PageFacts> firstPages;
};

class BetweenTest : public MergeOptionsTest, public testing::WithParamInterface<BetweenCase> {};

TEST_P(BetweenTest, PagesStylesAndHeadersOfEachDocument)
{
    const BetweenCase& c = GetParam();
    MergeOptions options;
    options.between = c.between;
    mergeWith(options);
    const auto model = merged();
    // Counts the pages before the per-document checks.
    EXPECT_EQ(pageCount(model), c.pages);
    const char* starts[] = {"ALPHA-FIRST", "BRAVO-FIRST", "CHARLIE-FIRST"};
    std::vector<std::string> styles;
    // Checks alpha, bravo and charlie in turn. SCOPED_TRACE labels each failure with the paragraph
    // start it was checking.
    for (std::size_t i = 0; i < 3; ++i) {
        const PageFacts facts = pageOf(model, starts[i]);
        SCOPED_TRACE(starts[i]);
        // Only a prefix of the style name is compared, so a row can expect "Standard (" and accept
        // any suffix after it.
        EXPECT_THAT(facts.style, testing::StartsWith(c.firstPages[i].style));
        // A page number in a header reads as the page it was last laid out on.
        if (c.firstPages[i].header.empty())
            EXPECT_EQ(facts.header, "");
        else
            EXPECT_THAT(facts.header, testing::StartsWith(c.firstPages[i].header));
        // The landscape flag must match exactly; only bravo's PageLayout row expects true.
        EXPECT_EQ(facts.landscape, c.firstPages[i].landscape);
        styles.push_back(facts.style);
    }
    // Only PageLayout keeps bravo's page number as a field and gives the three documents pairwise
    // different page styles; all three pairs are compared.
    if (c.between == Between::PageLayout) {
        EXPECT_TRUE(pageOf(model, "BRAVO-FIRST").pageNumberField);
        // Each document has a page style of its own.
        EXPECT_NE(styles[0], styles[1]);
        EXPECT_NE(styles[1], styles[2]);
        EXPECT_NE(styles[0], styles[2]);
    }
}

// Nothing yields 2 pages. PageBreak and PageLayout both yield 4: one page each for alpha and
// bravo, plus charlie's two. Only PageLayout expects "Standard (" style names, alpha's and bravo's
// headers, and landscape for bravo. The last lambda names each instance after its row, for example
// …/PageBreak.
INSTANTIATE_TEST_SUITE_P(
    Choices, BetweenTest,
    testing::Values(
        // All on one page but charlie's own second one.
        BetweenCase{"Nothing",
                    Between::Nothing,
                    2,
                    {{"Standard", "", false}, {"Standard", "", false}, {"Standard", "", false}}},
        BetweenCase{"PageBreak",
                    Between::PageBreak,
                    4,
                    {{"Standard", "", false}, {"Standard", "", false}, {"Standard", "", false}}},
        BetweenCase{"PageLayout",
                    Between::PageLayout,
                    4,
                    {{"Standard (", "Header of alpha", false},
                     {"Standard (", "Header of bravo", true},
                     {"Standard (", "", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a bookmark stands: the text of its paragraph from the bookmark on.
std::string textFrom(const Reference<css::text::XTextContent>& content)
{
    // Opens a cursor in the anchor's own text at the anchor's start, then selects up to the end of
    // the paragraph. A bookmark at the start of a document therefore reads as that document's
    // first paragraph.
    Reference<css::text::XTextRange> anchor = content->getAnchor();
    Reference<css::text::XParagraphCursor> cursor(
        anchor->getText()->createTextCursorByRange(anchor->getStart()), UNO_QUERY_THROW);
    cursor->gotoEndOfParagraph(true);
    return uno::toUtf8(cursor->getString());
}

TEST_F(MergeOptionsTest, EachDocumentStartsWithABookmarkNamedAfterItsFile)
{
    MergeOptions options;
    options.bookmarks = true;
    // Alpha is merged twice, so the second bookmark takes the " (2)" suffix and the names stay
    // unique. Exactly three bookmarks must exist.
    mergeWith(options, {fixtures().alpha, fixtures().bravo, fixtures().alpha});
    Reference<css::container::XNameAccess> bookmarks =
        Reference<css::text::XBookmarksSupplier>(merged(), UNO_QUERY_THROW)->getBookmarks();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"alpha.odt", "ALPHA-FIRST"},
        {"bravo.odt", "BRAVO-FIRST"},
        {"alpha.odt (2)", "ALPHA-FIRST"}};
    EXPECT_EQ(Reference<css::container::XIndexAccess>(bookmarks, UNO_QUERY_THROW)->getCount(), 3);
    for (const auto& [name, start] : expected) {
        // ASSERT stops the test on a missing name, because getByName on that name would throw.
        ASSERT_TRUE(bookmarks->hasByName(uno::fromUtf8(name))) << name;
        EXPECT_THAT(textFrom(Reference<css::text::XTextContent>(
                        bookmarks->getByName(uno::fromUtf8(name)), UNO_QUERY_THROW)),
                    testing::StartsWith(start))
            << name;
    }
    // In document order.
    Reference<css::container::XIndexAccess> ordered(bookmarks, UNO_QUERY_THROW);
    std::vector<std::string> names;
    // Index order of the bookmarks must be document order; the expected sequence is alpha, bravo,
    // then the second alpha.
    for (sal_Int32 i = 0; i < ordered->getCount(); ++i)
        names.push_back(uno::toUtf8(
            Reference<css::container::XNamed>(ordered->getByIndex(i), UNO_QUERY_THROW)->getName()));
    EXPECT_THAT(names, ElementsAre("alpha.odt", "bravo.odt", "alpha.odt (2)"));
}

TEST_F(MergeOptionsTest, TableOfContentsAtTheTopListsEachDocumentInOrder)
{
    MergeOptions options;
    // PageBreak is set along with the contents, so each document starts on its own page.
    options.contents = true;
    options.between = Between::PageBreak;
    mergeWith(options);
    const auto model = merged();
    Reference<css::container::XIndexAccess> indexes =
        Reference<css::text::XDocumentIndexesSupplier>(model, UNO_QUERY_THROW)
            ->getDocumentIndexes();
    // Exactly one document index must exist, and its anchor text is what it shows.
    ASSERT_EQ(indexes->getCount(), 1);
    Reference<css::text::XTextContent> index(indexes->getByIndex(0), UNO_QUERY_THROW);
    const std::string shown = uno::toUtf8(index->getAnchor()->getString());
    // Alpha is listed by its title "Alpha Title". Bravo and charlie have no title, so they are
    // expected by file name; the three entries must appear in merge order.
    const auto alpha = shown.find("Alpha Title");
    const auto bravo = shown.find("bravo.odt");
    const auto charlie = shown.find("charlie.odt");
    ASSERT_NE(alpha, std::string::npos) << shown;
    ASSERT_NE(bravo, std::string::npos) << shown;
    ASSERT_NE(charlie, std::string::npos) << shown;
    EXPECT_LT(alpha, bravo);
    EXPECT_LT(bravo, charlie);
    // The index comes first; the documents follow it.
    const std::string text = mergedDocumentText();
    // The first "Alpha Title" in the whole text is the index entry, so it must come before alpha's
    // body paragraph.
    EXPECT_LT(text.find("Alpha Title"), text.find("ALPHA-FIRST")) << text;
}

// Counts the fields anywhere in the document that support the FileName service.
int fileNameFields(const Reference<css::frame::XModel>& model)
{
    int count = 0;
    Reference<css::container::XEnumeration> fields =
        Reference<css::text::XTextFieldsSupplier>(model, UNO_QUERY_THROW)
            ->getTextFields()
            ->createEnumeration();
    while (fields->hasMoreElements()) {
        Reference<css::lang::XServiceInfo> info(fields->nextElement(), UNO_QUERY);
        if (info.is() && info->supportsService("com.sun.star.text.textfield.FileName"))
            ++count;
    }
    return count;
}

TEST_F(MergeOptionsTest, AFileNameFieldShowsTheSourcesNameOnlyWithKeepFieldValues)
{
    // Runs both settings in one test. With the values kept, no FileName field remains and the
    // paragraph reads "alpha.odt" as plain text. Without them, the field stays, and the text must
    // not read "file alpha.odt here".
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        MergeOptions options;
        options.keepFieldValues = keep;
        mergeWith(options, {fixtures().alpha});
        const auto model = merged();
        EXPECT_EQ(fileNameFields(model), keep ? 0 : 1);
        const std::string text = mergedDocumentText();
        if (keep)
            EXPECT_THAT(text, HasSubstr("ALPHA-LAST file alpha.odt here."));
        else
            EXPECT_THAT(text, testing::Not(HasSubstr("file alpha.odt here")));
        // Closes the first pass's merged document, so the second pass's merged() and text refer to
        // the new run.
        closeAllDocuments();
    }
}

} // namespace
} // namespace dv::office_test
