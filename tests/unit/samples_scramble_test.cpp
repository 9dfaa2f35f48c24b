/*
 * Tests the byte scrambler that hides sample paths: each byte is shifted by the matching key
 * character and wraps at 255, so no output byte is ever zero. The fixture sends every call through
 * a fake loop, which lets the tests count one yield per character. The stored form is checked as a
 * Latin-1 to UTF-8 round trip of the scrambled bytes. The file also checks the exact,
 * case-sensitive list lookup.
 */
#include "samples/Main.h"
#include "samples/Scramble.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <string>

namespace dv {
namespace {

// The default key for the tests, so scrambled values match what the program stores.
const std::string kKey(kSnapshotKey);

class ScrambleTest : public ::testing::Test {
protected:
    // Passes the fixture's loop, so the pass count keeps adding up across every scramble and
    // unscramble in one test.
    std::string scramble(const std::string& text, const std::string& key = kKey)
    {
        return ScrambleText(text, key, loop);
    }
    std::string unscramble(const std::string& text, const std::string& key = kKey)
    {
        return UnscrambleText(text, key, loop);
    }
    fake::FakeLoop loop;
};

TEST_F(ScrambleTest, WrapsAt255NotAt256)
{
    // A sum above 255 loses 255, not 256, which keeps the result in the range 1 to 255.
    EXPECT_EQ(scramble("\xC8", "d"), "\x2D") << "200 + 100 = 300 - 255 = 45";
    EXPECT_EQ(unscramble("\x2D", "d"), "\xC8") << "45 - 100 = -55 + 255 = 200";
    EXPECT_EQ(scramble("\x9B", "d"), "\xFF") << "155 + 100 = 255 stays";
    EXPECT_EQ(unscramble("d", "d"), "\xFF") << "100 - 100 = 0 becomes 255";
    // 0 - 100 = -100, and -100 + 255 = 155, so a zero byte that was never produced still decodes
    // to 155.
    EXPECT_EQ(unscramble(std::string(1, '\0'), "d"), "\x9B") << "a code of 0 comes back as 255";
}

TEST_F(ScrambleTest, CyclesThroughTheKey)
{
    // "aaaaaaaaa" (97) with "quiverly": 97 + q(113) = 210, + u(117) = 214, ...,
    // and the ninth character uses "q" again.
    const std::string scrambled = scramble(std::string(9, 'a'));
    // Each value is 97 plus the key character at position i modulo the key length.
    const std::string expected = {'\xD2', '\xD6', '\xCA', '\xD7', '\xC6',
                                  '\xD3', '\xCD', '\xDA', '\xD2'};
    EXPECT_EQ(scrambled, expected);
}

TEST_F(ScrambleTest, EveryByteFrom1To255RoundTripsAtEveryKeyPosition)
{
    std::string all;
    for (int c = 1; c <= 255; ++c)
        all.push_back(static_cast<char>(c));
    // Eight shifted copies put every byte under every character of the key.
    for (int shift = 0; shift < 8; ++shift) {
        // The leading 'x' characters move every test byte one key position further on each pass.
        const std::string text = std::string(static_cast<std::size_t>(shift), 'x') + all;
        const std::string scrambled = scramble(text);
        EXPECT_EQ(scrambled.size(), text.size());
        // Input bytes 1 to 255 plus key bytes always wrap into 1 to 255, never to zero.
        EXPECT_EQ(scrambled.find('\0'), std::string::npos) << "no NUL is ever produced";
        EXPECT_EQ(unscramble(scrambled), text) << "shift " << shift;
    }
}

TEST_F(ScrambleTest, PathsInSeveralScriptsRoundTripThroughTheStoredForm)
{
    const std::string paths[] = {
        "/opt/docuvane/Samples/Letter.doc", "/home/zoë/Dokumente/Übersicht März.docx",
        "/home/ivan/Документы/отчёт.odt",   "/home/mei/文档/样本 文件.rtf",
        "/home/yuki/書類/サンプル.doc",     "/home/amal/مستندات/رسالة.docx",
        "/srv/emoji/😀 party|two.doc",       "C:\\Program Files\\Docuvane\\Samples\\a.doc",
    };
    for (const auto& path : paths) {
        const std::string scrambled = scramble(path);
        EXPECT_EQ(scrambled.size(), path.size()) << path;
        // Each scrambled byte becomes one code point up to 0xFF, so utf8ToLatin1 gives the same
        // bytes back.
        const std::string stored = latin1ToUtf8(scrambled);
        EXPECT_EQ(utf8ToLatin1(stored), scrambled) << path;
        EXPECT_EQ(unscramble(utf8ToLatin1(stored)), path);
    }
}

TEST_F(ScrambleTest, EmptyTextStaysEmpty)
{
    EXPECT_EQ(scramble(""), "");
    EXPECT_EQ(unscramble(""), "");
    // An empty text never yields to the loop.
    EXPECT_EQ(loop.passes, 0);
}

TEST_F(ScrambleTest, YieldsOncePerCharacter)
{
    scramble("abcde");
    EXPECT_EQ(loop.passes, 5);
    unscramble("abc");
    // The count is not reset, so 5 passes from scrambling plus 3 from unscrambling give 8.
    EXPECT_EQ(loop.passes, 8);
}

TEST_F(ScrambleTest, LongTextsDoNotOverflow)
{
    // The lengths sit on both sides of the signed and unsigned 16-bit limits, where a 16-bit index
    // or length would wrap.
    for (std::size_t length : {32766u, 32767u, 32768u, 40000u, 65537u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('A' + i % 26));
        const std::string scrambled = scramble(text);
        ASSERT_EQ(scrambled.size(), length);
        EXPECT_EQ(unscramble(scrambled), text) << length;
    }
}

TEST(StoredForm, Latin1Conversion)
{
    // Each byte from 0x80 up becomes two UTF-8 bytes, for example 0xE9 becomes C3 A9, and bytes
    // below 0x80 stay as they are.
    EXPECT_EQ(latin1ToUtf8("a\xE9\xFF\x01"), "a\xC3\xA9\xC3\xBF\x01");
    struct Row {
        const char* name;
        std::string text;
        std::string bytes;
    };
    // A code point above 0xFF and each byte of a broken sequence become '?': the overlong pair
    // gives two '?', and the cut three-byte sequence gives one.
    const Row rows[] = {
        {"ascii", "plain", "plain"},
        {"latin-1", "caf\xC3\xA9", "caf\xE9"},
        {"beyond latin-1", "\xD0\x96x", "?x"},
        {"four-byte", "\xF0\x9F\x98\x80!", "?!"},
        {"stray continuation", "a\x80z", "a?z"},
        {"cut sequence", "a\xE2\x82", "a?"},
        {"overlong lead", "\xC0\xAFz", "??z"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(utf8ToLatin1(row.text), row.bytes) << row.name;
}

TEST(ListHasItemTest, ExactCaseSensitiveMatch)
{
    fake::FakeList list;
    list.setTexts({"/a/One.doc", "/a/two.doc", "/a/one.doc"});
    EXPECT_TRUE(ListHasItem(list, "/a/two.doc"));
    EXPECT_TRUE(ListHasItem(list, "/a/one.doc"));
    // Matching is byte for byte, so a different case or a trailing space is a miss.
    EXPECT_FALSE(ListHasItem(list, "/a/TWO.doc"));
    EXPECT_FALSE(ListHasItem(list, "/a/two.doc "));
    EXPECT_FALSE(ListHasItem(list, ""));
    list.clear();
    EXPECT_FALSE(ListHasItem(list, "/a/one.doc"));
}

} // namespace
} // namespace dv
