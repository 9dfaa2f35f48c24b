// Docuvane: merges many Word documents into one Writer document.

#include "app/CommandLineProgram.h"
#include "app/QtProgram.h"
#include "platform/posix/Signals.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtOfficeDialogs.h"
#include "platform/qt/QtServices.h"
#include "platform/uno/UnoOffice.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    dv::posix::ignoreBrokenPipeSignals();
    // "merge", "--help", "--version" and mistakes are told without a window.
    const auto line = dv::batch::parseCommandLine({argv, argv + argc});
    if (line.action != dv::batch::CommandLine::Action::Window)
        return dv::runCommandLine(argv, line);
    // The toolkit gets its own options only; the files go to the list.
    std::vector<char*> toolkitArgv{argv[0]};
    for (const auto& argument : line.toolkitArguments)
        toolkitArgv.push_back(const_cast<char*>(argument.c_str()));
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgv.size()) - 1;
    QApplication application(toolkitArgc, toolkitArgv.data());
    QApplication::setApplicationName(QStringLiteral("Docuvane"));
    // A waiting office call keeps the window painted; input waits for it.
    dv::setOfficeWaitPump(dv::processEventsExceptInput);

    auto connection = dv::uno::makeOfficeConnection();
    dv::uno::UnoOffice office(connection);
    dv::uno::UnoWordAutomation word(connection);

    dv::Program program(office, word);
    // A call past its limit asks before the user's office is ended.
    dv::QtOfficeWaitQuestion waitQuestion(&program.window());
    dv::setOfficeWaitQuestion(&waitQuestion);
    // Start-up runs before the window is first shown, and may end the
    // program; a slow office start says so meanwhile, with Cancel.
    dv::QtOfficeStartWatch startWatch;
    dv::setOfficeStartWatch(&startWatch);
    dv::containHandlerFailure([&] { program.form().load(); });
    dv::setOfficeStartWatch(nullptr);
    program.window().show();
    program.listCommands().appendFiles(line.files);
    const int status = application.exec();
    // The office bridge's threads do not survive static destruction; nothing
    // is left to save, so leave at once.
    std::fflush(nullptr);
    std::_Exit(status);
}
