#pragma once

#include "platform/Form1Events.h"
#include "platform/Interfaces.h"
#include "platform/ListServices.h"

#include <QCursor>
#include <QTreeWidget>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace dv {

// ListView1: a single-column list of paths, 1-based for the logic, that
// reports its mouse, key and drop events to the handlers. Items naming a
// document with a known problem show an icon and the reason as tool tip.
class QtListView : public QTreeWidget, public ListControl, public DocumentMarks {
public:
    explicit QtListView(QWidget* parent = nullptr);

    void setEvents(Form1Events* events) { m_events = events; }

    int count() const override;
    void add(const std::string& text) override;
    void insert(int position, const std::string& text) override;
    void remove(int position) override;
    void clear() override;
    std::string text(int position) const override;
    void setText(int position, const std::string& text) override;
    int selectedPosition() const override;
    bool hasSelection() const override;
    void select(int position) override;
    void ensureVisible(int position) override;
    void setFocus() override;
    std::optional<int> hitTest(int x, int y) const override;
    ItemId itemId(int position) const override;
    std::optional<int> positionOf(ItemId id) const override;
    void addColumn(const std::string& header) override;
    void setColumnWidthTwips(int column, int twips) override;
    int mousePointer() const override { return m_pointer; }
    void setMousePointer(int value) override;
    bool setMouseIcon(const std::string& path) override;
    void setOleDragMode(int mode) override { m_oleDragMode = mode; }
    int oleDragMode() const { return m_oleDragMode; }

    void setMark(const std::string& path, DocumentProblem problem,
                 const std::string& note) override;
    DocumentProblem mark(const std::string& path) const override;
    void clearMarks() override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* itemAt1(int position) const;
    template <class F>
    void deliver(F&& f);
    // Reports the button-up of the press in progress that will never come.
    void endLostPress();
    void setPath(QTreeWidgetItem& item, const std::string& path) const;

    Form1Events* m_events = nullptr;
    ItemId m_nextId = 1;
    int m_pointer = pointer::Arrow;
    std::optional<QCursor> m_icon;
    int m_oleDragMode = 1;
    // The button of the press in progress, if any, and where the pointer
    // was last seen.
    Qt::MouseButton m_pressed = Qt::NoButton;
    QPoint m_lastPoint;
    std::map<std::string, std::pair<DocumentProblem, std::string>> m_marks;
};

} // namespace dv
