#include "platform/qt/QtListMenu.h"

#include "platform/qt/QtConvert.h"
#include "platform/qt/QtListView.h"

#include <QKeyEvent>

namespace dv {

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

    m_list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The commands act on the item the menu was opened on.
        if (QTreeWidgetItem* item = m_list.itemAt(point))
            m_list.setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        popup(point);
    });
    m_list.installEventFilter(this);
}

QAction* QtListMenu::add(const char* objectName, const QString& text, const QKeySequence& keys,
                         std::function<void()>& command)
{
    auto* action = m_menu.addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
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
    m_menu.popup(m_list.viewport()->mapToGlobal(viewportPoint));
}

bool QtListMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            // At the current item, as a keyboard user expects.
            QPoint at(4, 4);
            if (QTreeWidgetItem* item = m_list.currentItem())
                at = m_list.visualItemRect(item).center();
            popup(at);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dv
