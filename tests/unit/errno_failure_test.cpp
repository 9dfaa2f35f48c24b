// One mapping from errno to a failure for every file and folder operation.

#include "platform/posix/ErrnoFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dv {
namespace {

// One table row: an errno value, whether the path was used as a file or a folder, and the kind,
// number and message expected back; name becomes the test-case suffix.
struct ErrnoCase {
    const char* name;
    int error;
    PathUse use;
    FailureKind kind;
    int number;
    const char* text;
};

class ErrnoFailureTable : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoFailureTable, GivesKindNumberAndText)
{
    // Every row uses the same path, so the messages differ only by error and use, and the path
    // always appears in the text.
    const Failure failure = errnoFailure(GetParam().error, "/x/a.doc", GetParam().use);
    EXPECT_EQ(failure.kind(), GetParam().kind);
    EXPECT_EQ(failure.number(), GetParam().number);
    EXPECT_EQ(failure.description(), GetParam().text);
}

// ENOENT splits by use: it is FileNotFound for a file and PathNotFound for a folder. An errno with
// no row of its own, such as EIO, falls to PathNotFound with the system's text in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoFailureTable,
    ::testing::Values(
        ErrnoCase{"Access", EACCES, PathUse::File, FailureKind::PermissionDenied, 70,
                  "Permission denied: /x/a.doc"},
        // A read-only file system is told alike for files and folders.
        ErrnoCase{"ReadOnlyFile", EROFS, PathUse::File, FailureKind::PermissionDenied, 70,
                  "Permission denied: /x/a.doc"},
        ErrnoCase{"ReadOnlyFolder", EROFS, PathUse::Folder, FailureKind::PermissionDenied, 70,
                  "Permission denied: /x/a.doc"},
        ErrnoCase{"DiskFull", ENOSPC, PathUse::File, FailureKind::DiskFull, 61,
                  "The disk is full (/x/a.doc). Free some space on it, or choose a folder on "
                  "another disk, and try again"},
        ErrnoCase{"MissingFile", ENOENT, PathUse::File, FailureKind::FileNotFound, 53,
                  "File not found: /x/a.doc"},
        ErrnoCase{"MissingFolder", ENOENT, PathUse::Folder, FailureKind::PathNotFound, 76,
                  "Path not found: /x/a.doc"},
        ErrnoCase{"NotAFolder", ENOTDIR, PathUse::Folder, FailureKind::PathNotFound, 76,
                  "Path not found: /x/a.doc"},
        ErrnoCase{"Other", EIO, PathUse::File, FailureKind::PathNotFound, 76,
                  "Path not found: /x/a.doc (Input/output error)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv
