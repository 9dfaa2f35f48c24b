/*
 * Adapts a QTreeWidget to the list interface the handlers use. Positions are 1-based and checked,
 * and each item carries a stable id and its path as raw bytes. Problem marks, kept per path, show
 * as an icon with a tooltip. Mouse, key and drag events become Form1Events calls through deliver,
 * which skips them while no handler is set and runs each call through containHandlerFailure. The
 * view tracks which button is down, so a release it never receives can still be reported as a
 * mouse-up.
 */
#include "platform/qt/QtListView.h"

#include "platform/Failure.h"
#include "platform/qt/QtConvert.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>

#include <utility>

namespace dv {

namespace {
// Item data roles above Qt::UserRole, holding the id and the path bytes beside the shown text.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
constexpr int kTwipsPerPixel = 15;

// Returns the stored bytes, not the shown text, so a name that is not UTF-8 comes back unchanged.
std::string pathOf(const QTreeWidgetItem& item)
{
    return item.data(0, kPathRole).toByteArray().toStdString();
}

[[noreturn]] void outOfBounds()
{
    throw Failure(35600, "Index out of bounds");
}
// Missing, MergedWithLosses and OfficeUnavailable get the warning icon; any other problem gets the
// critical one.
QIcon iconFor(DocumentProblem problem)
{
    const bool warning = problem == DocumentProblem::Missing ||
                         problem == DocumentProblem::MergedWithLosses ||
                         problem == DocumentProblem::OfficeUnavailable;
    const auto kind = warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical;
    return QApplication::style()->standardIcon(kind);
}
} // namespace

// An item holds its path's bytes and shows them as UTF-8 text: a file name
// need not be UTF-8, and the shown text of such a name (with a replacement
// character for each stray byte) no longer names the file.
void QtListView::setPath(QTreeWidgetItem& item, const std::string& path) const
{
    item.setText(0, toQ(path));
    item.setData(0, kPathRole, QByteArray::fromStdString(path));
    // Marks are looked up by the exact path bytes. An unmarked item has its icon and tooltip reset
    // only when it still shows an icon.
    const auto marked = m_marks.find(path);
    if (marked == m_marks.end()) {
        if (!item.icon(0).isNull()) {
            item.setIcon(0, QIcon());
            item.setToolTip(0, QString());
        }
        return;
    }
    item.setIcon(0, iconFor(marked->second.first));
    item.setToolTip(0, toQ(marked->second.second));
}

// DocumentProblem::None removes the mark. Every row holding that path is refreshed, so duplicates
// in the list all show the same mark.
void QtListView::setMark(const std::string& path, DocumentProblem problem, const std::string& note)
{
    if (problem == DocumentProblem::None)
        m_marks.erase(path);
    else
        m_marks[path] = {problem, note};
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem& item = *topLevelItem(i);
        if (pathOf(item) == path)
            setPath(item, path);
    }
}

DocumentProblem QtListView::mark(const std::string& path) const
{
    const auto marked = m_marks.find(path);
    return marked == m_marks.end() ? DocumentProblem::None : marked->second.first;
}

// Each row is refreshed so that its icon and tooltip disappear.
void QtListView::clearMarks()
{
    m_marks.clear();
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i)
        setPath(*topLevelItem(i), pathOf(*topLevelItem(i)));
}

// The column count starts at 0, and addColumn adds columns. Dragging items is off, because
// reordering is left to the handlers' mouse events. Drops are accepted on both the view and its
// viewport. Mouse tracking on the viewport sends moves with no button down to ListView1_MouseMove.
QtListView::QtListView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("ListView1");
    setColumnCount(0);
    setHeaderHidden(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    setMousePointer(pointer::Arrow);
}

template <class F>
void QtListView::deliver(F&& f)
{
    if (!m_events)
        return;
    containHandlerFailure([&] { f(*m_events); });
}

// Valid positions run from 1 to count; anything else, including any position on an empty list,
// raises Failure 35600.
QTreeWidgetItem* QtListView::itemAt1(int position) const
{
    if (position < 1 || position > topLevelItemCount())
        outOfBounds();
    return topLevelItem(position - 1);
}

int QtListView::count() const
{
    return topLevelItemCount();
}

void QtListView::add(const std::string& text)
{
    insert(topLevelItemCount() + 1, text);
}

// One past the end appends: with 3 items, positions 1 to 4 are allowed and 4 adds at the end. Ids
// come from m_nextId and are never handed out twice, even after clear.
void QtListView::insert(int position, const std::string& text)
{
    if (position < 1 || position > topLevelItemCount() + 1)
        outOfBounds();
    auto* item = new QTreeWidgetItem;
    setPath(*item, text);
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(m_nextId++));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    insertTopLevelItem(position - 1, item);
}

void QtListView::remove(int position)
{
    // Checks the position before taking the item, so a bad position throws instead of taking
    // nothing.
    itemAt1(position);
    delete takeTopLevelItem(position - 1);
}

// Only the items go. Marks stay, so a path added again shows its earlier mark.
void QtListView::clear()
{
    QTreeWidget::clear();
}

std::string QtListView::text(int position) const
{
    return pathOf(*itemAt1(position));
}

void QtListView::setText(int position, const std::string& text)
{
    setPath(*itemAt1(position), text);
}

// Raises Failure 91 when nothing is selected.
int QtListView::selectedPosition() const
{
    const auto items = selectedItems();
    if (items.isEmpty())
        throw Failure(91, "Object variable or With block variable not set");
    return indexOfTopLevelItem(items.front()) + 1;
}

bool QtListView::hasSelection() const
{
    return !selectedItems().isEmpty();
}

void QtListView::select(int position)
{
    QTreeWidgetItem* item = itemAt1(position);
    // Selecting does not scroll; ensureVisible does, when asked.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScrolls);
}

void QtListView::ensureVisible(int position)
{
    scrollToItem(itemAt1(position), QAbstractItemView::EnsureVisible);
}

void QtListView::setFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

// x and y are viewport coordinates; the result is nullopt over blank space.
std::optional<int> QtListView::hitTest(int x, int y) const
{
    QTreeWidgetItem* item = itemAt(QPoint(x, y));
    if (!item)
        return std::nullopt;
    return indexOfTopLevelItem(item) + 1;
}

ItemId QtListView::itemId(int position) const
{
    return itemAt1(position)->data(0, kIdRole).toULongLong();
}

// A linear scan, so its cost grows with the list; the result is nullopt once the item has been
// removed.
std::optional<int> QtListView::positionOf(ItemId id) const
{
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i)
        if (topLevelItem(i)->data(0, kIdRole).toULongLong() == id)
            return i + 1;
    return std::nullopt;
}

void QtListView::addColumn(const std::string& header)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, toQ(header));
}

// The column is 1-based; for example, 1500 twips sets a width of 100 pixels.
void QtListView::setColumnWidthTwips(int column, int twips)
{
    if (column < 1 || column > columnCount())
        outOfBounds();
    setColumnWidth(column - 1, twips / kTwipsPerPixel);
}

// Only Custom with a loaded icon shows the icon; every other value, and Custom without an icon,
// shows the arrow.
void QtListView::setMousePointer(int value)
{
    m_pointer = value;
    if (value == pointer::Custom && m_icon)
        viewport()->setCursor(*m_icon);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

bool QtListView::setMouseIcon(const std::string& path)
{
    QPixmap pixmap;
    if (!pixmap.load(toQ(path))) {
        m_icon.reset();
        return false;
    }
    // The hotspot is the image's top-left corner.
    m_icon = QCursor(pixmap, 0, 0);
    return true;
}

bool QtListView::event(QEvent* event)
{
    // A modal box opening, or another window taking the activation, while a
    // button is down over the list gets that button's release: the list
    // would stay in its drag and reorder on mere hovering.
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate)
        endLostPress();
    return QTreeWidget::event(event);
}

void QtListView::endLostPress()
{
    // exchange clears the recorded button first, so the mouse-up is sent only once; modifiers are
    // reported as 0 and the position is the last one seen.
    const Qt::MouseButton button = std::exchange(m_pressed, Qt::NoButton);
    if (button == Qt::NoButton)
        return;
    deliver([&](Form1Events& e) {
        e.ListView1_MouseUp(vbButton(button), 0, m_lastPoint.x(), m_lastPoint.y());
    });
}

void QtListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Stored before the handlers run, for endLostPress.
    m_pressed = event->button();
    m_lastPoint = p;
    const bool onItem = itemAt(p) != nullptr;
    // A press on the blank area keeps the selected item: Delete and a
    // double click there still act on it.
    if (onItem)
        QTreeWidget::mousePressEvent(event);
    // MouseDown goes first, then ItemClick, and ItemClick only when the press was on an item.
    deliver([&](Form1Events& e) {
        e.ListView1_MouseDown(vbButton(event->button()), vbShift(event->modifiers()), p.x(), p.y());
    });
    if (onItem)
        deliver([](Form1Events& e) { e.ListView1_ItemClick(); });
}

void QtListView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with a button down belong to the drag-reorder; the view's own
    // drag-selection would fight it.
    if (event->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    // Kept for endLostPress, which has no event of its own to read a position from.
    m_lastPoint = p;
    deliver([&](Form1Events& e) {
        e.ListView1_MouseMove(vbButtons(event->buttons()), vbShift(event->modifiers()), p.x(),
                              p.y());
    });
}

void QtListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared first, so a later deactivation does not report this button again.
    m_pressed = Qt::NoButton;
    QTreeWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    m_lastPoint = p;
    deliver([&](Form1Events& e) {
        e.ListView1_MouseUp(vbButton(event->button()), vbShift(event->modifiers()), p.x(), p.y());
    });
}

void QtListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    deliver([](Form1Events& e) { e.ListView1_DblClick(); });
}

void QtListView::keyPressEvent(QKeyEvent* event)
{
    const int code = vbKeyCode(event->key());
    // The handler sees the key before the view moves the selection or scrolls for it.
    deliver([&](Form1Events& e) { e.ListView1_KeyDown(code, vbShift(event->modifiers())); });
    QTreeWidget::keyPressEvent(event);
}

void QtListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entry uses the same test as each move, so a drag the handler refuses is refused from the
    // start.
    dragMoveEvent(event);
}

void QtListView::dragMoveEvent(QDragMoveEvent* event)
{
    bool accept = false;
    const bool offersFiles = !localFilePaths(event->mimeData()).empty();
    // With no handler set, accept stays false and the drag is refused.
    deliver([&](Form1Events& e) { accept = e.ListView1_OLEDragOver(offersFiles); });
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QtListView::dropEvent(QDropEvent* event)
{
    const auto paths = localFilePaths(event->mimeData());
    // Text, images and remote URLs carry no local paths, so such a drop is ignored here whatever
    // dragMoveEvent decided.
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    deliver([&](Form1Events& e) { e.ListView1_OLEDragDrop(paths); });
}

} // namespace dv
