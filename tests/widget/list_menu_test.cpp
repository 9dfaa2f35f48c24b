// The list's context menu and undo on the real window: real right-clicks
// and key events, the natural sort, and undo and redo after every kind of
// edit bringing the list back item for item.

#include "tests/fakes/ListFakes.h"
#include "tests/widget/RealWindow.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dv {
namespace {

using Texts = std::vector<std::string>;

class ListMenuTest : public ::testing::Test {
protected:
    ListMenuTest()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        list.setFocus();
    }

    // Closing the real window would end the process.
    ~ListMenuTest() override
    {
        form.setEvents(nullptr);
        form.hide();
    }

    Texts texts() const
    {
        Texts out;
        for (int i = 1; i <= list.count(); ++i)
            out.push_back(list.text(i));
        return out;
    }
    void setTexts(const Texts& paths)
    {
        list.clear();
        for (const auto& p : paths)
            list.add(p);
    }
    QMenu* openMenu() const { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Picks a command of the open menu by its object name.
    void choose(const char* name)
    {
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        // The offscreen platform grabs no keyboard: the item is clicked.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_EQ(openMenu(), nullptr);
    }
    QPoint rowPoint(int position) const
    {
        return list.visualItemRect(list.topLevelItem(position - 1)).center();
    }
    void rightClickRow(int position)
    {
        // Through the window, as the system delivers it: the press brings
        // the context menu.
        const QPoint at = list.viewport()->mapTo(&form, rowPoint(position));
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, at);
    }

    fake::NoOffice office;
    fake::NoWord word;
    fake::FakeViewer viewer;
    Program program{office, word, &viewer};
    QtForm1& form = program.window();
    QtListView& list = form.listView1();
};

TEST_F(ListMenuTest, RightClickMenuKeyAndShiftF10OpenTheMenuWithShortcutsShown)
{
    setTexts({"/d/a.doc", "/d/b.doc"});
    list.select(2);
    rightClickRow(2);
    ASSERT_NE(openMenu(), nullptr);
    const auto* sort = openMenu()->findChild<QAction*>("SortByName");
    ASSERT_NE(sort, nullptr);
    EXPECT_FALSE(sort->shortcut().isEmpty());
    EXPECT_TRUE(sort->isShortcutVisibleInContextMenu());
    choose("OpenDocument");
    // The right-click selected the row it was on.
    EXPECT_EQ(viewer.opened, (Texts{"/d/b.doc"}));

    QTest::keyClick(&list, Qt::Key_Menu);
    ASSERT_NE(openMenu(), nullptr);
    choose("ShowInFileManager");
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(openMenu(), nullptr);
    QTest::keyClick(openMenu(), Qt::Key_Escape);
    EXPECT_EQ(viewer.shown, (Texts{"/d/b.doc"}));
    EXPECT_EQ(texts(), (Texts{"/d/a.doc", "/d/b.doc"}));
}

TEST_F(ListMenuTest, SortByNameIsNaturalAndIgnoresCaseAndAccents)
{
    setTexts({"/x/e2", "/x/a10", "/y/é1", "/x/a2", "/x/A1"});
    rightClickRow(1);
    choose("SortByName");
    EXPECT_EQ(texts(), (Texts{"/x/A1", "/x/a2", "/x/a10", "/y/é1", "/x/e2"}));
    // A name that is not UTF-8 still reads back byte for byte.
    setTexts({"/x/b\xE9", "/x/a"});
    QTest::keyClick(&list, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(texts(), (Texts{"/x/a", "/x/b\xE9"}));
}

TEST_F(ListMenuTest, UndoAndRedoAfterEveryKindOfEdit)
{
    const Texts start{"/d/c.doc", "/d/a.doc", "/d/b.doc", "/d/./a.doc"};
    struct Row {
        const char* name;
        std::function<void()> edit;
    };
    const std::vector<Row> rows{
        {"move up",
         [&] {
             list.select(3);
             QTest::mouseClick(&form.button(5), Qt::LeftButton);
         }},
        {"move down",
         [&] {
             list.select(1);
             QTest::mouseClick(&form.button(6), Qt::LeftButton);
         }},
        {"delete",
         [&] {
             list.select(2);
             QTest::keyClick(&list, Qt::Key_Delete);
         }},
        {"double click",
         [&] {
             list.select(1);
             QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(1));
         }},
        {"clear", [&] { QTest::mouseClick(&form.button(10), Qt::LeftButton); }},
        {"sort", [&] { QTest::keyClick(&list, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier); }},
        {"reverse",
         [&] { QTest::keyClick(&list, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier); }},
        {"remove missing",
         [&] { QTest::keyClick(&list, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier); }},
        {"drop", [&] { program.form().ListView1_OLEDragDrop({"/d/dropped.doc"}); }},
        // "docuvane FILE...": the files a desktop hands over.
        {"command line",
         [&] {
             program.listCommands().appendFiles({"/d/x.doc", "/d/caf\xE9.doc"});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setTexts(start);
        row.edit();
        const Texts after = texts();
        ASSERT_NE(after, start);
        QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(texts(), start);
        QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(texts(), after);
        QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(texts(), start);
    }
}

} // namespace
} // namespace dv
