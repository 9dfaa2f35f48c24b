#pragma once

// The file list's own editing: the open dialog, move up and down, remove,
// clear, and the drag-reorder inside the list.

#include "platform/Env.h"

#include <optional>

namespace dv {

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
    Env m_env;
};

} // namespace dv
