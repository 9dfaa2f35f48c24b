#pragma once

// The names of the bookmarks that carry what a paste cannot carry itself
// (tracked changes, contents entries, paragraphs added for the copy) from a
// hidden copy into the merged document. One place builds and reads every
// kind, so a name that one side writes is always one the other side reads.
//
// A name is "Docuvane<Kind>_<tag>_<index>_<fields>_": the tag names the
// document within the merge, the zero-padded index keeps source order when
// names are sorted, and each field is hex of its bytes, fields joined by
// ".", so any text (a file name, an author, a comment) travels unchanged;
// the closing "_" tells a whole name from a cut one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::marks {

enum class MarkKind {
    // A tracked change: type, author, date (ISO 8601), comment.
    Change,
    // A table of contents entry: its text.
    ContentsEntry,
    // An empty paragraph put before a leading table or section so that
    // select-all takes the whole document; removed after the paste.
    AddedParagraph,
};

struct Mark {
    MarkKind kind = MarkKind::Change;
    // Letters, digits, "." and "-" only; unique within a merge.
    std::string documentTag;
    int index = 0;
    std::vector<std::string> fields;
    bool operator==(const Mark&) const = default;
};

// How many fields a mark of the kind carries.
std::size_t fieldCount(MarkKind kind);

// Throws std::invalid_argument for a tag with other characters, a negative
// index or a wrong number of fields: such a name could not be read back.
std::string buildMarkName(const Mark& mark);

// Nothing for a name that is not one of ours, is truncated or is malformed.
std::optional<Mark> parseMarkName(std::string_view name);

// Any bytes as lowercase hex digits, and back; nothing when the text holds
// anything else or an odd number of digits.
std::string hexOfBytes(std::string_view bytes);
std::optional<std::string> bytesOfHex(std::string_view hex);

// True when a name begins like one of ours, whatever follows: such a
// bookmark is never left in a merged document.
bool looksLikeMarkName(std::string_view name);

} // namespace dv::marks
