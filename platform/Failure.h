#pragma once

#include <stdexcept>
#include <string>

namespace dv {

// What went wrong, set where it is found; code decides by this, never by
// the words of a description.
enum class FailureKind {
    Other,
    FileNotFound,
    PathNotFound,
    PermissionDenied,
    DiskFull,
    NotADocument,
    PasswordProtected,
    Damaged,
    // The office program cannot be found.
    OfficeNotInstalled,
    // Started, but it did not come up in time.
    OfficeNotStarted,
    // The user cancelled the office's start.
    StartCancelled,
    // The office died, stopped answering or was given up.
    OfficeGone,
    // One call outlasted its limit.
    Timeout,
    // The document a call worked on was closed meanwhile.
    DocumentClosed,
    // The office could not store a document, for no reason the file system shows.
    NotStored,
};

// Whether the office itself, not the document, is why something failed.
constexpr bool isOfficeFailure(FailureKind kind)
{
    return kind == FailureKind::OfficeNotInstalled || kind == FailureKind::OfficeNotStarted ||
           kind == FailureKind::StartCancelled || kind == FailureKind::OfficeGone ||
           kind == FailureKind::Timeout;
}

// A failed operation, carrying an error number and a description the way an
// automation error does, and its kind. Every adapter turns its own errors into this.
class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string& description, FailureKind kind = FailureKind::Other)
        : std::runtime_error(description), m_number(number), m_kind(kind)
    {
    }

    int number() const noexcept { return m_number; }
    FailureKind kind() const noexcept { return m_kind; }
    std::string description() const { return what(); }

private:
    int m_number;
    FailureKind m_kind;
};

namespace err {
inline constexpr int Overflow = 6;
inline constexpr int FileNotFound = 53;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectRequired = 424;
inline constexpr int AutomationError = 440;
inline constexpr int CannotCreateObject = 429;
// The office program was found and started but did not answer in time.
inline constexpr int OfficeUnavailable = 462;
inline constexpr int BufferTooSmall = 20476;
} // namespace err

// A failure of a kind, with the one text for that kind (see FailureText.cpp):
// `subject` is what it concerns (a path, a program), `detail` what more is known.
Failure failureOf(FailureKind kind, const std::string& subject = {},
                  const std::string& detail = {});

// Ends the program; thrown by test doubles of Application::endProgram so the
// caller's remaining code never runs, as with the real one.
struct ProgramEnded {};

} // namespace dv
