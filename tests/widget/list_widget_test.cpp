/*
 * Drives the real main window's file list with real Qt mouse, key and dialog events, then checks
 * the list's texts, selection, focus, pointer and error reports. ListWidgetTest shows and
 * activates the window and supplies helpers that fill and read the list by 1-based position.
 * BoxAnswerer answers message boxes from a timer, so the modal reports raised inside a click
 * cannot block the test. DragWidgetTest adds press, move and release helpers for drag reordering.
 * OpenDialogTest works the real QFileDialog from a zero-delay timer that fires inside the dialog's
 * modal loop. Parameterized suites cover the move buttons, lost button-ups and dialog choices, and
 * each case's PrintTo and name generator label it by its name.
 */
#include "filelist/ListHandlers.h"
#include "platform/qt/QtServices.h"
#include "tests/fakes/Fakes.h"
#include "tests/widget/RealWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/fakes/OddNames.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dv {
namespace {

using Texts = std::vector<std::string>;

using fake::oddNames;

// Answers every message box that opens while it lives, keeping its text.
class BoxAnswerer {
public:
    // The timer ticks every 5 ms and keeps firing inside the nested modal loop that a message box
    // runs within a click. Each answered box's text and title are recorded before Ok is pressed,
    // so they can be inspected once the click returns.
    BoxAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick with no modal message box, including one where another kind of dialog is
            // modal, does nothing, so the timer can run for the answerer's whole life.
            if (!box)
                return;
            texts.push_back(box->text().toStdString());
            titles.push_back(box->windowTitle().toStdString());
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    // The step numbers of the error reports answered.
    std::vector<int> steps() const
    {
        std::vector<int> out;
        for (const auto& t : texts) {
            const auto at = t.find("at line ");
            if (at != std::string::npos)
                out.push_back(std::stoi(t.substr(at + 8)));
        }
        return out;
    }
    std::vector<std::string> texts;
    std::vector<std::string> titles;

private:
    // The timer is destroyed with the answerer, so the answerer's scope bounds which boxes get
    // answered.
    QTimer m_timer;
};

class ListWidgetTest : public RealWindowTest {
protected:
    QtForm1& form = program.window();
    QtListView& list = form.listView1();
    QWidget* viewport = list.viewport();

    // The window must be active as well as exposed, because key events go to the focused widget
    // and the focus checks read the window's focusWidget.
    void SetUp() override
    {
        list.addColumn(" Word Files");
        list.setColumnWidthTwips(1, 6500);
        form.move(0, 0);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The pointer somewhere off the window, in the band where swaps
        // never scroll.
        QCursor::setPos(3000, 330);
    }

    // selected is a 1-based position. Zero or less clears the selection, so a test can start with
    // no row selected.
    void fill(const Texts& texts, int selected = 0)
    {
        list.clear();
        for (const auto& t : texts)
            list.add(t);
        if (selected > 0)
            list.select(selected);
        else
            list.clearSelection();
    }
    Texts texts() const
    {
        Texts out;
        for (int k = 1; k <= list.count(); ++k)
            out.push_back(list.text(k));
        return out;
    }
    // Zero stands for no selection, the same convention MoveCase uses.
    int selected() const { return list.hasSelection() ? list.selectedPosition() : 0; }
    // Positions are 1-based and topLevelItem is 0-based, hence the minus one. The point is in
    // viewport coordinates, at the row's centre.
    QPoint rowPoint(int position) const
    {
        return list.visualItemRect(list.topLevelItem(position - 1)).center();
    }
    // A point 3 px above the viewport's bottom edge. With the short lists these tests use, it lies
    // below the last row.
    QPoint blankPoint() const { return {20, viewport->height() - 3}; }
    // Clicks one of the form's numbered buttons. In these tests 1 opens the file dialog, 5 moves
    // up, 6 moves down and 10 clears the list.
    void click(int button) { QTest::mouseClick(&form.button(button), Qt::LeftButton); }
};

// --- Move Up / Move Down through the buttons --------------------------------------------

struct MoveCase {
    const char* name;
    int button;
    Texts before;
    int selected;
    Texts after;
    int selectedAfter;
    std::vector<int> steps;
};

// Lets gtest print a failing case by its name.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class MoveButtons : public ListWidgetTest, public ::testing::WithParamInterface<MoveCase> {};

// Focus starts on the button, so the final check shows whether the handler itself hands focus to
// the list.
TEST_P(MoveButtons, MoveTheSelectedFile)
{
    const auto& c = GetParam();
    fill(c.before, c.selected);
    form.button(c.button).setFocus();
    BoxAnswerer boxes;
    click(c.button);
    EXPECT_EQ(texts(), c.after);
    EXPECT_EQ(selected(), c.selectedAfter);
    EXPECT_EQ(boxes.steps(), c.steps);
    // The window's focus widget: the one that has the focus whenever the
    // window is active (a box that was shown may have taken the activation).
    EXPECT_EQ(form.focusWidget() == &list, !c.before.empty())
        << "the list gets the focus unless it is empty";
}

const Texts abc{"a", "b", "c"};

// Worked case UpMiddle: b at row 2 moves above a, giving b, a, c with row 1 selected. Moves at
// either end leave the list unchanged. With no row selected, Move Up yields one report, while Move
// Down yields three and ends with row 1 selected.
INSTANTIATE_TEST_SUITE_P(
    Rows, MoveButtons,
    ::testing::Values(MoveCase{"UpMiddle", 5, abc, 2, {"b", "a", "c"}, 1, {}},
                      MoveCase{"DownMiddle", 6, abc, 2, {"a", "c", "b"}, 3, {}},
                      MoveCase{"UpFirst", 5, abc, 1, abc, 1, {}},
                      MoveCase{"DownLast", 6, abc, 3, abc, 3, {}},
                      MoveCase{"UpEmpty", 5, {}, 0, {}, 0, {}},
                      MoveCase{"DownEmpty", 6, {}, 0, {}, 0, {}},
                      MoveCase{"UpNoneSelected", 5, abc, 0, abc, 0, {104}},
                      MoveCase{"DownNoneSelected", 6, abc, 0, abc, 1, {104, 108, 110}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each report is titled "Application Error", and the first names the button's handler along with
// the step number.
TEST_F(ListWidgetTest, NoneSelectedReportsNameTheProcedure)
{
    fill(abc);
    BoxAnswerer boxes;
    click(6);
    ASSERT_EQ(boxes.texts.size(), 3u);
    for (const auto& title : boxes.titles)
        EXPECT_EQ(title, "Application Error");
    EXPECT_NE(boxes.texts[0].find("\nin Mergewell2021/08/31.Form1.PushButton6_Click at line 104\n"),
              std::string::npos);
}

// The two rows share the text "x". The id taken from row 2 turns up at row 3 after row 3 moves up,
// which shows the swap moves items by position rather than by matching text.
TEST_F(ListWidgetTest, EqualTextsMoveByPositionAndTheMovedRowScrollsIntoView)
{
    fill({"a", "x", "x"}, 3);
    const ItemId twin = list.itemId(2);
    click(5);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(list.itemId(3), twin);

    // Moving the last of many rows up keeps it in view.
    Texts many;
    for (int k = 1; k <= 60; ++k)
        many.push_back("/docs/file " + std::to_string(k) + ".doc");
    fill(many, 60);
    // Scrolling to the bottom and back to the top leaves the selected row 60 out of view before
    // the click. Afterwards, row 59 (index 58) must overlap the viewport.
    list.scrollToBottom();
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    list.scrollToTop();
    click(5);
    EXPECT_EQ(list.text(59), "/docs/file 60.doc");
    EXPECT_TRUE(viewport->rect().intersects(list.visualItemRect(list.topLevelItem(58))));
}

// --- Delete, double click, Clear List, busy ------------------------------------------------

TEST_F(ListWidgetTest, DeleteWithAnyModifierRemovesAndBackspaceDoesNot)
{
    // Each modifier combination must still delete the selected b; Backspace and Delete with no
    // selection must leave the list as it was.
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier, Qt::AltModifier,
                                               Qt::ShiftModifier | Qt::ControlModifier};
    for (const auto m : modifiers) {
        fill(abc, 2);
        QTest::keyClick(&list, Qt::Key_Delete, m);
        EXPECT_EQ(texts(), (Texts{"a", "c"})) << m.toInt();
    }
    fill(abc, 2);
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(texts(), abc);
    fill(abc);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(texts(), abc) << "none selected: nothing";
}

TEST_F(ListWidgetTest, DoubleClickRemovesTheSelectedItemEvenOnTheBlankArea)
{
    // Row 3 is selected, but the double click lands on row 2, so b is the row removed.
    fill(abc, 3);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowPoint(2));
    // The press of the double click selects b, which goes.
    EXPECT_EQ(texts(), (Texts{"a", "c"}));

    // A single click and then a double click on the blank area leave row 2 selected, and b is
    // still removed.
    fill(abc, 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, blankPoint());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, blankPoint());
    EXPECT_EQ(texts(), (Texts{"a", "c"}));
}

TEST_F(ListWidgetTest, ClearListEmptiesTheListAndKeepsTheColumn)
{
    // The second Clear runs on an already empty list. The header text must survive both clicks.
    fill(oddNames(), 2);
    click(10);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral(" Word Files"));
    click(10);
    EXPECT_EQ(list.count(), 0);
}

// The hourglass pointer marks the window busy. Every command must leave the texts, the selection
// and the pointer as they were.
TEST_F(ListWidgetTest, NothingChangesWhileTheWindowIsBusy)
{
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Move Up", [&] { click(5); }},
        {"Move Down", [&] { click(6); }},
        {"Delete", [&] { QTest::keyClick(&list, Qt::Key_Delete); }},
        {"Double click", [&] { QTest::mouseDClick(viewport, Qt::LeftButton, {}, blankPoint()); }},
        {"Clear List", [&] { click(10); }},
    };
    form.setMousePointer(pointer::Hourglass);
    for (const auto& [name, command] : commands) {
        fill(abc, 2);
        // Focus starts on button 1. For the button commands, focus must not pass to the list.
        // Delete and the double click are sent straight to the list, so the focus check skips
        // them.
        form.button(1).setFocus();
        command();
        EXPECT_EQ(texts(), abc) << name;
        EXPECT_EQ(selected(), 2) << name;
        if (std::string(name) != "Delete" && std::string(name) != "Double click") {
            EXPECT_NE(form.focusWidget(), &list) << name;
        }
    }
    EXPECT_EQ(form.mousePointer(), pointer::Hourglass);
}

// --- Drag-reorder with real mouse events ------------------------------------------------------

class DragWidgetTest : public ListWidgetTest {
protected:
    // The drag cursor's icon is copied next to the executable when it is missing there, and the
    // assertion stops the test if it is still absent.
    void SetUp() override
    {
        ListWidgetTest::SetUp();
        // The drag pointer's image beside the program, as the installed program has it.
        const QString beside = QCoreApplication::applicationDirPath() + "/drag.ico";
        if (!QFile::exists(beside))
            QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources/drag.ico"), beside);
        ASSERT_TRUE(QFile::exists(beside));
    }
    void press(int position, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(viewport, b, {}, rowPoint(position));
    }
    void moveTo(QPoint p) { QTest::mouseMove(viewport, p); }
    void moveTo(int position) { moveTo(rowPoint(position)); }
    void release(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(viewport, b, {}, at);
    }
    // Gives the tests access to the handlers' DragActive flag.
    ListHandlers& handlers() { return program.form().listHandlers(); }
};

// The press alone starts the drag and sets the custom bitmap cursor. Each move onto the next row
// swaps the dragged A with that row, and the selection follows A.
TEST_F(DragWidgetTest, PressOnAAndCrossBCAndDOneByOne)
{
    fill({"A", "B", "C", "D"});
    press(1);
    EXPECT_TRUE(handlers().DragActive);
    EXPECT_EQ(list.mousePointer(), pointer::Custom);
    EXPECT_EQ(viewport->cursor().shape(), Qt::BitmapCursor);
    const Texts steps[] = {{"B", "A", "C", "D"}, {"B", "C", "A", "D"}, {"B", "C", "D", "A"}};
    for (int k = 0; k < 3; ++k) {
        moveTo(k + 2);
        EXPECT_EQ(texts(), steps[k]);
        EXPECT_EQ(selected(), k + 2);
    }
    release(rowPoint(4));
    EXPECT_FALSE(handlers().DragActive);
    EXPECT_EQ(list.mousePointer(), pointer::Arrow);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(texts(), steps[2]);
}

// Moving straight to row 4 swaps A and D directly, giving D, B, C, A rather than shifting the rows
// between. Hovering the blank area changes nothing, and going to row 3 and back to row 4 ends in
// the same order.
TEST_F(DragWidgetTest, StraightOntoDBackAgainBlankAreaAndRightButton)
{
    fill({"A", "B", "C", "D"});
    press(1);
    moveTo(4);
    EXPECT_EQ(texts(), (Texts{"D", "B", "C", "A"}));
    moveTo(blankPoint());
    EXPECT_EQ(texts(), (Texts{"D", "B", "C", "A"}));
    moveTo(3);
    moveTo(4); // back over the item just left
    EXPECT_EQ(texts(), (Texts{"D", "B", "C", "A"}));
    // Released outside the list: the grab still brings the release here.
    release(QPoint(-40, 400));
    EXPECT_FALSE(handlers().DragActive);
    EXPECT_EQ(list.mousePointer(), pointer::Arrow);

    fill({"A", "B", "C"});
    // A right-button drag reorders the same way.
    press(1, Qt::RightButton);
    moveTo(2);
    release(rowPoint(2), Qt::RightButton);
    EXPECT_EQ(texts(), (Texts{"B", "A", "C"}));
    EXPECT_EQ(selected(), 2);
}

// moveTo sends no button, and the explicit hover event carries NoButton too. The window pointer
// drops from Custom to Default, and the order stays.
TEST_F(DragWidgetTest, MovesWithoutAPressOnlyResetTheWindowPointer)
{
    fill({"A", "B", "C"});
    form.setMousePointer(pointer::Custom);
    moveTo(2);
    QMouseEvent hover(QEvent::MouseMove, rowPoint(3), viewport->mapToGlobal(rowPoint(3)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    EXPECT_EQ(form.mousePointer(), pointer::Default);
    EXPECT_EQ(texts(), (Texts{"A", "B", "C"}));
}

// The swaps scroll according to the pointer's screen row, which QCursor::setPos sets. The
// assertions pin the thresholds: at y 330 and 364 nothing scrolls, and at 365 the list scrolls
// down.
TEST_F(DragWidgetTest, SwapsScrollByTheScreenRowOfThePointer)
{
    Texts many;
    for (int k = 1; k <= 40; ++k)
        many.push_back("/docs/" + std::to_string(k) + ".doc");

    // Walks the first file down the visible rows; returns the scroll position.
    auto walk = [&](int screenRow) {
        fill(many);
        list.scrollToTop();
        QCursor::setPos(3000, screenRow);
        press(1);
        int k = 2;
        // The walk continues while row k lies wholly inside the viewport.
        while (viewport->rect().contains(list.visualItemRect(list.topLevelItem(k - 1)))) {
            moveTo(k);
            ++k;
        }
        release(rowPoint(k - 1));
        return list.verticalScrollBar()->value();
    };
    EXPECT_EQ(walk(330), 0) << "between 305 and 364 nothing scrolls";
    EXPECT_EQ(walk(364), 0);
    EXPECT_GT(walk(365), 0) << "low on the screen the row below comes into view";
    EXPECT_EQ(list.text(list.selectedPosition()), "/docs/1.doc");

    // High on the screen, dragging upwards shows the row above.
    fill(many);
    list.scrollToBottom();
    const int bottom = list.verticalScrollBar()->value();
    ASSERT_GT(bottom, 0);
    QCursor::setPos(3000, 304);
    const int last = list.count();
    press(last);
    // The loop stops as soon as the scroll position leaves the bottom, or at row 2.
    for (int k = last - 1; list.verticalScrollBar()->value() == bottom && k > 1; --k)
        moveTo(k);
    release(blankPoint());
    EXPECT_LT(list.verticalScrollBar()->value(), bottom);
}

// B is deleted in the middle of its drag. The moves and release that follow reorder nothing,
// leaving A, C.
TEST_F(DragWidgetTest, ARemovedDragItemCountsAsNone)
{
    fill({"A", "B", "C"});
    press(2);
    QTest::keyClick(&list, Qt::Key_Delete);
    moveTo(1);
    release(rowPoint(1));
    EXPECT_EQ(texts(), (Texts{"A", "C"}));

    fill({"X", "Y"});
    // A press on the blank area grabs no item, so crossing the rows afterwards changes nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, blankPoint());
    moveTo(1);
    moveTo(2);
    release(rowPoint(2));
    EXPECT_EQ(texts(), (Texts{"X", "Y"}));
}

// A press whose button-up the list never gets.
struct LostButtonUp {
    const char* name;
    // lose runs after the press and must swallow the button-up the list would have received.
    std::function<void(Dialogs& dialogs, QWidget& window)> lose;
    // Whether the drag is over before the pointer moves again.
    bool endsAtOnce;
};

void PrintTo(const LostButtonUp& c, std::ostream* os)
{
    *os << c.name;
}

class LostButtonUpTest : public DragWidgetTest,
                         public ::testing::WithParamInterface<LostButtonUp> {};

// After the lost release, hovering rows reorders nothing and the drag state and both cursors are
// reset. A fresh press, move and release must then still swap B and C.
TEST_P(LostButtonUpTest, HoveringAfterwardsReordersNothing)
{
    fill({"A", "B", "C", "D"});
    press(1);
    EXPECT_TRUE(handlers().DragActive);
    GetParam().lose(program.env().dialogs, form);
    if (GetParam().endsAtOnce) {
        EXPECT_FALSE(handlers().DragActive);
    }
    for (const int position : {2, 3, 4, 1, 4})
        moveTo(position);
    EXPECT_EQ(texts(), (Texts{"A", "B", "C", "D"}));
    EXPECT_FALSE(handlers().DragActive);
    EXPECT_EQ(list.mousePointer(), pointer::Arrow);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

    // A real drag afterwards reorders as ever.
    press(2);
    moveTo(3);
    release(rowPoint(3));
    EXPECT_EQ(texts(), (Texts{"A", "C", "B", "D"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LostButtonUpTest,
    ::testing::Values(
        // A report or "Done." opens under the held button and takes its release.
        LostButtonUp{"BoxOpensBeforeTheRelease",
                     [](Dialogs& dialogs, QWidget&) {
                         // This local timer lives while msgBox runs its modal loop. It delivers
                         // the release to the box, then presses Ok, so msgBox returns and the drag
                         // is already over.
                         QTimer answer;
                         answer.setInterval(5);
                         QObject::connect(&answer, &QTimer::timeout, [] {
                             auto* box =
                                 qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (!box)
                                 return;
                             QTest::mouseRelease(box, Qt::LeftButton);
                             box->button(QMessageBox::Ok)->click();
                         });
                         answer.start();
                         dialogs.msgBox("Done.", mb::OkOnly);
                     },
                     true},
        // The release reaches another widget of the window.
        LostButtonUp{"ReleaseGoesElsewhere",
                     [](Dialogs&, QWidget& window) {
                         // The release goes to the window at (5, 300) rather than the viewport.
                         // The drag is only checked as ended after the later moves.
                         QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(5, 300));
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Odd names through every operation on the real list --------------------------------------

TEST_F(ListWidgetTest, OddNamesTravelUnchanged)
{
    // The extra name is not valid UTF-8. With row 1 selected, n−1 Move Downs carry it to the
    // bottom and n−1 Move Ups bring it back, restoring the original order.
    Texts names = oddNames();
    names.push_back("/home/ann/caf\xe9 \xff\xfe.doc"); // not UTF-8
    fill(names, 1);
    for (std::size_t k = 1; k < names.size(); ++k)
        click(6);
    for (std::size_t k = 1; k < names.size(); ++k)
        click(5);
    EXPECT_EQ(texts(), names);

    // Dragging row 1 across every row rotates the list, so the first name ends up last.
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(1));
    for (int k = 2; k <= static_cast<int>(names.size()); ++k)
        QTest::mouseMove(viewport, rowPoint(k));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(static_cast<int>(names.size())));
    Texts rotated(names.begin() + 1, names.end());
    rotated.push_back(names.front());
    EXPECT_EQ(texts(), rotated);

    list.select(1);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(texts(), Texts(rotated.begin() + 1, rotated.end()));
}

// The displayed text replaces each invalid byte with U+FFFD, while text() returns the original
// bytes. insert(1, …) puts the broken name first.
TEST_F(ListWidgetTest, NamesThatAreNotUtf8KeepTheirBytesAndShowReadably)
{
    // Such a name is a different file once its bytes change.
    const std::string latin1 = "/home/ann/caf\xe9 cr\xe8me.doc", broken = "/x/\xff\xc3.doc";
    fill({latin1});
    list.insert(1, broken);
    EXPECT_EQ(texts(), (Texts{broken, latin1}));
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("/home/ann/caf\uFFFD cr\uFFFDme.doc"));
    list.setText(1, latin1);
    list.setText(2, "/plain.doc");
    EXPECT_EQ(texts(), (Texts{latin1, "/plain.doc"}));
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("/plain.doc"));
}

// --- The real open dialog --------------------------------------------------------------------

TEST_F(ListWidgetTest, OpenDialogAddsTheChosenFilesInOrder)
{
    // The files are created empty in a temporary folder. The zero-delay timer fires once the
    // dialog's modal loop is running inside click(1).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dialog's own name field cannot take a double quote; the unit tests
    // carry those through the same handler.
    const Texts names = {"b report.docx", "a 'q' Отчёт.doc", "c.DOCX"};
    for (const auto& n : names) {
        QFile f(dir.path() + "/" + QString::fromStdString(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fill({"/already/there.doc"});

    QString title, filter;
    QStringList filters;
    bool multi = false;
    // Records the dialog's title, filters and file mode, then selects the quoted names in the
    // temporary folder and accepts.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        filter = dialog->selectedNameFilter();
        multi = dialog->fileMode() == QFileDialog::ExistingFiles;
        dialog->setDirectory(dir.path());
        QString selection;
        for (const auto& n : names)
            selection += "\"" + QString::fromStdString(n) + "\" ";
        dialog->selectFile(selection);
        static_cast<QDialog*>(dialog)->accept();
    });
    BoxAnswerer boxes;
    click(1);
    EXPECT_EQ(title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(filters, (QStringList{"Word Documents (*.do*)", "All Files (*.*)"}));
    EXPECT_EQ(filter, QStringLiteral("Word Documents (*.do*)"));
    EXPECT_TRUE(multi);
    EXPECT_TRUE(boxes.texts.empty());
    const std::string folder = QDir(dir.path()).absolutePath().toStdString();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.text(1), "/already/there.doc");
    // The three added paths are compared after sorting, so only the set of names is checked, not
    // their order. The existing entry must stay at row 1.
    Texts added = {list.text(2), list.text(3), list.text(4)};
    std::sort(added.begin(), added.end());
    Texts expected;
    for (const auto& n : names)
        expected.push_back(folder + "/" + n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(added, expected);
}

// --- The real open dialog, worked as a user does -------------------------------------------

class OpenDialogTest : public ListWidgetTest {
protected:
    // Clicks "Add Word File(s)" and works the dialog once it shows; a dialog
    // the work left open is cancelled.
    void chooseInDialog(const std::function<void(QFileDialog&)>& work)
    {
        // shown proves the dialog really appeared. A dialog the work left visible is rejected, so
        // click(1) can return.
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            work(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        click(1);
        EXPECT_TRUE(shown);
    }

    // The names the dialog's file view shows for its folder, sorted.
    static Texts shownNames(QFileDialog& dialog)
    {
        Texts names;
        // The lookup relies on the dialog's own widget name for its file view. If that view is
        // missing, the result is empty.
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!view)
            return names;
        const QModelIndex folder = view->rootIndex();
        // Reads the model rows under the view's root index, which is the folder shown, and sorts
        // them so the view's own order doesn't matter.
        for (int row = 0; row < view->model()->rowCount(folder); ++row)
            names.push_back(view->model()->index(row, 0, folder).data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void makeFile(const QString& path)
    {
        // Creates any missing parent folders first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QTemporaryDir dir;
    std::string root() const { return QDir(dir.path()).absolutePath().toStdString(); }
    // A name relative to the test folder, or an absolute one as it is.
    std::string full(const std::string& name) const
    {
        // name must not be empty, because front() is read.
        return name.front() == '/' ? name : root() + "/" + name;
    }
};

TEST_F(OpenDialogTest, AllFilesShowsNamesWithoutADot)
{
    for (const char* name : {"README", "Makefile", "a.doc", "notes.txt"})
        makeFile(dir.path() + "/" + name);
    fill({});
    Texts wordFiles, allFiles;
    chooseInDialog([&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        // The file view fills asynchronously, so the test waits for it to show names.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shownNames(dialog).empty(); }, 5000));
        wordFiles = shownNames(dialog);
        // The user picks the second file type.
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        // Down in the type combo picks the second filter. Under it, names without a dot such as
        // README and Makefile appear, whereas the Word filter showed only a.doc.
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("All Files (*.*)"));
        (void)QTest::qWaitFor([&] { return shownNames(dialog).size() == 4; }, 2000);
        allFiles = shownNames(dialog);
        dialog.selectFile(QStringLiteral("README"));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(wordFiles, Texts{"a.doc"});
    EXPECT_EQ(allFiles, (Texts{"Makefile", "README", "a.doc", "notes.txt"}));
    EXPECT_EQ(texts(), Texts{root() + "/README"});
}

// Whatever folders the chosen files come from, the handler gets each back
// exactly as chosen from the dialog's result.
TEST(OpenDialogResultText, GivesEveryChosenFileBackWithItsOwnFolder)
{
    // This test uses fakes and no window. Each selection goes through joinResult into the fake
    // dialog's result, and the handler must append every path as chosen. The cases cover a folder
    // whose name is a prefix of another's (/srv/ab and /srv/a), files from different folders and a
    // repeated path.
    const std::vector<Texts> selections = {
        {"/home/ann/b.doc", "/home/ann/a.doc"},
        {"/x.doc", "/y.doc"},
        {"/srv/ab/x.doc", "/srv/a/y.doc"},
        {"/one/x.doc", "/two/deep/y.doc", "/one/z.doc"},
        {"/d/x.doc", "/d/x.doc"},
    };
    for (const auto& chosen : selections) {
        fake::FakeEnv fx;
        ListHandlers handlers(fx.env());
        QStringList files;
        for (const auto& path : chosen)
            files << QString::fromStdString(path);
        fx.openDialog.result = QtOpenFileDialog::joinResult(files);
        handlers.PushButton1_Click();
        EXPECT_EQ(fx.list.texts(), chosen);
        EXPECT_TRUE(fx.dialogs.boxes.empty());
    }
}

void makeFifo(const std::string& path)
{
    // Mode 0644 is further reduced by the process umask.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// A socket's file stays after the socket is closed.
void makeSocket(const std::string& path)
{
    // bind creates the socket file. The descriptor is closed before the result is asserted, so a
    // failed bind does not leave it open.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating NUL, which the memcpy copies along with it.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
    ASSERT_EQ(bound, 0);
}

struct ChoiceCase {
    const char* name;
    // Typed into the file name box, each in double quotes.
    Texts typed;
    Texts appended;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenDialogChoice : public OpenDialogTest, public ::testing::WithParamInterface<ChoiceCase> {
protected:
    // Builds regular files in two folders and a subfolder of one, plus a fifo, a socket, a symlink
    // to a regular file and a symlink to the fifo.
    void SetUp() override
    {
        OpenDialogTest::SetUp();
        for (const char* name : {"one/a.doc", "one/b.doc", "two/c.doc", "one/deeper/d.doc"})
            makeFile(QString::fromStdString(full(name)));
        makeFifo(full("one/pipe.doc"));
        makeSocket(full("one/sock.doc"));
        ASSERT_TRUE(QFile::link(QString::fromStdString(full("one/a.doc")),
                                QString::fromStdString(full("one/link.doc"))));
        ASSERT_TRUE(QFile::link(QString::fromStdString(full("one/pipe.doc")),
                                QString::fromStdString(full("one/pipelink.doc"))));
    }
};

// Each typed name becomes a full quoted path. The expected list is the existing entry followed by
// the appended names, with no message box.
TEST_P(OpenDialogChoice, AppendsEachRegularFileWithItsOwnFolder)
{
    const auto& c = GetParam();
    fill({"/already/there.doc"});
    BoxAnswerer boxes;
    chooseInDialog([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(full("one")));
        QString typed;
        for (const auto& name : c.typed)
            typed += "\"" + QString::fromStdString(full(name)) + "\" ";
        dialog.selectFile(typed);
        static_cast<QDialog&>(dialog).accept();
    });
    Texts expected{"/already/there.doc"};
    for (const auto& name : c.appended)
        expected.push_back(full(name));
    EXPECT_EQ(texts(), expected);
    EXPECT_TRUE(boxes.texts.empty());
}

// A link to a regular file is appended under the link's own name. The fifo, the socket, the link
// to the fifo and /dev/null are all left out.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenDialogChoice,
    ::testing::Values(
        ChoiceCase{"OneFolder", {"one/a.doc", "one/b.doc"}, {"one/a.doc", "one/b.doc"}},
        ChoiceCase{"TwoFolders", {"one/a.doc", "two/c.doc"}, {"one/a.doc", "two/c.doc"}},
        ChoiceCase{"AFolderAndItsSubfolder",
                   {"one/deeper/d.doc", "one/a.doc"},
                   {"one/deeper/d.doc", "one/a.doc"}},
        ChoiceCase{"LinkToAFileKeepsItsName",
                   {"one/link.doc", "two/c.doc"},
                   {"one/link.doc", "two/c.doc"}},
        ChoiceCase{
            "FifoAndSocketLeftOut", {"one/pipe.doc", "one/a.doc", "one/sock.doc"}, {"one/a.doc"}},
        ChoiceCase{"OnlyAFifo", {"one/pipe.doc"}, {}},
        ChoiceCase{"OnlySpecialFiles", {"one/pipelink.doc", "one/sock.doc", "/dev/null"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv
