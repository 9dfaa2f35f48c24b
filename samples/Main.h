#pragma once

// The sample documents beside the program: recorded once, loaded on request.

#include "platform/Env.h"

#include <string_view>

namespace dv {

// The key of the scrambled "Snapshot" setting.
inline constexpr std::string_view kSnapshotKey = "quiverly";

inline constexpr std::string_view kSampleQuestion =
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?";

// Records the full paths of the files in the Samples folder beside the
// program, joined by "|" and scrambled, as the "Snapshot" setting.
void RecordSampleSnapshot(Env& env);

// Appends the recorded samples that exist and are not yet listed, then offers
// to open the Samples folder.
void LoadSampleFiles(Env& env);

void PushButton11_Click(Env& env);

} // namespace dv
