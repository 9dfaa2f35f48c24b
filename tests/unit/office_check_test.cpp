/*
 * Drives CheckOfficeSuite through a fake environment, then checks what the user was shown and
 * whether the program ended. Each case builds a FakeEnv and, when it needs one, points its office
 * at a FakeOfficeSuite scripted to fail on createServiceManager. It then takes an Env from the
 * fakes and reads back the boxes, opened pages and end count they recorded. The cases cover a
 * working suite, a missing suite with either answer, a start that timed out, a cancelled start,
 * and dialogs or shell that fail themselves.
 */
#include "shell/IsInstalled.h"
#include "tests/fakes/FakeOffice.h"
#include "tests/fakes/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv {
namespace {

// A suite that creates its service manager exactly once shows no box and does not end the program;
// the call count shows the check really reached the suite.
TEST(OfficeCheckTest, AReachableOfficePassesQuietly)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    fakes.office = &suite;
    Env env = fakes.env();
    CheckOfficeSuite(env);
    EXPECT_TRUE(fakes.dialogs.boxes.empty());
    EXPECT_EQ(fakes.app.ended, 0);
    EXPECT_EQ(suite.calls("createServiceManager"), 1);
}

// One answer given to the Yes/No box, and whether that answer should open the download page.
struct AnswerCase {
    int answer;
    bool opensPage;
};

class OfficeCheckMissingTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OfficeCheckMissingTest, ShowsTheMessageOffersTheDownloadAndEndsTheProgram)
{
    fake::FakeEnv fakes;
    // The dialog fake returns this scripted answer from the single box that is shown.
    fakes.dialogs.answers = {GetParam().answer};
    Env env = fakes.env(); // NoOffice: creation fails
    // Ending the program surfaces as a ProgramEnded exception, so the checks after it read what
    // the fakes recorded before the end.
    EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);

    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes[0].text,
              "Error 214878392\r\n\r\n"
              "OpenOffice is required to run this software. It is not installed on this "
              "computer.\r\r"
              "Woud you like to open this site now?\r\n\r\n"
              "(If you think this error is a mistake and you have OpenOffice installed, please "
              "email a screenshot of this error message and a screenshot of the OpenOffice "
              "'About' window to support@docuvane.org)");
    EXPECT_EQ(fakes.dialogs.boxes[0].style, mb::YesNo);
    // The expected title is taken from the fake's own application title, so only where the title
    // comes from is pinned, not its text.
    EXPECT_EQ(fakes.dialogs.boxes[0].title, fakes.dialogs.applicationTitle());
    if (GetParam().opensPage) {
        EXPECT_THAT(fakes.shell.opened,
                    ::testing::ElementsAre("https://www.libreoffice.org/download/"));
    } else {
        EXPECT_TRUE(fakes.shell.opened.empty());
    }
    EXPECT_EQ(fakes.app.ended, 1);
}

// The name generator labels the two runs Yes and No so that they are told apart in the output.
INSTANTIATE_TEST_SUITE_P(Answers, OfficeCheckMissingTest,
                         ::testing::Values(AnswerCase{mb::Yes, true}, AnswerCase{mb::No, false}),
                         [](const auto& info) { return info.param.opensPage ? "Yes" : "No"; });

TEST(OfficeCheckTest, AnOfficeThatDidNotComeUpInTimeIsToldApartFromAMissingOne)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    // A createServiceManager failure of kind OfficeNotStarted must give a different box from a
    // missing suite: it starts with the failure's message plus a period and line break, uses the
    // exclamation style, and offers no download.
    suite.failOn("createServiceManager", 0, err::OfficeUnavailable,
                 "The office was started but did not answer within 120 seconds",
                 FailureKind::OfficeNotStarted);
    fakes.office = &suite;
    Env env = fakes.env();
    EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);
    ASSERT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_THAT(fakes.dialogs.boxes[0].text,
                ::testing::StartsWith("The office was started but did not answer within 120 "
                                      "seconds.\r\n"));
    EXPECT_EQ(fakes.dialogs.boxes[0].style, mb::Exclamation);
    EXPECT_TRUE(fakes.shell.opened.empty());
    EXPECT_EQ(fakes.app.ended, 1);
}

// A cancelled start ends the program like the other failures do, but it shows no box and opens no
// page.
TEST(OfficeCheckTest, ACancelledStartEndsTheProgramWithoutABox)
{
    fake::FakeEnv fakes;
    fake::FakeOfficeSuite suite;
    suite.failOn("createServiceManager", 0, err::OfficeUnavailable,
                 "The office start was cancelled", FailureKind::StartCancelled);
    fakes.office = &suite;
    Env env = fakes.env();
    EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);
    EXPECT_TRUE(fakes.dialogs.boxes.empty());
    EXPECT_TRUE(fakes.shell.opened.empty());
    EXPECT_EQ(fakes.app.ended, 1);
}

// The first environment answers Yes but its shell fails to open the page; the second has a box
// that fails, so no answer exists. Neither failure may escape in place of ProgramEnded, and each
// run ends the program exactly once.
TEST(OfficeCheckTest, FailingBoxAndShellStillEndTheProgram)
{
    fake::FakeEnv fakes;
    fakes.dialogs.answers = {mb::Yes};
    fakes.shell.failOn("openUrl");
    Env env = fakes.env();
    EXPECT_THROW(CheckOfficeSuite(env), ProgramEnded);
    EXPECT_EQ(fakes.app.ended, 1);

    fake::FakeEnv silent;
    silent.dialogs.failOn("msgBox");
    Env env2 = silent.env();
    EXPECT_THROW(CheckOfficeSuite(env2), ProgramEnded);
    EXPECT_TRUE(silent.shell.opened.empty());
    EXPECT_EQ(silent.app.ended, 1);
}

} // namespace
} // namespace dv
