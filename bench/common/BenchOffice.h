#pragma once

// What the office benchmarks share: a temporary folder, a headless office of
// their own that is ended on every way out, its memory, the documents open in
// it, and flat ODF converted through it.

#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dv::bench {

namespace css = com::sun::star;

// Starts a program (`arguments`, the program's path first) with its error
// stream into the file `log`; returns its process id. Throws when it cannot.
pid_t spawnProgram(const std::vector<std::string>& arguments, const std::string& log);

// A new folder below the system's temporary folder, named `prefix` and six
// random characters, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct OfficeProcesses {
    int count = 0;
    double megabytes = 0;
    std::vector<int> pids;
};

// A headless office of the benchmark's own: its own pipe (`pipePrefix` and
// this process's id) and profile below `dir`. Every start goes through a
// starter that records its process group, so the destructor can end all of
// them, also those the import runs started.
class PrivateOffice {
public:
    PrivateOffice(const std::string& dir, const std::string& pipePrefix);
    ~PrivateOffice();
    PrivateOffice(const PrivateOffice&) = delete;
    PrivateOffice& operator=(const PrivateOffice&) = delete;

    const std::shared_ptr<uno::OfficeConnection>& connection() const { return m_connection; }
    // Starts the office when none runs: not to be called while a lost office
    // must stay lost.
    css::uno::Reference<css::uno::XComponentContext> context() const
    {
        return m_connection->context();
    }
    // The office's main processes (soffice.bin, zombies left out) with their
    // resident memory summed.
    OfficeProcesses processes() const;
    // Kills every office started so far and reaps what it can.
    void killAll() noexcept;

private:
    std::string m_pids;
    std::shared_ptr<uno::OfficeConnection> m_connection;
};

// Optional: interrupting the benchmark (SIGINT, SIGTERM, SIGHUP) still ends
// its offices and removes its folder. blockInterruptions() goes first in
// main, before any thread exists, so every thread inherits the mask; then
// cleanUpOnInterruption() with the folder of the PrivateOffice, before it starts.
void blockInterruptions();
void cleanUpOnInterruption(std::string dir, std::string program);

// Ends the benchmark with what `body` returns; what it throws is printed as
// "program: message" and ends it with 1. The process ends without static
// destruction, which the UNO runtime's threads do not survive.
[[noreturn]] void runAndExit(const char* program, const std::function<int()>& body);

// A document open in the office, closed when it goes out of scope.
class OpenDocument {
public:
    explicit OpenDocument(css::uno::Reference<css::frame::XModel> model);
    ~OpenDocument();
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    const css::uno::Reference<css::frame::XModel>& model() const { return m_model; }

private:
    css::uno::Reference<css::frame::XModel> m_model;
};

// The benchmarks' reference, the office's own merge: a new hidden Writer
// document, each file inserted at its end with insertDocumentFromURL. The
// document stays open; the caller closes it.
class ReferenceMerge {
public:
    explicit ReferenceMerge(const css::uno::Reference<css::uno::XComponentContext>& context);

    const css::uno::Reference<css::frame::XModel>& document() const { return m_document; }
    // Throws what the office throws for a file it cannot insert.
    void insert(const std::string& path, bool pageBreakBefore = false);

private:
    css::uno::Reference<css::frame::XModel> m_document;
    css::uno::Reference<css::text::XText> m_text;
    css::uno::Reference<css::text::XTextCursor> m_end;
};

std::vector<css::uno::Reference<css::lang::XComponent>>
openComponents(const css::uno::Reference<css::uno::XComponentContext>& context);

std::vector<css::uno::Reference<css::frame::XModel>>
writerDocuments(const css::uno::Reference<css::uno::XComponentContext>& context);

void closeAll(const css::uno::Reference<css::uno::XComponentContext>& context);

// Load arguments of a document the benchmark opens without a window.
css::uno::Sequence<css::beans::PropertyValue> hiddenArguments();

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

constexpr const char* kDocxFilter = "MS Word 2007 XML";

// Flat ODF through the office: `flat` written to `source`, loaded there and
// stored as `target` with the export filter `filter`.
void convertFlatOdf(const css::uno::Reference<css::uno::XComponentContext>& context,
                    const std::string& flat, const std::string& source, const std::string& target,
                    const std::string& filter);

// A .docx of `pages` pages of plain prose (about 45 lines each), made in
// `dir` through the office; returns its path.
std::string proseDocument(const css::uno::Reference<css::uno::XComponentContext>& context,
                          const std::string& dir, const std::string& name, int pages);

// `n` copies of a .docx in `dir`, named `name`-1.docx and on.
std::vector<std::string> copiesOf(const std::string& dir, const std::string& original,
                                  const std::string& name, int n);

// Seconds since a moment of the steady clock.
double secondsSince(std::chrono::steady_clock::time_point since);

// Line breaks as spaces, so a report reads on one line.
std::string oneLine(std::string text);

} // namespace dv::bench
