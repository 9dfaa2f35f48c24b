#pragma once

// The list's context-menu commands: sorting, pruning, list files, the
// document check, the last run's report, and undo and redo. Every edit goes
// through the recorder, so it can be undone.

#include "filelist/ListEditRecorder.h"
#include "platform/Env.h"
#include "platform/ListServices.h"
#include "platform/RunObserver.h"

#include <string>
#include <vector>

namespace dv {

// Where the last list file was saved or opened, beside the window's settings.
inline constexpr const char* kKeyListFileFolder = "ListFileFolder";

struct ListServices {
    FileDetails& files;
    NameCollator& collator;
    DocumentMarks& marks;
    EditHistory& history;
    TaskProgress& progress;
    ListDialogs& dialogs;
    DocumentViewer& viewer;
};

// What stands in the way of merging one document; None when it can be.
struct DocumentVerdict {
    DocumentProblem problem = DocumentProblem::None;
    std::string reason;
};

// Opens the document hidden through the Word substitute, as the run would,
// and closes it again. Never throws.
DocumentVerdict checkDocument(Env& env, FileDetails& files, const std::string& path);

// The kind of problem a failure to open a document describes.
DocumentProblem problemOf(const Failure& failure);

// The passes of the last import run, as lines for the user.
class LastRunReport : public RunObserver {
public:
    explicit LastRunReport(DocumentMarks& marks) : m_marks(marks) {}
    void runStarted() override;
    void passEnded(const MergePass& pass) override;
    std::vector<std::string> lines() const;

private:
    DocumentMarks& m_marks;
    bool m_ran = false;
    std::vector<MergePass> m_passes;
};

class ListCommands {
public:
    ListCommands(Env env, ListServices services)
        : m_env(env), m_services(services), m_recorder(env.list, services.history),
          m_report(services.marks)
    {
    }

    void sortByName();
    void sortByDateModified();
    void reverseOrder();
    void removeDuplicates();
    void removeMissingFiles();
    void openSelectedDocument();
    void showSelectedInFileManager();
    void saveListAs();
    void openList();
    void checkDocuments();
    void showLastRunReport();
    void undo();
    void redo();
    // Files handed over on the command line (a desktop's "Open With"),
    // appended as one undo step.
    void appendFiles(const std::vector<std::string>& paths);

    ListEditRecorder& recorder() { return m_recorder; }
    LastRunReport& runReport() { return m_report; }

private:
    bool windowBusy() const;
    // Rewrites the list in a new order of its own paths, as one undo step.
    void reorder(const std::string& label, std::vector<std::string> paths);
    // Removes, as one undo step, the items for which drop(index) is true.
    template <class Drop>
    void removeWhere(const std::string& label, Drop&& drop);
    std::vector<std::string> paths() const;
    std::optional<std::string> selectedPath() const;
    void tell(const std::string& text);
    std::string listFileFolder();

    Env m_env;
    ListServices m_services;
    ListEditRecorder m_recorder;
    LastRunReport m_report;
};

} // namespace dv
