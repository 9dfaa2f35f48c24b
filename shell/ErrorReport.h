#pragma once

// The one error report and the numbered-step mechanism every reporting
// procedure shares: a failing step is reported with the procedure text and
// its number, and the procedure goes on with its next step.

#include "platform/Failure.h"
#include "platform/Interfaces.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace dv {

inline constexpr std::string_view kSupportAddress = "support@docuvane.org";
inline constexpr std::string_view kErrorTitle = "Application Error";

// The report's text: description, CR LF, procedure text, "at line ", step,
// two bare CRs, and the request to send a screenshot.
std::string applicationErrorText(std::string_view procedureText, int step,
                                 std::string_view description);

// Shows the report (style 48, title "Application Error") and returns once
// the user has confirmed it.
void ReportApplicationError(Dialogs& dialogs, std::string_view procedureText, int step,
                            std::string_view description);

// Turns whatever a step threw into a failure with a number and a description.
Failure toFailure(std::exception_ptr error);

// One run of a reporting procedure. Each numbered statement goes through
// step() or test(); a failure inside (also in a called procedure) is
// reported under this procedure's text and that number, and execution goes
// on with the next statement.
class Procedure {
public:
    // Return true to take the failure over: nothing is reported and every
    // later statement of the procedure is skipped.
    using Interceptor = std::function<bool(const Failure&)>;

    Procedure(Dialogs& dialogs, std::string_view procedureText, Interceptor interceptor = {})
        : m_dialogs(dialogs), m_text(procedureText), m_interceptor(std::move(interceptor))
    {
    }

    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // Runs a statement. Returns whether it completed.
    template <class F>
    bool step(int number, F&& statement)
    {
        if (m_ended)
            return false;
        try {
            std::forward<F>(statement)();
            return true;
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            fail(number, std::current_exception());
            return false;
        }
    }

    // Runs a statement that yields a value; the fallback when it failed.
    template <class F, class T = std::invoke_result_t<F>>
    T value(int number, F&& statement, T fallback)
    {
        if (m_ended)
            return fallback;
        try {
            return std::forward<F>(statement)();
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            fail(number, std::current_exception());
            return fallback;
        }
    }

    // The test of a conditional statement. A failed test counts as passed,
    // so the statement it guards runs next; callers phrase the condition so
    // that true is the branch the resumption takes.
    template <class F>
    bool test(int number, F&& condition)
    {
        if (m_ended)
            return false;
        try {
            return static_cast<bool>(std::forward<F>(condition)());
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            fail(number, std::current_exception());
            return !m_ended;
        }
    }

    // True once an interceptor took a failure over.
    bool ended() const { return m_ended; }
    int failures() const { return m_failures; }
    // The step and description of the last failure reported; step 0 before any.
    struct FailedStep {
        int step = 0;
        std::string description;
    };
    const FailedStep& lastFailure() const { return m_lastFailure; }

private:
    void fail(int number, std::exception_ptr error);

    Dialogs& m_dialogs;
    std::string m_text;
    Interceptor m_interceptor;
    bool m_ended = false;
    int m_failures = 0;
    FailedStep m_lastFailure;
};

} // namespace dv
