/*
 * Declares the main window and its progress bar as Qt implementations of the Window and
 * ProgressBar interfaces. QtForm1 creates all the child widgets and hands the list and progress
 * bar out by reference. It forwards their events to a Form1Events object that is supplied later
 * through setEvents.
 */
#pragma once

#include "platform/Form1Events.h"
#include "platform/Interfaces.h"
#include "platform/qt/QtListView.h"

#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

namespace dv {

// ProgressBar1: keeps the real-numbered value and the caption it was given.
class QtProgressBar : public ProgressBar {
public:
    explicit QtProgressBar(QWidget* parent);
    QProgressBar& widget() { return *m_bar; }
    double value() const override { return m_value; }
    void setValue(double percent) override;
    std::string text() const override { return m_text; }
    void setText(const std::string& text) override;

private:
    // Owned by the parent widget given to the constructor, not by this object.
    QProgressBar* m_bar;
    double m_value = 0;
    std::string m_text = "Progress Bar";
};

// Form1: the main window, laid out at fixed places (twips / 15 = pixels).
class QtForm1 : public QWidget, public Window {
public:
    explicit QtForm1(QWidget* parent = nullptr);

    void setEvents(Form1Events* events);

    QtListView& listView1() { return *m_list; }
    QtProgressBar& progressBar1() { return *m_progress; }
    QPushButton& button(int number);

    int mousePointer() const override { return m_pointer; }
    void setMousePointer(int value) override;
    bool setMouseIcon(const std::string& path) override;
    void setCaption(const std::string& caption) override;
    void setApplicationIcon() override;
    bool applySkin(const std::string& path) override;
    std::pair<int, int> cursorScreenPos() const override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* makeButton(int number, const char* caption, int left, int top, int width,
                            int height);

    // Not owned; null until setEvents, and every handler call is skipped while it is null.
    Form1Events* m_events = nullptr;
    QtListView* m_list;
    std::unique_ptr<QtProgressBar> m_progress;
    // Indexed by button number; slots without a button stay null.
    QPushButton* m_buttons[12] = {};
    int m_pointer = pointer::Default;
    // Empty until setMouseIcon loads an image, and emptied again when a load fails.
    std::optional<QCursor> m_hand;
};

} // namespace dv
