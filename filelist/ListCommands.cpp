/*
 * Carries out the list's context-menu commands on the list control held in the environment. Each
 * edit reads the current paths, works out a new order or the rows to drop, and hands the change to
 * the recorder as one undo step. Sorting, pruning, the check, undo and redo do nothing while the
 * window shows the hourglass pointer. The document check opens each distinct path through its own
 * Word instance and records the outcome as a mark. The last-run report turns the run observer's
 * passes into marks and into lines, and the folder of the last list file is kept in the settings.
 */
#include "filelist/ListCommands.h"

#include "filelist/ListFile.h"
#include "platform/TextFileKind.h"
#include "shell/ErrorReport.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <set>

namespace dv {

namespace {
constexpr const char* kListCommandsTitle = "File List";
} // namespace

// --- Document checks ----------------------------------------------------------

DocumentProblem problemOf(const Failure& failure)
{
    // Both "file not found" and "path not found" mean the document is missing; kinds not listed
    // here fall through to the office test below.
    switch (failure.kind()) {
    case FailureKind::FileNotFound:
    case FailureKind::PathNotFound: return DocumentProblem::Missing;
    case FailureKind::PasswordProtected: return DocumentProblem::PasswordProtected;
    case FailureKind::Damaged: return DocumentProblem::Damaged;
    case FailureKind::NotADocument: return DocumentProblem::NotADocument;
    default: break;
    }
    // Says nothing about the document itself.
    if (isOfficeFailure(failure.kind()))
        return DocumentProblem::OfficeUnavailable;
    // Any other kind, neither listed above nor an office failure, is taken to mean the file is not
    // a document.
    return DocumentProblem::NotADocument;
}

// Existence is checked first, so a missing file gets its own message without starting an instance.
DocumentVerdict checkDocument(Env& env, FileDetails& files, const std::string& path)
{
    if (!files.exists(path))
        return {DocumentProblem::Missing, "File not found: " + path};
    try {
        // Each document gets a fresh instance; if creating it throws, the catch below turns that
        // failure into a verdict as well, classified by problemOf.
        const std::shared_ptr<WordApplication> word = env.word.createInstance();
        // Quit closes what the instance opened, also when the open failed
        // half-way; releasing it would too.
        struct QuitOnExit {
            WordApplication& word;
            ~QuitOnExit()
            {
                try {
                    word.quit();
                } catch (...) {
                    // Releasing the instance closes its documents all the same.
                }
            }
        } quit{*word};
        // The guard is built before this call, so quit runs whether the open returns or throws,
        // and its destructor swallows its own failure so nothing escapes while unwinding.
        word->DocumentsOpen(path);
        // An empty verdict has problem None and no reason, meaning the document can be merged.
        return {};
    } catch (...) {
        const Failure failure = toFailure(std::current_exception());
        return {problemOf(failure), failure.description()};
    }
}

// --- Last run report ----------------------------------------------------------------

void LastRunReport::runStarted()
{
    m_ran = true;
    // A new run forgets the earlier passes, but the marks they set stay until a pass of this run
    // rewrites them.
    m_passes.clear();
}

void LastRunReport::passEnded(const MergePass& pass)
{
    m_passes.push_back(pass);
    // Each pass rewrites its path's mark in one of three ways: merged with losses, merged cleanly
    // (None with an empty reason), or failed with its step number, e.g. "(step 3): ...".
    if (pass.merged && !pass.lost.empty())
        m_marks.setMark(pass.path, DocumentProblem::MergedWithLosses,
                        "Merged in the last run, but not all of it: " + pass.lost);
    else if (pass.merged)
        m_marks.setMark(pass.path, DocumentProblem::None, "");
    else
        m_marks.setMark(pass.path, DocumentProblem::MergeFailed,
                        "Not merged in the last run (step " + std::to_string(pass.failedStep) +
                            "): " + pass.failure);
}

std::vector<std::string> LastRunReport::lines() const
{
    // Before any run there is one explanatory line; a run that ended no pass yields no lines at
    // all.
    if (!m_ran)
        return {"No import has run yet."};
    std::vector<std::string> lines;
    for (const auto& pass : m_passes) {
        std::string line = (pass.merged ? "Merged: " : "Failed: ") + pass.path;
        if (!pass.lost.empty())
            line += " - not all of it: " + pass.lost;
        // A failedStep of 0 means no step failed, so no step part is added.
        if (pass.failedStep != 0)
            line += " - step " + std::to_string(pass.failedStep) + ": " + pass.failure;
        lines.push_back(std::move(line));
    }
    return lines;
}

// --- Helpers ------------------------------------------------------------------------

bool ListCommands::windowBusy() const
{
    // The hourglass is the busy sign; checkDocuments sets it for the duration of a check.
    return m_env.window.mousePointer() == pointer::Hourglass;
}

std::vector<std::string> ListCommands::paths() const
{
    std::vector<std::string> out;
    const int n = m_env.list.count();
    out.reserve(static_cast<std::size_t>(n));
    // List positions are 1-based, so the rows run from 1 to count.
    for (int i = 1; i <= n; ++i)
        out.push_back(m_env.list.text(i));
    return out;
}

std::optional<std::string> ListCommands::selectedPath() const
{
    if (!m_env.list.hasSelection())
        return std::nullopt;
    return m_env.list.text(m_env.list.selectedPosition());
}

void ListCommands::tell(const std::string& text)
{
    try {
        // Any failure to show the message is swallowed, so tell never throws to its caller.
        m_env.dialogs.msgBox(text, mb::OkOnly + mb::Exclamation, std::string(kListCommandsTitle));
    } catch (...) {
        // Nothing more can be told to the user.
    }
}

void ListCommands::reorder(const std::string& label, std::vector<std::string> order)
{
    // The lambda runs inside record, so it reads order by reference. Only rows whose text differs
    // are rewritten, and the loop stops at the shorter of the list and order.
    m_recorder.record(label, [&] {
        ListControl& list = m_env.list;
        // Texts change in place: the items, their count and the selected
        // row stay, only what they name moves.
        for (int i = 1; i <= list.count() && i <= static_cast<int>(order.size()); ++i)
            if (list.text(i) != order[static_cast<std::size_t>(i - 1)])
                list.setText(i, order[static_cast<std::size_t>(i - 1)]);
    });
}

template <class Drop>
void ListCommands::removeWhere(const std::string& label, Drop&& drop)
{
    // Every verdict is taken on the original list before anything is removed. Removal then runs
    // from the last row back, so earlier row numbers stay valid; e.g. gone = {false, true, true}
    // removes row 3, then row 2.
    const auto all = paths();
    std::vector<bool> gone(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        gone[i] = drop(i, all);
    m_recorder.record(label, [&] {
        for (std::size_t i = all.size(); i-- > 0;)
            if (gone[i])
                m_env.list.remove(static_cast<int>(i) + 1);
    });
}

// --- Order ------------------------------------------------------------------------------

void ListCommands::sortByName()
{
    if (windowBusy())
        return;
    auto order = paths();
    const NameCollator& collator = m_services.collator;
    // File names are compared first; only when the collator rates them equal do the full paths
    // decide. The stable sort keeps identical paths in their order.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        if (const int byName = collator.compare(FileNameOfPath(a), FileNameOfPath(b)))
            return byName < 0;
        return collator.compare(a, b) < 0;
    });
    reorder("Sort by Name", std::move(order));
}

void ListCommands::sortByDateModified()
{
    if (windowBusy())
        return;
    auto order = paths();
    // Each distinct path's time is read once here, not once per comparison; a duplicated path
    // keeps the value from its first occurrence.
    std::map<std::string, std::optional<std::int64_t>> times;
    for (const auto& path : order)
        times.try_emplace(path, m_services.files.modifiedTime(path));
    // Oldest first; files that are not there go last, in their order.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        const auto& ta = times.at(a);
        const auto& tb = times.at(b);
        // When either time is missing, a goes first only if a has a time and b has none. Two
        // missing times compare equal, so their order is kept.
        if (!ta || !tb)
            return ta.has_value() && !tb.has_value();
        return *ta < *tb;
    });
    reorder("Sort by Date Modified", std::move(order));
}

void ListCommands::reverseOrder()
{
    if (windowBusy())
        return;
    auto order = paths();
    std::reverse(order.begin(), order.end());
    reorder("Reverse Order", std::move(order));
}

// --- Pruning -----------------------------------------------------------------------------

void ListCommands::removeDuplicates()
{
    if (windowBusy())
        return;
    std::set<std::string> seen;
    removeWhere("Remove Duplicates", [&](std::size_t i, const std::vector<std::string>& all) {
        // One file under several spellings ("a/../b", links) is one file.
        const std::string key = m_services.files.realPath(all[i]).value_or(all[i]);
        // The set fills in list order, so the first spelling of each file stays and every later
        // one is dropped.
        return !seen.insert(key).second;
    });
}

void ListCommands::removeMissingFiles()
{
    if (windowBusy())
        return;
    removeWhere("Remove Missing Files", [&](std::size_t i, const std::vector<std::string>& all) {
        return !m_services.files.exists(all[i]);
    });
}

// --- The selected document -----------------------------------------------------------

void ListCommands::openSelectedDocument()
{
    const auto path = selectedPath();
    if (!path)
        return;
    try {
        m_services.viewer.openReadOnly(*path);
    } catch (...) {
        tell(toFailure(std::current_exception()).description());
    }
}

void ListCommands::showSelectedInFileManager()
{
    const auto path = selectedPath();
    if (!path)
        return;
    try {
        m_services.viewer.showInFileManager(*path);
    } catch (...) {
        tell(toFailure(std::current_exception()).description());
    }
}

// --- List files -----------------------------------------------------------------------------

std::string ListCommands::listFileFolder()
{
    try {
        // Any failure to read the setting just gives an empty start folder.
        return m_env.settings.getSetting(kSettingsApp, kSettingsSection, kKeyListFileFolder, "");
    } catch (...) {
        return "";
    }
}

void ListCommands::saveListAs()
{
    const std::string name = m_services.dialogs.saveListFileName(listFileFolder());
    // An empty name means the dialog was cancelled.
    if (name.empty())
        return;
    try {
        m_services.files.writeFile(name, formatListFile(paths()));
        // The folder is stored only after the write has succeeded.
        m_env.settings.saveSetting(kSettingsApp, kSettingsSection, kKeyListFileFolder,
                                   folderOfPath(name));
    } catch (...) {
        tell("The list could not be saved.\r" + toFailure(std::current_exception()).description());
    }
}

void ListCommands::openList()
{
    const std::string name = m_services.dialogs.openListFileName(listFileFolder());
    if (name.empty())
        return;
    std::vector<std::string> found;
    try {
        const std::string bytes = m_services.files.readFile(name);
        const FileContentVerdict verdict = classifyFileStart(bytes);
        // Only the start of the bytes is classified; a binary file is refused with the reason the
        // classifier gives.
        if (verdict.kind == FileContentKind::Binary) {
            tell(name + " is not a list of files: it holds " + verdict.reason + ".");
            return;
        }
        // Relative lines are resolved against the list file's own folder.
        found = parseListFile(bytes, folderOfPath(name));
    } catch (...) {
        tell("The list could not be read.\r" + toFailure(std::current_exception()).description());
        return;
    }
    try {
        m_env.settings.saveSetting(kSettingsApp, kSettingsSection, kKeyListFileFolder,
                                   folderOfPath(name));
    } catch (...) {
        // Only the next dialog's start folder is lost.
    }
    // Appended like every other way of adding; a missing file stays, marked.
    m_recorder.record("Open List", [&] {
        // The whole file has been parsed before this point, so a read or parse failure leaves the
        // list untouched.
        for (const auto& path : found)
            m_env.list.add(path);
    });
    // Marks are not part of the recorded list state (paths and selection), so undoing the open
    // leaves these marks set.
    for (const auto& path : found)
        if (!m_services.files.exists(path))
            m_services.marks.setMark(path, DocumentProblem::Missing, "File not found: " + path);
}

void ListCommands::appendFiles(const std::vector<std::string>& paths)
{
    // An empty hand-over records nothing.
    if (paths.empty())
        return;
    m_recorder.record("Add Files", [&] {
        for (const auto& path : paths)
            m_env.list.add(path);
    });
}

// --- Check documents ---------------------------------------------------------------

void ListCommands::checkDocuments()
{
    if (windowBusy())
        return;
    std::vector<std::string> unique;
    std::set<std::string> seen;
    // Duplicates are found by exact text here, not by real path as in removeDuplicates, and the
    // order of first sight is kept.
    for (auto& path : paths())
        if (seen.insert(path).second)
            unique.push_back(std::move(path));
    if (unique.empty())
        return;

    // Busy like the run, so the editing commands wait for the check.
    struct BusyWhileChecking {
        Window& window;
        TaskProgress& progress;
        // This is read when the guard is built, before the hourglass is set below, so every way
        // out, including the cancel return, restores the pointer the window had.
        int pointerBefore = window.mousePointer();
        ~BusyWhileChecking()
        {
            try {
                progress.finish();
                window.setMousePointer(pointerBefore);
            } catch (...) {
            }
        }
    } busy{m_env.window, m_services.progress};
    m_env.window.setMousePointer(pointer::Hourglass);
    m_services.progress.start("Checking documents", static_cast<int>(unique.size()));

    // The start of a check may reach the office again after it was lost,
    // as the start of a run does; the service manager is not kept.
    std::string officeProblem;
    try {
        // If this fails, the loop below never starts, because it runs only while officeProblem is
        // empty.
        m_env.office.createServiceManager();
    } catch (...) {
        officeProblem = toFailure(std::current_exception()).description();
    }
    for (std::size_t i = 0; i < unique.size() && officeProblem.empty(); ++i) {
        const std::string& path = unique[i];
        // A false return means the user cancelled; marks set so far stay, and the guard finishes
        // the progress.
        if (!m_services.progress.advance(static_cast<int>(i), "Checking: " + FileNameOfPath(path)))
            return;
        const DocumentVerdict verdict = checkDocument(m_env, m_services.files, path);
        // Without the office nothing can be said about this or any later document.
        if (verdict.problem == DocumentProblem::OfficeUnavailable)
            officeProblem = verdict.reason;
        else
            m_services.marks.setMark(path, verdict.problem, verdict.reason);
    }
    if (!officeProblem.empty()) {
        tell("The documents cannot be checked: the office is unavailable.\r" + officeProblem);
        return;
    }
    // The final advance to the total shows the check as complete.
    m_services.progress.advance(static_cast<int>(unique.size()), "");
}

void ListCommands::showLastRunReport()
{
    m_services.dialogs.showRunReport(m_report.lines());
}

// --- Undo ------------------------------------------------------------------------------

void ListCommands::undo()
{
    // Undo and redo are ignored while the window is busy.
    if (!windowBusy())
        m_recorder.undo();
}

void ListCommands::redo()
{
    if (!windowBusy())
        m_recorder.redo();
}

} // namespace dv
