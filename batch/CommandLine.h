#pragma once

// The program's command line: no arguments start the window, FILE... start
// it with those files in its list, "merge", "--help" and "--version" run
// without one. Arguments are bytes: a name need not be UTF-8.

#include "batch/MergeCommand.h"

#include <string>
#include <vector>

namespace dv::batch {

struct CommandLine {
    enum class Action { Window, Merge, Help, Version, UsageError };
    Action action = Action::Window;
    // The help or version text for standard output, or the usage error
    // (one line with the reason, one with the hint) for standard error.
    std::string text;
    MergeRequest merge;
    // For the window: the toolkit's own options (-platform, -style, ...)
    // after the program's name, and the files to put in its list.
    std::vector<std::string> toolkitArguments;
    std::vector<std::string> files;
};

// `arguments` as main() receives them, the program's name first.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string helpText();

} // namespace dv::batch
