#include "batch/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

namespace dv::batch {

namespace {

constexpr const char* kProgram = "docuvane";

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

std::string versionText()
{
    return std::string(kProgram) + " " + DV_VERSION + "\n";
}

std::string programHelp()
{
    return std::string("Usage: ") + kProgram +
           " [command]\n"
           "Merges Word documents into one Writer document through LibreOffice.\n"
           "Without a command the window opens.\n"
           "\n"
           "Commands:\n"
           "  merge    merge documents into a file without a window\n"
           "           (docuvane merge --help tells how)\n"
           "\n"
           "Options:\n"
           "  -h, --help     Displays help on commandline options.\n"
           "  -v, --version  Displays version information.\n";
}

CommandLine usageError(const std::string& message, const std::string& helpCommand)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.text = std::string(kProgram) + ": " + message + "\nTry '" + helpCommand +
                " --help' for more information.\n";
    return line;
}

CommandLine parseMerge(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Merges the documents, in the order given, into one document written to OUT.\n"
        "OUT's extension chooses the format: .odt, .docx or .pdf.\n"
        "Exit status: 0 all merged, 1 some failed, 2 bad usage.");
    const QCommandLineOption help({"h", "help"}, "Displays help on commandline options.");
    const QCommandLineOption version({"v", "version"}, "Displays version information.");
    const QCommandLineOption output({"o", "output"}, "The merged document's file.", "OUT");
    const QCommandLineOption force({"f", "force"}, "Replaces OUT when it exists.");
    const QCommandLineOption between(
        "between",
        "What goes between documents: none (the default), page (a page break) or layout "
        "(a new page in the document's own page layout).",
        "WHAT");
    const QCommandLineOption bookmarks("bookmarks",
                                       "A bookmark named after its file at each document's start.");
    const QCommandLineOption contents("contents",
                                      "A table of contents at the top, one entry per document.");
    const QCommandLineOption keepFields(
        "keep-fields",
        "Fields describing a document (file name, title, author, dates, page count) keep "
        "their values from the source.");
    parser.addOptions({help, version, output, force, between, bookmarks, contents, keepFields});
    parser.addPositionalArgument("merge", "The command.", "merge");
    parser.addPositionalArgument(
        "FILE",
        "A document to merge, or @LIST for the paths in the text file LIST, one a line, "
        "relative to LIST's folder.",
        "FILE...|@LIST");

    QStringList qtArguments;
    for (const auto& argument : arguments)
        qtArguments << qs(argument);
    if (!parser.parse(qtArguments))
        return usageError(utf8(parser.errorText()), std::string(kProgram) + " merge");

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        // Parsed before any application object exists: name the program here.
        line.text = utf8(parser.helpText().replace("<executable_name>", kProgram));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = versionText();
        return line;
    }
    const QStringList outputs = parser.values(output);
    if (outputs.isEmpty())
        return usageError("merge needs the output file: -o OUT", "docuvane merge");
    if (outputs.size() > 1)
        return usageError("merge takes one output file", "docuvane merge");
    QStringList files = parser.positionalArguments();
    files.removeFirst(); // "merge"
    if (files.isEmpty())
        return usageError("merge needs the documents to merge", "docuvane merge");
    for (const QString& file : files) {
        if (file == "@")
            return usageError("@ needs the list file's name: @LIST", "docuvane merge");
    }

    MergeOptions options;
    if (parser.isSet(between)) {
        const QStringList values = parser.values(between);
        const QString value = values.back();
        if (value == "none")
            options.between = MergeOptions::Between::Nothing;
        else if (value == "page")
            options.between = MergeOptions::Between::PageBreak;
        else if (value == "layout")
            options.between = MergeOptions::Between::PageLayout;
        else
            return usageError("--between takes none, page or layout, not '" + utf8(value) + "'",
                              "docuvane merge");
    }
    options.bookmarks = parser.isSet(bookmarks);
    options.contents = parser.isSet(contents);
    options.keepFieldValues = parser.isSet(keepFields);

    line.action = CommandLine::Action::Merge;
    line.merge.options = options;
    line.merge.output = utf8(outputs.front());
    line.merge.force = parser.isSet(force);
    for (const QString& file : files)
        line.merge.sources.push_back(utf8(file));
    return line;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (arguments.size() < 2)
        return line;
    const std::string& first = arguments[1];
    if (first == "merge")
        return parseMerge(arguments);
    if (first == "-h" || first == "--help" || first == "-?") {
        line.action = CommandLine::Action::Help;
        line.text = programHelp();
        return line;
    }
    if (first == "-v" || first == "--version") {
        line.action = CommandLine::Action::Version;
        line.text = versionText();
        return line;
    }
    // Anything else is the window's, as before there was a command line: the
    // toolkit's own options (-platform, -style, ...) and a file a desktop
    // hands over (the window takes no arguments).
    return line;
}

} // namespace dv::batch
