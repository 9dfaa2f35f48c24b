#pragma once

// Puts every edit of the list on the undo stack as the list before and
// after it, whichever handler made it.

#include "platform/Interfaces.h"
#include "platform/ListServices.h"

#include <optional>
#include <string>
#include <vector>

namespace dv {

class ListEditRecorder {
public:
    ListEditRecorder(ListControl& list, EditHistory& history) : m_list(list), m_history(history) {}
    ListEditRecorder(const ListEditRecorder&) = delete;
    ListEditRecorder& operator=(const ListEditRecorder&) = delete;

    // Runs one edit. Edits made while another one runs (the folder walk
    // lets the message loop run) become part of it: one undo step.
    template <class F>
    void record(const std::string& label, F&& edit)
    {
        if (m_depth > 0) {
            edit();
            return;
        }
        closeSpanStep();
        Recording recording(*this, label);
        edit();
    }

    // A drag-reorder spans many events: its swaps become one step when it
    // ends (or sooner, when another edit comes in between).
    void openSpan(const std::string& label);
    void closeSpan();
    bool spanOpen() const { return m_span.has_value(); }

    // False while an edit is under way.
    bool idle() const { return m_depth == 0; }
    void undo();
    void redo();

private:
    struct State {
        std::vector<std::string> paths;
        std::optional<int> selected;
    };
    struct Span {
        std::string label;
        State before;
    };
    class Recording {
    public:
        Recording(ListEditRecorder& recorder, const std::string& label);
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;

    private:
        ListEditRecorder& m_recorder;
        std::string m_label;
        State m_before;
    };

    State take() const;
    void restore(const State& state);
    // Pushes a step when the list changed since before.
    void pushIfChanged(const std::string& label, State before);
    void closeSpanStep();

    ListControl& m_list;
    EditHistory& m_history;
    int m_depth = 0;
    std::optional<Span> m_span;
};

} // namespace dv
