// Each document looks in the merge as it did alone: every run with its own
// look (in tables, frames, text boxes and notes too), character styles as
// their own document defined them, custom-property fields with their values,
// tables at either end without extra paragraphs; the shaping gives the same
// result inside the office and over the bridge.

#include "batch/BatchRun.h"
#include "batch/SplitMerge.h"
#include "platform/uno/OfficeShaping.h"
#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/WritingMode2.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnote.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace dv::office_test {
namespace {

using fixtures::FidelityDocuments;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Same fixture set as the other office tests, built once per process into its own temporary
// folder; later calls return the first result.
const FidelityDocuments& documents()
{
    static const FidelityDocuments docs =
        fixtures::makeFidelityDocuments(TestOffice::instance().context(), makeTempDir("look"));
    return docs;
}

Reference<css::frame::XModel> mergedModel()
{
    return Reference<css::frame::XModel>(theMergedDocument(), css::uno::UNO_QUERY_THROW);
}

// Reads the runs of each input opened alone and concatenates them in input order, so a path listed
// twice contributes its runs twice. Each model is closed before the next path opens.
std::vector<fixtures::RunFacts> runsAlone(const std::vector<std::string>& paths)
{
    std::vector<fixtures::RunFacts> all;
    for (const auto& path : paths) {
        const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
        const auto runs = fixtures::runsOf(model);
        all.insert(all.end(), runs.begin(), runs.end());
        uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    }
    return all;
}

// Starts the run with documents joining as `between` says.
void clickJoining(RealRun& run, MergeOptions::Between between)
{
    // Only between is set; the other merge options keep their defaults, and they reach the run
    // before the click that starts it.
    MergeOptions options;
    options.between = between;
    run.run.setMergeOptions(options);
    run.click();
}

// Ends each line with a newline, so match problems print one per line in a failure message.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Sets DOCUVANE_SHAPING for one scope.
class ShapingWay {
public:
    // The last argument 1 overwrites any value already set; the destructor removes the variable,
    // so the setting lasts exactly as long as the object.
    explicit ShapingWay(const char* way) { ::setenv("DOCUVANE_SHAPING", way, 1); }
    ~ShapingWay() { ::unsetenv("DOCUVANE_SHAPING"); }
};

// Runs `body` with the shaping done in the office, then over the bridge,
// each from no open document.
void inEachShapingWay(const std::string& what, const std::function<void(bool bridge)>& body)
{
    // In the office first, then over the bridge. The optional is emplaced only for the bridge pass
    // and destroyed at the end of that iteration, so the variable is unset again afterwards; each
    // pass starts from no open document.
    for (const bool bridge : {false, true}) {
        SCOPED_TRACE(what + (bridge ? " over the bridge" : " in the office"));
        std::optional<ShapingWay> way;
        if (bridge)
            way.emplace("bridge");
        closeAllDocuments();
        body(bridge);
    }
}

// What one merge produced, read while the merged document was still open: its runs, its paragraphs
// and the steps the run reported.
struct MergedLook {
    std::vector<fixtures::RunFacts> runs;
    std::vector<fixtures::ParagraphFacts> paragraphs;
    std::vector<int> reportedSteps;
};

MergedLook mergeLookDocuments(const std::vector<std::string>& paths)
{
    // Closes before the run and again after reading the facts, so each call starts and ends with
    // no document open and two calls in a row do not see each other's output.
    closeAllDocuments();
    RealRun run(paths);
    run.click();
    MergedLook look{fixtures::runsOf(mergedModel()), fixtures::paragraphsOf(mergedModel()),
                    run.fakes.dialogs.reportedSteps()};
    closeAllDocuments();
    return look;
}

TEST(LookTest, EveryRunKeepsItsLookTheSameInsideTheOfficeAndOverTheBridge)
{
    const auto& d = documents();
    const std::vector<std::string> paths = {d.runs,          d.plainRuns,         d.tableFonts,
                                            d.boxesAndNotes, d.boxesAndNotesDocx, d.characterStyles,
                                            d.runs};
    // With DOCUVANE_SHAPING unset, the shaping reports that it runs inside the office.
    EXPECT_EQ(uno::OfficeShaping(TestOffice::instance().context()).way(), "in the office");

    // The runs of the seven inputs read alone, d.runs counted twice, are the expectation for the
    // merge.
    const auto expected = runsAlone(paths);
    const MergedLook inOffice = mergeLookDocuments(paths);
    EXPECT_THAT(inOffice.reportedSteps, IsEmpty());
    const fixtures::RunMatch match = fixtures::matchRuns(expected, inOffice.runs);
    // More than 30 runs keeps the match from passing on a read that found almost nothing.
    EXPECT_GT(match.expected, 30);
    EXPECT_EQ(match.found, match.expected) << joined(match.problems);
    EXPECT_EQ(match.sameLook, match.expected) << joined(match.problems);

    MergedLook overBridge;
    {
        // The bridge way is set only for this merge; leaving the block removes the variable again.
        ShapingWay bridge("bridge");
        overBridge = mergeLookDocuments(paths);
    }
    // The bridge must give the same runs as the office, compared index by index: same count, and
    // the same text and look at each position.
    ASSERT_EQ(overBridge.runs.size(), inOffice.runs.size());
    for (std::size_t i = 0; i < inOffice.runs.size(); ++i) {
        EXPECT_EQ(overBridge.runs[i].text, inOffice.runs[i].text);
        EXPECT_TRUE(overBridge.runs[i].sameLook(inOffice.runs[i]))
            << inOffice.runs[i].text << ": " << overBridge.runs[i].look() << " over the bridge, "
            << inOffice.runs[i].look() << " in the office";
    }
    // Paragraph looks are compared the same way, position by position.
    ASSERT_EQ(overBridge.paragraphs.size(), inOffice.paragraphs.size());
    for (std::size_t i = 0; i < inOffice.paragraphs.size(); ++i)
        EXPECT_TRUE(overBridge.paragraphs[i].sameLook(inOffice.paragraphs[i]))
            << inOffice.paragraphs[i].text;
}

// Parameterised on what is put between documents.
class CustomFieldsTest : public ::testing::TestWithParam<MergeOptions::Between> {};

TEST_P(CustomFieldsTest, ShowTheValuesOfTheirOwnDocument)
{
    closeAllDocuments();
    RealRun run({documents().customFields, documents().runs, documents().customFields});
    clickJoining(run, GetParam());
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    const std::string text = mergedDocumentText();
    // The fields document is merged twice around another, so each field text appears twice only if
    // each copy shows its own document's values, under both joining options.
    EXPECT_EQ(occurrences(text, "for Acme Widgets."), 2u) << text;
    EXPECT_EQ(occurrences(text, "Project Blue Harbour,"), 2u) << text;
    closeAllDocuments();
}

INSTANTIATE_TEST_SUITE_P(Between, CustomFieldsTest,
                         ::testing::Values(MergeOptions::Between::Nothing,
                                           MergeOptions::Between::PageLayout));

TEST(PageLayoutLossTest, AHeaderHoldingOnlyAPictureIsReportedWhenItCannotTravel)
{
    closeAllDocuments();
    RealRun run({documents().runs, documents().pictureHeader});
    run.click();
    // A loss, not a failure: in the run's report, without a box.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    // Two passes, one per input; the first document loses nothing and the second is reported as
    // lost yet merged.
    ASSERT_EQ(run.recorded.passes.size(), 2u);
    EXPECT_TRUE(run.recorded.passes[0].lost.empty());
    EXPECT_THAT(run.recorded.passes[1].lost,
                ::testing::AllOf(HasSubstr("headers and footers"), HasSubstr("picture header")));
    EXPECT_TRUE(run.recorded.passes[1].merged);
    EXPECT_THAT(mergedDocumentText(), HasSubstr("PICTUREHEADER-FIRST"));
    closeAllDocuments();
}

TEST(NoteNumbersTest, WithItsOwnPageLayoutEachDocumentsNotesKeepTheNumbersTheyShowedAlone)
{
    closeAllDocuments();
    RealRun run({documents().boxesAndNotes, documents().boxesAndNotes});
    clickJoining(run, MergeOptions::Between::PageLayout);
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    const auto merged = mergedModel();
    std::vector<std::string> shown;
    // Footnotes first, then endnotes; for each, the anchor's string is the number as the merged
    // document shows it.
    for (const Reference<css::container::XIndexAccess>& notes :
         {Reference<css::text::XFootnotesSupplier>(merged, css::uno::UNO_QUERY_THROW)
              ->getFootnotes(),
          Reference<css::text::XEndnotesSupplier>(merged, css::uno::UNO_QUERY_THROW)
              ->getEndnotes()}) {
        for (sal_Int32 i = 0; i < notes->getCount(); ++i)
            shown.push_back(uno::toUtf8(
                Reference<css::text::XFootnote>(notes->getByIndex(i), css::uno::UNO_QUERY_THROW)
                    ->getAnchor()
                    ->getString()));
    }
    // The same document twice: each copy's footnote shows 1 and each copy's endnote i, so each
    // copy keeps the numbers it showed alone.
    EXPECT_THAT(shown, ::testing::ElementsAre("1", "1", "i", "i"));
    closeAllDocuments();
}

// Counts the documents the office merged in one step.
class CountingWord : public WordAutomation {
public:
    // Holds a reference to inner, which must outlive this object; every call is forwarded
    // unchanged.
    explicit CountingWord(WordAutomation& inner) : m_inner(inner) {}
    // Instances come from inner as they are; the wrapper adds no state beyond the count.
    std::shared_ptr<WordApplication> createInstance() override { return m_inner.createInstance(); }
    std::shared_ptr<WordApplication> getRunningInstance() override
    {
        return m_inner.getRunningInstance();
    }
    void beginMerge(const MergeOptions& options, OfficeDocument* merged,
                    const MergeShare& share) override
    {
        m_inner.beginMerge(options, merged, share);
    }
    bool mergeWhole(const std::string& path) override
    {
        // Only true results are counted, so wholes is the number of documents taken in one step,
        // not the number of calls.
        const bool whole = m_inner.mergeWhole(path);
        wholes += whole ? 1 : 0;
        return whole;
    }
    void endMerge() noexcept override { m_inner.endMerge(); }
    // Starts at 0 and is read by the test after the batch.
    int wholes = 0;

private:
    WordAutomation& m_inner;
};

// Ignores every progress notification, for batches whose progress the tests do not check.
class QuietProgress : public batch::BatchProgress {
public:
    void starting(int, int, const std::string&) override {}
    void finished(const batch::FileOutcome&) override {}
    void storing(const std::string&) override {}
};

TEST(WholeMergeTest, WithoutAWindowEachDocumentIsMergedInOneStepWithItsLookAndChanges)
{
    const auto& d = documents();
    const std::vector<std::string> paths = {d.runs,        d.tableFonts,      d.boxesAndNotes,
                                            d.changes,     d.characterStyles, d.tableEnds,
                                            d.customFields};
    // The expected runs and tracked changes come from each input opened alone, in input order,
    // each closed before the next.
    const auto expected = runsAlone(paths);
    std::vector<fixtures::ChangeFacts> changes;
    for (const auto& path : paths) {
        const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
        const auto own = fixtures::trackedChangesOf(model);
        changes.insert(changes.end(), own.begin(), own.end());
        uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    }
    // No document is open when the batch starts, so the count checked after it shows only what
    // runBatch left.
    closeAllDocuments();
    // A fresh connection to the test office, with its own UnoOffice and the counting wrapper
    // around its UnoWordAutomation.
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation unoWord(connection);
    CountingWord word(unoWord);
    batch::BatchJob job;
    job.inputs = paths;
    job.output = makeTempDir("whole") + "/merged.odt";
    job.filterName = "writer8";
    QuietProgress progress;
    // runBatch drives the office and the counting wrapper directly, with no window or dialog,
    // reporting to a progress that ignores everything.
    const batch::BatchResult result = batch::runBatch(office, word, job, progress);
    EXPECT_TRUE(result.allMerged()) << result.storeProblem;
    // The .rtf is text: it goes the usual way, the others in one step.
    EXPECT_EQ(word.wholes, static_cast<int>(paths.size()) - 1);
    EXPECT_EQ(openComponentCount(), 0);

    // The stored output is reopened hidden, read and closed before the assertions, so a failure
    // leaves no document open.
    const auto merged = fixtures::openHidden(TestOffice::instance().context(), job.output);
    const fixtures::RunMatch match = fixtures::matchRuns(expected, fixtures::runsOf(merged));
    EXPECT_EQ(fixtures::trackedChangesOf(merged), changes);
    uno::closeQuietly(Reference<css::lang::XComponent>(merged, css::uno::UNO_QUERY));
    EXPECT_EQ(match.found, match.expected) << joined(match.problems);
    EXPECT_EQ(match.sameLook, match.expected) << joined(match.problems);
}

// The body's paragraphs that are empty, and its tables.
struct BodyElements {
    int emptyParagraphs = 0;
    int tables = 0;
};

// Walks the body's top-level elements once: a table counts as a table, any other element that is a
// text range with an empty string as an empty paragraph. Paragraphs inside tables are not visited.
BodyElements bodyElementsOf(const Reference<css::frame::XModel>& model)
{
    BodyElements counts;
    Reference<css::container::XEnumeration> elements =
        Reference<css::container::XEnumerationAccess>(
            Reference<css::text::XTextDocument>(model, css::uno::UNO_QUERY_THROW)->getText(),
            css::uno::UNO_QUERY_THROW)
            ->createEnumeration();
    while (elements->hasMoreElements()) {
        const css::uno::Any element = elements->nextElement();
        Reference<css::text::XTextRange> paragraph(element, css::uno::UNO_QUERY);
        // The table test comes first, so a table is never also counted as an empty paragraph.
        if (Reference<css::text::XTextTable>(element, css::uno::UNO_QUERY).is())
            ++counts.tables;
        else if (paragraph.is() && paragraph->getString().isEmpty())
            ++counts.emptyParagraphs;
    }
    return counts;
}

// Each of these two helpers walks the whole body again and drops the other count.
int emptyBodyParagraphs(const Reference<css::frame::XModel>& model)
{
    return bodyElementsOf(model).emptyParagraphs;
}

int bodyTables(const Reference<css::frame::XModel>& model)
{
    return bodyElementsOf(model).tables;
}

// The page the view shows a range on.
sal_Int16 pageOf(const Reference<css::frame::XModel>& model,
                 const Reference<css::text::XTextRange>& range)
{
    Reference<css::text::XTextViewCursor> view =
        Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(),
                                                      css::uno::UNO_QUERY_THROW)
            ->getViewCursor();
    view->gotoRange(range, false);
    return Reference<css::text::XPageCursor>(view, css::uno::UNO_QUERY_THROW)->getPage();
}

// The range of the first occurrence of `text` in the model.
Reference<css::text::XTextRange> found(const Reference<css::frame::XModel>& model, const char* text)
{
    Reference<css::util::XSearchable> search(model, css::uno::UNO_QUERY_THROW);
    Reference<css::util::XSearchDescriptor> what = search->createSearchDescriptor();
    // The search string is built from ASCII, so text must be plain ASCII.
    what->setSearchString(rtl::OUString::createFromAscii(text));
    // An empty reference comes back when text is not found, which callers check with is() before
    // use.
    return Reference<css::text::XTextRange>(search->findFirst(what), css::uno::UNO_QUERY);
}

// The page the merged document's only endnote starts on; 0 when it has
// another number of endnotes.
int pageOfTheEndnote(const Reference<css::frame::XModel>& merged)
{
    Reference<css::container::XIndexAccess> endnotes =
        Reference<css::text::XEndnotesSupplier>(merged, css::uno::UNO_QUERY_THROW)->getEndnotes();
    // With no endnote or more than one, 0 is returned, which no expected page equals.
    if (endnotes->getCount() != 1)
        return 0;
    return pageOf(merged,
                  Reference<css::text::XText>(endnotes->getByIndex(0), css::uno::UNO_QUERY_THROW)
                      ->getStart());
}

TEST(EndnotesTest, WithItsOwnPageLayoutEachDocumentsEndnotesFollowItOnAPageOfTheirOwn)
{
    // Alone: the body on page 1, its endnote on page 2; one of them starts
    // and ends with a table.
    for (const auto& noted : {documents().boxesAndNotes, documents().tableEndsNotes}) {
        // Each noted document is merged before d.runs under its own page layout, once per shaping
        // way.
        inEachShapingWay(noted, [&](bool) {
            RealRun run({noted, documents().runs});
            clickJoining(run, MergeOptions::Between::PageLayout);
            EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
            const auto merged = mergedModel();
            // Alone the body fills page 1 and the endnote page 2; merged first the same holds, and
            // the next document starts on page 3.
            EXPECT_EQ(pageOfTheEndnote(merged), 2);
            const auto next = found(merged, "RUNS-FIRST");
            ASSERT_TRUE(next.is());
            EXPECT_EQ(pageOf(merged, next), 3);
            // No paragraph added for the section is left before the table.
            EXPECT_THAT(mergedDocumentText(), ::testing::Not(::testing::StartsWith("\n")));
            closeAllDocuments();
        });
    }
}

TEST(EndnotesTest, AOneParagraphDocumentWithAnEndnoteAfterAnotherStartsItsOwnPage)
{
    // The paragraph closing the copy went into the only paragraph, which
    // then lost its page style to the endnote page.
    inEachShapingWay("", [&](bool) {
        // The one-paragraph document sits between two others, so it must start on page 2 with its
        // endnote following on page 3.
        RealRun run({documents().runs, documents().noteParagraph, documents().runs});
        clickJoining(run, MergeOptions::Between::PageLayout);
        EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
        const auto merged = mergedModel();
        const auto start = found(merged, "NOTEPARAGRAPH-FIRST");
        ASSERT_TRUE(start.is());
        EXPECT_EQ(pageOf(merged, start), 2);
        EXPECT_EQ(pageOfTheEndnote(merged), 3);
        closeAllDocuments();
    });
}

TEST(PageLayoutStartTest, AMergeOpeningWithASectionHasNoEmptyFirstPageRunAfterRun)
{
    // Four pages alone. After a few runs in one office its layout kept the
    // page the paragraph removed before the section had stood on.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        // Eight merges in a row in the same office, each from no open document.
        closeAllDocuments();
        RealRun run({documents().sections, documents().sections});
        clickJoining(run, MergeOptions::Between::PageLayout);
        EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
        const auto merged = mergedModel();
        // Two copies of the four-page document make 8 pages when no empty page opens the merge.
        sal_Int32 pages = 0;
        // PageCount is read as a property of the current controller; pages stays 0 if the value
        // does not extract.
        Reference<css::beans::XPropertySet>(merged->getCurrentController(),
                                            css::uno::UNO_QUERY_THROW)
            ->getPropertyValue("PageCount") >>= pages;
        EXPECT_EQ(pages, 8) << "run " << attempt;
        const auto start = found(merged, "SECTIONS-FIRST");
        ASSERT_TRUE(start.is());
        // The first text on page 1 shows the opening section did not push the start to a second
        // page.
        EXPECT_EQ(pageOf(merged, start), 1) << "run " << attempt;
    }
    closeAllDocuments();
}

// The spacing above and below of the paragraph holding `text`, in 1/100 mm.
std::pair<sal_Int32, sal_Int32> spacingAt(const Reference<css::frame::XModel>& model,
                                          const char* text)
{
    // Returns {-1, -1} when text is not found; the margins come from a cursor over the found
    // range, and either stays -1 if its property does not extract as an integer.
    const auto range = found(model, text);
    if (!range.is())
        return {-1, -1};
    Reference<css::beans::XPropertySet> paragraph(range->getText()->createTextCursorByRange(range),
                                                  css::uno::UNO_QUERY_THROW);
    sal_Int32 above = -1;
    sal_Int32 below = -1;
    paragraph->getPropertyValue("ParaTopMargin") >>= above;
    paragraph->getPropertyValue("ParaBottomMargin") >>= below;
    return {above, below};
}

TEST(SpacingTest, SpacingKeepsItsDistancesUnderTheMergedDocumentsRules)
{
    // Alone, Word's document takes the larger of the spacing below a
    // paragraph and above the next; the older document of the office's own
    // as well, and it drops the spacing above what opens a page, a cell, a
    // frame or a header. The merged document adds both up and keeps them
    // at the top. The header keeps its own document's font too.
    std::vector<std::pair<sal_Int32, sal_Int32>> ways[2];
    inEachShapingWay("", [&](bool bridge) {
        RealRun run({documents().spacing, documents().oldSpacing});
        clickJoining(run, MergeOptions::Between::PageLayout);
        EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
        const auto merged = mergedModel();
        auto& spacing = ways[bridge ? 1 : 0];
        // Seven texts in a fixed order: the first two close paragraphs, the other five each open
        // the second document, a cell, a frame, a new page or a header.
        for (const char* text :
             {"spacing below, number 1", "SPACING-LAST", "OLDSPACING-FIRST",
              "A cell opening with spacing above", "A frame opening with spacing above",
              "A new page, with spacing above", "A header opening with spacing above"})
            spacing.push_back(spacingAt(merged, text));
        const auto header = found(merged, "A header opening with spacing above");
        ASSERT_TRUE(header.is());
        rtl::OUString font;
        Reference<css::beans::XPropertySet>(header, css::uno::UNO_QUERY_THROW)
            ->getPropertyValue("CharFontName") >>= font;
        EXPECT_EQ(font, "DejaVu Serif");
        closeAllDocuments();
    });
    const auto& inOffice = ways[0];
    // Seven readings in the office, one per text searched.
    ASSERT_EQ(inOffice.size(), 7u);
    // Below a paragraph whose spacing is smaller than the next one's above: none.
    EXPECT_EQ(inOffice[0].second, 0);
    // The last paragraph's spacing below meets nothing.
    EXPECT_GT(inOffice[1].second, 0);
    // Each text from index 2 on opens a document, a cell, a frame, a page or a header, so its
    // spacing above must be 0.
    for (std::size_t i = 2; i < inOffice.size(); ++i)
        EXPECT_EQ(inOffice[i].first, 0) << i;
    // The bridge must give exactly the same seven pairs.
    EXPECT_EQ(ways[1], inOffice);
}

// Where the view shows `text` start, across the page, once laid out: a
// merge lets go of the layout it held in the office's event loop, soon after.
sal_Int32 textStartAt(const Reference<css::frame::XModel>& model, const char* text)
{
    // Waits while the model's controllers are locked, in steps of 10 ms and for about 5 seconds at
    // most, then reads the position whether or not they were released.
    for (int waited = 0; model->hasControllersLocked() && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto range = found(model, text);
    // -1 when the text is not found, which the checks on the result then reject.
    if (!range.is())
        return -1;
    Reference<css::text::XTextViewCursor> view =
        Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(),
                                                      css::uno::UNO_QUERY_THROW)
            ->getViewCursor();
    view->gotoRange(range->getStart(), false);
    // X is the horizontal position at which the view lays out the start of text.
    return view->getPosition().X;
}

TEST(TabsTest, TabsStopWhereTheyDidInTheirOwnDocument)
{
    // Word's list paragraph indented less than its list's tab position: the
    // text after the label starts at the indent, which the merged document's
    // rules would not stop at. Word's tab stops of an indented paragraph
    // count from the page's margin, the merged document's from the indent.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {documents().listIndent, "Item 1,"}, {documents().indentTabs, "a value"}};
    for (const auto& [path, text] : cases) {
        const auto alone = fixtures::openHidden(TestOffice::instance().context(), path);
        // The position alone is the target; it must be positive, so a failed search fails here.
        const sal_Int32 want = textStartAt(alone, text);
        uno::closeQuietly(Reference<css::lang::XComponent>(alone, css::uno::UNO_QUERY));
        ASSERT_GT(want, 0) << path;
        inEachShapingWay(path, [&](bool) {
            RealRun run({documents().runs, path});
            clickJoining(run, MergeOptions::Between::PageLayout);
            EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
            // Merged after d.runs under its own page layout, the text must start at the same X in
            // both shaping ways.
            EXPECT_EQ(textStartAt(mergedModel(), text), want);
            closeAllDocuments();
        });
    }
}

// The direction the paragraph holding `text` runs in: a WritingMode2 value.
sal_Int16 writingModeAt(const Reference<css::frame::XModel>& model, const char* text)
{
    const auto range = found(model, text);
    // -1 when text is not found; mode also stays -1 if the property does not extract as a 16-bit
    // integer.
    if (!range.is())
        return -1;
    sal_Int16 mode = -1;
    Reference<css::beans::XPropertySet>(range->getText()->createTextCursorByRange(range),
                                        css::uno::UNO_QUERY_THROW)
        ->getPropertyValue("WritingMode") >>= mode;
    return mode;
}

TEST(DirectionTest, AStyleOfOneDocumentRunningRightToLeftTurnsNoLaterParagraphAround)
{
    // The first document has every style running left to right, the next
    // brings "Sided" running right to left into the merged document, and
    // the last one's "Sided" runs left to right: its paragraphs keep that
    // under the merged document's definition (a merge knows the direction
    // of the merged document's styles from the document before, and must
    // look again after one that ran otherwise).
    const auto& d = documents();
    std::map<std::string, sal_Int16> alone;
    // Each Sided document is opened alone to record the direction its paragraph has on its own.
    for (const auto& [path, text] : {std::pair{d.sidedRightToLeft, "SIDED-RIGHT-TO-LEFT"},
                                     std::pair{d.sidedLeftToRight, "SIDED-LEFT-TO-RIGHT"}}) {
        const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
        alone[text] = writingModeAt(model, text);
        uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    }
    // The fixtures must differ as the test needs: right to left in one, anything but right to left
    // in the other.
    ASSERT_EQ(alone["SIDED-RIGHT-TO-LEFT"], css::text::WritingMode2::RL_TB);
    ASSERT_NE(alone["SIDED-LEFT-TO-RIGHT"], css::text::WritingMode2::RL_TB);
    inEachShapingWay("", [&](bool) {
        RealRun run({d.runs, d.sidedRightToLeft, d.sidedLeftToRight, d.runs});
        run.click();
        EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
        const auto merged = mergedModel();
        // Merged between two plain documents, the first keeps right to left and the second must
        // come out left to right, not turned by the earlier definition of Sided.
        EXPECT_EQ(writingModeAt(merged, "SIDED-RIGHT-TO-LEFT"), css::text::WritingMode2::RL_TB);
        EXPECT_EQ(writingModeAt(merged, "SIDED-LEFT-TO-RIGHT"), css::text::WritingMode2::LR_TB);
        closeAllDocuments();
    });
}

// Parameterised on each of the three joining options.
class TableEndsTest : public ::testing::TestWithParam<MergeOptions::Between> {};

TEST_P(TableEndsTest, DocumentsStartingAndEndingWithATableMergeWithoutExtraParagraphs)
{
    const auto& d = documents();
    const std::vector<std::string> paths = {d.tableEnds, d.tableEndsDocx, d.runs, d.tableEnds};
    // Empty body paragraphs and body tables are summed over the inputs read alone; the repeated
    // file counts each time it appears.
    int emptyAlone = 0;
    int tablesAlone = 0;
    std::vector<fixtures::ParagraphFacts> expected;
    for (const auto& path : paths) {
        const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
        emptyAlone += emptyBodyParagraphs(model);
        tablesAlone += bodyTables(model);
        const auto paragraphs = fixtures::paragraphsOf(model);
        expected.insert(expected.end(), paragraphs.begin(), paragraphs.end());
        uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    }

    closeAllDocuments();
    RealRun run(paths);
    clickJoining(run, GetParam());
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    ASSERT_FALSE(run.fakes.dialogs.boxes.empty());
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");

    const auto merged = mergedModel();
    const fixtures::ParagraphMatch match =
        fixtures::matchParagraphs(expected, fixtures::paragraphsOf(merged));
    EXPECT_EQ(match.found, match.expected) << joined(match.problems);
    EXPECT_EQ(match.sameLook, match.expected) << joined(match.problems);
    // As many body tables as the inputs hold in total: none lost or moved out of the body.
    EXPECT_EQ(bodyTables(merged), tablesAlone);
    // A document that ends with a table keeps the paragraph after it; no
    // other empty paragraph is left where the merge added one.
    EXPECT_LE(emptyBodyParagraphs(merged), emptyAlone);
    closeAllDocuments();
}

INSTANTIATE_TEST_SUITE_P(Between, TableEndsTest,
                         ::testing::Values(MergeOptions::Between::Nothing,
                                           MergeOptions::Between::PageBreak,
                                           MergeOptions::Between::PageLayout),
                         [](const auto& info) {
                             // Names each instance after its option; the default branch covers
                             // PageLayout.
                             switch (info.param) {
                             case MergeOptions::Between::Nothing: return "Nothing";
                             case MergeOptions::Between::PageBreak: return "PageBreak";
                             default: return "PageLayout";
                             }
                         });

TEST(PageLayoutHeaderTest, WithItsOwnPageLayoutAHeaderHoldingATableTravelsWhole)
{
    closeAllDocuments();
    RealRun run({documents().runs, documents().tableHeader});
    clickJoining(run, MergeOptions::Between::PageLayout);
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
    ASSERT_EQ(run.recorded.passes.size(), 2u);
    // An empty lost text means the header holding a table travelled with no loss reported.
    EXPECT_EQ(run.recorded.passes[1].lost, "");
    const auto merged = mergedModel();
    EXPECT_EQ(fixtures::structuresOf(merged).at("tables"), 1);
    EXPECT_THAT(mergedDocumentText(), HasSubstr("TABLEHEADER-FIRST"));
    // The table is in the merged document's page style, not in its body.
    EXPECT_EQ(bodyTables(merged), 0);
    closeAllDocuments();
}

// Later shares of a split merge on connections of their own: to the test
// office, to an office of their own, or to none at all.
class TestShareOffices : public batch::ShareOffices {
public:
    // TestOffice keeps the test office's settings, OwnOffice starts a separate office with its own
    // pipe and profile, and None names a pipe nothing answers and a program that cannot start one.
    enum class Kind { TestOffice, OwnOffice, None };
    // kindOf is asked once per share, the first time that share asks for an office.
    explicit TestShareOffices(std::function<Kind(int share)> kindOf) : m_kindOf(std::move(kindOf))
    {
    }
    ~TestShareOffices() override
    {
        // Process groups recorded as offices started are killed whole on destruction; a negative
        // id sends the signal to every process in the group.
        for (const int group : m_groups)
            ::kill(-group, SIGKILL);
    }
    // Looks up the share's entry under m_mutex and makes its connection, office and word
    // automation on the first call; later calls for the same share return the same objects, owned
    // by m_offices until destruction.
    Hands officeFor(int share) override
    {
        const std::lock_guard lock(m_mutex);
        auto& hands = m_offices[share];
        if (!hands.connection) {
            uno::OfficeSettings settings = testOfficeSettings();
            // Share number plus process id keeps pipes and profile folders apart between shares
            // and between test processes.
            const std::string name = std::to_string(share) + "-" + std::to_string(::getpid());
            switch (m_kindOf(share)) {
            // Unchanged settings: the share connects to the test office itself.
            case Kind::TestOffice: break;
            case Kind::OwnOffice:
                settings.pipe = "docuvane-test-share-" + name;
                // Not the test office's starter: its profile would hand the
                // start over to the test office.
                settings.program = "/usr/lib/libreoffice/program/soffice";
                settings.profileFolder = makeTempDir("share-office-" + name);
                // The started office's process group is recorded under m_groupsMutex, so
                // killOwnOffices and the destructor can reach it.
                settings.onOfficeStarted = [this](int group) {
                    const std::lock_guard started(m_groupsMutex);
                    m_groups.push_back(group);
                };
                break;
            case Kind::None:
                // Nothing answers there, and no office can start.
                settings.pipe = "docuvane-test-nobody-" + name;
                settings.program = "/bin/false";
                // Two seconds keeps the failed start short.
                settings.startTimeout = std::chrono::seconds(2);
                break;
            }
            hands.connection = uno::makeOfficeConnection(settings);
            hands.office = std::make_unique<uno::UnoOffice>(hands.connection);
            hands.word = std::make_unique<uno::UnoWordAutomation>(hands.connection);
        }
        return {*hands.office, *hands.word};
    }
    // Kills the offices started for the shares, as a crash would, and lets
    // them go before the share's next call.
    void killOwnOffices()
    {
        const std::lock_guard lock(m_groupsMutex);
        // After SIGKILL to a group, polls with signal 0 every 20 ms, up to 100 times (about 2
        // seconds), until no process of the group remains.
        for (const int group : m_groups) {
            ::kill(-group, SIGKILL);
            for (int wait = 0; wait < 100 && ::kill(-group, 0) == 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    struct Office {
        std::shared_ptr<uno::OfficeConnection> connection;
        std::unique_ptr<uno::UnoOffice> office;
        std::unique_ptr<uno::UnoWordAutomation> word;
    };
    std::function<Kind(int)> m_kindOf;
    std::mutex m_mutex;
    // One entry per share number, made by the first officeFor call for that share.
    std::map<int, Office> m_offices;
    std::mutex m_groupsMutex;
    // Process groups of the OwnOffice offices, guarded by m_groupsMutex rather than m_mutex.
    std::vector<int> m_groups;
};

// What a split merge must keep as one office gives it.
struct MergedFacts {
    std::vector<fixtures::ParagraphFacts> paragraphs;
    std::vector<fixtures::RunFacts> runs;
    std::vector<fixtures::ChangeFacts> changes;
    std::map<std::string, int> structures;
    // Every header's and footer's text, sorted.
    std::vector<std::string> pageParts;
    // The statistics stored with it (pages, words, characters, ...).
    std::map<std::string, sal_Int32> statistics;
};

// Reads the statistics stored with the model into a name-to-number map. operator[] inserts 0
// first, so a statistic whose value does not extract as an integer stays 0 instead of being left
// out.
std::map<std::string, sal_Int32> storedStatisticsOf(const Reference<css::frame::XModel>& model)
{
    std::map<std::string, sal_Int32> statistics;
    for (const auto& value :
         Reference<css::document::XDocumentPropertiesSupplier>(model, css::uno::UNO_QUERY_THROW)
             ->getDocumentProperties()
             ->getDocumentStatistics())
        value.Value >>= statistics[uno::toUtf8(value.Name)];
    return statistics;
}

// Collects the header and footer texts of every page style that has one, skipping empty ones, and
// sorts them so the comparison does not depend on the order of the styles.
std::vector<std::string> pagePartsOf(const Reference<css::frame::XModel>& model)
{
    std::vector<std::string> parts;
    const Reference<css::container::XNameAccess> pages(Reference<css::container::XNameAccess>(
        Reference<css::style::XStyleFamiliesSupplier>(model, css::uno::UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("PageStyles"),
        css::uno::UNO_QUERY_THROW));
    for (const auto& name : pages->getElementNames()) {
        Reference<css::beans::XPropertySet> style(pages->getByName(name),
                                                  css::uno::UNO_QUERY_THROW);
        for (const char* part : {"HeaderText", "FooterText"}) {
            Reference<css::text::XText> text;
            // A part is taken only if the property extracts as a text, the text is set, and its
            // string is not empty.
            if ((style->getPropertyValue(rtl::OUString::createFromAscii(part)) >>= text) &&
                text.is() && !text->getString().isEmpty())
                parts.push_back(uno::toUtf8(text->getString()));
        }
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// Opens the stored document hidden, reads every fact MergedFacts holds in its member order, and
// closes it again.
MergedFacts factsOf(const std::string& path)
{
    const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
    MergedFacts facts{
        fixtures::paragraphsOf(model), fixtures::runsOf(model), fixtures::trackedChangesOf(model),
        fixtures::structuresOf(model), pagePartsOf(model),      storedStatisticsOf(model)};
    uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    return facts;
}

// Merges paths into output in jobs shares: the first share uses a new connection to the test
// office, later shares get their offices from others, and the output's folder is passed to
// runSplitMerge too. Overwrite lets a later call write over an earlier output.
batch::BatchResult splitMerge(const std::vector<std::string>& paths, const MergeOptions& options,
                              int jobs, batch::ShareOffices& others, const std::string& output,
                              batch::BatchProgress* told = nullptr)
{
    auto connection = uno::makeOfficeConnection(testOfficeSettings());
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    batch::BatchJob job;
    job.inputs = paths;
    job.output = output;
    job.filterName = "writer8";
    job.overwrite = true;
    job.options = options;
    QuietProgress quiet;
    // Without told, progress goes to a local QuietProgress that lives until runSplitMerge returns.
    return batch::runSplitMerge(office, word, job, jobs, others,
                                std::filesystem::path(output).parent_path().string(),
                                told ? *told : quiet);
}

class SplitMergeTest : public ::testing::TestWithParam<MergeOptions> {};

TEST_P(SplitMergeTest, ThreeOfficesGiveWhatOneGives)
{
    const auto& d = documents();
    // Fourteen inputs, some repeated, so the shares split across a mix of lists, tracked changes,
    // headers and page layouts.
    const std::vector<std::string> paths = {
        d.changes,         d.listsA,        d.runs,          d.tableEnds, d.listsB,
        d.fontsA,          d.boxesAndNotes, d.fontsB,        d.listsA,    d.changes,
        d.characterStyles, d.tableHeader,   d.tableEndsDocx, d.pageLayout};
    const std::string dir = makeTempDir("split");
    // Every later share connects to the test office too, so only the splitting differs between the
    // two merges.
    TestShareOffices others([](int) { return TestShareOffices::Kind::TestOffice; });
    // jobs = 1 gives the reference result in one office; jobs = 3 splits the same inputs into
    // three shares.
    const auto one = splitMerge(paths, GetParam(), 1, others, dir + "/one.odt");
    const auto three = splitMerge(paths, GetParam(), 3, others, dir + "/three.odt");
    ASSERT_TRUE(one.allMerged()) << one.storeProblem;
    // Per-file outcomes of the split are printed first, so a failed allMerged shows which file
    // went wrong.
    for (const auto& file : three.files)
        EXPECT_TRUE(file.merged) << file.path << ": " << file.problem;
    ASSERT_TRUE(three.allMerged()) << three.storeProblem;
    // Each file's problem text matches the single-office merge, position by position.
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(three.files[i].problem, one.files[i].problem) << paths[i];
    EXPECT_EQ(openComponentCount(), 0);

    // Both outputs are reopened hidden and read the same way before comparing.
    const MergedFacts expected = factsOf(dir + "/one.odt");
    const MergedFacts split = factsOf(dir + "/three.odt");
    EXPECT_EQ(split.structures, expected.structures);
    EXPECT_EQ(split.changes, expected.changes);
    // More than 4 changes and a positive WordCount keep these comparisons from passing on
    // near-empty documents; the conditional read keeps at from throwing when WordCount is missing.
    EXPECT_GT(expected.changes.size(), 4U);
    EXPECT_EQ(split.pageParts, expected.pageParts);
    EXPECT_EQ(split.statistics, expected.statistics);
    EXPECT_GT(expected.statistics.count("WordCount") ? expected.statistics.at("WordCount") : 0, 0);
    const fixtures::ParagraphMatch paragraphs =
        fixtures::matchParagraphs(expected.paragraphs, split.paragraphs);
    EXPECT_EQ(paragraphs.found, paragraphs.expected) << joined(paragraphs.problems);
    EXPECT_EQ(paragraphs.sameLook, paragraphs.expected) << joined(paragraphs.problems);
    EXPECT_EQ(paragraphs.sameLabel, paragraphs.expected) << joined(paragraphs.problems);
    // Equal paragraph counts add that the split merge left no extra paragraph where shares join.
    EXPECT_EQ(split.paragraphs.size(), expected.paragraphs.size());
    const fixtures::RunMatch runs = fixtures::matchRuns(expected.runs, split.runs);
    EXPECT_EQ(runs.found, runs.expected) << joined(runs.problems);
    EXPECT_EQ(runs.sameLook, runs.expected) << joined(runs.problems);
}

// Three option sets: the defaults, page layout with the next two flags on, and a page break with
// only the last flag on.
INSTANTIATE_TEST_SUITE_P(
    , SplitMergeTest,
    ::testing::Values(MergeOptions{},
                      MergeOptions{MergeOptions::Between::PageLayout, true, true, false},
                      MergeOptions{MergeOptions::Between::PageBreak, false, false, true}));

// Opens the stored output hidden, reads its whole text and closes it.
std::string reopenedText(const std::string& path)
{
    Reference<css::lang::XComponent> document = loadHidden(path);
    std::string text = textOf(document);
    uno::closeQuietly(document);
    return text;
}

// Kills the shares' own offices once a document of theirs has merged.
class KillingProgress : public QuietProgress {
public:
    // victim names the input whose outcome triggers killing the shares' own offices.
    KillingProgress(TestShareOffices& offices, std::string victim)
        : m_offices(offices), m_victim(std::move(victim))
    {
    }
    void finished(const batch::FileOutcome& outcome) override
    {
        // In the None case no process group was recorded, so the kill does nothing.
        if (outcome.path == m_victim)
            m_offices.killOwnOffices();
    }

private:
    TestShareOffices& m_offices;
    std::string m_victim;
};

TEST(SplitMergeFailureTest, AShareWhoseOfficeIsLostIsToldPerDocumentAndTheRestIsStored)
{
    const auto& d = documents();
    using Kind = TestShareOffices::Kind;
    struct Case {
        const char* name;
        Kind secondShare;
        bool killed;
    };
    // The second share is lost either way: its office never starts, or it starts and is killed
    // after it merged paths[2].
    for (const Case& c : {Case{"an office that cannot start", Kind::None, false},
                          Case{"an office that dies", Kind::OwnOffice, true}}) {
        SCOPED_TRACE(c.name);
        // Three shares; the second is lost.
        const std::vector<std::string> paths = {d.runs,   d.fontsA, d.fontsB,
                                                d.listsA, d.listsB, d.changes};
        const std::string dir = makeTempDir("split-failure");
        TestShareOffices others(
            [&](int share) { return share == 1 ? c.secondShare : Kind::TestOffice; });
        KillingProgress killer(others, paths[2]);
        // Default options, three shares, and the killer as progress.
        const auto result = splitMerge(paths, {}, 3, others, dir + "/merged.odt", &killer);
        // The store must succeed although one share was lost.
        EXPECT_TRUE(result.stored) << result.storeProblem;
        ASSERT_EQ(result.files.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Six files in three shares, two per share, so the second share holds paths[2] and
            // paths[3]: both must be reported with a problem and not merged, while every other
            // file merges.
            const bool lost = i == 2 || i == 3;
            EXPECT_EQ(result.files[i].path, paths[i]);
            EXPECT_EQ(result.files[i].merged, !lost) << result.files[i].problem;
            EXPECT_EQ(result.files[i].problem.empty(), !lost) << result.files[i].problem;
        }
        const std::string text = reopenedText(dir + "/merged.odt");
        for (const char* word : {"RUNS-FIRST", "FONTSA-FIRST", "LISTSB-FIRST", "CHANGES-FIRST"})
            EXPECT_THAT(text, HasSubstr(word));
        // FONTSB-FIRST must be absent in both cases, even when fontsB had already merged inside
        // its share before the kill.
        EXPECT_THAT(text, Not(HasSubstr("FONTSB-FIRST")));
        // Nothing stays open in the test office after a lost share.
        EXPECT_EQ(openComponentCount(), 0);
    }
}

} // namespace
} // namespace dv::office_test
