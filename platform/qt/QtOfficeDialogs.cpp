/*
 * Implements two modal office dialogs. keepWaiting shows a warning with Wait and a destructive
 * choice, and polls the caller's returned callback every 200 ms so the box closes itself once the
 * call comes back. QtOfficeStartWatch is driven by repeated stillWaiting calls. Under one second
 * nothing appears. After that, one window is created, reused and relabelled on each call, and
 * events are pumped so Cancel can set the shared m_cancelled flag. finished hides the window and
 * clears that flag for the next start.
 */
#include "platform/qt/QtOfficeDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dv {

namespace {

QString secondsText(long long seconds)
{
    // Only exactly one is singular; 0 gives "0 seconds".
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace

bool QtOfficeWaitQuestion::keepWaiting(std::chrono::seconds waited, bool endsOffice,
                                       const std::function<bool()>& returned)
{
    QMessageBox box(m_parent);
    box.setObjectName("OfficeWaitQuestion");
    box.setWindowTitle(QStringLiteral("The Office Is Not Answering"));
    box.setIcon(QMessageBox::Warning);
    box.setText(
        QStringLiteral("The office has not answered for %1.").arg(secondsText(waited.count())));
    if (endsOffice)
        box.setInformativeText(QStringLiteral(
            "You can wait for it a while longer, or end the office.\n\n"
            "Ending the office closes every document open in it: unsaved changes in them, "
            "the merged document included, are lost."));
    else
        box.setInformativeText(QStringLiteral(
            "You can wait for it a while longer, or stop waiting.\n\n"
            "If you stop waiting, the office keeps running with its documents, and the rest "
            "of this run is not merged."));
    QPushButton* wait = box.addButton(QStringLiteral("&Wait"), QMessageBox::AcceptRole);
    wait->setObjectName("Wait");
    QPushButton* stop = box.addButton(endsOffice ? QStringLiteral("&End the Office")
                                                 : QStringLiteral("&Stop Waiting"),
                                      QMessageBox::DestructiveRole);
    stop->setObjectName("Stop");
    box.setDefaultButton(wait);
    // Closing the dialog is waiting.
    box.setEscapeButton(wait);
    QTimer poll;
    // done(0) ends exec with no button clicked, so clickedButton() is null and the answer counts
    // as Wait. An empty returned function is never called.
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (returned && returned())
            box.done(0);
    });
    poll.start(200);
    box.exec();
    // Only a click on the stop button ends the wait. Escape, Wait and the poll's close all return
    // true.
    return box.clickedButton() != stop;
}

struct QtOfficeStartWatch::Window : QDialog {
    explicit Window(QWidget* parent, bool& cancelled) : QDialog(parent)
    {
        setObjectName("OfficeStartWindow");
        setWindowTitle(QStringLiteral("Starting the Office"));
        label = new QLabel(this);
        label->setObjectName("Waited");
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        // cancelled refers to the owning watch's m_cancelled, so this window must not outlive it;
        // the destructor deletes it. The window is hidden rather than closed, so a later
        // stillWaiting can show it again.
        connect(buttons, &QDialogButtonBox::rejected, this, [this, &cancelled] {
            cancelled = true;
            hide();
        });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(buttons);
        setModal(true);
    }
    // The close button is Cancel too.
    void reject() override
    {
        // The window's close button and Escape are routed through Cancel's click, so they set the
        // flag instead of only rejecting.
        if (auto* cancel = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel))
            cancel->click();
    }
    QLabel* label;
};

QtOfficeStartWatch::QtOfficeStartWatch(QWidget* parent) : m_parent(parent) {}

QtOfficeStartWatch::~QtOfficeStartWatch()
{
    delete m_window;
}

bool QtOfficeStartWatch::stillWaiting(std::chrono::milliseconds waited)
{
    if (m_cancelled)
        return false;
    // A quick start shows nothing.
    if (waited < std::chrono::seconds(1))
        return true;
    if (!m_window)
        m_window = new Window(m_parent, m_cancelled);
    // duration_cast truncates, so 2.9 s shows as "2 seconds".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
    m_window->label->setText(
        QStringLiteral("The office is starting. Waited %1 so far.").arg(secondsText(seconds)));
    if (!m_window->isVisible())
        m_window->show();
    // Cancel is input: it must reach the window while the start waits.
    QApplication::processEvents();
    // This is false if Cancel was clicked during processEvents above.
    return !m_cancelled;
}

void QtOfficeStartWatch::finished()
{
    if (m_window)
        m_window->hide();
    // The flag is cleared so that a cancel during one start does not refuse the next.
    m_cancelled = false;
}

} // namespace dv
