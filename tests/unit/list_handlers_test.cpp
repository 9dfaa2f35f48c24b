/*
 * Drives the list-editing handlers against a fake environment and checks what each user action
 * leaves behind: the file list, the selection, scrolling, focus and any reported error steps. Each
 * test builds ListHandlers over the fixture's FakeEnv and seeds the fake list with withList. It
 * then fires a handler, such as a button click, a key press or a mouse event, and reads back the
 * fake list and the fake dialogs. failOn makes a chosen fake call fail, so tests can check which
 * step number is reported and that later steps still run. The drag tests press, move and release
 * in that order, because the handlers keep the dragged item, the hover item and the drag flag
 * between mouse events.
 */
#include "filelist/ListHandlers.h"
#include "platform/Form1Events.h"
#include "tests/fakes/Fakes.h"

#include "tests/fakes/OddNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dv {
namespace {

using Texts = std::vector<std::string>;

using fake::oddNames;

// Gives every test a fresh FakeEnv and a ListHandlers built on it. handlers is declared after fx,
// so fx is constructed first and env() is read from a live object.
class ListHandlersTest : public ::testing::Test {
protected:
    fake::FakeEnv fx;
    ListHandlers handlers{fx.env()};

    // Positions are 1-based. A selected value of 0 or less skips the select call and leaves the
    // selection to whatever setTexts does.
    void withList(const Texts& texts, int selected = 0)
    {
        fx.list.setTexts(texts);
        if (selected > 0)
            fx.list.select(selected);
    }
    // Gives the selected 1-based position, or 0 when nothing is selected, so table rows can write
    // "none" as 0.
    int selected() const { return fx.list.hasSelection() ? fx.list.selectedPosition() : 0; }
};

// --- Add Word File(s) --------------------------------------------------------------

TEST_F(ListHandlersTest, OpenDialogIsSetUpAndClearedBeforeEveryShowing)
{
    // A dialog that remembers what FileName held when it opened.
    struct Recording : fake::FakeOpenDialog {
        // Starts as a marker, so a test can tell a dialog that never opened from one that opened
        // with an empty FileName.
        std::string atShow = "not shown";
        // Records FileName at the moment of showing, before the base fake hands back its result.
        void showOpen() override
        {
            atShow = fileName();
            FakeOpenDialog::showOpen();
        }
    } dialog;
    Env env = fx.env();
    // Copies every service from the fixture's environment but swaps in the recording dialog, so
    // only the open dialog differs.
    ListHandlers h(Env{env.list, env.window, env.progress, env.dialogs, dialog, env.folderBrowser,
                       env.settings, env.shell, env.fs, env.clock, env.loop, env.app, env.office,
                       env.word});
    // A stale name is planted so that the empty value seen at show time proves the handler cleared
    // it, rather than finding it already empty.
    dialog.setFileName("/left/over/from/last/time.doc");
    // An empty result stands for Cancel.
    dialog.result = "";
    h.PushButton1_Click();
    EXPECT_EQ(dialog.atShow, "");
    // The flag value is compared as a whole, so any change to the dialog's options must update
    // this number.
    EXPECT_EQ(dialog.flags, 2621953);
    EXPECT_EQ(dialog.title, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(dialog.filter, "Word Documents (*.do*)|*.do*|All Files (*.*)|*.*");
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(fx.list.count(), 0) << "cancel adds nothing";
    EXPECT_TRUE(fx.dialogs.boxes.empty()) << "cancel shows nothing";
}

// One row of the open-dialog table: the list before, the raw dialog result with NUL separators,
// and the list expected after.
struct DialogCase {
    const char* name;
    Texts before;
    std::string result;
    Texts after;
};

class OpenDialogResult : public ListHandlersTest,
                         public ::testing::WithParamInterface<DialogCase> {};

TEST_P(OpenDialogResult, AppendsThePathsInTheDialogsOrder)
{
    const auto& c = GetParam();
    withList(c.before);
    fx.openDialog.result = c.result;
    handlers.PushButton1_Click();
    EXPECT_EQ(fx.list.texts(), c.after);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    // Appending must leave the list with no selection, even when the list had items before.
    EXPECT_FALSE(fx.list.hasSelection()) << "adding selects nothing";
}

using namespace std::string_literals;

// The lambda at the end turns row names into test names, and the s literals keep the embedded NULs
// that a plain char pointer would cut off. A result with NULs is a folder followed by file names,
// each joined to the folder: "/d\0a.doc" gives /d/a.doc. A folder already ending in a separator,
// such as / or /media/usb/, gets no second one. A result without a NUL is one path. Duplicates are
// appended again rather than skipped.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenDialogResult,
    ::testing::Values(
        DialogCase{"Cancel", {"/a.doc"}, "", {"/a.doc"}},
        DialogCase{"OneFile", {}, "/home/ann/report.docx", {"/home/ann/report.docx"}},
        // Taken whole: not even a doubled separator is touched.
        DialogCase{"OneFileUnchanged", {}, "/home//ann/report.docx", {"/home//ann/report.docx"}},
        DialogCase{"ThreeFiles",
                   {"/x.doc"},
                   "/home/ann\0c.doc\0a.doc\0b.docx"s,
                   {"/x.doc", "/home/ann/c.doc", "/home/ann/a.doc", "/home/ann/b.docx"}},
        DialogCase{"RootFolder", {}, "/\0one.doc\0two.doc"s, {"/one.doc", "/two.doc"}},
        DialogCase{"FolderWithTrailingSeparator",
                   {},
                   "/media/usb/\0x.doc\0y.doc"s,
                   {"/media/usb/x.doc", "/media/usb/y.doc"}},
        DialogCase{"AlreadyListed",
                   {"/home/ann/a.doc"},
                   "/home/ann/a.doc",
                   {"/home/ann/a.doc", "/home/ann/a.doc"}},
        DialogCase{"AlreadyListedAmongSeveral",
                   {"/d/a.doc"},
                   "/d\0a.doc\0a.doc"s,
                   {"/d/a.doc", "/d/a.doc", "/d/a.doc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds each odd name as a single-file result, then one multi-file result whose folder and names
// hold non-ASCII text, spaces, quotes and a newline. Everything must be appended byte for byte,
// after the single names.
TEST_F(ListHandlersTest, OddNamesComeThroughTheDialogUnchanged)
{
    for (const auto& name : oddNames()) {
        fx.openDialog.result = name;
        handlers.PushButton1_Click();
    }
    std::string several = "/home/ann/Отчёт";
    Texts expected = oddNames();
    // Each name follows a NUL, building folder\0name\0name in the shape the dialog returns.
    for (const std::string name : {"a b.doc", "\"q\".doc", "x\ny.doc", "報告.docx"}) {
        several += '\0' + name;
        expected.push_back("/home/ann/Отчёт/" + name);
    }
    fx.openDialog.result = several;
    handlers.PushButton1_Click();
    EXPECT_EQ(fx.list.texts(), expected);
}

// The error number 20476 injected on showOpen is turned into the handler's own message box instead
// of a step report. The box uses \r\r breaks and style 0 under the application title, and the list
// stays unchanged.
TEST_F(ListHandlersTest, TooManyFilesShowsItsOwnMessageAndEnds)
{
    withList({"/a.doc"});
    fx.openDialog.result = "/d\0x.doc"s;
    fx.openDialog.failOn("showOpen", 0, 20476, "Buffer too small");
    handlers.PushButton1_Click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].text, "You've selected too many files to add.\r\r"
                                        "Please try adding via the \"Add All\" button.");
    EXPECT_EQ(fx.dialogs.boxes[0].style, 0);
    EXPECT_EQ(fx.dialogs.boxes[0].title, fx.dialogs.applicationTitle());
    EXPECT_TRUE(fx.dialogs.reports().empty());
    EXPECT_EQ(fx.list.texts(), Texts{"/a.doc"});
}

// A failing setFileName is reported at step 104 and the dialog is still shown. A failing showOpen
// is reported at step 112 and nothing is added. A second FakeEnv keeps the two cases' reports
// apart.
TEST_F(ListHandlersTest, OtherDialogFailuresAreReportedWithTheirStep)
{
    // FileName cannot be cleared: reported, and the dialog still opens.
    fx.openDialog.failOn("setFileName");
    fx.openDialog.result = "/d/one.doc";
    handlers.PushButton1_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{104});
    // The report text names the handler and the step.
    EXPECT_NE(fx.dialogs.reports()[0].text.find(
                  "in Mergewell2021/08/31.Form1.PushButton1_Click at line 104"),
              std::string::npos);
    EXPECT_EQ(fx.list.texts(), Texts{"/d/one.doc"});

    // The dialog itself fails: reported, and FileName stays empty.
    fake::FakeEnv other;
    ListHandlers h(other.env());
    other.openDialog.failOn("showOpen", 0, 32755, "Dialog failed");
    other.openDialog.result = "/d/one.doc";
    h.PushButton1_Click();
    EXPECT_EQ(other.dialogs.reportedSteps(), std::vector<int>{112});
    EXPECT_EQ(other.list.count(), 0);
}

// The second add call fails. Step 140 is reported from the multi-file loop, and the third name is
// still added. A single path that fails to add is reported at step 122, the separate single-file
// branch.
TEST_F(ListHandlersTest, AFailedAppendDoesNotStopTheNamesAfterIt)
{
    fx.list.failOn("add", 2, 7, "Out of memory");
    fx.openDialog.result = "/d\0a.doc\0b.doc\0c.doc"s;
    handlers.PushButton1_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{140});
    EXPECT_EQ(fx.list.texts(), (Texts{"/d/a.doc", "/d/c.doc"}));

    fake::FakeEnv single;
    ListHandlers h(single.env());
    single.list.failOn("add");
    single.openDialog.result = "/d/a.doc";
    h.PushButton1_Click();
    EXPECT_EQ(single.dialogs.reportedSteps(), std::vector<int>{122});
}

// A string without a NUL gives one element and the empty string gives none. Two NULs in a row give
// an empty element between them.
TEST(SplitDialogResult, SplitsAtEveryNul)
{
    EXPECT_EQ(SplitDialogResult(""), Texts{});
    EXPECT_EQ(SplitDialogResult("/a b/c.doc"), Texts{"/a b/c.doc"});
    EXPECT_EQ(SplitDialogResult("/d\0x\0y"s), (Texts{"/d", "x", "y"}));
    EXPECT_EQ(SplitDialogResult("/d\0\0y"s), (Texts{"/d", "", "y"}));
}

// --- Move Up / Move Down -------------------------------------------------------------

enum class Op { Up, Down };

// One move row: the list and the 1-based selection before, then the expected list, the selection,
// the position scrolled into view (none if nothing was), the focus count and the reported steps.
struct MoveCase {
    const char* name;
    Op op;
    Texts before;
    int selected; // 0: none
    Texts after;
    int selectedAfter;
    std::optional<int> visible;
    int focus;
    std::vector<int> steps;
};

class MoveTable : public ListHandlersTest, public ::testing::WithParamInterface<MoveCase> {};

// Checks the selection, the scroll target, the focus calls and the reported steps as well as the
// texts, so a move that only reorders texts does not pass.
TEST_P(MoveTable, MovesByInsertingACopyThenRemovingTheOld)
{
    const auto& c = GetParam();
    withList(c.before, c.selected);
    if (c.op == Op::Up)
        handlers.PushButton5_Click();
    else
        handlers.PushButton6_Click();
    EXPECT_EQ(fx.list.texts(), c.after);
    EXPECT_EQ(selected(), c.selectedAfter);
    EXPECT_EQ(fx.list.visible, c.visible);
    EXPECT_EQ(fx.list.focusCount, c.focus);
    EXPECT_EQ(fx.dialogs.reportedSteps(), c.steps);
}

const Texts abc{"a", "b", "c"};

// A move swaps the selected item with its neighbour and selects it at its new place. At the top or
// bottom, or with one item, nothing moves but the list still takes focus; an empty list gets no
// focus. With nothing selected, Move Up reports step 104 and only focuses. Move Down reports 104,
// 108 and 110, yet ends with position 1 selected and visible.
INSTANTIATE_TEST_SUITE_P(
    Rows, MoveTable,
    ::testing::Values(
        MoveCase{"UpMiddle", Op::Up, abc, 2, {"b", "a", "c"}, 1, 1, 1, {}},
        MoveCase{"DownMiddle", Op::Down, abc, 2, {"a", "c", "b"}, 3, 3, 1, {}},
        MoveCase{"UpLast", Op::Up, abc, 3, {"a", "c", "b"}, 2, 2, 1, {}},
        MoveCase{"DownFirst", Op::Down, abc, 1, {"b", "a", "c"}, 2, 2, 1, {}},
        MoveCase{"UpFirstOnlyFocuses", Op::Up, abc, 1, abc, 1, std::nullopt, 1, {}},
        MoveCase{"DownLastOnlyFocuses", Op::Down, abc, 3, abc, 3, std::nullopt, 1, {}},
        MoveCase{"UpSingle", Op::Up, {"a"}, 1, {"a"}, 1, std::nullopt, 1, {}},
        MoveCase{"DownSingle", Op::Down, {"a"}, 1, {"a"}, 1, std::nullopt, 1, {}},
        MoveCase{"UpEmpty", Op::Up, {}, 0, {}, 0, std::nullopt, 0, {}},
        MoveCase{"DownEmpty", Op::Down, {}, 0, {}, 0, std::nullopt, 0, {}},
        MoveCase{"UpNoneSelected", Op::Up, abc, 0, abc, 0, std::nullopt, 1, {104}},
        MoveCase{"DownNoneSelected", Op::Down, abc, 0, abc, 1, 1, 1, {104, 108, 110}}),
    [](const auto& info) { return std::string(info.param.name); });

// Moves work by position and identity. After Move Up from position 3, the item now at 3 is the
// former second item, and the former third item's id is gone because a copy was inserted and the
// old one removed. Move Down from 1 likewise leaves the former second item at 1.
TEST_F(ListHandlersTest, EqualTextsMoveByPositionAsANewItem)
{
    withList({"a", "x", "x"}, 3);
    const ItemId second = fx.list.itemId(2);
    const ItemId third = fx.list.itemId(3);
    handlers.PushButton5_Click();
    EXPECT_EQ(fx.list.texts(), (Texts{"a", "x", "x"}));
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(fx.list.itemId(3), second) << "the unselected twin moved down one place";
    EXPECT_FALSE(fx.list.positionOf(third)) << "the old item went; a copy took its place";

    withList({"x", "x", "b"}, 1);
    const ItemId other = fx.list.itemId(2);
    handlers.PushButton6_Click();
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(fx.list.itemId(1), other);
}

// Moving the first item down size-1 times rotates it to the end. The same number of Move Ups
// brings it back, so the list must match the original exactly.
TEST_F(ListHandlersTest, OddNamesTravelThroughMovesUnchanged)
{
    const Texts names = oddNames();
    withList(names, 1);
    for (std::size_t k = 1; k < names.size(); ++k)
        handlers.PushButton6_Click();
    Texts rotated(names.begin() + 1, names.end());
    rotated.push_back(names.front());
    EXPECT_EQ(fx.list.texts(), rotated);
    for (std::size_t k = 1; k < names.size(); ++k)
        handlers.PushButton5_Click();
    EXPECT_EQ(fx.list.texts(), names);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// Failing the first mousePointer read, the busy check, is reported at step 100 and Move Up still
// swaps b above a. Failing the next count read is reported at 102, and Move Down still runs,
// putting b back below a.
TEST_F(ListHandlersTest, AFailedGuardLetsTheMoveGoOn)
{
    fx.window.failOn("mousePointer", 1);
    withList(abc, 2);
    handlers.PushButton5_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{100});
    EXPECT_EQ(fx.list.texts(), (Texts{"b", "a", "c"}));

    fx.dialogs.boxes.clear();
    fx.window.clear("mousePointer");
    // calls("count") + 1 targets the next count call, the first one this Move Down makes.
    fx.list.failOn("count", fx.list.calls("count") + 1);
    handlers.PushButton6_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{102});
    EXPECT_EQ(fx.list.texts(), (Texts{"a", "b", "c"}));

    // Move Down reads the count again at 106; its failure goes on to 108.
    fx.dialogs.boxes.clear();
    // The offset of 2 lets this click's first count call pass.
    fx.list.failOn("count", fx.list.calls("count") + 2);
    handlers.PushButton6_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{106});
    EXPECT_EQ(fx.list.texts(), (Texts{"a", "c", "b"}));
}

// Each row makes one list operation fail on every call, in a fresh environment with b selected at
// position 2. It then checks the reported steps, whether the list was still focused, and that the
// report names the right handler. A failing insert in Move Down is reported at 108, 112 and 114,
// while Move Up reports it only at 108. A failing setFocus leaves the focus count at 0.
TEST_F(ListHandlersTest, EachFailedMoveStepIsReportedAndTheNextRuns)
{
    struct Row {
        const char* op; // fails on every call
        Op move;
        std::vector<int> steps;
        int focus;
    };
    const Row rows[] = {
        {"insert", Op::Up, {108}, 1},
        {"remove", Op::Up, {110}, 1},
        {"select", Op::Up, {112}, 1},
        {"ensureVisible", Op::Up, {114}, 1},
        {"setFocus", Op::Up, {116}, 0},
        {"insert", Op::Down, {108, 112, 114}, 1},
        {"remove", Op::Down, {110}, 1},
        {"setFocus", Op::Down, {116}, 0},
        {"selectedPosition", Op::Down, {104, 108, 110}, 1},
    };
    for (const auto& row : rows) {
        fake::FakeEnv env;
        ListHandlers h(env.env());
        env.list.setTexts(abc);
        env.list.select(2);
        env.list.failOn(row.op);
        row.move == Op::Up ? h.PushButton5_Click() : h.PushButton6_Click();
        EXPECT_EQ(env.dialogs.reportedSteps(), row.steps) << row.op;
        EXPECT_EQ(env.list.focusCount, row.focus) << row.op;
        const char* proc = row.move == Op::Up ? "Form1.PushButton5_Click at line "
                                              : "Form1.PushButton6_Click at line ";
        // ASSERT returns from the whole test, so front() is never read on an empty report list.
        ASSERT_FALSE(env.dialogs.reports().empty()) << row.op;
        EXPECT_NE(env.dialogs.reports().front().text.find(proc), std::string::npos);
    }
}

// --- Remove, Clear, busy ---------------------------------------------------------------

TEST_F(ListHandlersTest, DeleteWithAnyModifierRemovesTheSelectedItem)
{
    // Delete removes the selected b under every shift state tried, including a combined value.
    for (int shift : {0, shiftkey::Shift, shiftkey::Ctrl, shiftkey::Alt, 7}) {
        withList(abc, 2);
        handlers.ListView1_KeyDown(keycode::Delete, shift);
        EXPECT_EQ(fx.list.texts(), (Texts{"a", "c"})) << "shift " << shift;
    }
    // Other key codes, including Backspace and 0, leave the list as it was, and neither loop sets
    // focus.
    for (int key : {keycode::Backspace, 45, int('D'), 0}) {
        withList(abc, 2);
        handlers.ListView1_KeyDown(key, 0);
        EXPECT_EQ(fx.list.texts(), abc) << "key " << key;
    }
    EXPECT_EQ(fx.list.focusCount, 0);
}

// Removes only the third odd name, with no focus call and no scroll.
TEST_F(ListHandlersTest, DoubleClickRemovesTheSelectedItemOnly)
{
    withList(oddNames(), 3);
    handlers.ListView1_DblClick();
    Texts expected = oddNames();
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(fx.list.texts(), expected);
    EXPECT_EQ(fx.list.focusCount, 0);
    EXPECT_FALSE(fx.list.visible);

    // Items but none selected, and the empty list: nothing.
    withList(abc);
    // Without a selection, neither a double click nor Delete removes anything. The same holds on
    // an empty list, and no message box appears.
    handlers.ListView1_DblClick();
    handlers.ListView1_KeyDown(keycode::Delete, 0);
    EXPECT_EQ(fx.list.texts(), abc);
    withList({});
    handlers.ListView1_DblClick();
    handlers.ListView1_KeyDown(keycode::Delete, 0);
    EXPECT_EQ(fx.list.count(), 0);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// Clearing an already empty list does nothing harmful. A failing busy check is reported at step
// 100 and the list is cleared anyway. A failing clear is also reported at 100, so two reports at
// 100 are expected, the second naming PushButton10_Click.
TEST_F(ListHandlersTest, ClearListRemovesEverything)
{
    withList(oddNames(), 2);
    handlers.PushButton10_Click();
    EXPECT_EQ(fx.list.count(), 0);
    handlers.PushButton10_Click();
    EXPECT_EQ(fx.list.count(), 0);
    EXPECT_TRUE(fx.dialogs.boxes.empty());

    // A failed busy test clears all the same; a failed clear is reported.
    withList(abc);
    // + 1 fails only the next mousePointer read, so the earlier clears are unaffected.
    fx.window.failOn("mousePointer", fx.window.calls("mousePointer") + 1);
    handlers.PushButton10_Click();
    EXPECT_EQ(fx.list.count(), 0);
    fx.window.clear("mousePointer");
    withList(abc);
    fx.list.failOn("clear");
    handlers.PushButton10_Click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), (std::vector<int>{100, 100}));
    EXPECT_NE(fx.dialogs.reports()[1].text.find("Form1.PushButton10_Click at line 100"),
              std::string::npos);
}

// With the hourglass pointer set, each command must leave the texts, the selection, focus and
// scrolling untouched, show nothing, and leave the pointer as it was.
TEST_F(ListHandlersTest, NothingHappensWhileTheWindowIsBusy)
{
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Move Up", [&] { handlers.PushButton5_Click(); }},
        {"Move Down", [&] { handlers.PushButton6_Click(); }},
        {"Delete", [&] { handlers.ListView1_KeyDown(keycode::Delete, 0); }},
        {"Double click", [&] { handlers.ListView1_DblClick(); }},
        {"Clear List", [&] { handlers.PushButton10_Click(); }},
    };
    fx.window.pointer = pointer::Hourglass;
    for (const auto& [name, command] : commands) {
        withList(abc, 2);
        command();
        EXPECT_EQ(fx.list.texts(), abc) << name;
        EXPECT_EQ(selected(), 2) << name;
        EXPECT_EQ(fx.list.focusCount, 0) << name;
        EXPECT_FALSE(fx.list.visible) << name;
    }
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    EXPECT_EQ(fx.window.pointer, pointer::Hourglass);
}

// --- Drag-reorder ------------------------------------------------------------------------

class DragTest : public ListHandlersTest {
protected:
    // Row k of the fake list spans y in [(k-1)*10, k*10).
    static int rowY(int position) { return (position - 1) * 10 + 5; }

    // Sends the mouse-down. When the row exists, it then selects that row and sends ItemClick, as
    // the real list would. A press below the last row sends only the mouse-down; press(2), for
    // example, sends y 15.
    void press(int position, int button = mouse::Left)
    {
        handlers.ListView1_MouseDown(button, 0, 3, rowY(position));
        if (position <= fx.list.count()) {
            fx.list.select(position); // the list selects what is clicked
            handlers.ListView1_ItemClick();
        }
    }
    // Sends a move at the middle of the given row, with the given button state; 0 means no button
    // held.
    void moveTo(int position, int button = mouse::Left)
    {
        handlers.ListView1_MouseMove(button, 0, 3, rowY(position));
    }
    void release(int button = mouse::Left) { handlers.ListView1_MouseUp(button, 0, 3, 0); }
    // Keeps the pointer in the band where nothing scrolls.
    void SetUp() override { fx.window.cursor = {100, 330}; }
};

// Pressing A shows the custom drag pointer. Each move onto the next row swaps A with the item
// there, so A walks to the end and stays selected. Releasing restores the arrow, ends the drag and
// clears the hover item. With the cursor at screen y 330, no row is scrolled into view.
TEST_F(DragTest, CrossingItemsOneByOneCarriesTheDraggedFile)
{
    withList({"A", "B", "C", "D"});
    press(1);
    EXPECT_EQ(fx.list.mousePointer(), pointer::Custom);
    EXPECT_EQ(fx.list.mouseIconPath, "/opt/docuvane/drag.ico");
    EXPECT_EQ(fx.list.oleDragMode, 0);
    moveTo(1); // still over the pressed item: nothing
    EXPECT_EQ(fx.list.texts(), (Texts{"A", "B", "C", "D"}));
    const Texts steps[] = {{"B", "A", "C", "D"}, {"B", "C", "A", "D"}, {"B", "C", "D", "A"}};
    for (int k = 0; k < 3; ++k) {
        moveTo(k + 2);
        EXPECT_EQ(fx.list.texts(), steps[k]);
        EXPECT_EQ(selected(), k + 2) << "the selection follows A";
    }
    release();
    EXPECT_EQ(fx.list.mousePointer(), pointer::Arrow);
    EXPECT_FALSE(handlers.DragActive);
    EXPECT_FALSE(handlers.HoverItem);
    // DragItem outlives the release. Later tests rely on this when a press lands on blank area.
    EXPECT_EQ(fx.list.positionOf(*handlers.DragItem), 4);
    EXPECT_FALSE(fx.list.visible) << "nothing scrolls between rows 305 and 364";
}

// A direct move from row 1 to 4 swaps A with D alone. Moving to 3 swaps A with C, and moving back
// to 4 swaps them again. Blank area below the last row changes nothing. With twins, moving onto an
// equal text keeps the order, and moving on to B swaps the dragged item with B.
TEST_F(DragTest, JumpsBackStepsBlankAreaAndTwins)
{
    withList({"A", "B", "C", "D"});
    press(1);
    moveTo(4);
    EXPECT_EQ(fx.list.texts(), (Texts{"D", "B", "C", "A"}));
    moveTo(3);
    moveTo(4); // back over the item just left swaps again
    EXPECT_EQ(fx.list.texts(), (Texts{"D", "B", "C", "A"}));
    moveTo(9); // blank area below the last item
    EXPECT_EQ(fx.list.texts(), (Texts{"D", "B", "C", "A"}));
    release();

    withList({"A", "A", "B"});
    press(1);
    moveTo(2);
    EXPECT_EQ(fx.list.texts(), (Texts{"A", "A", "B"})) << "equal texts never swap";
    moveTo(3);
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A", "A"}));
    release();
}

// A move with no drag under way only resets the window's pointer to default. The right button
// drags like the left. A press on blank area drags the item dragged last, A now at 2, so moving to
// 3 swaps it with C.
TEST_F(DragTest, AnyButtonDragsAndMovesWithoutAPressOnlyResetThePointer)
{
    withList({"A", "B", "C"});
    fx.window.pointer = pointer::Custom; // the buttons' hand
    moveTo(2);
    EXPECT_EQ(fx.window.pointer, pointer::Default);
    EXPECT_EQ(fx.list.texts(), (Texts{"A", "B", "C"}));

    press(1, mouse::Right);
    moveTo(2, mouse::Right);
    release(mouse::Right);
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A", "C"}));
    EXPECT_EQ(fx.list.mousePointer(), pointer::Arrow);

    // A press on the blank area carries the item dragged last.
    press(7);
    moveTo(3);
    release();
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "C", "A"}));
}

// After the lost button-up, moves with button 0 end the drag and restore the arrow without
// swapping. A fresh press on D then drags it normally and swaps it with C.
TEST_F(DragTest, AMoveWithNoButtonHeldEndsADragWhoseButtonUpWasLost)
{
    withList({"A", "B", "C", "D"});
    press(1);
    moveTo(2);
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A", "C", "D"}));
    // The button came up where the list never heard of it: hovering only
    // ends the drag.
    for (const int position : {3, 4, 1})
        moveTo(position, 0);
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A", "C", "D"}));
    EXPECT_FALSE(handlers.DragActive);
    EXPECT_EQ(fx.list.mousePointer(), pointer::Arrow);

    // The next press drags as before.
    press(4);
    moveTo(3);
    release();
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A", "D", "C"}));
}

// The hourglass stays and the pointer history records no change, yet the swap still happens.
TEST_F(DragTest, BusyWindowKeepsItsPointerButTheDragStillSwaps)
{
    withList({"A", "B"});
    fx.window.pointer = pointer::Hourglass;
    press(1);
    moveTo(2);
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A"}));
    EXPECT_EQ(fx.window.pointer, pointer::Hourglass);
    EXPECT_TRUE(fx.window.pointerHistory.empty());
}

// When the icon cannot load, the list keeps the arrow pointer and dragging still works.
TEST_F(DragTest, MissingDragIconKeepsTheArrowAndTheDragWorks)
{
    fx.list.mouseIconLoads = false;
    withList({"A", "B"});
    press(1);
    EXPECT_EQ(fx.list.mousePointer(), pointer::Arrow);
    moveTo(2);
    release();
    EXPECT_EQ(fx.list.texts(), (Texts{"B", "A"}));
}

// After the list is cleared, DragItem refers to an item that is gone, so a drag begun on blank
// area must move nothing. Deleting the pressed item mid-drag likewise leaves the remaining items
// in place on the next move.
TEST_F(DragTest, ARemovedDragItemCountsAsNone)
{
    withList({"A", "B", "C"});
    press(1);
    release();
    handlers.PushButton10_Click();
    fx.list.setTexts({"X", "Y"});
    // y 95 lies far below the two new rows, which span 0 to 19, so no ItemClick is sent.
    handlers.ListView1_MouseDown(mouse::Left, 0, 3, 95); // blank area: no item click
    moveTo(1);
    moveTo(2);
    release();
    EXPECT_EQ(fx.list.texts(), (Texts{"X", "Y"}));

    // The dragged item deleted in the middle of a drag.
    withList({"A", "B", "C"});
    press(2);
    handlers.ListView1_KeyDown(keycode::Delete, 0);
    moveTo(1);
    EXPECT_EQ(fx.list.texts(), (Texts{"A", "C"}));
}

// The scroll after a swap depends on the cursor's screen y, not on the list row. At 304 the item
// above the new position is made visible; at 305 and 364 nothing is; at 365 and 900 the item below
// is. For example, at 304, dragging 3 onto 2 shows row 1, but dragging 2 onto 1 has no row above,
// so nothing scrolls.
TEST_F(DragTest, SwapsScrollTheNeighbourByScreenRow)
{
    struct Row {
        int screenY;
        int from, to;
        std::optional<int> visible;
    };
    const Row rows[] = {
        {304, 3, 2, 1},            // high on the screen: the item above
        {304, 2, 1, std::nullopt}, // nothing above the first
        {305, 3, 2, std::nullopt},
        {364, 2, 3, std::nullopt},
        {365, 2, 3, 4},            // low on the screen: the item below
        {365, 3, 4, std::nullopt}, // nothing below the last
        {900, 1, 2, 3},
    };
    for (const auto& row : rows) {
        withList({"A", "B", "C", "D"});
        fx.list.visible.reset();
        fx.window.cursor = {10, row.screenY};
        press(row.from);
        moveTo(row.to);
        release();
        EXPECT_EQ(fx.list.visible, row.visible) << row.screenY << " " << row.from << "->" << row.to;
    }
    // Holding still over the item just swapped: no swap, no scroll.
    withList({"A", "B", "C"});
    fx.window.cursor = {10, 900};
    press(1);
    moveTo(2);
    // Cleared after the swap, so any scroll from the next move would show.
    fx.list.visible.reset();
    moveTo(2);
    EXPECT_FALSE(fx.list.visible);
}

// Dragging the first name down to the bottom and back up to the top must restore the original
// order, with every name's bytes intact.
TEST_F(DragTest, OddNamesSurviveSwaps)
{
    const Texts names = oddNames();
    withList(names);
    press(1);
    for (int k = 2; k <= static_cast<int>(names.size()); ++k)
        moveTo(k);
    for (int k = static_cast<int>(names.size()) - 1; k >= 1; --k)
        moveTo(k);
    release();
    EXPECT_EQ(fx.list.texts(), names);
}

} // namespace
} // namespace dv
