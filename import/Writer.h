#pragma once

#include "platform/Env.h"

#include <string>

namespace dv {

// Has a fresh Word instance open the file and put its whole content on the
// clipboard, then tells the instance to quit. Failures pass to the caller;
// the objects obtained so far are released on the way out. IncompleteCopy
// means the content is on the clipboard although part of it could not travel.
void CopyWordDocument(Env& env, const std::string& path);

} // namespace dv
