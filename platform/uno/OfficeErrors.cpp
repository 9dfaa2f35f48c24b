/*
 * Turns what UNO throws into Failures in a user's words. officeMessage cuts the source location
 * the office appends to its messages. rethrowUnoException, called inside a catch block, maps a
 * disposed object to the office's loss and any other UNO exception to an automation error carrying
 * that cleaned message.
 */
#include "platform/uno/OfficeErrors.h"

#include "platform/Failure.h"
#include "platform/uno/UnoValues.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cppuhelper/exc_hlp.hxx>

namespace dv::uno {

std::string officeMessage(const rtl::OUString& message)
{
    std::string text = toUtf8(message);
    // The office appends where in its own sources the error arose: of no use to a user.
    for (const char* marker : {" at ./", " at /"}) {
        if (const auto at = text.find(marker); at != std::string::npos)
            text.erase(at);
    }
    // After the cut, trailing spaces and colons go too, so "Cannot load: at /src/x" ends as
    // "Cannot load".
    while (!text.empty() && (text.back() == ' ' || text.back() == ':'))
        text.pop_back();
    return text;
}

[[noreturn]] void rethrowUnoException()
{
    try {
        throw;
    } catch (const css::lang::DisposedException&) {
        throw failureOf(FailureKind::OfficeGone);
    } catch (const css::uno::Exception& e) {
        std::string message = officeMessage(e.Message);
        // When nothing of the message is left, the exception's UNO type name is reported instead.
        if (message.empty())
            message = "The office reported an error (" +
                      toUtf8(cppu::getCaughtException().getValueTypeName()) + ")";
        throw Failure(err::AutomationError, message);
    }
}

} // namespace dv::uno
