#pragma once

#include "platform/Env.h"

namespace dv {

// Ends the program, after offering the office's download page, when the
// office cannot be reached; returns when it can.
void CheckOfficeSuite(Env& env);

} // namespace dv
