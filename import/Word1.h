#pragma once

#include "platform/Env.h"

namespace dv {

// Quits a running Word instance, if there is one. Never fails.
void QuitWord(Env& env) noexcept;

} // namespace dv
