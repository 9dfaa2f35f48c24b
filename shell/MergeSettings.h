#pragma once

// The merge options between runs, in the settings group beside the other keys.

#include "platform/Interfaces.h"
#include "platform/Office.h"

namespace dv {

inline constexpr const char* kKeyMergeBetween = "MergeBetween";
inline constexpr const char* kKeyMergeBookmarks = "MergeBookmarks";
inline constexpr const char* kKeyMergeContents = "MergeContents";
inline constexpr const char* kKeyMergeKeepFieldValues = "MergeKeepFieldValues";

// The stored options; a missing or unknown value reads as off.
MergeOptions loadMergeOptions(SettingsStore& settings);
// Throws Failure when a value could not be stored.
void saveMergeOptions(SettingsStore& settings, const MergeOptions& options);

} // namespace dv
