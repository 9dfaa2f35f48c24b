// The stand-in for "Word.Application": documents are loaded into the office
// hidden and read-only, and copied from their hidden view to the office's
// clipboard, where Writer's paste finds them.

#include "platform/TextFileKind.h"
#include "platform/uno/OfficeConnection.h"
#include "platform/uno/OfficeShaping.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dv::uno {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Answers every question of the office with "no": nobody is there to type a
// password or to confirm a repair, and the run must not hang on a hidden prompt.
class RefusingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override
    {
        if (!request.is())
            return;
        remember(request->getRequest());
        const Sequence<Reference<css::task::XInteractionContinuation>> continuations =
            request->getContinuations();
        for (const auto& continuation : continuations) {
            Reference<css::task::XInteractionAbort> abort(continuation, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
        for (const auto& continuation : continuations) {
            Reference<css::task::XInteractionDisapprove> disapprove(continuation, UNO_QUERY);
            if (disapprove.is()) {
                disapprove->select();
                return;
            }
        }
    }

    // What was refused, as the failure of loading `path`; empty when nothing.
    std::optional<Failure> refused(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        if (m_kind == FailureKind::Other && m_text.empty())
            return std::nullopt;
        if (m_kind != FailureKind::Other)
            return failureOf(m_kind, path);
        return Failure(err::AutomationError, m_text + ": " + path, FailureKind::NotADocument);
    }

private:
    void remember(const Any& request)
    {
        const std::string type = toUtf8(request.getValueTypeName());
        FailureKind kind = FailureKind::Other;
        std::string text;
        if (type.find("PasswordRequest") != std::string::npos)
            kind = FailureKind::PasswordProtected;
        else if (type.find("BrokenPackageRequest") != std::string::npos)
            kind = FailureKind::Damaged;
        else {
            css::uno::Exception exception;
            if ((request >>= exception) && !exception.Message.isEmpty())
                text = officeMessage(exception.Message);
            else
                text = "The office asked a question that was refused (" + type + ")";
        }
        std::lock_guard lock(m_mutex);
        if (m_kind == FailureKind::Other && m_text.empty()) {
            m_kind = kind;
            m_text = text;
        }
    }

    mutable std::mutex m_mutex;
    FailureKind m_kind = FailureKind::Other;
    std::string m_text;
};

// The office services every pass uses, made once per office connection: a
// run creates an instance per document, and each creation is a round trip.
class OfficeServices {
public:
    explicit OfficeServices(Reference<css::uno::XComponentContext> context)
        : m_context(std::move(context)), m_shaping(m_context)
    {
    }

    OfficeShaping& shaping() { return m_shaping; }

    const Reference<css::uno::XComponentContext>& context() const { return m_context; }

    const Reference<css::frame::XComponentLoader>& desktop()
    {
        if (!m_desktop.is())
            m_desktop.set(create("com.sun.star.frame.Desktop"), UNO_QUERY_THROW);
        return m_desktop;
    }

    // Names what the copy adds to a document (list styles, change marks)
    // apart from every other document merged through this office, and from
    // those `offset` documents merged before in other offices.
    std::string nextDocumentTag(long offset) { return std::to_string(++m_documents + offset); }

private:
    Reference<css::uno::XInterface> create(const char* service)
    {
        return m_context->getServiceManager()->createInstanceWithContext(
            rtl::OUString::createFromAscii(service), m_context);
    }

    Reference<css::uno::XComponentContext> m_context;
    Reference<css::frame::XComponentLoader> m_desktop;
    OfficeShaping m_shaping;
    long m_documents = 0;
};

class WordInstance;

// The text import shows each NUL byte as "#": the padding at the end goes.
void dropPadding(const Reference<css::lang::XComponent>& component, std::size_t nuls)
{
    Reference<css::text::XTextDocument> document(component, UNO_QUERY);
    if (nuls == 0 || !document.is() || nuls > 0x7fff)
        return;
    Reference<css::text::XText> text = document->getText();
    Reference<css::text::XTextCursor> end = text->createTextCursorByRange(text->getEnd());
    end->goLeft(static_cast<sal_Int16>(nuls), true);
    if (end->getString() == fromUtf8(std::string(nuls, '#')))
        end->setString({});
}

} // namespace

Sequence<css::beans::PropertyValue>
inputLoadArguments(const Reference<css::task::XInteractionHandler>& handler)
{
    Sequence<css::beans::PropertyValue> arguments(5);
    arguments[0] = property("Hidden", Any(true));
    arguments[1] = property("ReadOnly", Any(true));
    arguments[2] = property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE));
    arguments[3] = property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE));
    arguments[4] = property("InteractionHandler", Any(handler));
    return arguments;
}

struct UnoWordAutomation::Registry {
    std::vector<std::weak_ptr<WordInstance>> instances;
    // The merge under way: its options, how many documents were copied
    // for it, and the bookmark names given so far.
    MergeOptions options;
    // What receives the pastes, where what only it can hold goes directly.
    Reference<css::frame::XModel> merged;
    int copies = 0;
    std::set<std::string> bookmarkNames;
    // Documents of the merge that other offices merge before this office's.
    long documentsBefore = 0;
    // The merged document is merged again by another office.
    bool resultMergedAgain = false;

    // How the next copy joins the merge.
    DocumentJoin nextJoin(const std::string& path)
    {
        DocumentJoin join;
        join.options = options;
        join.firstOfMerge = copies++ == 0;
        join.fileName = std::filesystem::path(path).filename().string();
        std::string name = join.fileName;
        for (int n = 2; !bookmarkNames.insert(name).second; ++n)
            name = join.fileName + " (" + std::to_string(n) + ")";
        join.bookmarkName = name;
        join.keepMarks = resultMergedAgain;
        // Known again only once this document's copy tells.
        join.mergedLeftToRight = std::exchange(mergedLeftToRight, false);
        return join;
    }
    // What the last copy found of the merged document's styles' direction.
    bool mergedLeftToRight = false;
    // Those of the connection's current generation; dropped when it ends.
    std::shared_ptr<OfficeServices> services;
    // The hidden frame the documents of a merge are loaded into, one after
    // the other (a new frame and window for each cost about as much as
    // loading a one-page document); the last of them waits there until the
    // merge ends.
    Reference<css::frame::XFrame> sourceFrame;
    // Between beginMerge() and endMerge().
    bool merging = false;
};

namespace {

class WordInstance : public WordApplication, public std::enable_shared_from_this<WordInstance> {
public:
    WordInstance(std::shared_ptr<OfficeConnection> connection,
                 std::shared_ptr<UnoWordAutomation::Registry> registry)
        : m_connection(std::move(connection)), m_registry(std::move(registry))
    {
    }

    ~WordInstance() override { closeDocuments(); }

    std::shared_ptr<WordDocument> DocumentsOpen(const std::string& path) override;
    // The whole document into `merged` in one call inside the office.
    bool mergeWhole(const std::string& path, const Reference<css::frame::XModel>& merged);
    // What another office merged for a share of the merge, into `merged`.
    void mergeShareResult(const std::string& path, const Reference<css::frame::XModel>& merged);

    void quit() override
    {
        m_quit = true;
        closeDocuments();
    }

    bool hasQuit() const { return m_quit; }
    UnoWordAutomation::Registry& registry() const { return *m_registry; }

    // The services of the office in reach. An office lost during a run is
    // not started again from here: the rest of the run fails at once.
    OfficeServices& services()
    {
        if (m_bound)
            m_connection->checkGeneration(m_bound->generation());
        Reference<css::uno::XComponentContext> context = m_connection->context(false);
        auto& shared = m_registry->services;
        if (!shared)
            shared = std::make_shared<OfficeServices>(context);
        m_services = shared;
        m_bound.emplace(m_connection);
        return *m_services;
    }

    // The services its documents were opened with: a document's own calls
    // tell the office's loss themselves, without a check of their own.
    OfficeServices& documentServices()
    {
        if (!m_bound || !m_services)
            return services();
        m_connection->checkGeneration(m_bound->generation());
        return *m_services;
    }

    // The connection as this instance's documents see it.
    BoundConnection connection() const
    {
        return m_bound ? *m_bound : BoundConnection(m_connection);
    }

private:
    // One of the merge's documents, in the frame they share, waits there
    // until the next load or the merge's end closes it; any other is closed.
    struct OpenDocument {
        Reference<css::lang::XComponent> component;
        bool inSourceFrame = false;
    };

    void closeDocuments() noexcept
    {
        std::vector<OpenDocument> documents;
        documents.swap(m_documents);
        if (documents.empty())
            return;
        try {
            // Documents of a lost office went with it.
            connection().call([&] {
                for (const auto& document : documents) {
                    if (!document.inSourceFrame) {
                        closeQuietly(document.component);
                        continue;
                    }
                    try {
                        m_services->shaping().rest(
                            Reference<css::frame::XModel>(document.component, UNO_QUERY));
                    } catch (const css::uno::Exception&) {
                        // Replaced or closed already: nothing waits.
                    }
                }
            });
        } catch (...) {
            // The office is gone, and the documents with it.
        }
    }

    std::shared_ptr<OfficeConnection> m_connection;
    std::shared_ptr<UnoWordAutomation::Registry> m_registry;
    std::shared_ptr<OfficeServices> m_services;
    // The generation its documents were opened in.
    std::optional<BoundConnection> m_bound;
    std::vector<OpenDocument> m_documents;
    bool m_quit = false;
};

std::string lostInWords(const std::vector<std::string>& lost, const std::string& path);

class WordRangeOfDocument : public WordRange {
public:
    WordRangeOfDocument(std::shared_ptr<WordInstance> instance, Reference<css::frame::XModel> model,
                        std::string path)
        : m_instance(std::move(instance)), m_model(std::move(model)), m_path(std::move(path))
    {
    }

    // Shapes the document, selects all of it in its hidden view and hands
    // the view's transferable to the office's clipboard, in one call.
    void Copy() override
    {
        OfficeServices& services = m_instance->documentServices();
        const std::string tag = services.nextDocumentTag(m_instance->registry().documentsBefore);
        const DocumentJoin join = m_instance->registry().nextJoin(m_path);
        const OfficeShaping::CopiedDocument copied = m_instance->connection().call([&] {
            return services.shaping().copyWhole(m_model, m_instance->registry().merged, tag, join);
        });
        m_instance->registry().mergedLeftToRight = copied.mergedLeftToRight;
        if (!copied.lost.empty())
            throw IncompleteCopy(err::AutomationError, lostInWords(copied.lost, m_path));
    }

private:
    std::shared_ptr<WordInstance> m_instance;
    Reference<css::frame::XModel> m_model;
    std::string m_path;
};

class WordDocumentOfModel : public WordDocument {
public:
    WordDocumentOfModel(std::shared_ptr<WordInstance> instance, Reference<css::frame::XModel> model,
                        std::string path)
        : m_instance(std::move(instance)), m_model(std::move(model)), m_path(std::move(path))
    {
    }

    std::shared_ptr<WordRange> Range() override
    {
        return std::make_shared<WordRangeOfDocument>(m_instance, m_model, m_path);
    }

private:
    std::shared_ptr<WordInstance> m_instance;
    Reference<css::frame::XModel> m_model;
    std::string m_path;
};

std::string kindOfSpecialFile(const std::filesystem::file_status& status)
{
    switch (status.type()) {
    case std::filesystem::file_type::fifo: return "a named pipe";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    default: return "not a regular file";
    }
}

// What may go to the office at all, refused before it sees it: folders,
// pipes and devices, unreadable and empty files, and files whose first
// bytes say they are pictures, programs or media (the office would call a
// picture damaged, or open it in another module). The verdict on the
// file's first bytes, read once.
FileContentVerdict checkedInput(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        throw failureOf(FailureKind::FileNotFound, path);
    if (std::filesystem::is_directory(status))
        throw Failure(75, "Path/File access error: " + path + " is a folder",
                      FailureKind::NotADocument);
    // Opening a named pipe or a device can block the office for ever.
    if (!std::filesystem::is_regular_file(status))
        throw failureOf(FailureKind::NotADocument, path, kindOfSpecialFile(status));
    if (::access(path.c_str(), R_OK) != 0)
        throw failureOf(FailureKind::PermissionDenied, path);
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        throw Failure(err::AutomationError, "The file is empty: " + path,
                      FailureKind::NotADocument);
    // What the file's first bytes say, read once: pictures, programs and
    // media are refused before the office tries them (it would call a
    // picture damaged, or open it in another module).
    const FileContentVerdict verdict = classifyFile(path);
    if (verdict.kind == FileContentKind::Binary && verdict.reason != "binary data" &&
        verdict.reason != "an archive")
        throw failureOf(FailureKind::NotADocument, path, verdict.reason);
    return verdict;
}

std::string lostInWords(const std::vector<std::string>& lost, const std::string& path)
{
    std::string what;
    for (const auto& item : lost)
        what += (what.empty() ? "" : "; ") + item;
    return "Part of the document could not be merged, " + what + ": " + path;
}

bool WordInstance::mergeWhole(const std::string& path, const Reference<css::frame::XModel>& merged)
{
    const FileContentVerdict verdict = checkedInput(path);
    // Text files may need the text import's second try, which the usual way knows.
    if (!merged.is() || verdict.kind == FileContentKind::Text)
        return false;
    OfficeServices& services = this->services();
    const std::string tag = services.nextDocumentTag(m_registry->documentsBefore);
    const DocumentJoin join = m_registry->nextJoin(path);
    rtl::Reference<RefusingInteractionHandler> handler = new RefusingInteractionHandler;
    const OfficeShaping::WholeMerge whole = connection().call([&] {
        return services.shaping().mergeFile(
            merged, path,
            inputLoadArguments(Reference<css::task::XInteractionHandler>(handler.get())), true, tag,
            join, m_registry->sourceFrame);
    });
    m_registry->mergedLeftToRight = whole.mergedLeftToRight;
    if (whole.refused == "unreadable")
        throw handler->refused(path).value_or(failureOf(FailureKind::NotADocument, path));
    if (whole.refused == "notText")
        throw Failure(err::AutomationError, "Not a text document: " + path,
                      FailureKind::NotADocument);
    if (!whole.refused.empty())
        throw failureOf(FailureKind::NotADocument, path, verdict.reason);
    if (!whole.lost.empty())
        throw IncompleteCopy(err::AutomationError, lostInWords(whole.lost, path));
    return true;
}

void WordInstance::mergeShareResult(const std::string& path,
                                    const Reference<css::frame::XModel>& merged)
{
    if (!merged.is())
        throw Failure(err::AutomationError, "There is no merged document to merge into");
    OfficeServices& services = this->services();
    connection().call([&] { services.shaping().mergeShare(merged, path); });
}

std::shared_ptr<WordDocument> WordInstance::DocumentsOpen(const std::string& path)
{
    if (m_quit)
        throw Failure(err::AutomationError, "The Word instance has quit");
    const FileContentVerdict verdict = checkedInput(path);

    OfficeServices& services = this->services();
    const rtl::OUString url = fileUrlOfPath(path);
    rtl::Reference<RefusingInteractionHandler> handler = new RefusingInteractionHandler;
    const Reference<css::frame::XModel> model = connection().call([&] {
        const Sequence<css::beans::PropertyValue> arguments =
            inputLoadArguments(Reference<css::task::XInteractionHandler>(handler.get()));
        // A refused question says more than the office's own message.
        const auto cannotRead = [&] {
            return handler->refused(path).value_or(failureOf(FailureKind::NotADocument, path));
        };
        // Loaded, checked and closed again when it is no text, in one call;
        // during a merge into the hidden frame its documents share.
        OfficeShaping::OpenedDocument opened = services.shaping().openDocument(
            path, arguments, m_registry->merging ? &m_registry->sourceFrame : nullptr);
        if (opened.refused == "notText")
            throw Failure(err::AutomationError, "Not a text document: " + path,
                          FailureKind::NotADocument);
        Reference<css::lang::XComponent> component(opened.model.get());
        // The office's detection gives up on text holding NUL bytes (old
        // files padded at the end); its text import still reads them.
        // (Its detection may even call such a file a damaged package.)
        if (!component.is() && verdict.kind == FileContentKind::Text) {
            const PlainTextFacts facts = plainTextFacts(path);
            Sequence<css::beans::PropertyValue> asText(arguments.getLength() + 2);
            std::copy(arguments.begin(), arguments.end(), asText.getArray());
            asText[arguments.getLength()] =
                property("FilterName", Any(rtl::OUString("Text (encoded)")));
            asText[arguments.getLength() + 1] =
                property("FilterOptions", Any(fromUtf8(facts.charset + ",CRLF,,,")));
            component = services.desktop()->loadComponentFromURL(url, "_blank", 0, asText);
            if (component.is())
                dropPadding(component, facts.paddingNuls);
            opened.model.set(component, UNO_QUERY);
            opened.filterName = "Text (encoded)";
        }
        if (!component.is())
            throw cannotRead();
        // Recorded at once: whatever fails next, quitting still closes it.
        m_documents.push_back({component, opened.inSourceFrame});
        const auto refuse = [&](Failure failure) {
            m_documents.pop_back();
            if (opened.inSourceFrame)
                services.shaping().rest(opened.model);
            else
                closeQuietly(component);
            return failure;
        };
        if (!opened.model.is())
            throw refuse(Failure(err::AutomationError, "Not a text document: " + path,
                                 FailureKind::NotADocument));
        // The office falls back to its plain-text import for anything it
        // does not recognise, programs and pictures included.
        if (verdict.kind == FileContentKind::Binary &&
            std::string_view(opened.filterName).starts_with("Text"))
            throw refuse(failureOf(FailureKind::NotADocument, path, verdict.reason));
        return opened.model;
    });
    return std::make_shared<WordDocumentOfModel>(shared_from_this(), model, path);
}

} // namespace

UnoWordAutomation::UnoWordAutomation(std::shared_ptr<OfficeConnection> connection)
    : m_connection(std::move(connection)), m_registry(std::make_shared<Registry>())
{
    // Nothing of a lost office may stay: the next bridge would map its
    // objects onto these dead ones.
    m_connection->whenGenerationEnds([registry = std::weak_ptr<Registry>(m_registry)] {
        const auto held = registry.lock();
        if (held) {
            held->services.reset();
            held->merged.clear();
            held->sourceFrame.clear();
        }
        return held != nullptr;
    });
}

UnoWordAutomation::~UnoWordAutomation() = default;

std::shared_ptr<WordApplication> UnoWordAutomation::createInstance()
{
    // The office is reached when a document is opened: an instance alone needs none.
    auto instance = std::make_shared<WordInstance>(m_connection, m_registry);
    std::erase_if(m_registry->instances, [](const auto& weak) { return weak.expired(); });
    m_registry->instances.push_back(instance);
    return instance;
}

bool UnoWordAutomation::mergeWhole(const std::string& path)
{
    auto instance = std::make_shared<WordInstance>(m_connection, m_registry);
    return instance->mergeWhole(path, m_registry->merged);
}

void UnoWordAutomation::beginMerge(const MergeOptions& options, OfficeDocument* merged,
                                   const MergeShare& share)
{
    endMerge();
    m_registry->options = options;
    m_registry->merged = modelOfDocument(merged);
    m_registry->copies = 0;
    m_registry->bookmarkNames.clear();
    m_registry->mergedLeftToRight = false;
    m_registry->documentsBefore = 0;
    m_registry->resultMergedAgain = share.resultMergedAgain;
    // Names and numbers as one office merging the whole list would give them.
    for (const auto& earlier : share.earlierDocuments)
        m_registry->nextJoin(earlier);
    m_registry->documentsBefore = static_cast<long>(share.earlierDocuments.size());
    m_registry->merging = true;
}

void UnoWordAutomation::endMerge() noexcept
{
    m_registry->merging = false;
    const Reference<css::frame::XFrame> frame = std::exchange(m_registry->sourceFrame, {});
    if (!frame.is())
        return;
    try {
        m_connection->call([&] {
            // Closing the frame alone could leave its document alive.
            const Reference<css::frame::XController> controller = frame->getController();
            const Reference<css::frame::XModel> last =
                controller.is() ? controller->getModel() : Reference<css::frame::XModel>();
            Reference<css::util::XCloseable>(frame, UNO_QUERY_THROW)->close(true);
            if (last.is())
                closeQuietly(Reference<css::lang::XComponent>(last, UNO_QUERY_THROW));
        });
    } catch (...) {
        // Gone with the office, or closed already.
    }
}

void UnoWordAutomation::mergeShareResult(const std::string& path)
{
    auto instance = std::make_shared<WordInstance>(m_connection, m_registry);
    instance->mergeShareResult(path, m_registry->merged);
}

std::shared_ptr<WordApplication> UnoWordAutomation::getRunningInstance()
{
    for (auto it = m_registry->instances.rbegin(); it != m_registry->instances.rend(); ++it) {
        if (auto instance = it->lock(); instance && !instance->hasQuit())
            return instance;
    }
    throw Failure(err::CannotCreateObject, "ActiveX component can't create object");
}

} // namespace dv::uno
