#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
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
    const std::string native = ec ? path : absolute.lexically_normal().string();
    rtl::OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(fromUtf8(native), url) != osl::FileBase::E_None)
        throw Failure(err::PathNotFound, "Path not found: " + path);
    return url;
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

[[noreturn]] void rethrowUnoException()
{
    try {
        throw;
    } catch (const css::lang::DisposedException& e) {
        std::string message = "The connection to the office was lost";
        if (!e.Message.isEmpty())
            message += " (" + toUtf8(e.Message) + ")";
        throw Failure(err::AutomationError, message);
    } catch (const css::uno::Exception& e) {
        std::string message = toUtf8(e.Message);
        if (message.empty())
            message = "Office error " + toUtf8(cppu::getCaughtException().getValueTypeName());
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

Reference<css::uno::XComponentContext> OfficeConnection::tryConnect()
{
    try {
        Reference<css::bridge::XUnoUrlResolver> resolver =
            css::bridge::UnoUrlResolver::create(localContext());
        Reference<css::uno::XComponentContext> remote(resolver->resolve(fromUtf8(unoUrl())),
                                                      UNO_QUERY_THROW);
        // An office that is still starting may answer before its service
        // manager is ready.
        if (!remote->getServiceManager().is())
            return {};
        return remote;
    } catch (const css::connection::NoConnectException&) {
        return {};
    } catch (const css::uno::RuntimeException&) {
        // The office went away while the bridge came up.
        return {};
    }
}

Reference<css::uno::XComponentContext> OfficeConnection::context()
{
    reapChildren();
    if (m_remote.is()) {
        try {
            if (m_remote->getServiceManager().is())
                return m_remote;
        } catch (const css::uno::RuntimeException&) {
            // The bridge is gone: the office died or was closed.
        }
        m_remote.clear();
    }
    try {
        m_remote = tryConnect();
        if (m_remote.is())
            return m_remote;
        startOffice();
        const auto deadline = std::chrono::steady_clock::now() + m_settings.startTimeout;
        pid_t child = m_children.empty() ? -1 : m_children.back();
        for (;;) {
            std::this_thread::sleep_for(m_settings.retryInterval);
            m_remote = tryConnect();
            if (m_remote.is())
                return m_remote;
            if (child > 0) {
                int status = 0;
                const pid_t done = waitpid(child, &status, WNOHANG);
                if (done == child) {
                    m_children.pop_back();
                    child = -1;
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
            if (std::chrono::steady_clock::now() >= deadline)
                throw Failure(
                    err::CannotCreateObject,
                    "The office did not answer on its pipe \"" + m_settings.pipe + "\" within " +
                        std::to_string(m_settings.startTimeout.count() / 1000) + " seconds");
        }
    } catch (const css::uno::Exception& e) {
        throw Failure(err::CannotCreateObject,
                      "Cannot connect to the office: " + toUtf8(e.Message));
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
