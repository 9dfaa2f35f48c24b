// A document whose Basic macros write a marker file when its events fire:
// loading it the way the office would run them shows that the document is
// armed; loading it through the Word substitute and the import run must
// leave no marker.

#include "tests/office/OfficeHarness.h"
#include "tests/office/RealRun.h"
#include "tests/office/TestDocuments.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/document/XEventsSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/XStorageBasedLibraryContainer.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace dv::office_test {
namespace {

using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::testing::IsEmpty;

// The events a document raises while it is opened and shown, and the two it
// raises when it is closed: none of them may run a macro of an input.
const char* const kEvents[] = {"OnLoad",  "OnLoadFinished",  "OnViewCreated",
                               "OnFocus", "OnPrepareUnload", "OnUnload"};
const char* const kOpenEvents[] = {"OnLoad", "OnLoadFinished", "OnViewCreated", "OnFocus"};

struct ArmedDocument {
    std::string path;
    std::string marker;
};

// An .odt with a document Basic library whose subs append the name of the
// event that ran them to the marker file.
ArmedDocument makeArmedDocument(const std::string& name)
{
    const std::string dir = makeTempDir(name);
    ArmedDocument armed{dir + "/macro on open.odt", dir + "/marker.txt"};

    std::string source = "REM  Writes the marker when an event runs it\n"
                         "Sub Mark(what As String)\n"
                         "    Dim n As Integer\n"
                         "    n = FreeFile\n"
                         "    Open \"" +
                         armed.marker +
                         "\" For Append As #n\n"
                         "    Print #n, what\n"
                         "    Close #n\n"
                         "End Sub\n";
    for (const char* event : kEvents)
        source += std::string("Sub Run") + event + "\n    Mark \"" + event + "\"\nEnd Sub\n";

    Reference<css::frame::XDesktop2> desktop =
        css::frame::Desktop::create(TestOffice::instance().context());
    Sequence<css::beans::PropertyValue> hidden(1);
    hidden[0] = uno::property("Hidden", Any(true));
    Reference<css::lang::XComponent> document =
        desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden);
    try {
        Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW)
            ->getText()
            ->setString("MACRODOC-FIRST a document with macros on open MACRODOC-LAST");

        Reference<css::script::XLibraryContainer> libraries(
            Reference<css::document::XEmbeddedScripts>(document, UNO_QUERY_THROW)
                ->getBasicLibraries(),
            UNO_QUERY_THROW);
        if (!libraries->hasByName("Standard"))
            libraries->createLibrary("Standard");
        Reference<css::container::XNameContainer> standard(libraries->getByName("Standard"),
                                                           UNO_QUERY_THROW);
        if (standard->hasByName("Module1"))
            standard->replaceByName("Module1", Any(uno::fromUtf8(source)));
        else
            standard->insertByName("Module1", Any(uno::fromUtf8(source)));

        Reference<css::container::XNameReplace> events =
            Reference<css::document::XEventsSupplier>(document, UNO_QUERY_THROW)->getEvents();
        for (const char* event : kEvents) {
            Sequence<css::beans::PropertyValue> binding(2);
            binding[0] = uno::property("EventType", Any(rtl::OUString("Script")));
            binding[1] = uno::property(
                "Script",
                Any(uno::fromUtf8(std::string("vnd.sun.star.script:Standard.Module1.Run") + event +
                                  "?language=Basic&location=document")));
            events->replaceByName(rtl::OUString::createFromAscii(event), Any(binding));
        }
        storeAs(document, armed.path, "writer8");
    } catch (...) {
        uno::closeQuietly(document);
        throw;
    }
    uno::closeQuietly(document);
    return armed;
}

// The marker's lines, once the office had time to run what it queued.
std::string markerAfterSettling(const std::string& marker)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!std::filesystem::exists(marker))
        return {};
    // Events queued behind the first one write after it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return readFile(marker);
}

Reference<css::lang::XComponent> load(const std::string& path,
                                      const Sequence<css::beans::PropertyValue>& args)
{
    Reference<css::frame::XDesktop2> desktop =
        css::frame::Desktop::create(TestOffice::instance().context());
    return desktop->loadComponentFromURL(uno::fileUrlOfPath(path), "_blank", 0, args);
}

// Opened with a view, as a user opens it: the office raises the open events
// of hidden documents not at all, so only a view shows whether macros run.
Sequence<css::beans::PropertyValue> withView(sal_Int16 macroMode)
{
    Sequence<css::beans::PropertyValue> args(2);
    args[0] = uno::property("Hidden", Any(false));
    args[1] = uno::property("MacroExecutionMode", Any(macroMode));
    return args;
}

// The Word substitute's own arguments, but with a view: its hidden loads
// alone would show nothing, since hidden documents raise no open events.
Sequence<css::beans::PropertyValue> substituteArgumentsWithView()
{
    Sequence<css::beans::PropertyValue> args = uno::inputLoadArguments(nullptr);
    for (sal_Int32 i = 0; i < args.getLength(); ++i)
        if (args[i].Name == "Hidden")
            args[i].Value <<= false;
    return args;
}

// Which of the open events ran, per the marker.
std::vector<std::string> openEventsRun(const std::string& marker)
{
    const std::string lines = markerAfterSettling(marker);
    std::vector<std::string> ran;
    for (const char* event : kOpenEvents)
        if (lines.find(std::string(event) + "\n") != std::string::npos)
            ran.emplace_back(event);
    return ran;
}

// The open events that ran when the document was loaded with these arguments.
std::vector<std::string> eventsOnOpening(const ArmedDocument& armed,
                                         const Sequence<css::beans::PropertyValue>& args)
{
    std::filesystem::remove(armed.marker);
    Reference<css::lang::XComponent> document = load(armed.path, args);
    if (!document.is())
        throw std::runtime_error("the office cannot load " + armed.path);
    const std::vector<std::string> ran = openEventsRun(armed.marker);
    uno::closeQuietly(document);
    std::filesystem::remove(armed.marker);
    return ran;
}

// The profile's macro security at "low", the level at which the office runs
// every document macro without asking; restored afterwards. The inputs must
// stay inert even for a user who chose it.
class LowestMacroSecurity {
public:
    LowestMacroSecurity() : m_previous(swap(0)) {}
    ~LowestMacroSecurity()
    {
        try {
            swap(m_previous);
        } catch (...) {
        }
    }
    LowestMacroSecurity(const LowestMacroSecurity&) = delete;
    LowestMacroSecurity& operator=(const LowestMacroSecurity&) = delete;

private:
    static sal_Int32 swap(sal_Int32 level)
    {
        auto context = TestOffice::instance().context();
        Reference<css::lang::XMultiServiceFactory> provider =
            css::configuration::theDefaultProvider::get(context);
        Sequence<Any> args(1);
        args[0] <<= uno::property(
            "nodepath", Any(rtl::OUString("/org.openoffice.Office.Common/Security/Scripting")));
        Reference<css::beans::XPropertySet> scripting(
            provider->createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationUpdateAccess", args),
            UNO_QUERY_THROW);
        sal_Int32 previous = 0;
        scripting->getPropertyValue("MacroSecurityLevel") >>= previous;
        scripting->setPropertyValue("MacroSecurityLevel", Any(level));
        Reference<css::util::XChangesBatch>(scripting, UNO_QUERY_THROW)->commitChanges();
        return previous;
    }

    sal_Int32 m_previous;
};

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override { closeAllDocuments(); }
    void TearDown() override { closeAllDocuments(); }

    // The positive control: the same document, loaded by an office told to
    // run its macros, does write the marker. Without it an absent marker
    // would prove nothing.
    static void expectArmed(const ArmedDocument& armed)
    {
        EXPECT_THAT(
            eventsOnOpening(armed, withView(css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN)),
            ::testing::Contains("OnLoad"))
            << "the document's macros did not run even when the office was told to run them";
    }

    LowestMacroSecurity m_security;
};

TEST_F(MacroTest, TheDocumentsMacrosRunWhenTheOfficeIsToldToRunThemOrItsSecurityIsLow)
{
    const ArmedDocument armed = makeArmedDocument("macro-control");
    EXPECT_THAT(
        eventsOnOpening(armed, withView(css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN)),
        ::testing::IsSupersetOf({"OnLoad", "OnViewCreated"}));
    // As the office opens a user's document: by its security level, here the lowest.
    EXPECT_THAT(eventsOnOpening(armed, withView(css::document::MacroExecMode::USE_CONFIG)),
                ::testing::IsSupersetOf({"OnLoad", "OnViewCreated"}));
}

TEST_F(MacroTest, TheWordSubstitutesArgumentsKeepMacrosFromRunningEvenWithAView)
{
    const ArmedDocument armed = makeArmedDocument("macro-arguments");
    EXPECT_THAT(eventsOnOpening(armed, substituteArgumentsWithView()), IsEmpty());
    expectArmed(armed);
}

TEST_F(MacroTest, OpeningCopyingAndQuittingRunsNoMacro)
{
    const ArmedDocument armed = makeArmedDocument("macro-word");
    {
        uno::UnoWordAutomation word(uno::makeOfficeConnection(testOfficeSettings()));
        std::shared_ptr<WordApplication> instance = word.createInstance();
        std::shared_ptr<WordDocument> document = instance->DocumentsOpen(armed.path);
        document->Range()->Copy();
        EXPECT_EQ(markerAfterSettling(armed.marker), "");
        instance->quit();
    }
    EXPECT_EQ(openComponentCount(), 0);
    EXPECT_EQ(markerAfterSettling(armed.marker), "");
    expectArmed(armed);
}

TEST_F(MacroTest, AnImportRunMergesTheDocumentWithoutRunningItsMacros)
{
    const ArmedDocument armed = makeArmedDocument("macro-run");
    const TestDocuments& docs = testDocuments();
    {
        RealRun run({armed.path, docs.word97.path});
        run.click();
        EXPECT_THAT(run.fakes.dialogs.reportedSteps(), IsEmpty());
        EXPECT_EQ(run.fakes.dialogs.boxes.back().text, "Done.");
        const auto open = openComponents();
        ASSERT_EQ(open.size(), 1u);
        const std::string text = textOf(open.front());
        EXPECT_THAT(text, ::testing::HasSubstr("MACRODOC-LAST"));
        EXPECT_THAT(text, ::testing::HasSubstr(docs.word97.last));
    }
    closeAllDocuments();
    EXPECT_EQ(markerAfterSettling(armed.marker), "");
    expectArmed(armed);
}

} // namespace
} // namespace dv::office_test
