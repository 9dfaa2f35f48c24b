#pragma once

// A private headless office for the integration tests: its own profile and
// pipe, started before the first test and stopped after the last one (also
// when tests fail). The adapters find it through DOCUVANE_OFFICE_PIPE; when
// a test kills it, DOCUVANE_SOFFICE points the adapters at a starter that
// brings up a new one with the same profile.

#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dv::office_test {

namespace css = com::sun::star;
using css::uno::Reference;

class TestOffice {
public:
    static TestOffice& instance();

    void start();
    void stop() noexcept;
    // Kills every office this harness or the adapters started, at once.
    void kill() noexcept;

    const std::string& pipe() const { return m_pipe; }
    const std::string& workDir() const { return m_dir; }
    // A connection of the tests' own, separate from the adapters'.
    uno::OfficeConnection& connection() { return *m_connection; }
    Reference<css::uno::XComponentContext> context() { return m_connection->context(); }
    // The process id of the running office's main program, or -1.
    int officePid() const;

private:
    std::set<int> liveGroups() const;

    std::string m_dir;
    std::string m_pipe;
    std::string m_pidFile;
    std::string m_starter;
    std::shared_ptr<uno::OfficeConnection> m_connection;
};

// A fresh folder below the harness's work folder.
std::string makeTempDir(const std::string& name);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// A flat ODF text document with the given body (and automatic styles).
std::string fodt(const std::string& body, const std::string& autoStyles = {},
                 const std::string& trackedChanges = {});

// Loads a document hidden; the caller closes it.
Reference<css::lang::XComponent> loadHidden(const std::string& path);
// Stores a loaded document with an export filter (and a password, if any).
void storeAs(const Reference<css::lang::XComponent>& document, const std::string& path,
             const std::string& filter, const std::string& password = {});
// Converts a file to another format with the given filter.
void convert(const std::string& from, const std::string& to, const std::string& filter,
             const std::string& password = {});
// Plain text of a document (UTF-8, LF line ends) through the office's text export.
std::string textOf(const Reference<css::lang::XComponent>& document);
// Number of components the office's desktop holds (documents open, hidden or not).
int openComponentCount();
// The documents open in the office (hidden ones included).
std::vector<Reference<css::lang::XComponent>> openComponents();
// The same for another office.
std::vector<Reference<css::lang::XComponent>>
openComponents(const Reference<css::uno::XComponentContext>& context);
void closeAllDocuments();
// The document a run made: the only one left open in the office (throws otherwise).
Reference<css::lang::XComponent> theMergedDocument();
Reference<css::lang::XComponent>
theMergedDocument(const Reference<css::uno::XComponentContext>& context);
std::string mergedDocumentText();
// How often a word occurs in a text.
std::size_t occurrences(const std::string& text, const std::string& word);

} // namespace dv::office_test
