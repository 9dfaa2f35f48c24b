/*
 * Implements the fakes' behaviour: a case-folding comparison, a mark table that forgets paths set
 * back to no problem, an undo stack that drops undone steps on a new push, a progress sink that
 * can report cancellation, and dialogs that answer with one preset name.
 */
#include "tests/fakes/ListFakes.h"

#include <algorithm>
#include <cctype>

namespace dv::fake {

int FakeCollator::compare(const std::string& a, const std::string& b) const
{
    // Takes its string by value so the callers' strings stay untouched; the unsigned char cast
    // keeps tolower defined for bytes above 127.
    auto fold = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    return fold(a).compare(fold(b));
}

void FakeMarks::setMark(const std::string& path, DocumentProblem problem, const std::string& note)
{
    // Setting None removes the entry, so the map only holds paths with a problem and mark() falls
    // back to None for every other path.
    if (problem == DocumentProblem::None)
        marks.erase(path);
    else
        marks[path] = {problem, note};
}

DocumentProblem FakeMarks::mark(const std::string& path) const
{
    const auto it = marks.find(path);
    return it == marks.end() ? DocumentProblem::None : it->second.first;
}

void FakeHistory::push(const std::string& label, std::function<void()> undo,
                       std::function<void()> redo)
{
    // Drops undone steps first: with three steps and two undone (index 1), a push leaves two steps
    // and index 2, so redo has nothing left.
    m_steps.resize(m_index);
    m_steps.push_back(Step{label, std::move(undo), std::move(redo)});
    m_index = m_steps.size();
}

void FakeHistory::undo()
{
    m_steps.at(--m_index).undo();
}

void FakeHistory::redo()
{
    m_steps.at(m_index++).redo();
}

std::vector<std::string> FakeHistory::labels() const
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < m_index; ++i)
        out.push_back(m_steps[i].label);
    return out;
}

void FakeTaskProgress::start(const std::string&, int total)
{
    this->total = total;
}

bool FakeTaskProgress::advance(int done, const std::string& caption)
{
    captions.push_back(caption);
    // With cancelAfter 2, done 0 and 1 go on and done 2 reports cancellation; the default -1 never
    // cancels.
    return cancelAfter < 0 || done < cancelAfter;
}

std::string FakeListDialogs::saveListFileName(const std::string& startFolder)
{
    startFolders.push_back(startFolder);
    return nextName;
}

std::string FakeListDialogs::openListFileName(const std::string& startFolder)
{
    startFolders.push_back(startFolder);
    return nextName;
}

} // namespace dv::fake
