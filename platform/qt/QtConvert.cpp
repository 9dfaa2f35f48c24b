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
        paths.push_back(localFilePath(url));
    }
    return paths;
}

std::string localFilePath(const QUrl& url)
{
    // The decoded path is UTF-16, where bytes that are not UTF-8 become
    // replacement characters; the encoded one keeps each byte as %XX.
    std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    const QString host = url.host();
    if (host.isEmpty())
        return path;
    // As the decoded form gives it: the host in front, as a network path.
    if (!path.empty() && path.front() != '/')
        path.insert(path.begin(), '/');
    return "//" + fromQ(host) + path;
}

} // namespace dv
