#pragma once

// Dialogs of our own about the office: the question when a call outlasts
// its limit, and the small window while the office is starting.

#include "platform/OfficeTimeout.h"
#include "platform/OfficeWatchdog.h"

class QWidget;

namespace dv {

// "The office has not answered for N seconds": Wait (the default, and what
// closing the dialog means) or End the Office / Stop Waiting. It closes by
// itself, as Wait, when the call comes back meanwhile.
class QtOfficeWaitQuestion : public OfficeWaitQuestion {
public:
    explicit QtOfficeWaitQuestion(QWidget* parent = nullptr) : m_parent(parent) {}
    bool keepWaiting(std::chrono::seconds waited, bool endsOffice,
                     const std::function<bool()>& returned) override;

private:
    QWidget* m_parent;
};

// "Starting the office...", with the seconds waited and Cancel; shown once a
// start has taken a moment.
class QtOfficeStartWatch : public OfficeStartWatch {
public:
    explicit QtOfficeStartWatch(QWidget* parent = nullptr);
    ~QtOfficeStartWatch() override;
    QtOfficeStartWatch(const QtOfficeStartWatch&) = delete;
    QtOfficeStartWatch& operator=(const QtOfficeStartWatch&) = delete;

    bool stillWaiting(std::chrono::milliseconds waited) override;
    void finished() override;

private:
    struct Window;
    QWidget* m_parent;
    Window* m_window = nullptr;
    bool m_cancelled = false;
};

} // namespace dv
