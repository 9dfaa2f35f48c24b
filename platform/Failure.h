#pragma once

#include <stdexcept>
#include <string>

namespace dv {

// A failed operation, carrying an error number and a description the way an
// automation error does. Every adapter turns its own errors into this.
class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string& description)
        : std::runtime_error(description), m_number(number)
    {
    }

    int number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    int m_number;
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

// Ends the program; thrown by test doubles of Application::endProgram so the
// caller's remaining code never runs, as with the real one.
struct ProgramEnded {};

} // namespace dv
