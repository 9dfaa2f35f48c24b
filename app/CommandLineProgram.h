#pragma once

#include "batch/CommandLine.h"

namespace dv {

// Carries out a command line that asks for no window: help, version, a
// usage error or a merge. Returns the exit status.
int runCommandLine(char** argv, const batch::CommandLine& line);

} // namespace dv
