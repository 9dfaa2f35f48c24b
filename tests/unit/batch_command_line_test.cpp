/*
 * Table-driven tests of `parseCommandLine`, which turns the program's arguments into an action:
 * open the window, merge, print help or version, or report a usage error. Merge cases check the
 * output name, the force flag and the sources in order; the other cases check a piece of the text
 * produced. Further tests check the exact one-line error format with its hint, how window mode
 * separates toolkit options from existing files, and that file names are kept byte for byte and
 * made absolute. A final test reads the packaging files and requires the manual page and both
 * shell completions to name every option the help text prints.
 */
#include "batch/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace dv::batch {
namespace {

using Action = CommandLine::Action;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<std::string> argv(std::vector<std::string> arguments)
{
    // The parser sees the first element as the program's path, so each case lists only the user's
    // arguments.
    arguments.insert(arguments.begin(), "/usr/bin/docuvane");
    return arguments;
}

// One parse case. Its name also becomes the test's name through the lambda at the end of the
// instantiation.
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
    // Asserted rather than expected, so a wrong action stops the case before the merge fields are
    // compared. The parser's text is printed to show why.
    ASSERT_EQ(line.action, c.action) << line.text;
    if (c.action == Action::Merge) {
        EXPECT_EQ(line.merge.output, c.output);
        EXPECT_EQ(line.merge.force, c.force);
        EXPECT_THAT(line.merge.sources, ElementsAreArray(c.sources));
    } else {
        EXPECT_THAT(line.text, HasSubstr(c.textHas));
    }
}

// Shows, among other things, that short flags combine (`-fo` sets force and takes the next
// argument as output), that options may follow files, that `@list` entries stay in place among
// files, and that bytes which are not valid UTF-8 pass through unchanged.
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
                  "docuvane merge [OPTION...] -o OUT FILE..."},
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
        ParseCase{"NameThatIsNotUtf8",
                  {"merge", "-o", "caf\xE9.odt", "caf\xE9.doc", "@l\xFF.txt"},
                  Action::Merge,
                  "caf\xE9.odt",
                  false,
                  {"caf\xE9.doc", "@l\xFF.txt"},
                  ""},
        ParseCase{"StandardInput",
                  {"merge", "-qo", "x.odt", "--json", "--dry-run", "@-"},
                  Action::Merge,
                  "x.odt",
                  false,
                  {"@-"},
                  ""},
        ParseCase{"StandardInputTwice",
                  {"merge", "-o", "x.odt", "@-", "@-"},
                  Action::UsageError,
                  "",
                  false,
                  {},
                  "@- is given twice"},
        ParseCase{
            "BareAt", {"merge", "-o", "a.odt", "@"}, Action::UsageError, "", false, {}, "@LIST"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv::batch

namespace dv::batch {
namespace {

// Mistakes are told in one line with the hint, never handed to the window.
TEST(CommandLineMistakeTest, ExitsWithAReasonAndTheHint)
{
    // Pairs of arguments and the exact reason expected. An empty reason marks the one case
    // expected to succeed, where `--f` stands for `--force`.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"mrege", "-o", "x.odt", "a.doc"},
         "'mrege' is neither a command nor an existing file; did you mean 'merge'?"},
        {{"report"}, "'report' is neither a command nor an existing file"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-o", "x.odt", "merge", "a.doc"},
         "-o is an option of merge and goes after it: docuvane merge -o OUT FILE..."},
        {{"/"}, "/ is not a document file"},
        {{"-style"}, "option -style needs a value"},
        {{"--help", "merge"}, "--help takes nothing after it"},
        {{"merge", "--out"}, "option --output needs a value"},
        {{"merge", "--f", "-o", "x.odt", "a.doc"}, ""},
        {{"merge", "--force=yes", "-o", "x.odt", "a.doc"}, "option --force takes no value"},
        {{"merge", "-o", "", "a.doc"}, "the output file's name is empty"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(arguments.front());
        const CommandLine line = parseCommandLine(argv(arguments));
        if (reason.empty()) {
            // A unique prefix of a long option is the option.
            EXPECT_EQ(line.action, Action::Merge) << line.text;
            EXPECT_TRUE(line.merge.force);
            continue;
        }
        ASSERT_EQ(line.action, Action::UsageError);
        // Every mistake becomes exactly two lines: `docuvane:` and the reason, then the fixed hint
        // naming `--help`.
        EXPECT_EQ(line.text,
                  "docuvane: " + reason + "\nTry 'docuvane --help' for more information.\n");
    }
}

TEST(CommandLineWindowTest, TakesTheToolkitsOptionsAndExistingFiles)
{
    // The files must exist, since window mode takes only existing files and treats any other bare
    // word as a mistake.
    const std::string folder = ::testing::TempDir() + "docuvane-window-args";
    std::filesystem::create_directories(folder);
    const std::string odd = folder + "/caf\xE9 1.doc";
    const std::string plain = folder + "/b.docx";
    std::ofstream(odd) << "x";
    std::ofstream(plain) << "x";

    const CommandLine line = parseCommandLine(
        argv({"-platform", "offscreen", odd, "--style=fusion", "-reverse", "--", plain}));
    // After "--" a name that looks like an option is a file.
    const CommandLine dashed = parseCommandLine(argv({"--", "-reverse"}));
    // Removed only after both parses, because the parser checks whether files exist when it runs.
    std::filesystem::remove_all(folder);

    ASSERT_EQ(line.action, Action::Window) << line.text;
    // Unknown dashed words go to the toolkit in their original order. The two files are collected
    // separately, in order.
    EXPECT_THAT(line.toolkitArguments,
                ElementsAreArray({"-platform", "offscreen", "--style=fusion", "-reverse"}));
    EXPECT_THAT(line.files, ElementsAreArray({odd, plain}));
    EXPECT_EQ(dashed.action, Action::UsageError);
    EXPECT_THAT(dashed.text, HasSubstr("'-reverse' is neither a command nor an existing file"));
}

TEST(CommandLineWindowTest, FilesArePassedOnByteForByteAndMadeAbsolute)
{
    const std::string folder = ::testing::TempDir() + "docuvane-window-files";
    std::filesystem::create_directories(folder);
    const std::string odd = folder + "/caf\xE9 1.doc";
    std::ofstream(odd) << "x";
    const auto before = std::filesystem::current_path();
    // The working folder is changed so that the relative name resolves to the same file as the
    // absolute one.
    std::filesystem::current_path(folder);

    const CommandLine line = parseCommandLine(argv({"caf\xE9 1.doc", odd}));

    // Restored before any assertion, so a failed `ASSERT_EQ` cannot leave later tests in the
    // removed folder.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(line.action, Action::Window) << line.text;
    // The relative name comes back absolute and equal to the absolute one, with its non-UTF-8 byte
    // unchanged.
    EXPECT_THAT(line.files, ElementsAreArray({odd, odd}));
}

} // namespace
} // namespace dv::batch

namespace dv::batch {
namespace {

std::string sourceFile(const std::string& relative)
{
    // `DOCUVANE_SOURCE_DIR` roots the path in the source tree. A file that cannot be opened yields
    // an empty string.
    std::ifstream in(std::string(DOCUVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every option --help prints, short and long.
std::vector<std::string> helpOptions()
{
    std::vector<std::string> options;
    // Group 2 is an option preceded by the start of the text, a space or a comma. Example: in `
    // -o, --output=OUT` it matches `-o` and `--output`, because `=` ends the match.
    const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
    const std::string help = helpText();
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        options.push_back((*it)[2]);
    return options;
}

// The manual page and both completions name every option --help prints.
TEST(HelpInStepTest, ManualPageAndCompletionsNameEveryOption)
{
    const std::vector<std::string> options = helpOptions();
    // A minimum count, so a help text the regex fails to read cannot make the loops below pass
    // with nothing checked.
    ASSERT_GE(options.size(), 16u);
    // The page as a reader sees it: "\-" is a dash, font changes go.
    std::string manual =
        std::regex_replace(sourceFile("packaging/docuvane.1"), std::regex(R"(\\f[BIRP])"), "");
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
    const std::string bash = sourceFile("packaging/completion/docuvane.bash");
    const std::string zsh = sourceFile("packaging/completion/_docuvane");
    for (const auto& option : options) {
        SCOPED_TRACE(option);
        EXPECT_THAT(manual, HasSubstr(option));
        EXPECT_THAT(bash, HasSubstr(option));
        EXPECT_THAT(zsh, HasSubstr(option));
    }
    // Each option of the manual's OPTIONS section is one --help knows.
    const std::string section = manual.substr(
        manual.find(".SH OPTIONS"), manual.find(".SH EXIT STATUS") - manual.find(".SH OPTIONS"));
    // Matches an option written at the start of a `.B` or `.BR` line. This is the reverse
    // direction: the manual may describe no option that the help text lacks.
    const std::regex described(R"(\n\.(?:BR|B) (--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), described);
         it != std::sregex_iterator(); ++it)
        EXPECT_NE(std::find(options.begin(), options.end(), (*it)[1].str()), options.end())
            << (*it)[1];
}

} // namespace
} // namespace dv::batch
