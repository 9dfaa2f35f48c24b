/*
 * Implements the file details over POSIX calls and C stdio. realpath and stat answer with an empty
 * result or false when they fail, while whole-file reads and writes throw a Failure built from
 * errno.
 */
#include "platform/posix/PosixFileDetails.h"

#include "platform/posix/ErrnoFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dv {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

std::optional<std::string> PosixFileDetails::realPath(const std::string& path)
{
    // realpath with a null buffer allocates the result itself, and the free deleter releases it.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::int64_t> PosixFileDetails::modifiedTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Nanoseconds since the epoch: seconds times 1e9 plus the nanosecond part, so 2 s and 5 ns
    // give 2000000005.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool PosixFileDetails::exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string PosixFileDetails::readFile(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throwErrnoFailure(errno, path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        // A short read means end of file or an error; ferror below tells the two apart.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        throwErrnoFailure(EIO, path);
    return bytes;
}

void PosixFileDetails::writeFile(const std::string& path, const std::string& bytes)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throwErrnoFailure(errno, path);
    // When neither fwrite nor fflush left an errno, EIO is reported instead.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // A full disk may only show when the buffer goes out.
    if (!written || std::fflush(file.get()) != 0)
        throwErrnoFailure(errno ? errno : EIO, path);
}

} // namespace dv
