#pragma once

// Text and property helpers for the shaping code, which also runs inside
// the office and so uses nothing of the program's own.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <rtl/ustring.hxx>

#include <string>

namespace dv::shaping {

namespace css = com::sun::star;

inline std::string utf8Of(const rtl::OUString& text)
{
    const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

inline rtl::OUString ustringOf(const std::string& text)
{
    return rtl::OStringToOUString(rtl::OString(text.data(), static_cast<sal_Int32>(text.size())),
                                  RTL_TEXTENCODING_UTF8);
}

template <class T>
T valueOf(const css::uno::Reference<css::beans::XPropertySet>& properties, const char* name)
{
    T value{};
    properties->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= value;
    return value;
}

} // namespace dv::shaping
