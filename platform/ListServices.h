#pragma once

// The interfaces behind the list's extra commands (sorting, pruning, list
// files, document checks, undo). They sit beside the window's own
// interfaces so the commands stay plain C++; Qt and POSIX implement them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dv {

// Facts about the files the list names. Never throws for a missing file.
class FileDetails {
public:
    virtual ~FileDetails() = default;
    // The path with every link and "." or ".." resolved; none when missing.
    virtual std::optional<std::string> realPath(const std::string& path) = 0;
    // Last modification in nanoseconds since the epoch; none when missing.
    virtual std::optional<std::int64_t> modifiedTime(const std::string& path) = 0;
    // Whether anything is there under the path (a link counts as its target).
    virtual bool exists(const std::string& path) = 0;
    // Whole-file reads and writes of a list file; Failure 53, 70 or 76.
    virtual std::string readFile(const std::string& path) = 0;
    virtual void writeFile(const std::string& path, const std::string& bytes) = 0;
};

// Compares file names as people read them, in the user's language:
// "Chapter 2" before "Chapter 10", case and accents only breaking ties.
class NameCollator {
public:
    virtual ~NameCollator() = default;
    // Negative, zero or positive, like strcmp.
    virtual int compare(const std::string& a, const std::string& b) const = 0;
};

// Why a document cannot be merged; None clears a mark.
enum class DocumentProblem {
    None,
    Missing,
    PasswordProtected,
    Damaged,
    NotADocument,
    MergeFailed,
    // Merged, but part of it could not travel: a warning, not a failure.
    MergedWithLosses,
    // Nothing is known of the document: the office could not be reached.
    OfficeUnavailable,
};

// Marks shown beside the items that name a document. A mark belongs to the
// path, so it follows the item through moves, drags and undo; the item's
// text stays the path.
class DocumentMarks {
public:
    virtual ~DocumentMarks() = default;
    virtual void setMark(const std::string& path, DocumentProblem problem,
                         const std::string& note) = 0;
    virtual DocumentProblem mark(const std::string& path) const = 0;
    virtual void clearMarks() = 0;
};

// One undo stack for every edit of the list. Each step restores a whole
// state of the list; the first redo happens before push (the edit is done).
class EditHistory {
public:
    virtual ~EditHistory() = default;
    virtual void push(const std::string& label, std::function<void()> undo,
                      std::function<void()> redo) = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// Progress of a long list command with a way to cancel it.
class TaskProgress {
public:
    virtual ~TaskProgress() = default;
    virtual void start(const std::string& title, int total) = 0;
    // Shows "done of total"; false once the user asked to cancel.
    virtual bool advance(int done, const std::string& caption) = 0;
    virtual void finish() = 0;
};

// The dialogs of the list commands. Empty text when cancelled.
class ListDialogs {
public:
    virtual ~ListDialogs() = default;
    virtual std::string saveListFileName(const std::string& startFolder) = 0;
    virtual std::string openListFileName(const std::string& startFolder) = 0;
    // The last run's lines, with a way to copy them as text.
    virtual void showRunReport(const std::vector<std::string>& lines) = 0;
};

// Opening a document for the user to look at, and showing it among its
// folder's files.
class DocumentViewer {
public:
    virtual ~DocumentViewer() = default;
    // Visible and read-only, in the office.
    virtual void openReadOnly(const std::string& path) = 0;
    virtual void showInFileManager(const std::string& path) = 0;
};

} // namespace dv
