#include "batch/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dv::batch {
namespace {

using Action = CommandLine::Action;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<std::string> argv(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/docuvane");
    return arguments;
}

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    // For a merge: output, force and sources; otherwise a piece of the text.
    std::string output;
    bool force = false;
    std::vector<std::string> sources;
    std::string textHas;
};

class CommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, Parses)
{
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(argv(c.arguments));
    ASSERT_EQ(line.action, c.action) << line.text;
    if (c.action == Action::Merge) {
        EXPECT_EQ(line.merge.output, c.output);
        EXPECT_EQ(line.merge.force, c.force);
        EXPECT_THAT(line.merge.sources, ElementsAreArray(c.sources));
    } else {
        EXPECT_THAT(line.text, HasSubstr(c.textHas));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        ParseCase{"NoArguments", {}, Action::Window, "", false, {}, ""},
        ParseCase{"ToolkitOption", {"-platform", "offscreen"}, Action::Window, "", false, {}, ""},
        ParseCase{"Merge",
                  {"merge", "-o", "out.odt", "a.doc", "b.docx"},
                  Action::Merge,
                  "out.odt",
                  false,
                  {"a.doc", "b.docx"},
                  ""},
        ParseCase{"OptionsAfterFiles",
                  {"merge", "a.doc", "--output=x.pdf", "--force"},
                  Action::Merge,
                  "x.pdf",
                  true,
                  {"a.doc"},
                  ""},
        ParseCase{"ListAndFilesInOrder",
                  {"merge", "-fo", "x.docx", "@list.txt", "c.rtf"},
                  Action::Merge,
                  "x.docx",
                  true,
                  {"@list.txt", "c.rtf"},
                  ""},
        ParseCase{"DashedNameAfterDoubleDash",
                  {"merge", "-o", "x.odt", "--", "-odd.doc"},
                  Action::Merge,
                  "x.odt",
                  false,
                  {"-odd.doc"},
                  ""},
        ParseCase{"NameWithSpacesAndUtf8",
                  {"merge", "-o", "Ü x.odt", "Grüße 1.doc"},
                  Action::Merge,
                  "Ü x.odt",
                  false,
                  {"Grüße 1.doc"},
                  ""},
        ParseCase{"Help", {"--help"}, Action::Help, "", false, {}, "merge"},
        ParseCase{"MergeHelp",
                  {"merge", "--help"},
                  Action::Help,
                  "",
                  false,
                  {},
                  "Usage: docuvane [options] merge"},
        ParseCase{"Version", {"--version"}, Action::Version, "", false, {}, "docuvane 1."},
        ParseCase{"NoOutput", {"merge", "a.doc"}, Action::UsageError, "", false, {}, "-o OUT"},
        ParseCase{"OutputWithoutValue",
                  {"merge", "a.doc", "-o"},
                  Action::UsageError,
                  "",
                  false,
                  {},
                  "--help"},
        ParseCase{"TwoOutputs",
                  {"merge", "-o", "a.odt", "-o", "b.odt", "c.doc"},
                  Action::UsageError,
                  "",
                  false,
                  {},
                  "one output"},
        ParseCase{"NoDocuments",
                  {"merge", "-o", "a.odt"},
                  Action::UsageError,
                  "",
                  false,
                  {},
                  "documents"},
        ParseCase{"UnknownOption",
                  {"merge", "--colour", "-o", "a.odt", "b.doc"},
                  Action::UsageError,
                  "",
                  false,
                  {},
                  "colour"},
        // The window ignores what it is given, as it always did.
        ParseCase{"AnythingElseIsTheWindows", {"a.doc"}, Action::Window, "", false, {}, ""},
        ParseCase{
            "BareAt", {"merge", "-o", "a.odt", "@"}, Action::UsageError, "", false, {}, "@LIST"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv::batch
