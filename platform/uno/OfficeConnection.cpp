#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace dv::uno {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// A positive number of seconds from the environment, or nothing.
std::optional<std::chrono::milliseconds> secondsFromEnvironment(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || !(seconds > 0))
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::string seconds(std::chrono::milliseconds duration)
{
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return std::to_string(whole < 1 ? 1 : whole) + (whole == 1 ? " second" : " seconds");
}

// How often a connection whose objects turn out to be dead is made again.
constexpr int kStaleBridgeAttempts = 3;

} // namespace

OfficeSettings OfficeSettings::fromEnvironment()
{
    OfficeSettings settings;
    settings.pipe = envOr("DOCUVANE_OFFICE_PIPE", settings.pipe);
    settings.program = envOr("DOCUVANE_SOFFICE", settings.program);
    settings.headless = !hasDisplay();
    if (const auto limit = secondsFromEnvironment("DOCUVANE_OFFICE_TIMEOUT"))
        settings.callTimeout = *limit;
    if (const auto limit = secondsFromEnvironment("DOCUVANE_OFFICE_START_TIMEOUT"))
        settings.startTimeout = *limit;
    return settings;
}

OfficeConnection::OfficeConnection(OfficeSettings settings) : m_settings(std::move(settings)) {}

OfficeConnection::~OfficeConnection()
{
    // The office outlives the program on purpose; only its exit status is collected.
    m_started.reap();
}

std::string OfficeConnection::unoUrl() const
{
    return "uno:pipe,name=" + m_settings.pipe + ";urp;StarOffice.ComponentContext";
}

std::string OfficeConnection::acceptString() const
{
    return "--accept=pipe,name=" + m_settings.pipe + ";urp;StarOffice.ComponentContext";
}

namespace {

// One attempt to reach the office over its pipe, owning all it touches so
// that a hung attempt can be left behind.
struct ConnectAttempt {
    std::mutex mutex;
    Reference<css::connection::XConnection> connection;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::lang::XComponent> bridge;
    // The pipe answered, but the office's objects came out dead or it went
    // away while the bridge came up: an office is there, so another try is
    // made instead of starting one.
    bool stale = false;
};

void connectOver(const std::string& pipe, ConnectAttempt& attempt)
{
    const Reference<css::uno::XComponentContext> local = localContext();
    Reference<css::connection::XConnection> connection;
    try {
        connection =
            css::connection::Connector::create(local)->connect(fromUtf8("pipe,name=" + pipe));
    } catch (const css::connection::NoConnectException&) {
        return;
    }
    {
        std::lock_guard lock(attempt.mutex);
        attempt.connection = connection;
    }
    Reference<css::lang::XComponent> disposable;
    try {
        Reference<css::bridge::XBridge> bridge =
            css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection, nullptr);
        disposable.set(bridge, css::uno::UNO_QUERY);
        Reference<css::uno::XComponentContext> remote(
            bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        // An office that is still starting may answer before its service
        // manager is ready.
        if (!remote->getServiceManager().is()) {
            if (disposable.is())
                disposable->dispose();
            return;
        }
        std::lock_guard lock(attempt.mutex);
        attempt.remote = remote;
        attempt.bridge = disposable;
    } catch (const css::uno::RuntimeException&) {
        try {
            if (disposable.is())
                disposable->dispose();
        } catch (...) {
        }
        std::lock_guard lock(attempt.mutex);
        attempt.stale = true;
    }
}

} // namespace

OfficeConnection::Connected OfficeConnection::connectWatched()
{
    auto attempt = std::make_shared<ConnectAttempt>();
    WatchedCall call;
    call.run = [attempt, pipe = m_settings.pipe] { connectOver(pipe, *attempt); };
    watch(call);
    // An office that accepts but never answers: closing the pipe ends the wait.
    call.onTimeout = [attempt] {
        std::lock_guard lock(attempt->mutex);
        try {
            if (attempt->connection.is())
                attempt->connection->close();
        } catch (...) {
        }
    };
    call.mayBeLeftBehind = true;
    if (!runWatched(call)) {
        abandon(m_timeoutAction == TimeoutAction::EndOffice);
        throw Failure(err::OfficeUnavailable,
                      "The office did not answer within " + seconds(m_waited),
                      FailureKind::Timeout);
    }
    std::lock_guard lock(attempt->mutex);
    if (attempt->remote.is())
        m_bridge = attempt->bridge;
    // Objects of a lost bridge may still be held somewhere: they are let go
    // of before the next try.
    if (attempt->stale)
        endGeneration();
    return {attempt->remote, attempt->stale};
}

Reference<css::uno::XComponentContext> OfficeConnection::tryConnect()
{
    return connectWatched().remote;
}

bool OfficeConnection::answers() noexcept
{
    if (!m_remote.is() || m_unavailable)
        return false;
    try {
        bool alive = false;
        WatchedCall call;
        call.run = [&alive, remote = m_remote] { alive = remote->getServiceManager().is(); };
        watch(call);
        return runWatched(call) && alive;
    } catch (...) {
        // The bridge is gone: the office died or was closed.
        return false;
    }
}

void OfficeConnection::checkGeneration(std::uint64_t generation) const
{
    if (generation == m_generation && !m_unavailable)
        return;
    if (m_unavailable)
        throw *m_unavailable;
    throw failureOf(FailureKind::OfficeGone);
}

void OfficeConnection::whenGenerationEnds(std::function<bool()> drop)
{
    m_generationEnds.push_back(std::move(drop));
}

void OfficeConnection::endGeneration() noexcept
{
    m_remote.clear();
    try {
        if (m_bridge.is())
            m_bridge->dispose();
    } catch (...) {
        // Already gone.
    }
    m_bridge.clear();
    ++m_generation;
    std::erase_if(m_generationEnds, [](const std::function<bool()>& drop) {
        try {
            return !drop();
        } catch (...) {
            return false;
        }
    });
}

Reference<css::uno::XComponentContext> OfficeConnection::context(bool mayStartAfterLoss)
{
    m_started.reap();
    if (m_remote.is()) {
        if (answers())
            return m_remote;
        if (!m_unavailable)
            m_unavailable = failureOf(FailureKind::OfficeGone);
        endGeneration();
    }
    if (m_unavailable && !mayStartAfterLoss)
        throw *m_unavailable;
    try {
        Reference<css::uno::XComponentContext> remote = connectOrStart();
        m_remote = remote;
        m_unavailable.reset();
        return m_remote;
    } catch (const Failure& failure) {
        m_unavailable = failure;
        throw;
    }
}

Reference<css::uno::XComponentContext> OfficeConnection::connectOrStart()
{
    try {
        // An office whose pipe answers is never taken for none: a bridge
        // whose objects came out dead is made again.
        Connected connected = connectWatched();
        for (int round = 1; connected.stale; ++round) {
            if (round >= kStaleBridgeAttempts)
                throw Failure(err::OfficeUnavailable,
                              "The office answers on its pipe but its objects cannot be reached",
                              FailureKind::OfficeGone);
            waitKeepingWindowPainted(m_settings.retryInterval);
            connected = connectWatched();
        }
        if (connected.remote.is())
            return connected.remote;
        // One start at a time: an office still coming up is waited for.
        if (m_started.empty())
            startOffice();
        const auto began = std::chrono::steady_clock::now();
        const auto deadline = began + m_settings.startTimeout;
        struct FinishedOnExit {
            OfficeStartWatch* watch;
            ~FinishedOnExit()
            {
                if (watch)
                    watch->finished();
            }
        } told{officeStartWatch()};
        for (;;) {
            waitKeepingWindowPainted(m_settings.retryInterval);
            if (told.watch &&
                !told.watch->stillWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - began))) {
                // Nothing of the user's can be in an office that never came up.
                m_started.killAll();
                throw failureOf(FailureKind::StartCancelled);
            }
            if (auto remote = connectWatched().remote; remote.is())
                return remote;
            // A second start hands its arguments to a running office and
            // ends with 0; anything else is a failed start.
            if (const auto status = m_started.endOfLast(); status && *status != 0)
                throw Failure(err::CannotCreateObject,
                              "The office could not be started: " + m_settings.program +
                                  " ended with status " + std::to_string(*status),
                              FailureKind::OfficeNotInstalled);
            if (std::chrono::steady_clock::now() >= deadline) {
                // Nothing is left behind to pile up with the next attempt.
                m_started.killAll();
                throw failureOf(FailureKind::OfficeNotStarted, {},
                                seconds(m_settings.startTimeout));
            }
        }
    } catch (const css::uno::Exception& e) {
        throw Failure(err::CannotCreateObject,
                      "Cannot connect to the office: " + officeMessage(e.Message),
                      FailureKind::OfficeGone);
    }
}

void OfficeConnection::runCall(const std::function<void()>& operation, const char* closedMessage)
{
    WatchedCall call;
    call.run = operation;
    watch(call);
    bool returned = false;
    try {
        returned = runWatched(call);
    } catch (const Failure&) {
        throw;
    } catch (const css::lang::DisposedException&) {
        // A closed document and a dead office both show as a disposed object.
        if (answers())
            throw failureOf(FailureKind::DocumentClosed, closedMessage);
        throw stoppedAnswering();
    } catch (const css::uno::RuntimeException&) {
        if (!answers())
            throw stoppedAnswering();
        rethrowUnoException();
    } catch (const css::uno::Exception&) {
        rethrowUnoException();
    }
    if (!returned)
        throw failureOf(FailureKind::Timeout, {}, seconds(m_waited));
}

Failure OfficeConnection::stoppedAnswering()
{
    if (!m_unavailable)
        m_unavailable = failureOf(FailureKind::OfficeGone);
    return *m_unavailable;
}

void OfficeConnection::watch(WatchedCall& call)
{
    call.limit = m_settings.callTimeout;
    m_waited = m_settings.callTimeout;
    call.keepWaiting = [this](std::chrono::milliseconds waited,
                              const std::function<bool()>& returned) {
        m_waited = waited;
        m_timeoutAction =
            decideOnTimeout(owner(), officeWaitQuestion(),
                            std::chrono::duration_cast<std::chrono::seconds>(waited), returned);
        return m_timeoutAction == TimeoutAction::WaitAgain;
    };
    call.onTimeout = [this] { abandon(m_timeoutAction == TimeoutAction::EndOffice); };
}

OfficeOwner OfficeConnection::owner() const
{
    if (m_started.empty())
        return OfficeOwner::Foreign;
    const bool ownProfile = m_settings.privateOffice || !m_settings.profileFolder.empty();
    return ownProfile ? OfficeOwner::Private : OfficeOwner::StartedForUser;
}

void OfficeConnection::abandon(bool endOffice) noexcept
{
    if (!m_unavailable)
        m_unavailable = failureOf(FailureKind::OfficeGone);
    endGeneration();
    // The user's office keeps its documents: it is only let go of.
    if (endOffice)
        m_started.killAll();
    else
        m_started.letGo();
}

void OfficeConnection::startOffice()
{
    // --nodefault: no Start Center; only the documents the program opens show.
    std::vector<std::string> args{m_settings.program, "--norestore", "--nologo",
                                  "--nolockcheck",    "--nodefault", acceptString()};
    if (m_settings.headless)
        args.push_back("--headless");
    if (!m_settings.profileFolder.empty())
        args.push_back("-env:UserInstallation=" + toUtf8(fileUrlOfPath(m_settings.profileFolder)));
    // A headless office gets no display at all, so it never takes the desktop's clipboard.
    m_started.start(args, {m_settings.headless, m_settings.temporaryFolder});
    if (m_settings.onOfficeStarted)
        m_settings.onOfficeStarted(m_started.groups().back());
}

std::shared_ptr<OfficeConnection> makeOfficeConnection(OfficeSettings settings)
{
    return std::make_shared<OfficeConnection>(std::move(settings));
}

} // namespace dv::uno
