#pragma once

// The connection itself, with UNO types: for the adapters, and for tests and
// the benchmark that talk to the office directly.

#include "platform/Failure.h"
#include "platform/uno/UnoOffice.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace dv::uno {

namespace css = com::sun::star;

std::string toUtf8(const rtl::OUString& text);
rtl::OUString fromUtf8(const std::string& text);

// A named argument of a UNO call.
css::beans::PropertyValue property(const char* name, const css::uno::Any& value);

// Closes a document (or disposes what cannot be closed), swallowing what a
// dead office or a vetoed close throws: used on every way out.
void closeQuietly(const css::uno::Reference<css::lang::XComponent>& document) noexcept;

// file:// URL of a local path (made absolute first).
rtl::OUString fileUrlOfPath(const std::string& path);

// The program's own UNO context; created once and kept for the process.
css::uno::Reference<css::uno::XComponentContext> localContext();

// How Documents.Open loads an input: hidden, read-only, macros never run,
// links not updated, the office's questions put to the given handler.
css::uno::Sequence<css::beans::PropertyValue>
inputLoadArguments(const css::uno::Reference<css::task::XInteractionHandler>& handler);

class OfficeConnection {
public:
    explicit OfficeConnection(OfficeSettings settings);
    ~OfficeConnection();
    OfficeConnection(const OfficeConnection&) = delete;
    OfficeConnection& operator=(const OfficeConnection&) = delete;

    // The office's component context over a live bridge: the one already
    // held when it still answers, otherwise a new connection, starting the
    // office when nothing answers. Throws Failure 429 when that fails.
    css::uno::Reference<css::uno::XComponentContext> context();

    // Connects to an office already listening; no start. Empty when none.
    css::uno::Reference<css::uno::XComponentContext> tryConnect();

    const OfficeSettings& settings() const { return m_settings; }
    std::string unoUrl() const;
    std::string acceptString() const;

private:
    void startOffice();
    void reapChildren();

    OfficeSettings m_settings;
    css::uno::Reference<css::uno::XComponentContext> m_remote;
    std::vector<pid_t> m_children;
};

// Runs an office call, turning what UNO throws into a Failure.
[[noreturn]] void rethrowUnoException();

template <class F>
decltype(auto) unoCall(F&& call)
{
    try {
        return std::forward<F>(call)();
    } catch (const Failure&) {
        throw;
    } catch (const css::uno::Exception&) {
        rethrowUnoException();
    }
}

} // namespace dv::uno
