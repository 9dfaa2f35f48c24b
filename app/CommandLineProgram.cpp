#include "app/CommandLineProgram.h"

#include "platform/posix/Interruption.h"
#include "platform/posix/PrivateOfficeHome.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/uno/UnoOffice.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace dv {

int runCommandLine(char** argv, const batch::CommandLine& line)
{
    using Action = batch::CommandLine::Action;
    switch (line.action) {
    case Action::Help:
    case Action::Version: std::cout << line.text << std::flush; return 0;
    case Action::UsageError: std::cerr << line.text << std::flush; return batch::kExitUsage;
    case Action::Window:
    case Action::Merge: break;
    }
    // Before any thread exists, so that every thread leaves the two signals
    // to the one that cleans up.
    posix::handleInterruptions();
    // Only the program's name: the arguments were parsed already, as bytes.
    int applicationArgc = 1;
    QCoreApplication application(applicationArgc, argv);
    uno::OfficeSettings settings = uno::OfficeSettings::fromEnvironment();
    // An office of its own: never the window's pipe or office, the user's
    // profile or the desktop's clipboard. DOCUVANE_MERGE_PIPE names an office
    // to share (scripts, tests); one this run starts there is its own too.
    std::optional<posix::PrivateOfficeHome> home;
    try {
        home.emplace();
    } catch (const Failure& failure) {
        std::cerr << "docuvane: " << failure.description() << "\n" << std::flush;
        return batch::kExitSomeFailed;
    }
    const char* shared = std::getenv("DOCUVANE_MERGE_PIPE");
    settings.pipe = shared && *shared ? shared : home->pipe();
    settings.profileFolder = home->profileFolder();
    settings.headless = true;
    settings.temporaryFolder = home->temporaryFolder();
    settings.onOfficeStarted = [&home](int group) { home->officeStarted(group); };
    auto connection = uno::makeOfficeConnection(settings);
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    batch::MergeSurroundings surroundings;
    surroundings.input = &std::cin;
    surroundings.officeProblem = [&settings]() -> std::string {
        if (posix::programCanBeStarted(settings.program))
            return {};
        return "the office is not installed: " + settings.program +
               " was not found (install LibreOffice Writer: apt install libreoffice-writer)";
    };
    const int status = batch::runMergeCommand(line.merge, office, word, surroundings,
                                              {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
    // The office goes with the run; the bridge's threads do not survive
    // static destruction, so leave at once.
    home->end();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace dv
