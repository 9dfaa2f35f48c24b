// The text-or-binary verdict on the start of a file: texts in the encodings
// and shapes the office reads as text, against programs, pictures, archives
// and random data.

#include "platform/TextFileKind.h"
#include "tests/unit/folder_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dv {
namespace {

using namespace std::string_literals;

// ASCII text with newlines and a tab; it is longer than 150 bytes, so withStrayNuls can overwrite
// bytes 20, 90 and 150 inside it.
const std::string prose = "Dear members,\n"
                          "The annual meeting takes place on 14 March at 7 pm in the old "
                          "library. Please bring the minutes of last year (pages 3-5) and "
                          "your membership card. Tea and biscuits will be served.\n"
                          "\tKind regards, the secretary\n";

// Stands in for the compressed or packed body behind a header.
std::string randomBytes(std::size_t count)
{
    // A fixed seed makes every run classify the same bytes.
    std::mt19937 engine(20240611);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(engine() & 0xFF);
    return bytes;
}

std::string afterHeader(const std::string& header)
{
    // 4096 random bytes after the magic header, so only the header can make the verdict name a
    // specific kind.
    return header + randomBytes(4096);
}

std::string utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t unit : text) {
        // Splits each 16-bit unit into two bytes, for example 'A' (0x0041) in little endian gives
        // 0x41 then 0x00.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string utf32LittleEndian(std::u32string_view text)
{
    std::string bytes;
    // Writes the four bytes of each code point, lowest byte first.
    for (const char32_t unit : text)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((unit >> shift) & 0xFF);
    return bytes;
}

std::string withCrlf(std::string text)
{
    // After the insert the '\n' sits at at + 1, so the search goes on from at + 2 to step past it.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, 1, '\r');
    return text;
}

std::string withStrayNuls(std::string text)
{
    for (const std::size_t at : {20u, 90u, 150u})
        text[at] = '\0';
    return text;
}

// Greek in UTF-16 has 0x03 in every other byte: only the mark makes it text.
const std::u16string greek = u"Αγαπητά μέλη, η ετήσια συνέλευση γίνεται στις 14 Μαρτίου.\r\n";

// The s suffix keeps the embedded NUL, which a plain char pointer string would cut off.
const std::string elfHeader = "\x7F\x45LF\x02\x01\x01\0"s;

// A bitmap header: file size, reserved zeros, pixel offset, info header size 40.
const std::string bitmapHeader = "BM\x36\x10\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s;

// A Binary case names its expected reason; a Text case expects an empty reason.
struct Case {
    std::string name;
    std::string bytes;
    FileContentKind kind;
    std::string reason; // empty for Text
};

// Makes gtest print only the case name when a test fails, not the raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Case> cases()
{
    const auto Text = FileContentKind::Text;
    const auto Binary = FileContentKind::Binary;
    // The Text cases cover things a binary check could trip on: NUL padding, stray NULs, escape
    // codes, UTF-16 and UTF-32, and texts that start with a program or bitmap signature.
    return {
        {"PlainAscii", prose, Text, {}},
        {"DosTextWithCrlfAndEndOfFileMark", withCrlf(prose) + "\x1A", Text, {}},
        {"TerminalLogWithColours",
         "\x1B[32mok\x1B[0m build\n\x1B[31mfailed\x1B[0m test\n",
         Text,
         {}},
        {"Utf8GreekChineseArabic",
         "Καλημέρα κόσμε. 你好，世界。今天天气很好。 مرحبا بالعالم، كيف حالك؟\n",
         Text,
         {}},
        {"Latin1",
         "Gr\xFC\xDF"
         "e aus M\xFCnchen! Das Caf\xE9 ist sch\xF6n, der Kuchen s\xFC\xDF.\n",
         Text,
         {}},
        {"PaddedWithNuls", prose + std::string(4096, '\0'), Text, {}},
        {"ThreeStrayNuls", withStrayNuls(prose), Text, {}},
        {"Utf16LittleEndianWithMark", "\xFF\xFE" + utf16(greek, false), Text, {}},
        {"Utf16BigEndianWithMark", "\xFE\xFF" + utf16(greek, true), Text, {}},
        {"Utf16LittleEndianWithoutMark",
         utf16(u"Dear members,\r\nthe meeting is on Friday.\r\n", false),
         Text,
         {}},
        {"Utf16BigEndianWithoutMark",
         utf16(u"Dear members,\r\nthe meeting is on Friday.\r\n", true),
         Text,
         {}},
        {"Utf32WithMark", "\xFF\xFE\0\0"s + utf32LittleEndian(U"Ελληνικά και 中文\n"), Text, {}},
        {"Empty", "", Text, {}},
        {"TextStartingWithMZ", "MZ-80K owners' club newsletter, spring issue\n" + prose, Text, {}},
        {"TextStartingWithBM", "BMW service notes for the 1998 model year\n" + prose, Text, {}},

        {"ElfProgram", afterHeader(elfHeader), Binary, "a program"},
        {"WindowsProgram", afterHeader("MZ\x90\0\x03\0\0\0\x04\0"s), Binary, "a program"},
        {"PngPicture", afterHeader("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s), Binary, "a picture"},
        {"JpegPicture", afterHeader("\xFF\xD8\xFF\xE0\0\x10JFIF\0"s), Binary, "a picture"},
        {"BitmapPicture", afterHeader(bitmapHeader), Binary, "a picture"},
        {"ZipArchive", afterHeader("PK\x03\x04\x14\0\0\0\x08\0"s), Binary, "an archive"},
        {"GzipArchive", afterHeader("\x1F\x8B\x08\0\0\0\0\0\0\x03"s), Binary, "an archive"},
        {"RandomBytes", randomBytes(4096), Binary, "binary data"},
        {"NothingButNuls", std::string(4096, '\0'), Binary, "binary data"},
        // Small 16-bit numbers put a NUL in every other byte like UTF-16 does,
        // but the other bytes are control bytes, not text.
        {"SixteenBitNumbers", utf16(u"\x01\x02\x03\x04\x05\x06\x07\x08\x10\x11\x12\x13", false),
         Binary, "binary data"},
    };
}

// Each parameter is one Case from cases().
class FileContentKindTest : public ::testing::TestWithParam<Case> {};

TEST_P(FileContentKindTest, ClassifiesTheFileStart)
{
    const Case& c = GetParam();
    const FileContentVerdict verdict = classifyFileStart(c.bytes);
    EXPECT_EQ(verdict.kind, c.kind);
    // Both the kind and the reason must match, so a Text verdict must also carry an empty reason.
    EXPECT_EQ(verdict.reason, c.reason);
}

// The case names become test names, so they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(Samples, FileContentKindTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Some prose, repeated to exactly size bytes.
std::string proseOfSize(std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += prose;
    // Cuts off the last copy, so the length is exactly size bytes.
    text.resize(size);
    return text;
}

// classifyFile reads the start of a file from disk and gives it the same verdict as the in-memory
// cases.
TEST(TextFileKindTest, ClassifiesTheFirst64KiBOfARealFile)
{
    dv::testing::TempTree tree;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // Binary mode writes the embedded NULs and random bytes exactly as given.
        std::ofstream(tree.path(name), std::ios::binary) << bytes;
        return tree.path(name);
    };
    const auto program = classifyFile(write("tool", afterHeader(elfHeader)));
    EXPECT_EQ(program.kind, FileContentKind::Binary);
    EXPECT_EQ(program.reason, "a program");
    // 8192 NULs after the prose still count as text, as in the PaddedWithNuls case.
    EXPECT_EQ(classifyFile(write("old.txt", prose + std::string(8192, '\0'))).kind,
              FileContentKind::Text);
    // Binary data from 16 KiB on still counts: the sample reaches 64 KiB.
    EXPECT_EQ(classifyFile(write("late", proseOfSize(16 * 1024) + randomBytes(48 * 1024))).kind,
              FileContentKind::Binary);
    // What follows the first 64 KiB does not count.
    EXPECT_EQ(classifyFile(write("long.txt", proseOfSize(64 * 1024) + randomBytes(64 * 1024))).kind,
              FileContentKind::Text);
    // Read errors are reported elsewhere.
    EXPECT_EQ(classifyFile(tree.path("missing.txt")).kind, FileContentKind::Text);
    // A folder cannot be read as a file, but like a missing file it is judged Text.
    EXPECT_EQ(classifyFile(tree.root()).kind, FileContentKind::Text);
}

} // namespace
} // namespace dv
