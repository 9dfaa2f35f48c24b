/*
 * Checks the mark-name codec in both directions. Names built from marks must parse back to equal
 * marks, and no shorter prefix of a built name may parse. Foreign or malformed names must be
 * refused, and building must refuse marks whose names could not be read back. The hex helpers for
 * raw bytes are checked as well.
 */
#include "shaping/MarkCodec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace dv::marks {
namespace {

// Returns all 256 byte values in order, so a field covers NUL, control bytes and bytes above 127.
std::string everyByte()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

struct RoundTrip {
    const char* name;
    Mark mark;
};

class MarkRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Every proper prefix, from empty up to one byte short, must fail to parse, so a name cut short is
// never taken for a valid mark.
TEST_P(MarkRoundTrip, ReadsBackWhatWasWrittenAndRefusesEveryCutOfIt)
{
    const Mark& mark = GetParam().mark;
    const std::string name = buildMarkName(mark);
    const auto parsed = parseMarkName(name);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_EQ(*parsed, mark);
    EXPECT_TRUE(looksLikeMarkName(name));
    for (std::size_t length = 0; length < name.size(); ++length)
        EXPECT_FALSE(parseMarkName(name.substr(0, length)).has_value()) << name.substr(0, length);
}

// Rows cover separators, quotes and newlines inside fields, every byte value, a file name that is
// not UTF-8, an empty entry and a mark with no fields.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkRoundTrip,
    testing::Values(
        RoundTrip{"ChangeWithPlainWords",
                  {MarkKind::Change, "3", 1, {"Insert", "Ann Lee", "2024-03-01T10:20:30", ""}}},
        RoundTrip{"ChangeWithSeparatorsInEveryField",
                  {MarkKind::Change,
                   "j2-15",
                   999999,
                   {"Delete", "O'Brien_Ä. \"x\" <y>", "", "line one\nline two\t_._"}}},
        RoundTrip{"ChangeWithEveryByte",
                  {MarkKind::Change, "a.b", 0, {everyByte(), everyByte(), "", "\x1f"}}},
        RoundTrip{"EntryWithFileNameThatIsNotUtf8",
                  {MarkKind::ContentsEntry, "12", 7, {"caf\xe9 report_v2.final.docx"}}},
        RoundTrip{"EntryEmpty", {MarkKind::ContentsEntry, "1", 1, {""}}},
        RoundTrip{"AddedParagraph", {MarkKind::AddedParagraph, "4", 2, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each entry breaks the expected shape in one way: prefix, kind, id, a six-digit number, or a
// dotted group of lowercase hex pairs. looksLikeMarkName is looser than parsing and accepts the
// right prefix even when the rest is broken.
TEST(MarkCodec, RefusesNamesThatAreNotWholeMarksOfOurs)
{
    const char* foreign[] = {
        "",
        "Bookmark1",
        "_Toc123456",
        "Docuvane",
        "DocuvaneChange",
        "DocuvaneChanges_1_000001_00.00.00.00_",
        "DocuvaneChange__000001_00.00.00.00_",
        "DocuvaneChange_1 2_000001_00.00.00.00_",
        "DocuvaneChange_1_00001_00.00.00.00_",
        "DocuvaneChange_1_00000x_00.00.00.00_",
        "DocuvaneChange_1_000001_00.00.00_",
        "DocuvaneChange_1_000001_00.00.00.00.00_",
        "DocuvaneChange_1_000001_0g.00.00.00_",
        "DocuvaneChange_1_000001_0A.00.00.00_",
        "DocuvaneChange_1_000001_000.00.00.00_",
        "DocuvaneEntry_1_000001_6162",
        "DocuvaneAdded_1_000001_00_",
        "docuvaneEntry_1_000001_6162_",
    };
    for (const char* name : foreign)
        EXPECT_FALSE(parseMarkName(name).has_value()) << name;
    EXPECT_FALSE(looksLikeMarkName("Bookmark1"));
    EXPECT_TRUE(looksLikeMarkName("DocuvaneEntry_broken"));
}

// Building refuses a change with too few fields, an id that is empty or holds an underscore, and a
// number below 0 or above 999999.
TEST(MarkCodec, RefusesToBuildNamesItCouldNotReadBack)
{
    EXPECT_THROW(buildMarkName({MarkKind::Change, "1", 1, {"Insert"}}), std::invalid_argument);
    EXPECT_THROW(buildMarkName({MarkKind::AddedParagraph, "a_b", 1, {}}), std::invalid_argument);
    EXPECT_THROW(buildMarkName({MarkKind::AddedParagraph, "", 1, {}}), std::invalid_argument);
    EXPECT_THROW(buildMarkName({MarkKind::AddedParagraph, "1", -1, {}}), std::invalid_argument);
    EXPECT_THROW(buildMarkName({MarkKind::AddedParagraph, "1", 1000000, {}}),
                 std::invalid_argument);
}

// Output is lowercase digit pairs. Input of odd length, with uppercase letters or with non-hex
// characters gives no value, and empty input gives an empty string.
TEST(MarkCodec, HexOfBytesTakesOnlyLowercaseDigitPairs)
{
    EXPECT_EQ(hexOfBytes(std::string("\x00\xff a", 4)), "00ff2061");
    EXPECT_EQ(bytesOfHex("00ff2061"), std::string("\x00\xff a", 4));
    EXPECT_EQ(bytesOfHex(""), std::string());
    EXPECT_FALSE(bytesOfHex("abc").has_value());
    EXPECT_FALSE(bytesOfHex("AB").has_value());
    EXPECT_FALSE(bytesOfHex("zz").has_value());
}

} // namespace
} // namespace dv::marks
