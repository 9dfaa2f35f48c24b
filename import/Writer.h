#pragma once

#include "platform/Env.h"

#include <string>

namespace dv {

// Has a fresh Word instance open the file and put its whole content on the
// clipboard, then tells the instance to quit. Failures pass to the caller;
// the objects obtained so far are released on the way out.
void CopyWordDocument(Env& env, const std::string& path);

} // namespace dv
