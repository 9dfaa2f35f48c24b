#pragma once

#include <string>
#include <vector>

namespace dv {

// Mouse buttons and shift state as the handlers receive them.
namespace mouse {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace mouse
namespace shiftkey {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
} // namespace shiftkey
namespace keycode {
inline constexpr int Backspace = 8;
inline constexpr int Delete = 46;
} // namespace keycode

// The events of the main window and its controls, delivered by the window
// adapter. The adapter contains any exception a handler lets out.
class Form1Events {
public:
    virtual ~Form1Events() = default;
    virtual void Form_MouseMove() = 0;
    virtual void Form_Unload() = 0;
    // The mouse-move event of any of the seven push buttons.
    virtual void PushButton_MouseMove() = 0;
    virtual void PushButton1_Click() = 0;
    virtual void PushButton2_Click() = 0;
    virtual void PushButton4_Click() = 0;
    virtual void PushButton5_Click() = 0;
    virtual void PushButton6_Click() = 0;
    virtual void PushButton10_Click() = 0;
    virtual void PushButton11_Click() = 0;
    virtual void ListView1_ItemClick() = 0;
    virtual void ListView1_MouseDown(int button, int shift, int x, int y) = 0;
    virtual void ListView1_MouseMove(int button, int shift, int x, int y) = 0;
    virtual void ListView1_MouseUp(int button, int shift, int x, int y) = 0;
    virtual void ListView1_KeyDown(int keyCode, int shift) = 0;
    virtual void ListView1_DblClick() = 0;
    // Whether a drag over the list may drop; offersFiles tells whether the
    // drag carries local file paths.
    virtual bool ListView1_OLEDragOver(bool offersFiles) = 0;
    virtual void ListView1_OLEDragDrop(const std::vector<std::string>& paths) = 0;
};

} // namespace dv
