#pragma once

// The program's command line: no arguments (or only the window toolkit's
// own options) start the window; "merge", "--help" and "--version" run
// without one.

#include "batch/MergeCommand.h"

#include <string>
#include <vector>

namespace dv::batch {

struct CommandLine {
    enum class Action { Window, Merge, Help, Version, UsageError };
    Action action = Action::Window;
    // The help or version text for standard output, or the usage error.
    std::string text;
    MergeRequest merge;
};

// `arguments` as main() receives them, the program's name first.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace dv::batch
