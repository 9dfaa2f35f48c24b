// Documents merged through the real run arrive as they were: every paragraph
// once and in order, list labels, the look of each paragraph, headings'
// outline levels, tracked changes with their authors, comments, structures.

#include "tests/fixtures/DocumentFacts.h"
#include "tests/fixtures/FidelityDocuments.h"
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace dv::office_test {
namespace {

using fixtures::FidelityDocuments;

// Builds the fidelity documents through the test office in a temporary folder on the first call;
// the function-local static keeps that one set for every later test in the process.
const FidelityDocuments& documents()
{
    static const FidelityDocuments docs =
        fixtures::makeFidelityDocuments(TestOffice::instance().context(), makeTempDir("fidelity"));
    return docs;
}

// What the inputs hold when each is read on its own, concatenated in input order; structures holds
// counts per kind summed over all inputs.
struct Alone {
    std::vector<fixtures::ParagraphFacts> paragraphs;
    std::vector<fixtures::ChangeFacts> changes;
    std::vector<std::string> commentAuthors;
    std::map<std::string, int> structures;
};

// What the inputs hold, each opened on its own, one after the other.
Alone readAlone(const std::vector<std::string>& paths)
{
    Alone all;
    for (const auto& path : paths) {
        const auto model = fixtures::openHidden(TestOffice::instance().context(), path);
        const auto paragraphs = fixtures::paragraphsOf(model);
        all.paragraphs.insert(all.paragraphs.end(), paragraphs.begin(), paragraphs.end());
        const auto changes = fixtures::trackedChangesOf(model);
        all.changes.insert(all.changes.end(), changes.begin(), changes.end());
        const auto authors = fixtures::commentAuthorsOf(model);
        all.commentAuthors.insert(all.commentAuthors.end(), authors.begin(), authors.end());
        // Counts of one kind add up across inputs: a file given twice that holds 2 tables yields
        // tables = 4.
        for (const auto& [kind, count] : fixtures::structuresOf(model))
            all.structures[kind] += count;
        // Each input is closed before the next opens, so the reads leave nothing open for the run.
        uno::closeQuietly(Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY));
    }
    return all;
}

Reference<css::frame::XModel> mergedModel()
{
    // Throws if the merged document cannot be had as a model, which fails the test at once.
    return Reference<css::frame::XModel>(theMergedDocument(), css::uno::UNO_QUERY_THROW);
}

struct FidelityCase {
    const char* name;
    // Pointers to members of FidelityDocuments, resolved against documents() inside the test, so
    // cases can be listed before any document exists.
    std::vector<std::string FidelityDocuments::*> files;
};

class FidelityTest : public ::testing::TestWithParam<FidelityCase> {
protected:
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override { closeAllDocuments(); }
};

TEST_P(FidelityTest, ArrivesAsItWasOnItsOwn)
{
    std::vector<std::string> paths;
    for (auto member : GetParam().files)
        paths.push_back(documents().*member);
    // The expectation is read from the inputs alone before the run merges them.
    const Alone expected = readAlone(paths);

    RealRun run(paths);
    run.click();
    // No reported step and a last box of Done. show the run finished without a failure.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ::testing::IsEmpty());
    ASSERT_FALSE(run.fakes.dialogs.boxes.empty());
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");

    const auto merged = mergedModel();
    const auto paragraphs = fixtures::paragraphsOf(merged);
    const fixtures::ParagraphMatch match =
        fixtures::matchParagraphs(expected.paragraphs, paragraphs);
    std::string problems;
    for (const auto& problem : match.problems)
        problems += problem + "\n";
    // A nonzero expected count keeps the checks below from passing on an empty read.
    EXPECT_GT(match.expected, 0);
    EXPECT_EQ(match.found, match.expected) << problems;
    EXPECT_EQ(match.sameLook, match.expected) << problems;
    EXPECT_EQ(match.sameLabel, match.expected) << problems;

    // Once each: no paragraph of an input arrives twice.
    for (const auto& want : expected.paragraphs) {
        // Empty paragraphs are not counted. For a paragraph with text the merged count must equal
        // the input count: with sections listed twice, a text found twice in the inputs must
        // appear exactly twice.
        if (want.text.empty())
            continue;
        const auto times = [&](const auto& list) {
            return std::count_if(list.begin(), list.end(),
                                 [&](const auto& p) { return p.text == want.text; });
        };
        EXPECT_EQ(times(paragraphs), times(expected.paragraphs)) << want.text;
    }

    // Tracked changes and comment authors are compared as whole ordered lists, so each must arrive
    // in input order.
    EXPECT_EQ(fixtures::trackedChangesOf(merged), expected.changes);
    EXPECT_EQ(fixtures::commentAuthorsOf(merged), expected.commentAuthors);
    EXPECT_EQ(fixtures::structuresOf(merged), expected.structures);
}

using D = FidelityDocuments;
// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Documents, FidelityTest,
    ::testing::Values(
        // Twice, so the second copy must not land inside the first's last section.
        FidelityCase{"FiveSectionsOfMixedOrientation", {&D::sections, &D::sections}},
        FidelityCase{"ListsSharingStyleNames", {&D::listsA, &D::listsB, &D::listsA}},
        FidelityCase{"TrackedChangesAndAComment", {&D::fontsA, &D::changes}},
        FidelityCase{"FontsOfTheirOwn", {&D::fontsA, &D::fontsB, &D::fontsA}},
        FidelityCase{"TablesPicturesFramesAndNotes", {&D::structures, &D::structures}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageLayoutMergeTest, APageAnchoredFrameArrivesAndLostHeadersAreReportedForThatDocument)
{
    closeAllDocuments();
    RealRun run({documents().fontsA, documents().pageLayout, documents().fontsB});
    run.click();
    // A loss, not a failure: in the run's report, without a box.
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ::testing::IsEmpty());
    // One pass per input; passes[1] is the page-layout document, reported as lost yet merged.
    ASSERT_EQ(run.recorded.passes.size(), 3u);
    EXPECT_THAT(run.recorded.passes[1].lost,
                ::testing::AllOf(::testing::HasSubstr("headers and footers"),
                                 ::testing::HasSubstr("page layout.odt")));
    EXPECT_TRUE(run.recorded.passes[1].merged);
    const auto merged = mergedModel();
    std::vector<std::string> texts;
    for (const auto& paragraph : fixtures::paragraphsOf(merged))
        texts.push_back(paragraph.text);
    // Reported, yet merged: its paragraphs are there, in order, with the frame.
    const auto first = std::find(texts.begin(), texts.end(), "PAGELAYOUT-FIRST paragraph.");
    ASSERT_NE(first, texts.end());
    // Searching only from the first page-layout paragraph on checks that the next document's
    // heading comes after it.
    EXPECT_NE(std::find(first, texts.end(), "FONTSB-FIRST heading"), texts.end());
    // at throws if no frame was counted at all.
    EXPECT_EQ(fixtures::structuresOf(merged).at("frames"), 1);
    closeAllDocuments();
}

TEST(TextFileMergeTest, PaddedAndUtf16TextFilesArriveAsTheirText)
{
    closeAllDocuments();
    RealRun run({documents().nulPaddedText, documents().utf16Text});
    run.click();
    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ::testing::IsEmpty());
    std::vector<std::string> texts;
    for (const auto& paragraph : fixtures::paragraphsOf(mergedModel()))
        if (!paragraph.text.empty())
            texts.push_back(paragraph.text);
    // The padding leaves nothing behind.
    EXPECT_THAT(
        texts, ::testing::ElementsAre("PADDED-FIRST line of an old text file.", "PADDED-LAST line.",
                                      "UTF16-FIRST Ελληνικά and English.", "UTF16-LAST line."));
    closeAllDocuments();
}

} // namespace
} // namespace dv::office_test
