#pragma once

// The list's context menu: opened by a right-click, the Menu key or
// Shift+F10; its shortcuts work anywhere in the window.

#include <QMenu>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace dv {

class QtListView;

struct ListMenuCommands {
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> sortByName;
    std::function<void()> sortByDateModified;
    std::function<void()> reverseOrder;
    std::function<void()> removeDuplicates;
    std::function<void()> removeMissingFiles;
    std::function<void()> openDocument;
    std::function<void()> showInFileManager;
    std::function<void()> saveListAs;
    std::function<void()> openList;
    std::function<void()> checkDocuments;
    std::function<void()> lastRunReport;
    std::function<void()> mergeOptions;
};

class QtListMenu : public QObject {
public:
    QtListMenu(QtListView& list, QWidget& window, ListMenuCommands commands);

    QMenu& menu() { return m_menu; }
    // Opens the menu at a point of the list's viewport.
    void popup(const QPoint& viewportPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(const char* objectName, const QString& text, const QKeySequence& keys,
                 std::function<void()>& command);

    QtListView& m_list;
    QWidget& m_window;
    ListMenuCommands m_commands;
    // Without a parent: this object is the list's child and owns the menu.
    QMenu m_menu;
    // Where a right-button press went down: a release over an unmoved list opens the menu.
    struct PressedItem {
        int row = -1;
        QString text;
    };
    std::optional<PressedItem> m_rightPress;
};

} // namespace dv
