/*
 * Builds the error report's text and shows it in a message box. It turns whatever a step threw
 * into a numbered Failure, which Procedure::fail then counts, records and reports under the
 * procedure's text. An interceptor can take the failure over instead.
 */
#include "shell/ErrorReport.h"

#include <new>

namespace dv {

std::string applicationErrorText(std::string_view procedureText, int step,
                                 std::string_view description)
{
    std::string text;
    text.append(description);
    text.append("\r\n");
    text.append(procedureText);
    text.append("at line ");
    text.append(std::to_string(step));
    text.append("\r\r");
    text.append("Please email screenshot of this message to ");
    text.append(kSupportAddress);
    return text;
}

void ReportApplicationError(Dialogs& dialogs, std::string_view procedureText, int step,
                            std::string_view description)
{
    dialogs.msgBox(applicationErrorText(procedureText, step, description),
                   mb::OkOnly + mb::Exclamation, std::string(kErrorTitle));
}

Failure toFailure(std::exception_ptr error)
{
    // Rethrowing is the only way to learn the exception_ptr's type; a Failure comes back
    // unchanged, with its own number.
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::bad_alloc&) {
        return Failure(7, "Out of memory");
    } catch (const std::exception& e) {
        return Failure(err::AutomationError, e.what());
    } catch (...) {
        return Failure(err::AutomationError, "Unknown error");
    }
}

void Procedure::fail(int number, std::exception_ptr error)
{
    const Failure failure = toFailure(error);
    // When the interceptor returns true, the failure is neither counted nor reported, and every
    // later step, value and test returns at once.
    if (m_interceptor && m_interceptor(failure)) {
        m_ended = true;
        return;
    }
    ++m_failures;
    m_lastFailure = FailedStep{number, failure.description()};
    try {
        ReportApplicationError(m_dialogs, m_text, number, failure.description());
    } catch (...) {
        // The report itself failed; nothing more can be told to the user.
    }
}

} // namespace dv
