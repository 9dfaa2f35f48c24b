#pragma once

#include <string_view>

namespace dv {

inline constexpr std::string_view kProductName = "Docuvane";

// The settings store is addressed by the maker's name, then the product.
inline constexpr const char* kSettingsApp = "Quillmoor";
inline constexpr const char* kSettingsSection = "Docuvane";
inline constexpr const char* kKeyExtension = "Extension";
inline constexpr const char* kKeyLastFolder = "LastFolder";
inline constexpr const char* kKeySnapshot = "Snapshot";

} // namespace dv
