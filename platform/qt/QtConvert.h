#pragma once

// Conversions between Qt's types and the ones the handlers take.

#include <QString>
#include <Qt>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

class QMimeData;
class QUrl;

namespace dv {

inline QString toQ(const std::string& s)
{
    return QString::fromStdString(s);
}

inline std::string fromQ(const QString& s)
{
    return s.toStdString();
}

int vbButton(Qt::MouseButton button);
int vbButtons(Qt::MouseButtons buttons);
int vbShift(Qt::KeyboardModifiers modifiers);
int vbKeyCode(int qtKey);

// The local file paths a drag carries, in the order the source lists them;
// empty when it carries none (text, images, remote URLs).
std::vector<std::string> localFilePaths(const QMimeData* mime);

// The path of a local file URL byte for byte, also where it is not UTF-8.
std::string localFilePath(const QUrl& url);

// Runs a handler so that no exception reaches Qt's event loop.
template <class F>
void containHandlerFailure(F&& f) noexcept
{
    try {
        f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "docuvane: unhandled failure in an event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "docuvane: unhandled failure in an event handler\n");
    }
}

} // namespace dv
