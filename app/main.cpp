// Docuvane: merges many Word documents into one Writer document.

#include "app/QtProgram.h"
#include "platform/qt/QtConvert.h"
#include "platform/uno/UnoOffice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Docuvane"));

    auto connection = dv::uno::makeOfficeConnection();
    dv::uno::UnoOffice office(connection);
    dv::uno::UnoWordAutomation word(connection);

    dv::Program program(office, word);
    // Start-up runs before the window is first shown, and may end the program.
    dv::containHandlerFailure([&] { program.form().load(); });
    program.window().show();
    return application.exec();
}
