// The "Merge Options..." dialog on the offscreen platform: it shows the
// options it was given and returns what the user clicked.

#include "platform/qt/QtMergeOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace dv {
namespace {

using Between = MergeOptions::Between;

// Builds a MergeOptions one field at a time, so each case below can give all four values in a
// single call.
MergeOptions options(Between between, bool bookmarks, bool contents, bool keep)
{
    MergeOptions o;
    o.between = between;
    o.bookmarks = bookmarks;
    o.contents = contents;
    o.keepFieldValues = keep;
    return o;
}

// Each parameter goes to the dialog's constructor unchanged and must come back equal from
// options() when nothing is clicked.
class MergeOptionsDialogTest : public ::testing::TestWithParam<MergeOptions> {};

TEST_P(MergeOptionsDialogTest, ShowsTheOptionsAndReturnsThemUntouched)
{
    QtMergeOptionsDialog dialog(GetParam());
    EXPECT_EQ(dialog.options(), GetParam());
}

// The default-constructed options, then two cases that use the two named separators and set each
// boolean opposite to the other case.
INSTANTIATE_TEST_SUITE_P(Cases, MergeOptionsDialogTest,
                         ::testing::Values(MergeOptions{},
                                           options(Between::PageBreak, true, false, true),
                                           options(Between::PageLayout, false, true, false)));

TEST(MergeOptionsDialogClicksTest, ClickedBoxesAndTheChosenSeparatorAreReturned)
{
    // Starts from the defaults, so one click on each box must leave all three set.
    QtMergeOptionsDialog dialog(MergeOptions{});
    dialog.show();
    // Mouse and key events only reach the dialog once it is shown and exposed, even on the
    // offscreen platform.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const char* name : {"Bookmarks", "Contents", "KeepFields"}) {
        auto* box = dialog.findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        // The click lands 4 pixels in from the box's left edge and halfway down, which is inside
        // the box whatever its width.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    auto* between = dialog.findChild<QComboBox*>("Between");
    ASSERT_NE(between, nullptr);
    between->setFocus();
    // End on a focused combo box selects its last entry, and the expectation below requires that
    // entry to be PageLayout.
    QTest::keyClick(between, Qt::Key_End);
    EXPECT_EQ(dialog.options(), options(Between::PageLayout, true, true, true));
    dialog.hide();
}

} // namespace
} // namespace dv
