#include "filelist/ListHandlers.h"

#include "platform/Form1Events.h"
#include "shell/ErrorReport.h"
#include "shell/Globals.h"

#include <utility>

namespace dv {

namespace {
constexpr std::string_view kAddFilesProc = "in Mergewell2021/08/31.Form1.PushButton1_Click ";
constexpr std::string_view kMoveUpProc = "in Mergewell2021/08/31.Form1.PushButton5_Click ";
constexpr std::string_view kMoveDownProc = "in Mergewell2021/08/31.Form1.PushButton6_Click ";
constexpr std::string_view kClearProc = "in Mergewell2021/08/31.Form1.PushButton10_Click ";
} // namespace

std::vector<std::string> SplitDialogResult(const std::string& fileName)
{
    std::vector<std::string> parts;
    if (fileName.empty())
        return parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto nul = fileName.find('\0', start);
        if (nul == std::string::npos) {
            parts.push_back(fileName.substr(start));
            return parts;
        }
        parts.push_back(fileName.substr(start, nul - start));
        start = nul + 1;
    }
}

bool ListHandlers::windowBusy() const
{
    return m_env.window.mousePointer() == pointer::Hourglass;
}

std::optional<int> ListHandlers::positionOf(const std::optional<ItemId>& item) const
{
    if (!item)
        return std::nullopt;
    return m_env.list.positionOf(*item);
}

// --- Add Word File(s) ----------------------------------------------------------

void ListHandlers::PushButton1_Click()
{
    Env& env = m_env;
    // A result too long for the dialog's buffer gets its own message, and
    // the click ends there.
    Procedure proc(env.dialogs, kAddFilesProc, [&env](const Failure& failure) {
        if (failure.number() != err::BufferTooSmall)
            return false;
        try {
            env.dialogs.msgBox(std::string(kTooManyFilesText), mb::OkOnly);
        } catch (...) {
            // Nothing more can be told to the user.
        }
        return true;
    });

    proc.step(104, [&] { env.openDialog.setFileName(""); });
    proc.step(106, [&] { env.openDialog.setFlags(kOpenDialogFlags); });
    proc.step(108, [&] { env.openDialog.setDialogTitle(std::string(kOpenDialogTitle)); });
    proc.step(110, [&] { env.openDialog.setFilter(std::string(kOpenDialogFilter)); });
    proc.step(112, [&] { env.openDialog.showOpen(); });
    if (proc.ended())
        return;

    // Cancelled (or FileName unreadable): nothing to add.
    if (proc.test(114, [&] { return env.openDialog.fileName().empty(); }))
        return;

    std::vector<std::string> parts;
    proc.step(116, [&] { parts = SplitDialogResult(env.openDialog.fileName()); });
    const int last = static_cast<int>(parts.size()) - 1;

    if (proc.test(118, [&] { return last == 0; })) {
        // One file: its full path, taken whole.
        std::string path;
        proc.step(120, [&] { path = parts.at(0); });
        proc.step(122, [&] { env.list.add(path); });
        return;
    }

    if (proc.test(124, [&] { return last < 1; }))
        return;

    int first = 0;
    int end = 0;
    proc.step(126, [&] { first = 1; });
    proc.step(128, [&] { end = last; });
    std::string path;
    // 134 and 142 are the loop itself; nothing there can fail.
    for (int k = first; k <= end; ++k) {
        proc.step(136, [&] { path = parts.at(0) + "/" + parts.at(static_cast<std::size_t>(k)); });
        // A file of "/" would otherwise read "//name".
        proc.step(138, [&] { path = CollapseBackslashes(path); });
        proc.step(140, [&] { env.list.add(path); });
    }
}

// --- Move Up / Move Down -----------------------------------------------------------

// Lines 100 to 104 of both moves: nothing while busy or with an empty list;
// otherwise the selected position, 0 when reading it failed.
std::optional<int> ListHandlers::selectedForMove(Procedure& proc)
{
    if (!proc.test(100, [&] { return !windowBusy(); }))
        return std::nullopt;
    if (!proc.test(102, [&] { return m_env.list.count() != 0; }))
        return std::nullopt;
    int i = 0;
    proc.step(104, [&] { i = m_env.list.selectedPosition(); });
    return i;
}

void ListHandlers::PushButton5_Click()
{
    Env& env = m_env;
    Procedure proc(env.dialogs, kMoveUpProc);
    const auto start = selectedForMove(proc);
    if (!start)
        return;
    const int i = *start;
    if (!proc.test(106, [&] { return i > 1; })) {
        proc.step(118, [&] { env.list.setFocus(); });
        return;
    }
    // A copy goes in above, then the old item (now at i + 1) goes.
    proc.step(108, [&] { env.list.insert(i - 1, env.list.text(env.list.selectedPosition())); });
    proc.step(110, [&] { env.list.remove(i + 1); });
    proc.step(112, [&] { env.list.select(i - 1); });
    proc.step(114, [&] { env.list.ensureVisible(i - 1); });
    proc.step(116, [&] { env.list.setFocus(); });
}

void ListHandlers::PushButton6_Click()
{
    Env& env = m_env;
    Procedure proc(env.dialogs, kMoveDownProc);
    const auto start = selectedForMove(proc);
    if (!start)
        return;
    const int i = *start;
    if (!proc.test(106, [&] { return i < env.list.count(); })) {
        proc.step(118, [&] { env.list.setFocus(); });
        return;
    }
    // A copy goes in below the next item, then the old item (still at i) goes.
    proc.step(108, [&] { env.list.insert(i + 2, env.list.text(env.list.selectedPosition())); });
    proc.step(110, [&] { env.list.remove(i); });
    proc.step(112, [&] { env.list.select(i + 1); });
    proc.step(114, [&] { env.list.ensureVisible(i + 1); });
    proc.step(116, [&] { env.list.setFocus(); });
}

// --- Remove and Clear List --------------------------------------------------------

void ListHandlers::removeSelected()
{
    if (windowBusy())
        return;
    if (m_env.list.count() == 0)
        return;
    // Items but no selection: nothing to remove.
    if (!m_env.list.hasSelection())
        return;
    m_env.list.remove(m_env.list.selectedPosition());
}

void ListHandlers::ListView1_KeyDown(int keyCode, int /*shift*/)
{
    if (keyCode == keycode::Delete)
        removeSelected();
}

void ListHandlers::ListView1_DblClick()
{
    removeSelected();
}

void ListHandlers::PushButton10_Click()
{
    Env& env = m_env;
    Procedure proc(env.dialogs, kClearProc);
    if (proc.test(100, [&] { return !windowBusy(); }))
        proc.step(100, [&] { env.list.clear(); });
}

// --- Drag-reorder ---------------------------------------------------------------------

void ListHandlers::ListView1_ItemClick()
{
    // Without its image the list keeps the arrow; the drag works all the same.
    if (m_env.list.setMouseIcon(m_env.app.path() + "/" + std::string(kDragIconName)))
        m_env.list.setMousePointer(pointer::Custom);
    else
        m_env.list.setMousePointer(pointer::Arrow);
    m_env.list.setOleDragMode(0);
    if (m_env.list.hasSelection())
        DragItem = m_env.list.itemId(m_env.list.selectedPosition());
    else
        DragItem.reset();
}

void ListHandlers::ListView1_MouseDown(int /*button*/, int /*shift*/, int /*x*/, int /*y*/)
{
    DragActive = true;
}

void ListHandlers::ListView1_MouseMove(int button, int /*shift*/, int x, int y)
{
    // Ends the hand pointer the buttons show.
    if (!windowBusy())
        m_env.window.setMousePointer(pointer::Default);
    if (!DragActive)
        return;
    // No button held: its button-up went elsewhere (a message box that opened
    // under it takes it), so the drag is over; hovering must not reorder.
    if (button == 0) {
        endDrag();
        return;
    }

    ListControl& list = m_env.list;
    const auto hoverPos = list.hitTest(x, y);
    HoverItem.reset();
    if (hoverPos)
        HoverItem = list.itemId(*hoverPos);

    const auto dragPos = positionOf(DragItem);
    if (dragPos && hoverPos && list.text(*dragPos) != list.text(*hoverPos)) {
        const std::string dragged = list.text(*dragPos);
        list.setText(*dragPos, list.text(*hoverPos));
        list.setText(*hoverPos, dragged);
        list.select(*hoverPos);
        DragItem = list.itemId(*hoverPos);

        // Rows of the screen, not of the list: where the window sits decides.
        const int row = m_env.window.cursorScreenPos().second;
        if (row < kScrollUpBelowRow && *hoverPos - 1 >= 1)
            list.ensureVisible(*hoverPos - 1);
        else if (row > kScrollDownAboveRow && *hoverPos + 1 <= list.count())
            list.ensureVisible(*hoverPos + 1);
    }
    HoverItem.reset();
}

void ListHandlers::ListView1_MouseUp(int /*button*/, int /*shift*/, int /*x*/, int /*y*/)
{
    endDrag();
}

void ListHandlers::endDrag()
{
    DragActive = false;
    m_env.list.setMousePointer(pointer::Arrow);
}

} // namespace dv
