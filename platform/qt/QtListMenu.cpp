/*
 * Builds the list's context menu from a set of command callbacks and decides when to open it. Each
 * entry is also added to the main window, so its shortcut works while the menu is closed. An event
 * filter on the list's viewport tracks a right-button press and its release, and opens the menu
 * only if the press did not reorder the list. A filter on the list itself opens the menu from the
 * Menu key or Shift+F10. The menu is always placed from a point in viewport coordinates.
 */
#include "platform/qt/QtListMenu.h"

#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/QtConvert.h"
#include "platform/qt/QtListView.h"

#include <QKeyEvent>

namespace dv {

// The list is the QObject parent, so this object and its menu are deleted with the list. Entries
// appear in the order added, grouped by separators.
QtListMenu::QtListMenu(QtListView& list, QWidget& window, ListMenuCommands commands)
    : QObject(&list), m_list(list), m_window(window), m_commands(std::move(commands)), m_menu()
{
    m_menu.setObjectName("ListMenu");
    add("Undo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), m_commands.undo);
    add("Redo", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
        m_commands.redo);
    m_menu.addSeparator();
    add("SortByName", QStringLiteral("Sort by &Name"), QKeySequence(QStringLiteral("Ctrl+Alt+N")),
        m_commands.sortByName);
    add("SortByDate", QStringLiteral("Sort by &Date Modified"),
        QKeySequence(QStringLiteral("Ctrl+Alt+D")), m_commands.sortByDateModified);
    add("ReverseOrder", QStringLiteral("Re&verse Order"),
        QKeySequence(QStringLiteral("Ctrl+Alt+R")), m_commands.reverseOrder);
    m_menu.addSeparator();
    add("RemoveDuplicates", QStringLiteral("Remove Du&plicates"),
        QKeySequence(QStringLiteral("Ctrl+Alt+U")), m_commands.removeDuplicates);
    add("RemoveMissing", QStringLiteral("Remove &Missing Files"),
        QKeySequence(QStringLiteral("Ctrl+Alt+M")), m_commands.removeMissingFiles);
    m_menu.addSeparator();
    add("OpenDocument", QStringLiteral("&Open in Office (Read-Only)"),
        QKeySequence(QStringLiteral("Ctrl+Return")), m_commands.openDocument);
    add("ShowInFileManager", QStringLiteral("Show in &File Manager"),
        QKeySequence(QStringLiteral("Ctrl+Alt+F")), m_commands.showInFileManager);
    m_menu.addSeparator();
    add("SaveList", QStringLiteral("&Save List As..."), QKeySequence(QStringLiteral("Ctrl+S")),
        m_commands.saveListAs);
    add("OpenList", QStringLiteral("Open &List..."), QKeySequence(QStringLiteral("Ctrl+O")),
        m_commands.openList);
    m_menu.addSeparator();
    add("CheckDocuments", QStringLiteral("&Check Documents"),
        QKeySequence(QStringLiteral("Ctrl+K")), m_commands.checkDocuments);
    add("LastRunReport", QStringLiteral("Last Run &Report"), QKeySequence(QStringLiteral("Ctrl+R")),
        m_commands.lastRunReport);
    m_menu.addSeparator();
    add("MergeOptions", QStringLiteral("Merge &Options..."),
        QKeySequence(QStringLiteral("Ctrl+Alt+O")), m_commands.mergeOptions);

    // A right-button press starts a drag-reorder like any button, so the
    // menu opens on the release, and only when that press moved nothing.
    m_list.setContextMenuPolicy(Qt::PreventContextMenu);
    m_list.viewport()->installEventFilter(this);
    m_list.installEventFilter(this);
}

// The lambda holds a reference to the command stored in m_commands, which lives as long as this
// object; the connection is dropped with this object too. An empty command makes the entry do
// nothing.
QAction* QtListMenu::add(const char* objectName, const QString& text, const QKeySequence& keys,
                         std::function<void()>& command)
{
    auto* action = m_menu.addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    // With WindowShortcut and the action also added to the window, the key fires anywhere in that
    // window.
    action->setShortcutContext(Qt::WindowShortcut);
    // On the window too, so the shortcuts work while the menu is closed.
    m_window.addAction(action);
    connect(action, &QAction::triggered, this, [&command] {
        if (command)
            containHandlerFailure(command);
    });
    return action;
}

void QtListMenu::popup(const QPoint& viewportPoint)
{
    // mapToGlobal turns the viewport point into the screen position the menu expects.
    m_menu.popup(m_list.viewport()->mapToGlobal(viewportPoint));
}

bool QtListMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list.viewport() && (event->type() == QEvent::MouseButtonPress ||
                                         event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return QObject::eventFilter(watched, event);
        const QPoint point = mouse->position().toPoint();
        QTreeWidgetItem* item = m_list.itemAt(point);
        const QString text = item ? item->text(0) : QString();
        // The press records the row under the pointer (-1 over blank space) and its text, so the
        // release can tell whether a drag-reorder moved it.
        if (event->type() == QEvent::MouseButtonPress) {
            m_rightPress = PressedItem{item ? m_list.indexOfTopLevelItem(item) : -1, text};
        } else if (m_rightPress) {
            const PressedItem pressed = *m_rightPress;
            m_rightPress.reset();
            QTreeWidgetItem* then = m_list.topLevelItem(pressed.row);
            // Moved means the pressed row now holds a different text or no longer exists. A press
            // on blank space never counts as moved, so a right-click there opens the menu too.
            // Example: a press on row 2 "a.doc", a drag that puts "b.doc" at row 2, and the
            // release sees a different text and opens nothing.
            const bool moved = pressed.row >= 0 && (!then || then->text(0) != pressed.text);
            if (!moved) {
                // Let the list see its button-up first, then open the menu
                // on the item under the pointer.
                QTimer::singleShot(0, this, [this, point] {
                    // The item under the point is selected first, so commands that act on the
                    // current item act on the one clicked; over blank space the selection stays.
                    if (QTreeWidgetItem* under = m_list.itemAt(point))
                        m_list.setCurrentItem(under, 0, QItemSelectionModel::ClearAndSelect);
                    popup(point);
                });
            }
        }
        // Right-button events go on to the list unconsumed, so its drag-reorder still sees them.
        return QObject::eventFilter(watched, event);
    }
    if (watched == &m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers must match exactly: Shift+Menu or Ctrl+Shift+F10 do not open the menu.
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            // At the current item, as a keyboard user expects.
            QPoint at(4, 4);
            // visualItemRect is in viewport coordinates, as popup expects; with no current item
            // the menu opens near the viewport's top-left corner.
            if (QTreeWidgetItem* item = m_list.currentItem())
                at = m_list.visualItemRect(item).center();
            popup(at);
            // Consuming the key keeps the list from acting on it as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dv
