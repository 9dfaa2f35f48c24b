#include "shell/IsInstalled.h"

#include "shell/ErrorReport.h"

#include <memory>

namespace dv {

std::string officeMissingText()
{
    std::string text = "Error 214878392";
    text += "\r\n\r\n";
    text += "OpenOffice is required to run this software. It is not installed on this computer.";
    text += "\r\r";
    text += "Woud you like to open this site now?";
    text += "\r\n\r\n";
    text +=
        "(If you think this error is a mistake and you have OpenOffice installed, please email a "
        "screenshot of this error message and a screenshot of the OpenOffice 'About' window to ";
    text += kSupportAddress;
    text += ")";
    return text;
}

void CheckOfficeSuite(Env& env)
{
    // Every failure here is swallowed: a failed creation is how a missing
    // office shows itself.
    std::shared_ptr<OfficeServiceManager> serviceManager;
    bool installedButSilent = false;
    bool cancelled = false;
    std::string why;
    try {
        serviceManager = env.office.createServiceManager();
    } catch (const ProgramEnded&) {
        throw;
    } catch (const Failure& failure) {
        installedButSilent = failure.kind() == FailureKind::OfficeNotStarted ||
                             failure.kind() == FailureKind::Timeout;
        cancelled = failure.kind() == FailureKind::StartCancelled;
        why = failure.description();
    } catch (...) {
    }
    if (serviceManager) {
        // Not kept: the import run creates its own.
        serviceManager.reset();
        return;
    }

    // Cancelling the start is the user's "No".
    if (cancelled) {
        env.app.endProgram();
        return;
    }

    // An office that is there but did not come up in time is no reason to
    // offer downloading it.
    if (installedButSilent) {
        try {
            env.dialogs.msgBox(why + ".\r\n\r\nPlease start the program again once the office "
                                     "has finished starting.",
                               mb::Exclamation);
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
        }
        env.app.endProgram();
        return;
    }

    int answer = 0;
    try {
        answer = env.dialogs.msgBox(officeMissingText(), mb::YesNo);
    } catch (const ProgramEnded&) {
        throw;
    } catch (...) {
    }
    if (answer == mb::Yes) {
        try {
            env.shell.openUrl(std::string(kOfficeDownloadPage));
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
        }
    }
    env.app.endProgram();
}

} // namespace dv
