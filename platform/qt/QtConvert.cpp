#include "platform/qt/QtConvert.h"

#include "platform/Failure.h"
#include "platform/Form1Events.h"

#include <QMimeData>
#include <QUrl>

namespace dv {

int vbButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return mouse::Left;
    case Qt::RightButton: return mouse::Right;
    case Qt::MiddleButton: return mouse::Middle;
    default: return 0;
    }
}

int vbButtons(Qt::MouseButtons buttons)
{
    int result = 0;
    if (buttons & Qt::LeftButton)
        result |= mouse::Left;
    if (buttons & Qt::RightButton)
        result |= mouse::Right;
    if (buttons & Qt::MiddleButton)
        result |= mouse::Middle;
    return result;
}

int vbShift(Qt::KeyboardModifiers modifiers)
{
    int result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= shiftkey::Shift;
    if (modifiers & Qt::ControlModifier)
        result |= shiftkey::Ctrl;
    if (modifiers & Qt::AltModifier)
        result |= shiftkey::Alt;
    return result;
}

int vbKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Delete: return keycode::Delete;
    case Qt::Key_Backspace: return keycode::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Up: return 38;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    default:
        if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ||
            (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
            return qtKey;
        return 0;
    }
}

std::vector<std::string> localFilePaths(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    const auto urls = mime->urls();
    for (const QUrl& url : urls) {
        // A drag that mixes in anything but local files is not a file list.
        if (!url.isLocalFile())
            return {};
        paths.push_back(fromQ(url.toLocalFile()));
    }
    return paths;
}

} // namespace dv
