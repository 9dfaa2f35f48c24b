/*
 * Declares test doubles for the list commands' service interfaces. Each records what it was asked
 * in public fields that a test reads afterwards, and takes its answers from fields the test sets
 * beforehand. The history keeps its steps private and shows a test only the labels of the steps
 * that are done.
 */
#pragma once

// Fakes of the list commands' services.

#include "platform/ListServices.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dv::fake {

// Byte order after folding ASCII case: enough to tell a sort happened.
class FakeCollator : public NameCollator {
public:
    int compare(const std::string& a, const std::string& b) const override;
};

class FakeMarks : public DocumentMarks {
public:
    void setMark(const std::string& path, DocumentProblem problem,
                 const std::string& note) override;
    DocumentProblem mark(const std::string& path) const override;
    void clearMarks() override { marks.clear(); }
    // Path to its problem and note; only paths with a problem are kept, since setting None erases
    // the entry.
    std::map<std::string, std::pair<DocumentProblem, std::string>> marks;
};

// A plain undo stack: steps below the index are done.
class FakeHistory : public EditHistory {
public:
    void push(const std::string& label, std::function<void()> undo,
              std::function<void()> redo) override;
    bool canUndo() const override { return m_index > 0; }
    // Steps from the index up are the undone ones, which redo replays in order.
    bool canRedo() const override { return m_index < m_steps.size(); }
    void undo() override;
    void redo() override;
    std::vector<std::string> labels() const;

private:
    // One pushed action: its label and the two callbacks undo() and redo() run.
    struct Step {
        std::string label;
        std::function<void()> undo;
        std::function<void()> redo;
    };
    std::vector<Step> m_steps;
    // Count of done steps, and also the position of the next step to redo.
    std::size_t m_index = 0;
};

class FakeTaskProgress : public TaskProgress {
public:
    void start(const std::string& title, int total) override;
    bool advance(int done, const std::string& caption) override;
    void finish() override { ++finished; }
    // Stays -1 until start() is called, so a test can tell whether it was.
    int total = -1;
    std::vector<std::string> captions;
    // Counts finish() calls, so a test can check that exactly one was made.
    int finished = 0;
    // Cancelled once this many documents were done, if set.
    int cancelAfter = -1;
};

class FakeListDialogs : public ListDialogs {
public:
    std::string saveListFileName(const std::string& startFolder) override;
    std::string openListFileName(const std::string& startFolder) override;
    void showRunReport(const std::vector<std::string>& lines) override { report = lines; }
    // Returned by both file-name dialogs; the folders they were opened on gather in startFolders,
    // one per call.
    std::string nextName;
    std::vector<std::string> startFolders;
    std::vector<std::string> report;
};

class FakeViewer : public DocumentViewer {
public:
    void openReadOnly(const std::string& path) override { opened.push_back(path); }
    void showInFileManager(const std::string& path) override { shown.push_back(path); }
    std::vector<std::string> opened;
    std::vector<std::string> shown;
};

} // namespace dv::fake
