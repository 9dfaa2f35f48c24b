/*
 * Tests the application-error text and the Procedure helper, which runs numbered steps against a
 * dialog fake, reports each failure under the step that was running, and goes on with the next
 * step. Failures thrown deep in a callee surface at the caller's step. test() and value() give a
 * fallback result when they fail: true for test() and the given default for value(). An
 * interceptor can swallow a failure and end the procedure, after which later steps are skipped.
 * ProgramEnded passes through without any box. FakeDialogs records every box, and reportedSteps()
 * lists the step numbers that were reported.
 */
#include "shell/ErrorReport.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

namespace dv {
namespace {

// The trailing space is what separates the procedure name from "at line N" in the report text.
constexpr const char* kProc = "in Mergewell2021/08/31.Form1.Form_Load ";

TEST(ApplicationErrorText, HasTheExactLayout)
{
    // The layout is the message, CRLF, "in " plus the procedure and "at line" plus the step, then
    // two bare CRs, then the fixed request.
    EXPECT_EQ(applicationErrorText(kProc, 104, "File not found"),
              "File not found\r\nin Mergewell2021/08/31.Form1.Form_Load at line 104\r\r"
              "Please email screenshot of this message to support@docuvane.org");
}

TEST(ReportApplicationError, ShowsAWarningTitledApplicationError)
{
    fake::FakeDialogs dialogs;
    ReportApplicationError(dialogs, kProc, 102, "Boom");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // A report is exactly one box, with this style value and the fixed title.
    EXPECT_EQ(dialogs.boxes[0].style, 48);
    EXPECT_EQ(dialogs.boxes[0].title, "Application Error");
    EXPECT_EQ(dialogs.reportedSteps(), std::vector<int>{102});
}

// Step bodies signal an error by throwing a Failure that carries a number and a text.
void failWith(int number, const std::string& text)
{
    throw Failure(number, text);
}

// A callee without a handler of its own.
void callee(std::vector<std::string>& trace)
{
    trace.push_back("callee-start");
    failWith(53, "File not found");
    trace.push_back("callee-rest"); // never runs
}

// The callee's failure unwinds to the step that called it, so the rest of the callee is skipped
// while the next step still runs.
TEST(Procedure, ResumesAfterEachFailedStep)
{
    fake::FakeDialogs dialogs;
    std::vector<std::string> trace;
    Procedure proc(dialogs, kProc);
    proc.step(100, [&] { trace.push_back("100"); });
    proc.step(102, [&] { failWith(5, "first"); });
    proc.step(104, [&] { callee(trace); });
    proc.step(106, [&] { trace.push_back("106"); });
    EXPECT_EQ(trace, (std::vector<std::string>{"100", "callee-start", "106"}));
    // Two failures, two reports, each with its own step; the callee's is
    // reported under the caller's step.
    EXPECT_EQ(dialogs.reportedSteps(), (std::vector<int>{102, 104}));
    EXPECT_NE(dialogs.reports()[0].text.find("first\r\n"), std::string::npos);
    // rfind with position 0 is a starts-with check: the callee's report begins with its message
    // and then the procedure.
    EXPECT_EQ(dialogs.reports()[1].text.rfind("File not found\r\nin Mergewell", 0), 0u);
}

TEST(Procedure, AFailedTestLetsItsGuardedActionRun)
{
    fake::FakeDialogs dialogs;
    Procedure proc(dialogs, kProc);
    bool guarded = false;
    // A test whose predicate throws is reported and counts as true, so the action it guards still
    // runs.
    if (proc.test(108, []() -> bool { throw Failure(5, "bad test"); }))
        guarded = true;
    EXPECT_TRUE(guarded);
    EXPECT_FALSE(proc.test(110, [] { return false; }));
    EXPECT_EQ(dialogs.reportedSteps(), std::vector<int>{108});
}

TEST(Procedure, ALoopGoesOnAfterAFailedItem)
{
    fake::FakeDialogs dialogs;
    Procedure proc(dialogs, kProc);
    std::vector<int> done;
    // Every pass uses the same step number; the failing passes for i = 2 and 4 are each reported
    // and do not stop the loop.
    for (int i = 1; i <= 4; ++i)
        proc.step(140, [&] {
            if (i % 2 == 0)
                failWith(5, "even");
            done.push_back(i);
        });
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
    EXPECT_EQ(dialogs.reportedSteps(), (std::vector<int>{140, 140}));
}

TEST(Procedure, ValueFallsBackAndStandardExceptionsAreReported)
{
    fake::FakeDialogs dialogs;
    Procedure proc(dialogs, kProc);
    // The body throws, so value() reports the what() text and returns the fallback -1; a body that
    // succeeds returns its own result.
    const int n = proc.value(
        122, []() -> int { throw std::runtime_error("odd"); }, -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(proc.value(
                  124, [] { return 7; }, 0),
              7);
    ASSERT_EQ(dialogs.reports().size(), 1u);
    EXPECT_EQ(dialogs.reports()[0].text.rfind("odd\r\n", 0), 0u);
}

TEST(Procedure, AnInterceptorEndsTheProcedureQuietly)
{
    fake::FakeDialogs dialogs;
    int intercepted = 0;
    // The interceptor returns true only for BufferTooSmall, and that failure is neither reported
    // nor passed on; any other failure is reported as usual.
    Procedure proc(dialogs, kProc, [&](const Failure& f) {
        if (f.number() != err::BufferTooSmall)
            return false;
        ++intercepted;
        return true;
    });
    proc.step(110, [] { failWith(5, "reported"); });
    proc.step(112, [] { failWith(err::BufferTooSmall, "too small"); });
    bool ranAfter = false;
    proc.step(114, [&] { ranAfter = true; });
    // Once intercepted, the procedure has ended: later steps do not run and test() gives false
    // without calling its predicate.
    EXPECT_FALSE(ranAfter);
    EXPECT_FALSE(proc.test(116, [] { return true; }));
    EXPECT_TRUE(proc.ended());
    EXPECT_EQ(intercepted, 1);
    EXPECT_EQ(dialogs.reportedSteps(), std::vector<int>{110});
}

TEST(Procedure, TheEndOfTheProgramIsNotAFailure)
{
    fake::FakeDialogs dialogs;
    Procedure proc(dialogs, kProc);
    // ProgramEnded is rethrown rather than reported, so the caller can unwind all the way out.
    EXPECT_THROW(proc.step(132, [] { throw ProgramEnded{}; }), ProgramEnded);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace dv
