/*
 * Tests the real Qt main window built by Program with no office present. The tests check the
 * position and font of each control, what Form_Load sets up, and the switch between hand and arrow
 * pointers as the mouse moves. They also check that a skin is applied only when its file can be
 * read, and how the progress bar keeps its value and its text. The mouse moves are synthetic
 * events sent straight to the widgets.
 */
#include "shell/Form1.h"
#include "tests/fakes/Fakes.h"
#include "tests/widget/RealWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace dv {
namespace {

std::string sourceDir()
{
    // A build-time macro, used to find the cursor and skin files under resources.
    return DOCUVANE_SOURCE_DIR;
}

class Form1WindowTest : public RealWindowTest {
protected:
    QtForm1& window = program.window();

    // Start-up with the sample and office hooks left out.
    void load()
    {
        // The two empty hooks keep Form_Load from adding samples or starting an office.
        Form1 form(program.env(), Form1::Hooks{[] {}, [] {}});
        form.Form_Load();
    }

    void moveOver(QWidget* widget, QPoint at = {5, 5})
    {
        // A move with no button pressed, the same hover the window reacts to when it sets the
        // pointer.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
};

struct ControlCase {
    const char* name;
    QRect geometry;
    const char* caption;
    double points;
};

TEST_F(Form1WindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    // The list and the progress bar use 9 points; every button uses 11.25 points; all are bold
    // Arial.
    const ControlCase cases[] = {
        {"ListView1", {8, 8, 456, 169}, "", 9},
        {"PushButton5", {471, 8, 57, 80}, "Move Up", 11.25},
        {"PushButton6", {471, 96, 57, 80}, "Move Down", 11.25},
        {"PushButton1", {8, 184, 256, 27}, "Add Word File(s)", 11.25},
        {"PushButton4", {272, 184, 256, 27}, "Add All Word File(s) In Folder", 11.25},
        {"PushButton10", {8, 218, 256, 27}, "Clear List", 11.25},
        {"PushButton11", {272, 218, 256, 27}, "Load Sample/Example Files", 11.25},
        {"PushButton2", {8, 252, 520, 27}, "Start Importing To Writer", 11.25},
        {"ProgressBar1", {8, 286, 520, 27}, "", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        EXPECT_EQ(w->font().family(), QStringLiteral("Arial"));
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), c.points);
        EXPECT_TRUE(w->font().bold());
        // Only push buttons have a caption to compare, so the empty captions of the list and the
        // bar are never checked.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text().toStdString(), c.caption);
        }
    }
    EXPECT_EQ(window.size(), QSize(536, 322));
    EXPECT_EQ(window.font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 9);
    // Only the Move Up and Move Down buttons carry an icon.
    EXPECT_FALSE(window.button(5).icon().pixmap(32, 32).isNull());
    EXPECT_FALSE(window.button(6).icon().pixmap(32, 32).isNull());
}

TEST_F(Form1WindowTest, LoadGivesCaptionColumnAndEmptyList)
{
    load();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Docuvane"));
    EXPECT_FALSE(window.windowIcon().isNull());
    QtListView& list = window.listView1();
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral(" Word Files"));
    // 6500 / 15 in integer division is 433 pixels.
    EXPECT_EQ(list.columnWidth(0), 6500 / 15);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names."));
    EXPECT_EQ(window.progressBar1().widget().text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(window.progressBar1().widget().value(), 0);
}

TEST_F(Form1WindowTest, HandOverButtonsArrowOverWindowHourglassStays)
{
    ASSERT_TRUE(window.setMouseIcon(sourceDir() + "/resources/HAND-M.CUR"));
    // Buttons 1, 2, 4, 5, 6, 10 and 11 each switch the pointer to 99, the custom bitmap.
    for (int number : {1, 2, 4, 5, 6, 10, 11}) {
        SCOPED_TRACE(number);
        moveOver(&window.button(number));
        EXPECT_EQ(window.mousePointer(), 99);
        EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
        // Point (530, 318) is inside the 536 by 322 window but past every control, whose right
        // edges end at 528 and whose bottom edges end at 313.
        moveOver(&window, {530, 318});
        EXPECT_EQ(window.mousePointer(), 0);
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    }
    // Setting pointer 11 shows the wait cursor, and hovering does not replace it.
    window.setMousePointer(11);
    moveOver(&window.button(1));
    EXPECT_EQ(window.mousePointer(), 11);
    moveOver(&window, {530, 318});
    EXPECT_EQ(window.mousePointer(), 11);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
}

TEST_F(Form1WindowTest, MissingHandImageShowsTheArrow)
{
    EXPECT_FALSE(window.setMouseIcon("/nonexistent/HAND-M.CUR"));
    moveOver(&window.button(1));
    // The pointer number still changes to 99, but with no image loaded the cursor stays the arrow.
    EXPECT_EQ(window.mousePointer(), 99);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1WindowTest, SkinAppliesOnlyWhenReadable)
{
    EXPECT_FALSE(window.applySkin("/nonexistent/x/o.cjs"));
    // A skin that cannot be read leaves the style sheet untouched.
    EXPECT_TRUE(window.styleSheet().isEmpty());
    EXPECT_TRUE(window.applySkin(sourceDir() + "/resources/skin/o.cjs"));
    EXPECT_FALSE(window.styleSheet().isEmpty());
    // A skin that loads also gives the window background the application's button colour.
    EXPECT_EQ(window.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
}

TEST_F(Form1WindowTest, ProgressBarKeepsTheRealValueAndLiteralText)
{
    auto& bar = window.progressBar1();
    // The bar keeps 33.33..., while the widget shows the value cut to 33.
    bar.setValue(100.0 / 3.0);
    EXPECT_DOUBLE_EQ(bar.value(), 100.0 / 3.0);
    EXPECT_EQ(bar.widget().value(), 33);
    bar.setText("Processing: 100% sure.doc");
    EXPECT_EQ(bar.text(), "Processing: 100% sure.doc");
    EXPECT_EQ(bar.widget().text(), QStringLiteral("Processing: 100% sure.doc"));
    // %p, %v and %m are format markers in QProgressBar text; here they must appear as typed, not
    // be replaced.
    bar.setText("%p %v %m.doc");
    EXPECT_EQ(bar.widget().text(), QStringLiteral("%p %v %m.doc"));
}

} // namespace
} // namespace dv
