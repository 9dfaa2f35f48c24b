// The one place where a failure's kind becomes words for the user.

#include "platform/Failure.h"

namespace dv {

namespace {

// Puts the detail in parentheses after the text: "Path not found: a/b" with detail "d" gives "Path
// not found: a/b (d)". An empty detail leaves the text as it is.
std::string withDetail(const std::string& text, const std::string& detail)
{
    return detail.empty() ? text : text + " (" + detail + ")";
}

// Joins the subject after ": "; an empty subject gives the bare text.
std::string about(const std::string& text, const std::string& subject)
{
    return subject.empty() ? text : text + ": " + subject;
}

// The error number for a kind; every kind without a case of its own, Other included, gets
// err::AutomationError.
int numberOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::FileNotFound: return err::FileNotFound;
    case FailureKind::PathNotFound: return err::PathNotFound;
    case FailureKind::PermissionDenied: return err::PermissionDenied;
    case FailureKind::DiskFull: return err::DiskFull;
    case FailureKind::OfficeNotInstalled: return err::CannotCreateObject;
    // An office that never answered and a start the user cancelled share one number.
    case FailureKind::OfficeNotStarted:
    case FailureKind::StartCancelled: return err::OfficeUnavailable;
    default: return err::AutomationError;
    }
}

std::string textOf(FailureKind kind, const std::string& subject, const std::string& detail)
{
    switch (kind) {
    case FailureKind::FileNotFound: return about("File not found", subject);
    case FailureKind::PathNotFound: return withDetail(about("Path not found", subject), detail);
    case FailureKind::PermissionDenied: return about("Permission denied", subject);
    case FailureKind::DiskFull:
        // The subject goes in parentheses before the advice, as in "The disk is full (D:). Free
        // some space…".
        return "The disk is full" + (subject.empty() ? std::string() : " (" + subject + ")") +
               ". Free some space on it, or choose a folder on another disk, and try again";
    case FailureKind::NotADocument:
        // The detail goes inside the subject here: "Not a document the office can read (d): a/b".
        return about(withDetail("Not a document the office can read", detail), subject);
    case FailureKind::PasswordProtected:
        return about("The document is protected by a password", subject);
    case FailureKind::Damaged: return about("The document is damaged and cannot be read", subject);
    case FailureKind::OfficeNotInstalled:
        return "The office is not installed: " + subject + " was not found";
    case FailureKind::OfficeNotStarted:
        return "The office was started but did not answer within " + detail;
    case FailureKind::StartCancelled: return "The office start was cancelled";
    case FailureKind::OfficeGone: return "The office stopped answering";
    case FailureKind::Timeout: return "The office did not answer within " + detail;
    // When a subject is given, it is the whole text.
    case FailureKind::DocumentClosed: return subject.empty() ? "The document was closed" : subject;
    case FailureKind::NotStored:
        // Here the subject, not the detail, goes in the parentheses.
        return withDetail("The merged document could not be stored. Check that the folder can "
                          "be written to and has room, and try again",
                          subject);
    case FailureKind::Other: break;
    }
    // Other has no text of its own: subject and detail alone, so both empty give an empty text.
    return withDetail(subject, detail);
}

} // namespace

Failure failureOf(FailureKind kind, const std::string& subject, const std::string& detail)
{
    // Number, text and kind all come from the one kind, so they cannot disagree.
    return Failure(numberOf(kind), textOf(kind, subject, detail), kind);
}

} // namespace dv
