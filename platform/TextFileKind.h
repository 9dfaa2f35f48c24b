#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dv {

// Whether the start of a file (its first bytes, typically up to 64 KiB) is text the
// office can read as such, or a binary file (program, picture, archive...) that it
// would only read as garbage. Empty input counts as text.
enum class FileContentKind { Text, Binary };

struct FileContentVerdict {
    FileContentKind kind;
    // Short words for a user when Binary: "a program", "a picture", "an archive",
    // "a database", "a sound", "a video" or "binary data". Empty for Text.
    std::string reason;
};

// Known file signatures first, then byte-order marks, then UTF-16 without a mark,
// then the share of control bytes once a trailing run of NUL padding is left out.
// A file of nothing but NUL bytes is Binary: it holds no text at all.
FileContentVerdict classifyFileStart(std::string_view bytes);

// Reads up to 64 KiB of the file and classifies it; a file that cannot be read counts
// as Text (the caller reports read errors elsewhere).
FileContentVerdict classifyFile(const std::string& path);

// How the office's text import is to read a text file that its own detection
// gave up on (NUL bytes make it do so): the character set for the filter
// options, and how many NUL bytes pad the end (the import shows each as "#").
struct PlainTextFacts {
    std::string charset;
    std::size_t paddingNuls = 0;
};
PlainTextFacts plainTextFacts(const std::string& path);

} // namespace dv
