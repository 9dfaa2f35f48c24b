// Docuvane: merges many Word documents into one Writer document.

#include "app/CommandLineProgram.h"
#include "app/QtProgram.h"
#include "platform/posix/Signals.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtServices.h"
#include "platform/uno/UnoOffice.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    dv::posix::ignoreBrokenPipeSignals();
    // "merge", "--help" and "--version" run without a window.
    if (argc > 1) {
        const auto line = dv::batch::parseCommandLine({argv, argv + argc});
        if (line.action != dv::batch::CommandLine::Action::Window)
            return dv::runCommandLine(argc, argv, line);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Docuvane"));
    // A waiting office call keeps the window painted; input waits for it.
    dv::uno::setOfficeWaitPump(dv::processEventsExceptInput);

    auto connection = dv::uno::makeOfficeConnection();
    dv::uno::UnoOffice office(connection);
    dv::uno::UnoWordAutomation word(connection);

    dv::Program program(office, word);
    // Start-up runs before the window is first shown, and may end the program.
    dv::containHandlerFailure([&] { program.form().load(); });
    program.window().show();
    const int status = application.exec();
    // The office bridge's threads do not survive static destruction; nothing
    // is left to save, so leave at once.
    std::fflush(nullptr);
    std::_Exit(status);
}
