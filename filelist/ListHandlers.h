#pragma once

// The file list's own editing: the open dialog, move up and down, remove,
// clear, and the drag-reorder inside the list.

#include "platform/Env.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

class Procedure;

// What the open dialog is set to before every showing.
inline constexpr long kOpenDialogFlags = 2621953; // long names, explorer, multi-select, read-only
inline constexpr std::string_view kOpenDialogTitle =
    "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr std::string_view kOpenDialogFilter =
    "Word Documents (*.do*)|*.do*|All Files (*.*)|*.*";
inline constexpr std::string_view kTooManyFilesText =
    "You've selected too many files to add.\r\r"
    "Please try adding via the \"Add All\" button.";

// The drag pointer's file beside the program.
inline constexpr std::string_view kDragIconName = "drag.ico";
// Screen rows above and below which a swap scrolls its neighbour into view.
inline constexpr int kScrollUpBelowRow = 305;
inline constexpr int kScrollDownAboveRow = 364;

// The dialog's FileName split at every NUL: one full path, or the folder
// followed by the names. Empty text gives no parts.
std::vector<std::string> SplitDialogResult(const std::string& fileName);

class ListHandlers {
public:
    explicit ListHandlers(Env env) : m_env(env) {}

    void PushButton1_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton10_Click();
    void ListView1_KeyDown(int keyCode, int shift);
    void ListView1_DblClick();

    void ListView1_ItemClick();
    void ListView1_MouseDown(int button, int shift, int x, int y);
    void ListView1_MouseMove(int button, int shift, int x, int y);
    void ListView1_MouseUp(int button, int shift, int x, int y);

    // The drag-reorder state of the main window.
    bool DragActive = false;
    std::optional<ItemId> DragItem;
    std::optional<ItemId> HoverItem;

private:
    bool windowBusy() const;
    std::optional<int> selectedForMove(Procedure& proc);
    void removeSelected();
    void endDrag();
    // The position of an item reference; none when it was removed meanwhile.
    std::optional<int> positionOf(const std::optional<ItemId>& item) const;

    Env m_env;
};

} // namespace dv
