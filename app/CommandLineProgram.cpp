#include "app/CommandLineProgram.h"

#include "platform/uno/UnoOffice.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace dv {

int runCommandLine(int argc, char** argv, const batch::CommandLine& line)
{
    using Action = batch::CommandLine::Action;
    switch (line.action) {
    case Action::Help:
    case Action::Version: std::cout << line.text << std::flush; return 0;
    case Action::UsageError: std::cerr << line.text << std::flush; return batch::kExitUsage;
    case Action::Window:
    case Action::Merge: break;
    }
    // No display needed: without one the office is started headless.
    QCoreApplication application(argc, argv);
    auto connection = uno::makeOfficeConnection();
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    const int status =
        batch::runMergeCommand(line.merge, office, word, std::cerr, ::isatty(STDERR_FILENO) == 1);
    // The office bridge's threads do not survive static destruction.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace dv
