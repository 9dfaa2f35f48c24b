#pragma once

// The connection itself, with UNO types: for the adapters, and for tests and
// the benchmark that talk to the office directly.

#include "platform/Failure.h"
#include "platform/posix/OfficeProcess.h"
#include "platform/uno/OfficeErrors.h"
#include "platform/uno/UnoOffice.h"
#include "platform/uno/UnoValues.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace dv::uno {

namespace css = com::sun::star;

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

    // Every bridge is a generation of its own. Objects made over one are
    // never used over another: the runtime would map the new bridge's
    // objects onto the old, dead ones still held.
    std::uint64_t generation() const { return m_generation; }
    // Throws what the office's loss was when `generation` is over.
    void checkGeneration(std::uint64_t generation) const;
    // Runs `drop` whenever a generation ends (its bridge is given up), so
    // that holders of its objects let go of them before the next bridge
    // comes up. `drop` returns false once its holder is gone.
    void whenGenerationEnds(std::function<bool()> drop);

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

    // Gives the office up: the bridge is disposed, so that pending calls
    // return, and with `endOffice` an office this connection started is
    // killed with its whole process group. Later calls fail until a run
    // starts or reaches an office again.
    void abandon(bool endOffice) noexcept;

    // Whose the office in reach is, for what a call past its limit may do.
    OfficeOwner owner() const;

    const OfficeSettings& settings() const { return m_settings; }
    std::string unoUrl() const;
    std::string acceptString() const;

private:
    void runCall(const std::function<void()>& operation, const char* closedMessage);
    bool answers() noexcept;
    struct Connected {
        css::uno::Reference<css::uno::XComponentContext> remote;
        // The pipe answered but the bridge's objects came out dead.
        bool stale = false;
    };
    Connected connectWatched();
    css::uno::Reference<css::uno::XComponentContext> connectOrStart();
    Failure stoppedAnswering();
    void endGeneration() noexcept;
    // What a watched call of this connection does past its limit.
    void watch(WatchedCall& call);
    void startOffice();

    OfficeSettings m_settings;
    css::uno::Reference<css::uno::XComponentContext> m_remote;
    css::uno::Reference<css::lang::XComponent> m_bridge;
    std::uint64_t m_generation = 1;
    std::vector<std::function<bool()>> m_generationEnds;
    StartedOffices m_started;
    // Why no office can be had until a run starts a new one: it died, stopped
    // answering or could not be started.
    std::optional<Failure> m_unavailable;
    // What was decided when the last call outlasted its limit.
    TimeoutAction m_timeoutAction = TimeoutAction::LetGo;
    // How long the last call past its limit was waited for.
    std::chrono::milliseconds m_waited{0};
};

// The connection as the objects made over one generation of it see it: a
// call on them fails at once, as the office's loss, once that generation
// is over. Used like the pointer to the connection it stands for.
class BoundConnection {
public:
    explicit BoundConnection(std::shared_ptr<OfficeConnection> connection)
        : m_connection(std::move(connection)), m_generation(m_connection->generation())
    {
    }

    template <class F>
    decltype(auto) call(F&& operation, const char* closedMessage = "The document was closed") const
    {
        m_connection->checkGeneration(m_generation);
        return m_connection->call(std::forward<F>(operation), closedMessage);
    }

    const BoundConnection* operator->() const { return this; }
    OfficeConnection& connection() const { return *m_connection; }
    std::uint64_t generation() const { return m_generation; }

private:
    std::shared_ptr<OfficeConnection> m_connection;
    std::uint64_t m_generation;
};

} // namespace dv::uno
