// The Writer side of the import run: service manager, desktop, a new
// document, its controller and frame, and the dispatcher that pastes.

#include "platform/posix/WriteFailure.h"
#include "platform/uno/OfficeConnection.h"
#include "platform/uno/OfficeShaping.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/linguistic2/LinguProperties.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

namespace dv::uno {

using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Carries the office frame behind the OfficeFrame interface so that UnoDispatcher can take it back
// out with dynamic_cast.
class UnoFrame : public OfficeFrame {
public:
    explicit UnoFrame(Reference<css::frame::XFrame> frame) : frame(std::move(frame)) {}
    Reference<css::frame::XFrame> frame;
};

// The merged document's objects; a call that finds it closed says so.
constexpr const char* kMergedClosed = "The merged document was closed";

// Wraps a document's current controller; its one task is handing out the frame that dispatches are
// sent to.
class UnoController : public OfficeController {
public:
    UnoController(BoundConnection connection, Reference<css::frame::XController> controller)
        : m_connection(std::move(connection)), m_controller(std::move(controller))
    {
    }

    std::shared_ptr<OfficeFrame> getFrame() override
    {
        // Runs through the bound connection with kMergedClosed as its message; a controller
        // without a frame becomes ObjectRequired rather than an empty result.
        return m_connection->call(
            [&] {
                Reference<css::frame::XFrame> frame = m_controller->getFrame();
                if (!frame.is())
                    throw Failure(err::ObjectRequired, "The document has no frame");
                return std::make_shared<UnoFrame>(frame);
            },
            kMergedClosed);
    }

private:
    BoundConnection m_connection;
    Reference<css::frame::XController> m_controller;
};

// Wraps the merged document's model and keeps three flags that decide how its controllers are
// locked: m_pasteHeld for the lock around a paste, m_layoutHeld for a lock taken by holdLayout,
// and m_layoutHeldForGood for one that releaseLayout must leave in place. Each public call runs
// through the bound connection with kMergedClosed as its message.
class UnoDocument : public OfficeDocument {
public:
    UnoDocument(BoundConnection connection, Reference<css::frame::XModel> model,
                Reference<css::uno::XComponentContext> office)
        : m_connection(std::move(connection)), m_model(std::move(model)),
          m_shaping(std::move(office))
    {
    }

    std::shared_ptr<OfficeController> getCurrentController() override
    {
        return m_connection->call(
            [&] {
                Reference<css::frame::XController> controller = m_model->getCurrentController();
                // A model with no current controller has no window left, so this reports the same
                // closed-document message as a call that fails outright.
                if (!controller.is())
                    throw Failure(err::ObjectRequired, kMergedClosed);
                return std::make_shared<UnoController>(m_connection, controller);
            },
            kMergedClosed);
    }

    void finishPastedDocument() override
    {
        m_connection->call(
            [&] {
                // The office lets go of the paste's hold itself, also when
                // finishing fails, once it is back in its event loop.
                const bool held = std::exchange(m_pasteHeld, false);
                // std::exchange clears the flag before finishPaste runs, so a failing finish
                // cannot leave m_pasteHeld set and a later releasePasteHold does not unlock a
                // second time.
                m_shaping.finishPaste(m_model, held);
            },
            kMergedClosed);
    }

    void holdLayoutForPaste() override
    {
        m_connection->call(
            [&] {
                // Only one lock is taken: while holdLayout's lock or an earlier paste hold is in
                // place a paste adds none, so releaseHeldPaste has nothing of its own to undo.
                if (m_layoutHeld || m_pasteHeld)
                    return;
                m_model->lockControllers();
                m_pasteHeld = true;
            },
            kMergedClosed);
    }

    void releasePasteHold() override
    {
        m_connection->call([&] { releaseHeldPaste(); }, kMergedClosed);
    }

    void insertContentsIndex() override
    {
        m_connection->call([&] { m_shaping.insertContentsIndex(m_model); }, kMergedClosed);
    }

    void updateContentsIndex() override
    {
        m_connection->call(
            [&] {
                // The layout is released first so the indexes are updated from laid-out pages,
                // which is where their page numbers come from.
                releaseLayout();
                m_shaping.updateContentsIndexes(m_model);
            },
            kMergedClosed);
    }

    void finishMerge() override
    {
        m_connection->call([&] { m_shaping.finishMerge(m_model); }, kMergedClosed);
    }

    void holdLayout(bool forGood) override
    {
        m_connection->call(
            [&] {
                // Each call adds one lock without looking at the flags; releaseLayout later
                // unlocks until none remains, and forGood marks a lock it must keep.
                m_model->lockControllers();
                m_layoutHeld = true;
                m_layoutHeldForGood = forGood;
            },
            kMergedClosed);
    }

    void countWhileSharesMerge() override
    {
        m_connection->call(
            [&] {
                // Reading a count brings every one up to date.
                Reference<css::beans::XPropertySet>(m_model, UNO_QUERY_THROW)
                    ->getPropertyValue("WordCount");
            },
            kMergedClosed);
    }

    void openShare(const std::string& tag) override
    {
        m_connection->call([&] { m_shaping.openShare(m_model, tag); }, kMergedClosed);
    }

    // Gives modelOfDocument the model reference; this document keeps its own.
    const Reference<css::frame::XModel>& model() const { return m_model; }

    void storeToFile(const std::string& path, const std::string& filterName,
                     bool overwrite) override
    {
        try {
            store(path, filterName, overwrite);
        } catch (const Failure& failure) {
            // The office says only that writing failed (an I/O error code):
            // the file system tells why, in words of our own.
            if (failure.kind() != FailureKind::Other)
                throw;
            throw whyNotStored(path, filterName);
        }
    }

    void close() override
    {
        m_connection->call(
            [&] {
                // UNO_QUERY_THROW fails the call if the model does not offer XComponent, before
                // the memory release below is tried.
                closeQuietly(Reference<css::lang::XComponent>(m_model, UNO_QUERY_THROW));
                // An office that goes on (a shared one) gives back what the
                // document took, instead of keeping it for later.
                try {
                    m_shaping.releaseFreeMemory();
                } catch (const css::uno::Exception&) {
                }
            },
            kMergedClosed);
    }

private:
    // Unlocking starts the layout of what was pasted (in the office's idle time).
    void releaseHeldPaste() noexcept
    {
        // The flag is cleared before unlocking and the exception swallowed, so a release after the
        // document went away still leaves m_pasteHeld false and returns normally.
        if (!m_pasteHeld)
            return;
        m_pasteHeld = false;
        try {
            m_model->unlockControllers();
        } catch (const css::uno::Exception&) {
            // A document that went away holds nothing.
        }
    }

    // Laid out now, once: page numbers, the stored page count and a PDF need it.
    void releaseLayout()
    {
        // A layout never held has nothing to release, and one held for good stays locked through
        // every store.
        if (!m_layoutHeld || m_layoutHeldForGood)
            return;
        // Cleared before layOutHeld runs, so a second call, such as store's after
        // updateContentsIndex, returns at once.
        m_layoutHeld = false;
        // In one pass while still held, on the office's own thread.
        m_shaping.layOutHeld(m_model);
        // The model counts its locks, so this undoes every one: after holdLayout ran twice, two
        // unlocks follow before hasControllersLocked reports false.
        while (m_model->hasControllersLocked())
            m_model->unlockControllers();
    }

    void store(const std::string& path, const std::string& filterName, bool overwrite)
    {
        m_connection->call(
            [&] {
                releaseLayout();
                // A share's result, which only another office reads, needs no thumbnail.
                Sequence<css::beans::PropertyValue> arguments(m_layoutHeldForGood ? 3 : 2);
                // The sequence holds two entries, or three when the lock is kept for good; names
                // and path go to the office as UNO strings and a file URL.
                arguments[0] = property("FilterName", css::uno::Any(fromUtf8(filterName)));
                arguments[1] = property("Overwrite", css::uno::Any(overwrite));
                if (m_layoutHeldForGood)
                    arguments[2] = property("NoThumbnail", css::uno::Any(true));
                // storeToURL writes a copy to the path and leaves the document's own location
                // unchanged.
                Reference<css::frame::XStorable>(m_model, UNO_QUERY_THROW)
                    ->storeToURL(fileUrlOfPath(path), arguments);
            },
            kMergedClosed);
    }

    // How large the document is, stored the same way in the system's
    // temporary folder, set against the room where it was to go.
    Failure whyNotStored(const std::string& path, const std::string& filterName)
    {
        // Stays empty when the probe folder cannot be made or the probe cannot be stored or
        // measured, so whyNotWritten then gets no size.
        std::optional<std::uintmax_t> size;
        // mkdtemp needs the trailing XXXXXX, which it replaces in place with a unique suffix,
        // writing through data() into the string.
        std::string folder = (std::filesystem::temp_directory_path() / "dv-store-XXXXXX").string();
        if (::mkdtemp(folder.data())) {
            // The probe keeps the target's extension, so "/out/report.pdf" is measured as
            // probe.pdf inside the new folder and stored with the same filter.
            const std::string probe =
                folder + "/probe" + std::filesystem::path(path).extension().string();
            try {
                // Overwrite is set since the fresh folder holds nothing to keep; this calls store,
                // not storeToFile, so a failure here does not re-enter whyNotStored.
                store(probe, filterName, true);
                std::error_code ec;
                if (const auto bytes = std::filesystem::file_size(probe, ec); !ec)
                    size = bytes;
            } catch (const Failure&) {
                // Not even there: the size stays unknown.
            }
            std::error_code ec;
            // The error-code form of remove_all does not throw, so a folder left behind does not
            // hide the store's own failure.
            std::filesystem::remove_all(folder, ec);
        }
        const FailureKind kind = whyNotWritten(path, size);
        const std::string where = std::filesystem::absolute(path).parent_path().string();
        // A kind whyNotWritten cannot name is reported as NotStored; either way the failure
        // carries the folder meant to receive the file, "/out" for "/out/report.pdf".
        if (kind == FailureKind::Other)
            return failureOf(FailureKind::NotStored, where);
        return failureOf(kind, where);
    }

    BoundConnection m_connection;
    Reference<css::frame::XModel> m_model;
    OfficeShaping m_shaping;
    bool m_layoutHeld = false;
    bool m_layoutHeldForGood = false;
    bool m_pasteHeld = false;
};

// Loads new documents through the desktop's component loader and hands each the office context for
// its OfficeShaping.
class UnoDesktop : public OfficeDesktop {
public:
    UnoDesktop(BoundConnection connection, Reference<css::frame::XComponentLoader> loader,
               Reference<css::uno::XComponentContext> office)
        : m_connection(std::move(connection)), m_loader(std::move(loader)),
          m_office(std::move(office))
    {
    }

    std::shared_ptr<OfficeDocument> loadComponentFromURL(const std::string& url,
                                                         const std::string& target,
                                                         short searchFlags) override
    {
        return m_connection->call([&] {
            // No load arguments are passed, so the office's defaults apply.
            Reference<css::lang::XComponent> component =
                m_loader->loadComponentFromURL(fromUtf8(url), fromUtf8(target), searchFlags,
                                               Sequence<css::beans::PropertyValue>());
            // A load that yields nothing is an AutomationError naming the URL; a component that is
            // not a model fails the UNO_QUERY_THROW below instead.
            if (!component.is())
                throw Failure(err::AutomationError, "The office could not create " + url);
            return std::make_shared<UnoDocument>(
                m_connection, Reference<css::frame::XModel>(component, UNO_QUERY_THROW), m_office);
        });
    }

private:
    BoundConnection m_connection;
    Reference<css::frame::XComponentLoader> m_loader;
    Reference<css::uno::XComponentContext> m_office;
};

// Sends dispatch commands, such as the paste, to a frame handed out by UnoController.
class UnoDispatcher : public OfficeDispatcher {
public:
    UnoDispatcher(BoundConnection connection, Reference<css::frame::XDispatchHelper> helper)
        : m_connection(std::move(connection)), m_helper(std::move(helper))
    {
    }

    void executeDispatch(OfficeFrame& frame, const std::string& command, const std::string& target,
                         short searchFlags) override
    {
        // Only a UnoFrame carries an office frame; any other OfficeFrame is refused before the
        // office is asked.
        auto* unoFrame = dynamic_cast<UnoFrame*>(&frame);
        if (!unoFrame)
            throw Failure(err::ObjectRequired, "Object required");
        m_connection->call(
            [&] {
                Reference<css::frame::XDispatchProvider> provider(unoFrame->frame, UNO_QUERY_THROW);
                // A dispatch to a frame whose window was closed quietly does nothing.
                if (!Reference<css::frame::XFrame>(provider, UNO_QUERY_THROW)->getController().is())
                    throw Failure(err::AutomationError, kMergedClosed);
                // The command and target go over as UNO strings, with no dispatch arguments.
                m_helper->executeDispatch(provider, fromUtf8(command), fromUtf8(target),
                                          searchFlags, Sequence<css::beans::PropertyValue>());
            },
            kMergedClosed);
    }

private:
    BoundConnection m_connection;
    Reference<css::frame::XDispatchHelper> m_helper;
};

// Spelling checked as one types and words collected for completion run in
// the office's idle time over every laid-out document, and each call of the
// run waits while they go on: over ten documents of 100 pages they took a
// third of the run. Each is set back as it was (a shared office), and an
// office that cannot pause one merges all the same.
class UnoPausedTypingAids : public PausedTypingAids {
public:
    // Each setting is read before it is turned off, so the destructor puts back the value found
    // rather than a fixed one; the two aids are tried separately, so failing to pause one leaves
    // the other paused.
    UnoPausedTypingAids(BoundConnection connection,
                        const Reference<css::uno::XComponentContext>& context)
        : m_connection(std::move(connection))
    {
        m_connection->call([&] {
            try {
                m_spelling = css::linguistic2::LinguProperties::create(context);
                m_spellingWas = m_spelling->getIsSpellAuto();
                m_spelling->setIsSpellAuto(false);
            } catch (const css::uno::RuntimeException&) {
                // A RuntimeException ends the constructor; any other UNO exception only means
                // spelling cannot be paused, and the cleared reference keeps the destructor from
                // touching it.
                throw;
            } catch (const css::uno::Exception&) {
                m_spelling.clear();
            }
            try {
                // The update access is opened at the Writer completion node, so CollectWords below
                // is read and written there.
                const css::uno::Any node(css::beans::NamedValue(
                    "nodepath",
                    css::uno::Any(rtl::OUString("/org.openoffice.Office.Writer/AutoFunction/"
                                                "Completion"))));
                const Sequence<css::uno::Any> where(&node, 1);
                m_completion.set(
                    css::configuration::theDefaultProvider::get(context)
                        ->createInstanceWithArguments(
                            "com.sun.star.configuration.ConfigurationUpdateAccess", where),
                    UNO_QUERY_THROW);
                // If the value cannot be extracted as a bool, m_collectingWas keeps its false
                // default.
                m_completion->getPropertyValue("CollectWords") >>= m_collectingWas;
                collectWords(false);
            } catch (const css::uno::RuntimeException&) {
                throw;
            } catch (const css::uno::Exception&) {
                m_completion.clear();
            }
        });
    }

    ~UnoPausedTypingAids() override
    {
        // Restores only the aids the constructor managed to pause and swallows every exception,
        // since a destructor must not throw.
        try {
            m_connection->call([&] {
                if (m_spelling.is())
                    m_spelling->setIsSpellAuto(m_spellingWas);
                if (m_completion.is())
                    collectWords(m_collectingWas);
            });
        } catch (...) {
            // An office that went away takes its settings with it.
        }
    }

private:
    void collectWords(bool collect)
    {
        m_completion->setPropertyValue("CollectWords", css::uno::Any(collect));
        // commitChanges writes the changed value back to the configuration; until then the update
        // access holds it only on its own.
        Reference<css::util::XChangesBatch>(m_completion, UNO_QUERY_THROW)->commitChanges();
    }

    BoundConnection m_connection;
    Reference<css::linguistic2::XLinguProperties> m_spelling;
    bool m_spellingWas = false;
    Reference<css::beans::XPropertySet> m_completion;
    bool m_collectingWas = false;
};

// Makes the desktop, the dispatch helper and the typing-aid pause for a run, each sharing the
// bound connection and the office context it was created with.
class UnoServiceManager : public OfficeServiceManager {
public:
    UnoServiceManager(BoundConnection connection, Reference<css::uno::XComponentContext> context)
        : m_connection(std::move(connection)), m_context(std::move(context))
    {
    }

    std::shared_ptr<OfficeDesktop> createDesktop() override
    {
        return m_connection->call([&] {
            return std::make_shared<UnoDesktop>(
                m_connection,
                Reference<css::frame::XComponentLoader>(create("com.sun.star.frame.Desktop"),
                                                        UNO_QUERY_THROW),
                m_context);
        });
    }

    std::shared_ptr<OfficeDispatcher> createDispatchHelper() override
    {
        return m_connection->call([&] {
            return std::make_shared<UnoDispatcher>(
                m_connection, Reference<css::frame::XDispatchHelper>(
                                  create("com.sun.star.frame.DispatchHelper"), UNO_QUERY_THROW));
        });
    }

    std::unique_ptr<PausedTypingAids> pauseTypingAids() override
    {
        // Not wrapped in a call here: the UnoPausedTypingAids constructor makes its own, and its
        // destructor restores the aids when the caller drops the pointer.
        return std::make_unique<UnoPausedTypingAids>(m_connection, m_context);
    }

private:
    Reference<css::uno::XInterface> create(const char* service)
    {
        Reference<css::uno::XInterface> instance =
            m_context->getServiceManager()->createInstanceWithContext(
                rtl::OUString::createFromAscii(service), m_context);
        // A service the office cannot supply comes back empty, which becomes CannotCreateObject
        // naming the service.
        if (!instance.is())
            throw Failure(err::CannotCreateObject,
                          std::string("The office cannot create ") + service);
        return instance;
    }

    BoundConnection m_connection;
    Reference<css::uno::XComponentContext> m_context;
};

} // namespace

// Gives the office model behind an OfficeDocument, or a null reference when the pointer is null or
// the document is not a UnoDocument.
Reference<css::frame::XModel> modelOfDocument(OfficeDocument* document)
{
    auto* unoDocument = dynamic_cast<UnoDocument*>(document);
    return unoDocument ? unoDocument->model() : nullptr;
}

UnoOffice::UnoOffice(std::shared_ptr<OfficeConnection> connection)
    : m_connection(std::move(connection))
{
}

std::shared_ptr<OfficeServiceManager> UnoOffice::createServiceManager()
{
    // The beginning of a run (or the start-up check): the one place that
    // starts a new office after the last one was lost.
    Reference<css::uno::XComponentContext> context = m_connection->context();
    // The service manager and every object it makes share this one BoundConnection over the shared
    // connection.
    return std::make_shared<UnoServiceManager>(BoundConnection(m_connection), context);
}

} // namespace dv::uno
