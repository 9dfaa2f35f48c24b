/*
 * Encodes a Mark as a name string and decodes such names back. A name is the prefix, the kind's
 * word, "_", the document tag, "_", the index as six digits, "_", the fields as lowercase hex
 * joined by ".", and a closing "_"; kKinds fixes each kind's word and field count. buildMarkName
 * throws on a bad tag, index or field count, parseMarkName returns nothing for any name it cannot
 * read back, and looksLikeMarkName checks only the prefix and kind word.
 */
#include "shaping/MarkCodec.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace dv::marks {

namespace {

constexpr std::string_view kPrefix = "Docuvane";
constexpr int kIndexDigits = 6;

struct KindName {
    MarkKind kind;
    std::string_view word;
    std::size_t fields;
};

constexpr std::array kKinds = {
    KindName{MarkKind::Change, "Change", 4},
    KindName{MarkKind::ContentsEntry, "Entry", 1},
    KindName{MarkKind::AddedParagraph, "Added", 0},
};

const KindName& kindName(MarkKind kind)
{
    for (const auto& known : kKinds) {
        if (known.kind == kind)
            return known;
    }
    throw std::invalid_argument("unknown mark kind");
}

bool tagCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// Tags may not be empty or contain "_", since parseMarkName takes the first "_" after the kind as
// the tag's end.
bool validTag(std::string_view tag)
{
    if (tag.empty())
        return false;
    for (char c : tag) {
        if (!tagCharacter(c))
            return false;
    }
    return true;
}

// Lowercase only, matching hexOfBytes, so a name with uppercase hex fails to parse.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::size_t fieldCount(MarkKind kind)
{
    return kindName(kind).fields;
}

std::string hexOfBytes(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex)
{
    // An odd length means a cut byte and gives nothing; an empty piece gives an empty field.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string buildMarkName(const Mark& mark)
{
    const KindName& kind = kindName(mark.kind);
    if (!validTag(mark.documentTag))
        throw std::invalid_argument("a mark's document tag may hold letters, digits, . and -");
    if (mark.index < 0 || mark.index > 999999)
        throw std::invalid_argument("a mark's index must be 0 to 999999");
    if (mark.fields.size() != kind.fields)
        throw std::invalid_argument("wrong number of fields for the mark's kind");
    std::string index = std::to_string(mark.index);
    // Pads to six digits: index 42 becomes "000042".
    index.insert(0, static_cast<std::size_t>(kIndexDigits) - index.size(), '0');
    // For ContentsEntry with tag "doc-1", index 42 and the field "Hi", the name after the prefix
    // reads "Entry_doc-1_000042_4869_".
    std::string name =
        std::string(kPrefix) + std::string(kind.word) + "_" + mark.documentTag + "_" + index + "_";
    for (std::size_t i = 0; i < mark.fields.size(); ++i) {
        if (i > 0)
            name += '.';
        name += hexOfBytes(mark.fields[i]);
    }
    // The closing "_" shows the name is whole: a cut one is refused.
    return name + "_";
}

std::optional<Mark> parseMarkName(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const KindName* kind = nullptr;
    for (const auto& known : kKinds) {
        // The word must be followed by "_", so a name that ends right after the kind word is
        // refused.
        if (name.starts_with(known.word) && name.size() > known.word.size() &&
            name[known.word.size()] == '_') {
            kind = &known;
            name.remove_prefix(known.word.size() + 1);
            break;
        }
    }
    if (!kind)
        return std::nullopt;

    Mark mark;
    mark.kind = kind->kind;
    const auto tagEnd = name.find('_');
    if (tagEnd == std::string_view::npos || !validTag(name.substr(0, tagEnd)))
        return std::nullopt;
    mark.documentTag = std::string(name.substr(0, tagEnd));
    name.remove_prefix(tagEnd + 1);

    // Needs six characters and a "_" after them; the digits are checked one by one, so from_chars
    // below always succeeds and the value fits an int.
    if (name.size() < kIndexDigits + 1 || name[kIndexDigits] != '_')
        return std::nullopt;
    const std::string_view digits = name.substr(0, kIndexDigits);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), mark.index);
    name.remove_prefix(kIndexDigits + 1);
    if (!name.ends_with('_'))
        return std::nullopt;
    name.remove_suffix(1);

    // A kind without fields leaves the closing "_" right after the index's "_", as in "_000007__",
    // which is empty once that "_" is removed.
    if (kind->fields == 0)
        return name.empty() ? std::optional<Mark>(mark) : std::nullopt;
    std::size_t start = 0;
    // Splits at ".", so n fields give n pieces even when some are empty: a Change name with four
    // empty fields ends "_000001_..._".
    for (;;) {
        const auto end = name.find('.', start);
        const auto piece =
            name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        auto bytes = bytesOfHex(piece);
        if (!bytes)
            return std::nullopt;
        mark.fields.push_back(std::move(*bytes));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (mark.fields.size() != kind->fields)
        return std::nullopt;
    return mark;
}

// Only the prefix and a kind word followed by "_" are checked, so a damaged name still counts; the
// && keeps substr from running on a name shorter than the word.
bool looksLikeMarkName(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return false;
    name.remove_prefix(kPrefix.size());
    for (const auto& known : kKinds) {
        if (name.starts_with(known.word) && name.substr(known.word.size()).starts_with("_"))
            return true;
    }
    return false;
}

} // namespace dv::marks
