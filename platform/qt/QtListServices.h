#pragma once

// Qt implementations of the list commands' services: the natural-order
// collator, the undo stack, the progress dialog, the list-file and report
// dialogs, and opening a document for the user.

#include "platform/ListServices.h"

#include <QCollator>
#include <QUndoStack>

#include <memory>

class QProgressDialog;
class QWidget;

namespace dv {

// The user's locale, digits compared as numbers, case only breaking ties.
class QtNameCollator : public NameCollator {
public:
    QtNameCollator();
    int compare(const std::string& a, const std::string& b) const override;

private:
    QCollator m_collator;
};

class QtEditHistory : public EditHistory {
public:
    // Each step holds the whole list twice: a long list must not make the
    // history grow without end.
    QtEditHistory() { m_stack.setUndoLimit(100); }
    void push(const std::string& label, std::function<void()> undo,
              std::function<void()> redo) override;
    bool canUndo() const override { return m_stack.canUndo(); }
    bool canRedo() const override { return m_stack.canRedo(); }
    void undo() override { m_stack.undo(); }
    void redo() override { m_stack.redo(); }
    QUndoStack& stack() { return m_stack; }

private:
    QUndoStack m_stack;
};

class QtTaskProgress : public TaskProgress {
public:
    explicit QtTaskProgress(QWidget* owner);
    ~QtTaskProgress() override;
    void start(const std::string& title, int total) override;
    bool advance(int done, const std::string& caption) override;
    void finish() override;

private:
    QWidget* m_owner;
    std::unique_ptr<QProgressDialog> m_dialog;
};

class QtListDialogs : public ListDialogs {
public:
    explicit QtListDialogs(QWidget* owner) : m_owner(owner) {}
    std::string saveListFileName(const std::string& startFolder) override;
    std::string openListFileName(const std::string& startFolder) override;
    void showRunReport(const std::vector<std::string>& lines) override;

private:
    QWidget* m_owner;
};

// The office program started with its viewing option, so the document
// opens read-only in a window; the file manager through the desktop.
class QtDocumentViewer : public DocumentViewer {
public:
    void openReadOnly(const std::string& path) override;
    void showInFileManager(const std::string& path) override;
};

} // namespace dv
