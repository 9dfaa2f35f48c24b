#pragma once

// What happens when an office call outlasts its limit. Ending the office
// loses every unsaved document in it, so an office that may hold the user's
// work is never ended without the user's word.

#include <chrono>
#include <functional>

namespace dv {

// Whose the office that stopped answering is.
enum class OfficeOwner {
    // Running before the program reached it: the user's.
    Foreign,
    // Started by the program with the user's own profile: the user may have
    // opened documents in it since, and the merged document lives there.
    StartedForUser,
    // Started by the program for itself, with a profile of its own, holding
    // nothing of the user's (the command line's private office, the tests').
    Private,
};

enum class TimeoutAction {
    // Another period of the limit.
    WaitAgain,
    // The bridge is given up; the office keeps running with its documents.
    LetGo,
    // The office is ended with its process group.
    EndOffice,
};

// The user's say, where there is a user to ask.
class OfficeWaitQuestion {
public:
    virtual ~OfficeWaitQuestion() = default;
    // The office has not answered for `waited`. True: wait another period.
    // `endsOffice`: not waiting ends the office, and its unsaved documents
    // are lost; otherwise the office is only let go of. `returned` tells
    // whether the call has come back meanwhile (the question may then go
    // away by itself, as a wait).
    virtual bool keepWaiting(std::chrono::seconds waited, bool endsOffice,
                             const std::function<bool()>& returned) = 0;
};

// The question the office adapters put; the program sets it (null: nobody
// to ask, as without a window).
void setOfficeWaitQuestion(OfficeWaitQuestion* question);
OfficeWaitQuestion* officeWaitQuestion();

// Told while the office is starting, so the user sees why nothing happens.
class OfficeStartWatch {
public:
    virtual ~OfficeStartWatch() = default;
    // The start has been waited for `waited` so far; false cancels it.
    virtual bool stillWaiting(std::chrono::milliseconds waited) = 0;
    // The start is over, whichever way.
    virtual void finished() = 0;
};

// Set by the program around the start-up check (null: nobody is told).
void setOfficeStartWatch(OfficeStartWatch* watch);
OfficeStartWatch* officeStartWatch();

// Decides, asking `question` (may be null: nobody to ask) where the office
// may hold the user's work.
TimeoutAction decideOnTimeout(OfficeOwner owner, OfficeWaitQuestion* question,
                              std::chrono::seconds waited, const std::function<bool()>& returned);

} // namespace dv
