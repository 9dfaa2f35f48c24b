/*
 * Keeps the list's undo steps as snapshots of its paths and selected row. A Recording snapshots
 * the list when it is made and raises the depth counter, so edits that arrive meanwhile join it.
 * When it ends, it pushes a step if the paths changed. A span gathers a drag's many changes under
 * one label. Its before-snapshot restarts whenever a step is pushed or an undo or redo runs, so
 * each step covers only the changes made since.
 */
#include "filelist/ListEditRecorder.h"

#include <memory>
#include <utility>

namespace dv {

ListEditRecorder::Recording::Recording(ListEditRecorder& recorder, const std::string& label)
    : m_recorder(recorder), m_label(label), m_before(recorder.take())
{
    ++m_recorder.m_depth;
}

ListEditRecorder::Recording::~Recording()
{
    --m_recorder.m_depth;
    // Also when the edit failed half-way: what changed must be undoable.
    try {
        m_recorder.pushIfChanged(m_label, std::move(m_before));
        // The open span restarts after this edit, so the span's next step does not contain this
        // edit a second time.
        if (m_recorder.m_span)
            m_recorder.m_span->before = m_recorder.take();
    } catch (...) {
        // Out of memory: the edit stays, without an undo step.
    }
}

ListEditRecorder::State ListEditRecorder::take() const
{
    State state;
    const int n = m_list.count();
    state.paths.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        state.paths.push_back(m_list.text(i));
    if (m_list.hasSelection())
        state.selected = m_list.selectedPosition();
    return state;
}

void ListEditRecorder::restore(const State& state)
{
    m_list.clear();
    for (const auto& path : state.paths)
        m_list.add(path);
    // A selected row beyond the restored count is left unselected.
    if (state.selected && *state.selected <= m_list.count()) {
        m_list.select(*state.selected);
        m_list.ensureVisible(*state.selected);
    }
}

void ListEditRecorder::pushIfChanged(const std::string& label, State before)
{
    State after = take();
    // A change of the selection alone pushes no step.
    if (after.paths == before.paths)
        return;
    // Both closures share ownership of the pair, so the snapshots live as long as the history
    // keeps the step.
    auto shared = std::make_shared<std::pair<State, State>>(std::move(before), std::move(after));
    m_history.push(
        label, [this, shared] { restore(shared->first); },
        [this, shared] { restore(shared->second); });
}

void ListEditRecorder::openSpan(const std::string& label)
{
    // No span opens while a recording runs or while another span is already open.
    if (m_depth > 0 || m_span)
        return;
    m_span = Span{label, take()};
}

void ListEditRecorder::closeSpanStep()
{
    if (!m_span)
        return;
    // The span's changes so far become one step, and its snapshot restarts from the current list.
    pushIfChanged(m_span->label, m_span->before);
    m_span->before = take();
}

void ListEditRecorder::closeSpan()
{
    closeSpanStep();
    m_span.reset();
}

void ListEditRecorder::undo()
{
    // Undo is refused during an edit; pending span changes become a step first, so this undo takes
    // them back.
    if (m_depth > 0)
        return;
    closeSpanStep();
    if (m_history.canUndo())
        m_history.undo();
    if (m_span)
        m_span->before = take();
}

void ListEditRecorder::redo()
{
    if (m_depth > 0)
        return;
    closeSpanStep();
    if (m_history.canRedo())
        m_history.redo();
    if (m_span)
        m_span->before = take();
}

} // namespace dv
