/*
 * Merges every mergeable test document, with word97 listed a second time, through a real run. It
 * then checks the result against a plain insertion of the same files by the office itself. The run
 * must report no steps, show exactly one "Done." box and leave no import in progress. In the
 * merged text, each document's first and last markers must appear as often as the document is
 * listed and in list order, and non-Latin and reviewer-inserted words must survive. The single
 * comment must survive, the controllers must be unlocked within about five seconds, and every
 * reference paragraph must appear in the same order.
 */
#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace dv::office_test {
namespace {

using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// What the office's own insertDocumentFromURL makes of the same files.
std::string referenceText(const std::vector<std::string>& paths)
{
    // Opens a hidden blank Writer document and inserts each file at the end, in order. It reads
    // the text, then closes the document. gotoEnd(false) collapses the cursor before each insert,
    // so each file is appended after the ones before it.
    Reference<css::frame::XDesktop2> desktop =
        css::frame::Desktop::create(TestOffice::instance().context());
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0].Name = "Hidden";
    hidden[0].Value <<= true;
    Reference<css::lang::XComponent> document =
        desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden);
    Reference<css::text::XTextDocument> text(document, UNO_QUERY_THROW);
    Reference<css::text::XTextCursor> cursor = text->getText()->createTextCursor();
    for (const auto& path : paths) {
        cursor->gotoEnd(false);
        Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
            ->insertDocumentFromURL(uno::fileUrlOfPath(path), {});
    }
    std::string result = textOf(document);
    uno::closeQuietly(document);
    return result;
}

// The contents of the comments of a document.
std::vector<std::string> commentsOf(const Reference<css::lang::XComponent>& document)
{
    // Collects the "Content" of each Annotation field, in the order the fields enumerate; other
    // field types are skipped.
    std::vector<std::string> comments;
    Reference<css::container::XEnumeration> fields =
        Reference<css::text::XTextFieldsSupplier>(document, UNO_QUERY_THROW)
            ->getTextFields()
            ->createEnumeration();
    while (fields->hasMoreElements()) {
        Reference<css::lang::XServiceInfo> field(fields->nextElement(), UNO_QUERY);
        if (field.is() && field->supportsService("com.sun.star.text.textfield.Annotation")) {
            rtl::OUString content;
            Reference<css::beans::XPropertySet>(field, UNO_QUERY_THROW)
                ->getPropertyValue("Content") >>= content;
            comments.push_back(uno::toUtf8(content));
        }
    }
    return comments;
}

// Splits on '\n', trims spaces, tabs and '\r' from both ends, and drops lines that become empty.
// For example, "  a \r\n\t\nb" becomes {"a", "b"}.
std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos)
            continue;
        const auto end = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(begin, end - begin + 1));
    }
    return lines;
}

class MergeTest : public ::testing::Test {
protected:
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override { closeAllDocuments(); }
};

TEST_F(MergeTest, EveryKindOfDocumentArrivesOnceInListOrderAndKeepsTheReferenceParagraphs)
{
    const TestDocuments& docs = testDocuments();
    std::vector<TestDocument> listed = docs.mergeable();
    listed.push_back(docs.word97); // the same file twice is merged twice
    std::vector<std::string> paths;
    for (const auto& doc : listed)
        paths.push_back(doc.path);

    RealRun run(paths);
    run.click();

    EXPECT_THAT(run.fakes.dialogs.reportedSteps(), ::testing::IsEmpty());
    ASSERT_EQ(run.fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");
    EXPECT_FALSE(run.run.ImportInProgress);

    // No hidden source document is left behind: only the merged one is open.
    const auto merged = theMergedDocument();
    const std::string text = textOf(merged);

    // `position` carries forward between documents: each first marker is searched only after the
    // previous document's last marker. A repeated file therefore matches its later copy on its
    // second turn, and its count is 2.
    std::size_t position = 0;
    for (const auto& doc : listed) {
        const std::size_t times = static_cast<std::size_t>(std::count_if(
            listed.begin(), listed.end(), [&](const auto& d) { return d.path == doc.path; }));
        EXPECT_EQ(occurrences(text, doc.first), times) << doc.path << "\n" << text;
        EXPECT_EQ(occurrences(text, doc.last), times) << doc.path << "\n" << text;
        const auto first = text.find(doc.first, position);
        ASSERT_NE(first, std::string::npos) << doc.first << " out of order in\n" << text;
        const auto last = text.find(doc.last, first);
        ASSERT_NE(last, std::string::npos) << doc.last << " out of order in\n" << text;
        position = last;
    }
    for (const char* words : {"Ελληνικό κείμενο", "Русский текст", "中文文本", "نص عربي",
                              "Second numbered item", "inserted by a reviewer"})
        EXPECT_NE(text.find(words), std::string::npos) << words << " lost in\n" << text;

    EXPECT_THAT(commentsOf(merged), ::testing::ElementsAre("Comment body"));

    // The layout held from each paste to its finishing step is let go (in
    // the office's event loop, soon after): the window shows the document.
    const Reference<css::frame::XModel> model(merged, UNO_QUERY_THROW);
    // Polls every 10 ms for up to 5000 ms before the final check.
    for (int waited = 0; model->hasControllersLocked() && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(model->hasControllersLocked());

    // Every paragraph the office's own insertion keeps, the clipboard keeps too.
    const std::vector<std::string> mergedLines = nonEmptyLines(text);
    // Matches in order, as a subsequence: each reference line is searched from index `at`, and
    // `at` then moves one past the match. For example, reference {A, B} against merged {X, A, Y,
    // B} finds A at 1 and B at 3 and passes, while {B, A} fails.
    std::size_t at = 0;
    for (const std::string& line : nonEmptyLines(referenceText(paths))) {
        auto found = std::find(mergedLines.begin() + static_cast<std::ptrdiff_t>(at),
                               mergedLines.end(), line);
        ASSERT_NE(found, mergedLines.end())
            << "paragraph \"" << line << "\" of the reference missing or out of order in\n"
            << text;
        at = static_cast<std::size_t>(found - mergedLines.begin()) + 1;
    }
}

} // namespace
} // namespace dv::office_test
