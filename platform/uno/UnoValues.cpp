/*
 * Small helpers for the UNO adapters: text between std::string and UTF-16, named call arguments,
 * file URLs, quiet closing of documents, and one process-wide UNO context built on first use.
 */
#include "platform/uno/UnoValues.h"

#include "platform/Failure.h"

#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <filesystem>

namespace dv::uno {

using css::uno::Reference;

css::beans::PropertyValue property(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue result;
    result.Name = rtl::OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

// A closeable document is closed with true, which hands ownership to any listener that vetoes;
// dispose is used only when it cannot be closed, and a null reference does nothing.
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
    // The length comes from getLength, so text holding NUL characters keeps all its bytes.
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
    // A path that cannot be made absolute is reported as not found before any URL is built.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        throw Failure(err::PathNotFound, "Path not found: " + path);
    // Byte by byte: a name that is not UTF-8 still names its own file.
    static const char* digits = "0123456789ABCDEF";
    std::string url = "file://";
    // Every byte outside letters, digits and "/-._~" becomes %XX: a space (0x20) gives 2 and 0, so
    // "%20"; byte 0xC3 gives "%C3".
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
    // The URL holds only ASCII by now, so createFromAscii keeps it unchanged.
    return rtl::OUString::createFromAscii(url.c_str());
}

Reference<css::uno::XComponentContext> localContext()
{
    // Never disposed: tearing a UNO context down during static destruction
    // races the bridge threads.
    static Reference<css::uno::XComponentContext>* context = [] {
        // The URE bootstrap variable must be set before the context is bootstrapped, which reads
        // it.
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
        return new Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

} // namespace dv::uno
