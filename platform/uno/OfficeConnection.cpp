#include "platform/uno/OfficeConnection.h"

#include "platform/uno/OfficeWatchdog.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/bootstrap.hxx>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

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

} // namespace

OfficeSettings OfficeSettings::fromEnvironment()
{
    OfficeSettings settings;
    settings.pipe = envOr("DOCUVANE_OFFICE_PIPE", settings.pipe);
    settings.program = envOr("DOCUVANE_SOFFICE", settings.program);
    settings.headless = !hasDisplay();
    if (const char* limit = std::getenv("DOCUVANE_OFFICE_TIMEOUT"); limit && *limit) {
        char* end = nullptr;
        const double seconds = std::strtod(limit, &end);
        if (end != limit && seconds > 0) {
            settings.callTimeout =
                std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
            settings.startTimeout = settings.callTimeout;
        }
    }
    return settings;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue result;
    result.Name = rtl::OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

void closeQuietly(const Reference<css::lang::XComponent>& document) noexcept
{
    try {
        Reference<css::util::XCloseable> closeable(document, css::uno::UNO_QUERY);
        if (closeable.is())
            closeable->close(true);
        else if (document.is())
            document->dispose();
    } catch (...) {
        // A dead office or a vetoed close: nothing is left to release here.
    }
}

std::string toUtf8(const rtl::OUString& text)
{
    const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

rtl::OUString fromUtf8(const std::string& text)
{
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

rtl::OUString fileUrlOfPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        throw Failure(err::PathNotFound, "Path not found: " + path);
    // Byte by byte: a name that is not UTF-8 still names its own file.
    static const char* digits = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolute.lexically_normal().string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain)
            url += static_cast<char>(c);
        else {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 15];
        }
    }
    return rtl::OUString::createFromAscii(url.c_str());
}

Reference<css::uno::XComponentContext> localContext()
{
    // Never disposed: tearing a UNO context down during static destruction
    // races the bridge threads.
    static Reference<css::uno::XComponentContext>* context = [] {
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
        return new Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

std::string officeMessage(const rtl::OUString& message)
{
    std::string text = toUtf8(message);
    // The office appends where in its own sources the error arose: of no use to a user.
    for (const char* marker : {" at ./", " at /"}) {
        if (const auto at = text.find(marker); at != std::string::npos)
            text.erase(at);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == ':'))
        text.pop_back();
    return text;
}

[[noreturn]] void rethrowUnoException()
{
    try {
        throw;
    } catch (const css::lang::DisposedException&) {
        throw Failure(err::AutomationError, "The office stopped answering");
    } catch (const css::uno::Exception& e) {
        std::string message = officeMessage(e.Message);
        if (message.empty())
            message = "The office reported an error (" +
                      toUtf8(cppu::getCaughtException().getValueTypeName()) + ")";
        throw Failure(err::AutomationError, message);
    }
}

OfficeConnection::OfficeConnection(OfficeSettings settings) : m_settings(std::move(settings)) {}

OfficeConnection::~OfficeConnection()
{
    // The office outlives the program on purpose; only its exit status is collected.
    reapChildren();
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

// Whether a process group still has a process that is not a zombie.
bool groupHasLiveProcess(pid_t group)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid pgrp ...": the name may hold spaces.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        pid_t processGroup = 0;
        rest >> state >> parent >> processGroup;
        if (processGroup == group && state != "Z" && state != "X")
            return true;
    }
    return false;
}

std::string seconds(std::chrono::milliseconds duration)
{
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return std::to_string(whole < 1 ? 1 : whole) + (whole == 1 ? " second" : " seconds");
}

// One attempt to reach the office over its pipe, owning all it touches so
// that a hung attempt can be left behind.
struct ConnectAttempt {
    std::mutex mutex;
    Reference<css::connection::XConnection> connection;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::lang::XComponent> bridge;
};

void connectOver(const std::string& pipe, ConnectAttempt& attempt)
{
    const Reference<css::uno::XComponentContext> local = localContext();
    Reference<css::connection::XConnection> connection =
        css::connection::Connector::create(local)->connect(fromUtf8("pipe,name=" + pipe));
    {
        std::lock_guard lock(attempt.mutex);
        attempt.connection = connection;
    }
    Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection, nullptr);
    Reference<css::uno::XComponentContext> remote(
        bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
    Reference<css::lang::XComponent> disposable(bridge, css::uno::UNO_QUERY);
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
}

} // namespace

Reference<css::uno::XComponentContext> OfficeConnection::connectWatched()
{
    auto attempt = std::make_shared<ConnectAttempt>();
    WatchedCall call;
    call.run = [attempt, pipe = m_settings.pipe] {
        try {
            connectOver(pipe, *attempt);
        } catch (const css::connection::NoConnectException&) {
        } catch (const css::uno::RuntimeException&) {
            // The office went away while the bridge came up.
        }
    };
    call.limit = m_settings.callTimeout;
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
        abandon();
        throw Failure(err::OfficeUnavailable,
                      "The office did not answer within " + seconds(m_settings.callTimeout));
    }
    std::lock_guard lock(attempt->mutex);
    if (attempt->remote.is())
        m_bridge = attempt->bridge;
    return attempt->remote;
}

Reference<css::uno::XComponentContext> OfficeConnection::tryConnect()
{
    return connectWatched();
}

bool OfficeConnection::answers() noexcept
{
    if (!m_remote.is() || m_unavailable)
        return false;
    try {
        bool alive = false;
        WatchedCall call;
        call.run = [&alive, remote = m_remote] { alive = remote->getServiceManager().is(); };
        call.limit = m_settings.callTimeout;
        call.onTimeout = [this] { abandon(); };
        return runWatched(call) && alive;
    } catch (...) {
        // The bridge is gone: the office died or was closed.
        return false;
    }
}

Reference<css::uno::XComponentContext> OfficeConnection::context(bool mayStartAfterLoss)
{
    reapChildren();
    if (m_remote.is()) {
        if (answers())
            return m_remote;
        m_remote.clear();
        m_bridge.clear();
        if (!m_unavailable)
            m_unavailable = Failure(err::AutomationError, "The office stopped answering");
    }
    if (m_unavailable && !mayStartAfterLoss)
        throw *m_unavailable;
    try {
        m_remote = connectOrStart();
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
        Reference<css::uno::XComponentContext> remote = connectWatched();
        if (remote.is())
            return remote;
        // One start at a time: an office still coming up is waited for.
        if (m_children.empty())
            startOffice();
        const auto deadline = std::chrono::steady_clock::now() + m_settings.startTimeout;
        for (;;) {
            waitKeepingWindowPainted(m_settings.retryInterval);
            remote = connectWatched();
            if (remote.is())
                return remote;
            if (!m_children.empty()) {
                const pid_t child = m_children.back();
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child) {
                    m_children.pop_back();
                    // A second start hands its arguments to a running office
                    // and ends with 0; anything else is a failed start.
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                        throw Failure(err::CannotCreateObject,
                                      "The office could not be started: " + m_settings.program +
                                          " ended with status " +
                                          std::to_string(WIFEXITED(status)
                                                             ? WEXITSTATUS(status)
                                                             : 128 + WTERMSIG(status)));
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                // Nothing is left behind to pile up with the next attempt.
                killStartedOffices();
                throw Failure(err::OfficeUnavailable,
                              "The office was started but did not answer within " +
                                  seconds(m_settings.startTimeout));
            }
        }
    } catch (const css::uno::Exception& e) {
        throw Failure(err::CannotCreateObject,
                      "Cannot connect to the office: " + officeMessage(e.Message));
    }
}

void OfficeConnection::runCall(const std::function<void()>& operation, const char* closedMessage)
{
    WatchedCall call;
    call.run = operation;
    call.limit = m_settings.callTimeout;
    call.onTimeout = [this] { abandon(); };
    bool returned = false;
    try {
        returned = runWatched(call);
    } catch (const Failure&) {
        throw;
    } catch (const css::lang::DisposedException&) {
        // A closed document and a dead office both show as a disposed object.
        if (answers())
            throw Failure(err::AutomationError, closedMessage);
        throw stoppedAnswering();
    } catch (const css::uno::RuntimeException&) {
        if (!answers())
            throw stoppedAnswering();
        rethrowUnoException();
    } catch (const css::uno::Exception&) {
        rethrowUnoException();
    }
    if (!returned)
        throw Failure(err::AutomationError,
                      "The office did not answer within " + seconds(m_settings.callTimeout));
}

Failure OfficeConnection::stoppedAnswering()
{
    if (!m_unavailable)
        m_unavailable = Failure(err::AutomationError, "The office stopped answering");
    return *m_unavailable;
}

void OfficeConnection::abandon() noexcept
{
    if (!m_unavailable)
        m_unavailable = Failure(err::AutomationError, "The office stopped answering");
    try {
        if (m_bridge.is())
            m_bridge->dispose();
    } catch (...) {
        // Already gone.
    }
    m_bridge.clear();
    killStartedOffices();
}

void OfficeConnection::killStartedOffices() noexcept
{
    const std::vector<pid_t> groups = m_children;
    for (pid_t group : groups)
        ::kill(-group, SIGKILL);
    // Collected, so that none stays behind as a zombie; the office's own
    // processes (children of its starter) are waited for until they are gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        reapChildren();
        if (m_children.empty() && std::none_of(groups.begin(), groups.end(), groupHasLiveProcess))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OfficeConnection::startOffice()
{
    std::vector<std::string> args{m_settings.program, "--norestore", "--nologo", "--nolockcheck",
                                  acceptString()};
    if (m_settings.headless)
        args.push_back("--headless");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the office keeps running when the program ends.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == ENOENT || rc == EACCES)
        throw Failure(err::CannotCreateObject,
                      "The office is not installed: " + m_settings.program + " was not found");
    if (rc != 0)
        throw Failure(err::CannotCreateObject, "Cannot start the office program " +
                                                   m_settings.program + ": " + std::strerror(rc));
    m_children.push_back(pid);
}

void OfficeConnection::reapChildren()
{
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

std::shared_ptr<OfficeConnection> makeOfficeConnection(OfficeSettings settings)
{
    return std::make_shared<OfficeConnection>(std::move(settings));
}

} // namespace dv::uno
