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

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <type_traits>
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
    // office when nothing answers. After the office was lost (it died,
    // stopped answering or could not be started) only a caller that begins
    // a run may try again (`mayStartAfterLoss`); others fail at once, so the
    // rest of a run neither waits for nor pops up a new office. Throws Failure 429 when no
    // office can be reached, 462 when one was started but did not answer in time.
    css::uno::Reference<css::uno::XComponentContext> context(bool mayStartAfterLoss = true);

    // Connects to an office already listening; no start. Empty when none.
    css::uno::Reference<css::uno::XComponentContext> tryConnect();

    // Makes one office operation on the worker thread, with the time limit
    // of the settings, turning what UNO throws into a Failure. A call that
    // finds the document it works on closed while the office still answers
    // fails with `closedMessage`.
    template <class F>
    decltype(auto) call(F&& operation, const char* closedMessage = "The document was closed")
    {
        using Result = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<Result>) {
            runCall([&] { operation(); }, closedMessage);
        } else {
            Result result{};
            runCall([&] { result = operation(); }, closedMessage);
            return result;
        }
    }

    // Gives the office up: an office this connection started is killed with
    // its whole process group, the bridge to any other is disposed, so that
    // pending calls return. Later calls fail until a run starts a new office.
    void abandon() noexcept;

    const OfficeSettings& settings() const { return m_settings; }
    std::string unoUrl() const;
    std::string acceptString() const;

private:
    void runCall(const std::function<void()>& operation, const char* closedMessage);
    bool answers() noexcept;
    css::uno::Reference<css::uno::XComponentContext> connectWatched();
    css::uno::Reference<css::uno::XComponentContext> connectOrStart();
    Failure stoppedAnswering();
    void startOffice();
    void reapChildren();
    void killStartedOffices() noexcept;

    OfficeSettings m_settings;
    css::uno::Reference<css::uno::XComponentContext> m_remote;
    css::uno::Reference<css::lang::XComponent> m_bridge;
    // The process groups of the offices this connection started.
    std::vector<pid_t> m_children;
    // Why no office can be had until a run starts a new one: it died, stopped
    // answering or could not be started.
    std::optional<Failure> m_unavailable;
};

// Inside a catch block: what UNO threw, again as a Failure in a user's words.
[[noreturn]] void rethrowUnoException();

} // namespace dv::uno
