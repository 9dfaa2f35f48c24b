#pragma once

// Why a file could not be written, asked of the file system after a writer
// that gives no usable reason (the office) failed: a full disk, a folder
// that cannot be written to or is not there.

#include "platform/Failure.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dv {

// `neededBytes`: how large the file would have been, when known.
FailureKind whyNotWritten(const std::string& path, std::optional<std::uintmax_t> neededBytes);

} // namespace dv
