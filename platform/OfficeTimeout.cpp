#include "platform/OfficeTimeout.h"

namespace dv {

namespace {
OfficeWaitQuestion* g_question = nullptr;
} // namespace

void setOfficeWaitQuestion(OfficeWaitQuestion* question)
{
    g_question = question;
}

OfficeWaitQuestion* officeWaitQuestion()
{
    return g_question;
}

namespace {
OfficeStartWatch* g_startWatch = nullptr;
} // namespace

void setOfficeStartWatch(OfficeStartWatch* watch)
{
    g_startWatch = watch;
}

OfficeStartWatch* officeStartWatch()
{
    return g_startWatch;
}

TimeoutAction decideOnTimeout(OfficeOwner owner, OfficeWaitQuestion* question,
                              std::chrono::seconds waited, const std::function<bool()>& returned)
{
    if (owner == OfficeOwner::Private)
        return TimeoutAction::EndOffice;
    const bool ends = owner == OfficeOwner::StartedForUser;
    // Without anyone to ask, the user's office is never ended: letting it go
    // ends the wait and loses nothing.
    if (!question)
        return TimeoutAction::LetGo;
    bool wait = true;
    try {
        wait = question->keepWaiting(waited, ends, returned);
    } catch (...) {
        // A question that could not be asked is no answer to end anything.
        return TimeoutAction::LetGo;
    }
    if (wait)
        return TimeoutAction::WaitAgain;
    return ends ? TimeoutAction::EndOffice : TimeoutAction::LetGo;
}

} // namespace dv
