#pragma once

// Small conversions and helpers every UNO adapter uses: text, named
// arguments, file URLs, closing a document, the program's own UNO context.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>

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

} // namespace dv::uno
