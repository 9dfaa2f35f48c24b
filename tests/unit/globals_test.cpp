/*
 * Checks the shell helpers for path cleanup, file-name extraction, file-system queries and timed
 * pauses, using fakes so that no real disk or clock is touched. CollapseBackslashes is checked
 * through a table for each path style, and FileNameOfPath through direct examples. FileIsPresent
 * and IsFolder read a fake file system's entry list. PauseSeconds is driven by a fake clock, whose
 * readings advance by a fixed step, and by a fake loop that counts its passes and runs queued
 * handlers.
 */
#include "shell/Globals.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

namespace dv {
namespace {

// One row of the CollapseBackslashes table. The name becomes the gtest case name, so gtest
// requires it to be unique and made of letters and digits.
struct PathCase {
    const char* name;
    PathStyle style;
    const char* input;
    const char* expected;
};

class CollapseBackslashesTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(CollapseBackslashesTest, Collapses)
{
    EXPECT_EQ(CollapseBackslashes(GetParam().input, GetParam().style), GetParam().expected);
}

constexpr auto B = PathStyle::Backslash;
constexpr auto P = PathStyle::Posix;

// In backslash style, a leading run ends as two backslashes: one is doubled and four shrink to
// two. An inner pair becomes one, and inner runs of three or four become two. A slash is ordinary
// in this style. In POSIX style every run of slashes becomes one, and backslashes are ordinary.
INSTANTIATE_TEST_SUITE_P(
    Examples, CollapseBackslashesTest,
    ::testing::Values(PathCase{"DriveRootJoin", B, R"(C:\\Docs\a.doc)", R"(C:\Docs\a.doc)"},
                      PathCase{"ThreeBecomeTwo", B, R"(C:\Docs\\\a.doc)", R"(C:\Docs\\a.doc)"},
                      PathCase{"FourBecomeTwo", B, R"(C:\Docs\\\\a.doc)", R"(C:\Docs\\a.doc)"},
                      PathCase{"UncKeepsPair", B, R"(\\server\\share\a.doc)",
                               R"(\\server\share\a.doc)"},
                      PathCase{"LongLeadingRun", B, R"(\\\\server\x)", R"(\\server\x)"},
                      PathCase{"SingleLeadingDoubled", B, R"(\server\x)", R"(\\server\x)"},
                      PathCase{"OneBackslash", B, R"(\)", R"(\\)"},
                      PathCase{"TwoBackslashes", B, R"(\\)", R"(\\)"}, PathCase{"Empty", B, "", ""},
                      PathCase{"Unchanged", B, R"(C:\a\b.doc)", R"(C:\a\b.doc)"},
                      PathCase{"SlashIsOrdinaryInBackslashStyle", B, "C://a", "C://a"},
                      PathCase{"PosixRootJoin", P, "//name.doc", "/name.doc"},
                      PathCase{"PosixRuns", P, "/home//me///a.doc", "/home/me/a.doc"},
                      PathCase{"PosixLeadingRun", P, "///srv/x", "/srv/x"},
                      PathCase{"PosixBackslashOrdinary", P, R"(/a\\b)", R"(/a\\b)"},
                      PathCase{"PosixEmpty", P, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameOfPath, Examples)
{
    // The result is what follows the last separator, or the whole text when there is none, or an
    // empty string when the path ends in a separator; calls without a style split on slashes.
    EXPECT_EQ(FileNameOfPath(R"(C:\a\b.doc)", B), "b.doc");
    EXPECT_EQ(FileNameOfPath("b.doc", B), "b.doc");
    EXPECT_EQ(FileNameOfPath(R"(C:\a\)", B), "");
    EXPECT_EQ(FileNameOfPath("/home/me/b.doc"), "b.doc");
    EXPECT_EQ(FileNameOfPath("/home/me/"), "");
    EXPECT_EQ(FileNameOfPath("b.doc"), "b.doc");
    EXPECT_EQ(FileNameOfPath(""), "");
}

TEST(FileIsPresentAndIsFolder, AnswerWithoutThrowing)
{
    fake::FakeFileSystem fs;
    // FileIsPresent answers false instead of throwing for a missing or empty path, while IsFolder
    // gives true or false for an existing entry and nullopt for a missing one.
    fs.entries = {{"/a.doc", 32}, {"/dir", 16}};
    EXPECT_TRUE(FileIsPresent(fs, "/a.doc"));
    EXPECT_FALSE(FileIsPresent(fs, "/missing.doc"));
    EXPECT_FALSE(FileIsPresent(fs, ""));
    EXPECT_EQ(IsFolder(fs, "/dir"), true);
    EXPECT_EQ(IsFolder(fs, "/a.doc"), false);
    EXPECT_EQ(IsFolder(fs, "/missing"), std::nullopt);
}

// The fake clock starts at start and each reading adds step. The loop's pass count must land
// within minPasses to maxPasses, a range because the count depends on where the readings fall
// against the passes.
struct PauseCase {
    const char* name;
    double start;
    double step;
    double seconds;
    int minPasses;
    int maxPasses;
};

class PauseSecondsTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseSecondsTest, WaitsWhileTheLoopRuns)
{
    const auto& c = GetParam();
    fake::FakeClock clock;
    fake::FakeLoop loop;
    clock.now = c.start;
    clock.step = c.step;
    PauseSeconds(clock, loop, c.seconds);
    EXPECT_GE(loop.passes, c.minPasses);
    EXPECT_LE(loop.passes, c.maxPasses);
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseSecondsTest,
                         ::testing::Values(
                             // Each clock reading advances by step; the first reading is the start.
                             PauseCase{"TwoSeconds", 36000, 0.5, 2, 3, 4},
                             PauseCase{"AcrossMidnight", 86399, 0.5, 2, 3, 4},
                             PauseCase{"ZeroReturnsAtOnce", 100, 0.5, 0, 0, 0},
                             PauseCase{"NegativeReturnsAtOnce", 100, 0.5, -3, 0, 0},
                             PauseCase{"Fractional", 100, 0.1, 0.35, 3, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler queued before the pause must have run by the time PauseSeconds returns, so the wait
// passes through the loop rather than blocking it.
TEST(PauseSeconds, OtherHandlersRunDuringTheWait)
{
    fake::FakeClock clock;
    fake::FakeLoop loop;
    clock.step = 0.25;
    bool ran = false;
    loop.pending.push_back([&] { ran = true; });
    PauseSeconds(clock, loop, 1);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace dv
