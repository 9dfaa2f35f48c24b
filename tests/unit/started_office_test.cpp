// What a started office's environment holds: the allocator's arenas as
// the program sets them, unless the caller chose; TMPDIR as asked.

#include "platform/posix/OfficeProcess.h"
#include "tests/unit/folder_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace dv {
namespace {

// Runs `sh -c script` as an office is started and returns what it wrote to `out`.
std::string startedAndRead(const std::string& script, const std::string& out,
                           const OfficeEnvironment& changes = {})
{
    StartedOffices started;
    started.start({"sh", "-c", script}, changes);
    std::optional<int> status;
    for (int i = 0; i < 500 && !(status = started.endOfLast()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status, 0);
    std::ifstream in(out);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

TEST(StartedOfficeTest, EnvironmentHasOneArenaUnlessTheCallerChoseAndTheTemporaryFolderAsked)
{
    dv::testing::TempTree tree;
    const std::string out = tree.path("env");
    const std::string script = "printf '%s|%s' \"$MALLOC_ARENA_MAX\" \"$TMPDIR\" > '" + out + "'";

    ::unsetenv("MALLOC_ARENA_MAX");
    EXPECT_EQ(startedAndRead(script, out, {false, "/some/tmp"}), "1|/some/tmp");

    ::setenv("MALLOC_ARENA_MAX", "4", 1);
    EXPECT_EQ(startedAndRead(script, out, {false, "/other/tmp"}), "4|/other/tmp");
    ::unsetenv("MALLOC_ARENA_MAX");
}

} // namespace
} // namespace dv
