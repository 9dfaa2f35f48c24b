#pragma once

// The named values the shaping's actions take and give, built the same way
// by the program and by the component.

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>

#include <initializer_list>
#include <vector>

namespace dv::shaping {

inline com::sun::star::beans::NamedValue named(const char* name,
                                               const com::sun::star::uno::Any& value)
{
    return com::sun::star::beans::NamedValue(rtl::OUString::createFromAscii(name), value);
}

// The SDK's Sequence has no list constructor outside the office's own code.
inline com::sun::star::uno::Sequence<com::sun::star::beans::NamedValue>
namedValues(std::initializer_list<com::sun::star::beans::NamedValue> values)
{
    return com::sun::star::uno::Sequence<com::sun::star::beans::NamedValue>(
        values.begin(), static_cast<sal_Int32>(values.size()));
}

inline com::sun::star::uno::Sequence<com::sun::star::beans::NamedValue>
namedValues(const std::vector<com::sun::star::beans::NamedValue>& values)
{
    return com::sun::star::uno::Sequence<com::sun::star::beans::NamedValue>(
        values.data(), static_cast<sal_Int32>(values.size()));
}

// The value named `name` among `values`; T's default where there is none.
template <class T>
T valueNamed(const com::sun::star::uno::Sequence<com::sun::star::beans::NamedValue>& values,
             const char* name)
{
    T value{};
    for (const auto& each : values) {
        if (each.Name.equalsAscii(name)) {
            each.Value >>= value;
            break;
        }
    }
    return value;
}

} // namespace dv::shaping
