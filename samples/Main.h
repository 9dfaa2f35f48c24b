#pragma once

// The sample documents beside the program: recorded once, loaded on request.

#include "platform/Env.h"

namespace dv {

void RecordSampleSnapshot(Env& env);
void LoadSampleFiles(Env& env);
void PushButton11_Click(Env& env);

} // namespace dv
