#pragma once

#include <string>

namespace dv::posix {

// Whether `program` can be started: a name is looked up in PATH as the
// shell does, a path with a "/" is taken as it is.
bool programCanBeStarted(const std::string& program);

} // namespace dv::posix
