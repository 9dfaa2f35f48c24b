/*
 * Holds the byte-wise scrambling applied to the stored sample paths, a list-membership test, and
 * the two conversions that let scrambled bytes pass through a text setting. Both scramble
 * directions share transform, which walks the text once, pairs each byte with the next key byte in
 * turn and yields to the message loop for each byte.
 */
#include "samples/Scramble.h"

#include "platform/Failure.h"

namespace dv {

namespace {

enum class Direction { Scramble, Unscramble };

// Scramble adds each key byte and folds sums above 255 down by 255; Unscramble subtracts and lifts
// results below 1 up by 255. With c = 200 and k = 100, scrambling gives 300 - 255 = 45, and
// unscrambling 45 gives 45 - 100 + 255 = 200.
std::string transform(const std::string& text, const std::string& key, MessageLoop& loop,
                      Direction direction)
{
    // An empty key leaves no byte to pair with and no size to cycle by, so it fails with error 5
    // before any text is read.
    if (key.empty())
        throw Failure(5, "Invalid procedure call or argument: the scrambling key is empty");
    // Sizes are std::size_t, so long texts (32,767 bytes and more) are fine.
    std::string result;
    result.reserve(text.size());
    std::size_t p = 0;
    for (const char ch : text) {
        loop.doEvents();
        const int c = static_cast<unsigned char>(ch);
        const int k = static_cast<unsigned char>(key[p]);
        // p cycles through the key: with a three-byte key, the fourth text byte reuses the first
        // key byte.
        p = (p + 1) % key.size();
        int v = 0;
        if (direction == Direction::Scramble) {
            v = c + k;
            if (v > 255)
                v -= 255;
        } else {
            v = c - k;
            if (v < 1)
                v += 255;
        }
        result.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    }
    return result;
}

} // namespace

std::string ScrambleText(const std::string& text, const std::string& key, MessageLoop& loop)
{
    return transform(text, key, loop, Direction::Scramble);
}

std::string UnscrambleText(const std::string& text, const std::string& key, MessageLoop& loop)
{
    return transform(text, key, loop, Direction::Unscramble);
}

bool ListHasItem(const ListControl& list, const std::string& text)
{
    const int count = list.count();
    bool found = false;
    // Positions run from 1 to count, the numbering the list control is read with here.
    for (int position = 1; position <= count; ++position)
        if (list.text(position) == text)
            found = true;
    return found;
}

std::string latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            text.push_back(ch);
        } else {
            // Each byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC3 then 0xA9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

std::string utf8ToLatin1(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto at = [&](std::size_t j) { return static_cast<unsigned char>(text[j]); };
    const auto isTail = [&](std::size_t j) { return j < n && (at(j) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char lead = at(i);
        std::size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t good = 1;
        while (length > 1 && good < length && isTail(i + good))
            ++good;
        if (length == 1 || good < length) {
            // A stray byte or a cut sequence: one "?" for what was read.
            bytes.push_back('?');
            i += good;
            continue;
        }
        // Only two-byte sequences can decode to Latin-1; longer ones get the code 0x100 so they
        // come out as "?". For 0xC3 0xA9, (3 << 6) | 0x29 gives 0xE9.
        const int code = length == 2 ? ((lead & 0x1F) << 6) | (at(i + 1) & 0x3F) : 0x100;
        // Beyond Latin-1 there is no byte to give back.
        bytes.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += length;
    }
    return bytes;
}

} // namespace dv
