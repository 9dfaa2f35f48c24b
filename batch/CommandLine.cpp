/*
 * Turns the argument vector into one CommandLine. arguments[1] chooses between merge, help,
 * version and the window. parseMerge reads merge options, with bundled short options, unique long
 * prefixes and "--" ending the options. It then checks the output, the sources, --between and
 * --jobs. parseWindow passes toolkit options through and turns every other argument into an
 * absolute file path, suggesting "merge" for near misses. Each mistake returns a UsageError whose
 * text ends by pointing to --help.
 */
#include "batch/CommandLine.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace dv::batch {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "docuvane";

std::string versionText()
{
    return std::string(kProgram) + " " + DV_VERSION + "\n";
}

CommandLine usageError(const std::string& reason)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    // For example, "merge takes one output file" becomes "docuvane: merge takes one output file",
    // a newline, then "Try 'docuvane --help' for more information.".
    line.text = std::string(kProgram) + ": " + reason + "\nTry '" + kProgram +
                " --help' for more information.\n";
    return line;
}

CommandLine textAction(CommandLine::Action action, std::string text)
{
    CommandLine line;
    line.action = action;
    line.text = std::move(text);
    return line;
}

// The window toolkit's own options, which the window hands to it.
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin",       "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "style",         "stylesheet",   "session",
    "display",     "geometry",           "title",         "qmljsdebugger"};
// These take no value. The options in the list above take the next argument unless they are
// written with '='.
constexpr std::array<std::string_view, 4> kToolkitFlags{"reverse", "widgetcount", "nograb",
                                                        "dograb"};

// "-style", "--style" and "-style=x" all name "style".
std::string_view toolkitOptionName(std::string_view argument)
{
    // The caller has already checked for a leading '-' and a length over one. "--style=fusion"
    // becomes "style=fusion" and then "style"; "-platform" stays "platform".
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

// How a merge option is spelled, and whether it takes a value.
struct OptionSpec {
    char shortName;
    std::string_view longName;
    bool takesValue;
};

// Long prefixes are matched against every entry. "--jo" means jobs, but "--j" matches both jobs
// and json and is ambiguous, and "--b" matches both between and bookmarks. A shortName of 0 makes
// the option long-only.
constexpr std::array<OptionSpec, 12> kMergeOptions{{
    {'o', "output", true},
    {'j', "jobs", true},
    {'f', "force", false},
    {'q', "quiet", false},
    {'h', "help", false},
    {'v', "version", false},
    {0, "between", true},
    {0, "bookmarks", false},
    {0, "contents", false},
    {0, "keep-fields", false},
    {0, "dry-run", false},
    {0, "json", false},
}};

const OptionSpec* findShort(char name)
{
    for (const auto& spec : kMergeOptions)
        if (spec.shortName == name)
            return &spec;
    return nullptr;
}

std::vector<const OptionSpec*> findLong(std::string_view name)
{
    // A unique prefix is enough, as with getopt_long; an exact name always wins.
    std::vector<const OptionSpec*> found;
    // An empty name, as from "--=x", is a prefix of all twelve names, so it is reported as
    // ambiguous.
    for (const auto& spec : kMergeOptions) {
        if (spec.longName == name)
            return {&spec};
        if (spec.longName.starts_with(name))
            found.push_back(&spec);
    }
    return found;
}

// Outputs are collected so that a repeated -o can be caught. --between and --jobs are kept as raw
// text until the loop ends, so the last one given wins and is checked only once. help and version
// are also held until the loop ends.
struct MergeParse {
    MergeRequest request;
    std::vector<std::string> outputs;
    std::optional<std::string> between;
    std::optional<std::string> jobs;
    bool help = false;
    bool version = false;
};

// For options that take no value, value is empty and is ignored.
void apply(MergeParse& parse, const OptionSpec& spec, const std::string& value)
{
    const std::string_view name = spec.longName;
    if (name == "output")
        parse.outputs.push_back(value);
    else if (name == "force")
        parse.request.force = true;
    else if (name == "quiet")
        parse.request.quiet = true;
    else if (name == "help")
        parse.help = true;
    else if (name == "version")
        parse.version = true;
    else if (name == "between")
        parse.between = value;
    else if (name == "jobs")
        parse.jobs = value;
    else if (name == "bookmarks")
        parse.request.options.bookmarks = true;
    else if (name == "contents")
        parse.request.options.contents = true;
    else if (name == "keep-fields")
        parse.request.options.keepFieldValues = true;
    else if (name == "dry-run")
        parse.request.dryRun = true;
    else if (name == "json")
        parse.request.json = true;
}

CommandLine parseMerge(const std::vector<std::string>& arguments)
{
    MergeParse parse;
    bool optionsEnded = false;
    // Starts at 2, skipping the program's name and "merge".
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-", anything that does not start with '-', and everything after "--" are
        // sources. "@LIST" and "@-" therefore land here too.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            parse.request.sources.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const auto equals = argument.find('=');
            // For "--output=a.odt", equals is 8 and the name is substr(2, 6), which is "output".
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const auto found = findLong(name);
            if (found.empty())
                return usageError("unknown option --" + name);
            if (found.size() > 1)
                return usageError("option --" + name + " is ambiguous");
            const OptionSpec& spec = *found.front();
            std::string value;
            // The next argument is taken even when it starts with '-'. So "-o -f" names a file
            // called "-f" and leaves force unset. "--output=" gives an empty value, which is
            // rejected later.
            if (spec.takesValue) {
                if (equals != std::string::npos)
                    value = argument.substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return usageError("option --" + std::string(spec.longName) + " needs a value");
            } else if (equals != std::string::npos) {
                return usageError("option --" + std::string(spec.longName) + " takes no value");
            }
            apply(parse, spec, value);
            continue;
        }
        // Short options, bundled as in "-fqo OUT" or "-oOUT".
        for (std::size_t at = 1; at < argument.size(); ++at) {
            // Letters are read left to right. In "-fqo OUT", f and q set their flags and o takes
            // the next argument. In "-oOUT" or "-j4", the value is the rest of the same argument.
            const OptionSpec* spec = findShort(argument[at]);
            if (!spec)
                return usageError(std::string("unknown option -") + argument[at]);
            std::string value;
            if (spec->takesValue) {
                if (at + 1 < argument.size())
                    value = argument.substr(at + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return usageError(std::string("option -") + spec->shortName + " needs a value");
                // A value ends the bundle, so "-ofq" takes "fq" as the output's name.
                apply(parse, *spec, value);
                break;
            }
            apply(parse, *spec, value);
        }
    }

    // Help and version win over every check that follows, with help first, so "merge -h" needs no
    // -o. An unknown option met earlier in the loop has already returned a usage error.
    if (parse.help)
        return textAction(CommandLine::Action::Help, helpText());
    if (parse.version)
        return textAction(CommandLine::Action::Version, versionText());
    if (parse.outputs.empty())
        return usageError("merge needs the output file: -o OUT");
    if (parse.outputs.size() > 1)
        return usageError("merge takes one output file");
    // This catches both "--output=" and an empty argument after -o.
    if (parse.outputs.front().empty())
        return usageError("the output file's name is empty");
    if (parse.request.sources.empty())
        return usageError("merge needs the documents to merge");
    for (const auto& source : parse.request.sources) {
        if (source == "@")
            return usageError("@ needs the list file's name: @LIST, or @- for standard input");
        if (source.empty())
            return usageError("a document's name is empty");
    }
    // Only "@-" is limited; a file list named twice is allowed.
    if (std::count(parse.request.sources.begin(), parse.request.sources.end(), "@-") > 1)
        return usageError("standard input can be read once: @- is given twice");
    if (parse.between) {
        const std::string& value = *parse.between;
        // The spellings must match exactly, including case.
        if (value == "none")
            parse.request.options.between = MergeOptions::Between::Nothing;
        else if (value == "page")
            parse.request.options.between = MergeOptions::Between::PageBreak;
        else if (value == "layout")
            parse.request.options.between = MergeOptions::Between::PageLayout;
        else
            return usageError("--between takes none, page or layout, not '" + value + "'");
    }

    if (parse.jobs) {
        const std::string& value = *parse.jobs;
        constexpr int kMostJobs = 16;
        // Only one or two plain digits reach stoi, so it can neither throw nor overflow. "04"
        // gives 4; "0", "17", "100" and "+3" all fail the range or shape check and produce the
        // error.
        const bool digits = !value.empty() && value.size() <= 2 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int jobs = digits ? std::stoi(value) : 0;
        if (jobs < 1 || jobs > kMostJobs)
            return usageError("--jobs takes a number of offices from 1 to " +
                              std::to_string(kMostJobs) + ", not '" + value + "'");
        parse.request.jobs = jobs;
    }

    CommandLine line;
    line.action = CommandLine::Action::Merge;
    line.merge = std::move(parse.request);
    line.merge.output = parse.outputs.front();
    return line;
}

// Edits (insert, delete, replace, swap two neighbours) from one word to the other.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // d[i][j] holds the distance between the first i characters of a and the first j characters of
    // b. Row 0 and column 0 count pure insertions and deletions. The table takes (|a|+1)×(|b|+1)
    // entries.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of two neighbouring characters costs one, so "mrege" is at distance 1 from
            // "merge" rather than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

bool isRegularFile(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    return fs::is_regular_file(path, ec);
}

// Toolkit options and files for the window; anything else is a mistake.
CommandLine parseWindow(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // parseCommandLine has already ruled out "merge" in arguments[1], so finding it here means it
    // came later. That is used to hint that an unknown option belongs after it.
    const bool mergeLater =
        std::find(arguments.begin() + 1, arguments.end(), "merge") != arguments.end();
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is not an option and falls through to the file check. After "--", every
        // argument is checked as a file.
        if (!optionsEnded && argument.size() > 1 && argument.starts_with('-')) {
            const std::string_view name = toolkitOptionName(argument);
            const bool takesValue =
                std::find(kToolkitOptionsWithValue.begin(), kToolkitOptionsWithValue.end(), name) !=
                kToolkitOptionsWithValue.end();
            const bool flag =
                std::find(kToolkitFlags.begin(), kToolkitFlags.end(), name) != kToolkitFlags.end();
            if (!takesValue && !flag) {
                if (mergeLater)
                    return usageError(argument + " is an option of merge and goes after it: " +
                                      kProgram + " merge -o OUT FILE...");
                return usageError("unknown option " + argument);
            }
            line.toolkitArguments.push_back(argument);
            // "-style=fusion" stays one argument, while "-style fusion" also takes the next
            // argument as it is, even if that argument starts with '-'.
            if (takesValue && argument.find('=') == std::string::npos) {
                if (i + 1 >= arguments.size())
                    return usageError("option " + argument + " needs a value");
                line.toolkitArguments.push_back(arguments[++i]);
            }
            continue;
        }
        // This check runs even after "--", so a bare "merge" is never taken as a file.
        if (argument == "merge")
            return usageError("merge comes first: " + std::string(kProgram) +
                              " merge -o OUT FILE...");
        // An existing path that is not a regular file, such as a folder, is refused by name. A
        // missing name with no '/' and within two edits of "merge", such as "merg" or "mrege",
        // gets the hint; "./merg" does not.
        if (!isRegularFile(argument)) {
            std::error_code ec;
            if (fs::exists(argument, ec))
                return usageError(argument + " is not a document file");
            std::string reason = "'" + argument + "' is neither a command nor an existing file";
            if (argument.find('/') == std::string::npos && editDistance(argument, "merge") <= 2)
                reason += "; did you mean 'merge'?";
            return usageError(reason);
        }
        // Run from /tmp, "docs/../a.doc" becomes "/tmp/a.doc".
        line.files.push_back(fs::absolute(argument).lexically_normal().string());
    }
    return line;
}

} // namespace

// Shared by the top-level -h and by -h inside merge.
std::string helpText()
{
    return std::string("Usage: ") + kProgram + " [FILE...]\n" + "  or:  " + kProgram +
           " merge [OPTION...] -o OUT FILE...\n" + "  or:  " + kProgram +
           " --help | --version\n"
           "\n"
           "Merges Word documents into one Writer document through LibreOffice.\n"
           "Without arguments the window opens; with FILEs it opens with them in its list.\n"
           "\n"
           "merge writes the documents, in the order given, into OUT without a window.\n"
           "OUT's extension chooses the format: .odt, .docx or .pdf. A FILE is a document,\n"
           "@LIST the paths in the text file LIST (one a line, relative to LIST's folder),\n"
           "or @- the paths read from standard input (relative to the current folder).\n"
           "\n"
           "Options of merge:\n"
           "  -o, --output=OUT     the merged document's file\n"
           "  -f, --force          replace OUT when it exists\n"
           "  -j, --jobs=N         N offices merge parts of the list at once (the default:\n"
           "                       one per processor core, at most 4)\n"
           "      --between=WHAT   what goes between documents: none (the default), page\n"
           "                       (a page break) or layout (a new page in the document's\n"
           "                       own page layout)\n"
           "      --bookmarks      a bookmark named after its file at each document's start\n"
           "      --contents       a table of contents at the top, one entry per document\n"
           "      --keep-fields    fields describing a document (file name, title, author,\n"
           "                       dates, page count) keep their values from the source\n"
           "      --dry-run        check everything and print the documents that would be\n"
           "                       merged, in order, without merging\n"
           "  -q, --quiet          print only what went wrong\n"
           "      --json           print a summary in JSON on standard output\n"
           "  -h, --help           print this help and exit\n"
           "  -v, --version        print the version and exit\n"
           "\n"
           "Exit status: 0 all merged and OUT written; 1 a document failed, an input\n"
           "could not be used or OUT was not written; 2 bad usage; 130 or 143 interrupted.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    // With nothing after the program's name, nothing is parsed and the CommandLine keeps its
    // defaults.
    if (arguments.size() < 2)
        return {};
    const std::string& first = arguments[1];
    // Only the first argument selects merge. A later "merge" goes to parseWindow, which refuses
    // it.
    if (first == "merge")
        return parseMerge(arguments);
    // At the top level, help and version refuse any argument after them. Inside merge, by
    // contrast, they override the other options.
    if (first == "-h" || first == "--help" || first == "-?") {
        if (arguments.size() > 2)
            return usageError(first + " takes nothing after it");
        return textAction(CommandLine::Action::Help, helpText());
    }
    if (first == "-v" || first == "--version") {
        if (arguments.size() > 2)
            return usageError(first + " takes nothing after it");
        return textAction(CommandLine::Action::Version, versionText());
    }
    return parseWindow(arguments);
}

} // namespace dv::batch
