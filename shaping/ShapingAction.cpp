// The one entry point of the shaping code, as the office component and the
// program's own fallback both call it: named values in, named values out,
// nothing thrown.

#include "shaping/NamedValues.h"
#include "shaping/Shaping.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/datatransfer/clipboard/XClipboard.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>

#include <exception>
#include <malloc.h>
#include <map>

namespace dv::shaping {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

class Arguments {
public:
    explicit Arguments(const Sequence<css::beans::NamedValue>& values)
    {
        for (const auto& value : values)
            m_values[value.Name] = value.Value;
    }

    template <class T>
    T get(const char* name) const
    {
        T value{};
        if (auto found = m_values.find(rtl::OUString::createFromAscii(name));
            found != m_values.end())
            found->second >>= value;
        return value;
    }

    Reference<css::frame::XModel> model(const char* name) const
    {
        return get<Reference<css::frame::XModel>>(name);
    }

private:
    std::map<rtl::OUString, Any> m_values;
};

Sequence<css::beans::NamedValue> failure(const rtl::OUString& message, const char* kind)
{
    return namedValues({named("Error", Any(message)),
                        named("ErrorKind", Any(rtl::OUString::createFromAscii(kind)))});
}

JoinOptions joinOf(const Arguments& arguments)
{
    JoinOptions join;
    join.between = static_cast<Between>(arguments.get<sal_Int32>("Between"));
    join.bookmarks = arguments.get<bool>("Bookmarks");
    join.contents = arguments.get<bool>("Contents");
    join.keepFieldValues = arguments.get<bool>("KeepFieldValues");
    join.firstOfMerge = arguments.get<bool>("FirstOfMerge");
    join.bookmarkName = arguments.get<rtl::OUString>("BookmarkName");
    join.fileName = arguments.get<rtl::OUString>("FileName");
    join.keepMarks = arguments.get<bool>("KeepMarks");
    join.mergedLeftToRight = arguments.get<bool>("MergedLeftToRight");
    return join;
}

// Loads a document the way Documents.Open does, in one call: a document
// that is no text document is closed again at once. With "ReuseFrame" it
// goes into "SourceFrame" where that is given (the document waiting there
// is closed once this one is in), else into a new hidden frame without a
// layout manager; the frame comes back for the next load.
Sequence<css::beans::NamedValue> openDocument(const Arguments& arguments)
{
    const auto office = arguments.get<Reference<css::uno::XComponentContext>>("Office");
    if (!office.is())
        throw css::uno::RuntimeException("no office to load the document in");
    const bool reuseFrame = arguments.get<bool>("ReuseFrame");
    Reference<css::frame::XFrame> frame;
    if (reuseFrame)
        frame = arguments.get<Reference<css::frame::XFrame>>("SourceFrame");
    const Reference<css::frame::XFrame> given = frame;
    const Reference<css::lang::XComponent> component =
        loadSource(office, arguments.get<rtl::OUString>("Url"),
                   arguments.get<Sequence<css::beans::PropertyValue>>("LoadArguments"), frame);
    // Told as "unreadable": the caller knows the question that was refused.
    if (!component.is())
        return namedValues(
            {named("Refused", Any(rtl::OUString("unreadable"))), named("SourceFrame", Any(frame))});
    if (reuseFrame)
        frame = frameToReuse(component, given);
    Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
    Reference<css::frame::XModel> model(component, UNO_QUERY);
    if (!info.is() || !info->supportsService("com.sun.star.text.TextDocument") || !model.is()) {
        // One in the frame waits there for the next load, as a copy does.
        if (frame.is())
            letRest(component);
        else
            closeDocument(component);
        return namedValues(
            {named("Refused", Any(rtl::OUString("notText"))), named("SourceFrame", Any(frame))});
    }
    holdCopyLayout(model);
    rtl::OUString filter;
    const Sequence<css::beans::PropertyValue> loadedWith = model->getArgs();
    for (const auto& argument : loadedWith) {
        if (argument.Name == "FilterName")
            argument.Value >>= filter;
    }
    return namedValues({named("Model", Any(model)), named("FilterName", Any(filter)),
                        named("SourceFrame", Any(frame))});
}

// What select-all takes in the document's view goes to the office's
// clipboard, as a copy in its window puts it there.
void copyToClipboard(const Reference<css::uno::XComponentContext>& office,
                     const Reference<css::frame::XModel>& source)
{
    if (!office.is())
        throw css::uno::RuntimeException("no office to copy in");
    const Reference<css::datatransfer::XTransferable> transferable =
        wholeTextTransferable(office, source);
    Reference<css::datatransfer::clipboard::XClipboard> clipboard(
        office->getServiceManager()->createInstanceWithContext(
            "com.sun.star.datatransfer.clipboard.SystemClipboard", office),
        UNO_QUERY_THROW);
    clipboard->setContents(transferable, nullptr);
    // Back to the start, so the view has nothing further to show when it closes.
    Reference<css::text::XTextViewCursorSupplier>(source->getCurrentController(), UNO_QUERY_THROW)
        ->getViewCursor()
        ->gotoStart(false);
}

// Unlocks a document's controllers once, from the office's event loop.
class UnlockControllers : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit UnlockControllers(Reference<css::frame::XModel> model) : m_model(std::move(model)) {}

    void SAL_CALL notify(const Any&) override
    {
        try {
            m_model->unlockControllers();
        } catch (const css::uno::Exception&) {
            // Closed meanwhile: nothing is held any more.
        }
    }

private:
    Reference<css::frame::XModel> m_model;
};

// The paste's hold on the merged document's layout goes once the office is
// back in its event loop: the finishing call returns at once, and what was
// pasted is laid out while the run pauses, not while the call waits.
void unlockWhenIdle(const Reference<css::uno::XComponentContext>& office,
                    const Reference<css::frame::XModel>& merged)
{
    try {
        css::awt::AsyncCallback::create(office)->addCallback(new UnlockControllers(merged), Any());
        return;
    } catch (const css::uno::RuntimeException&) {
    }
    try {
        merged->unlockControllers();
    } catch (const css::uno::Exception&) {
        // Closed meanwhile: nothing is held any more.
    }
}

Sequence<css::beans::NamedValue> run(const Arguments& arguments)
{
    const rtl::OUString action = arguments.get<rtl::OUString>("Action");
    if (action == "version")
        return namedValues({named("Version", Any(kShapingVersion))});
    if (action == "open")
        return openDocument(arguments);
    if (action == "rest") {
        letRest(Reference<css::lang::XComponent>(arguments.model("Source"), UNO_QUERY));
        return {};
    }
    if (action == "trim") {
        // What a closed document freed goes back to the system: the
        // allocator would keep it, and a shared office would only grow.
        malloc_trim(0);
        return {};
    }
    if (action == "heap") {
        // Memory the process's allocator holds in use, for the benchmarks:
        // what a closed document left behind, apart from what the allocator
        // keeps for later.
        const struct mallinfo2 heap = mallinfo2();
        return namedValues(
            {named("InUse", Any(static_cast<sal_Int64>(heap.uordblks + heap.hblkhd)))});
    }
    const Reference<css::frame::XModel> merged = arguments.model("Merged");
    if (action == "prepare" || action == "copy") {
        const Reference<css::frame::XModel> source = arguments.model("Source");
        if (!source.is())
            throw css::uno::RuntimeException("no document to prepare");
        const PrepareResult result =
            prepareCopy(source, merged, arguments.get<rtl::OUString>("Tag"), joinOf(arguments));
        // The copy follows in the same call: no round trip between them.
        if (action == "copy")
            copyToClipboard(arguments.get<Reference<css::uno::XComponentContext>>("Office"),
                            source);
        Sequence<rtl::OUString> lost(result.lost.data(),
                                     static_cast<sal_Int32>(result.lost.size()));
        return namedValues(
            {named("Lost", Any(lost)), named("MergedLeftToRight", Any(result.mergedLeftToRight))});
    }
    if (!merged.is())
        throw css::uno::RuntimeException("no merged document");
    if (action == "mergeFile") {
        auto sourceFrame = arguments.get<Reference<css::frame::XFrame>>("SourceFrame");
        const MergeFileResult result =
            mergeFile(arguments.get<Reference<css::uno::XComponentContext>>("Office"), merged,
                      arguments.get<rtl::OUString>("Url"),
                      arguments.get<Sequence<css::beans::PropertyValue>>("LoadArguments"),
                      arguments.get<bool>("RefuseTextImport"), arguments.get<rtl::OUString>("Tag"),
                      joinOf(arguments), sourceFrame);
        Sequence<rtl::OUString> lost(result.lost.data(),
                                     static_cast<sal_Int32>(result.lost.size()));
        return namedValues({named("Refused", Any(result.refused)), named("Lost", Any(lost)),
                            named("Restored", Any(static_cast<sal_Int32>(result.restored))),
                            named("MergedLeftToRight", Any(result.mergedLeftToRight)),
                            named("SourceFrame", Any(sourceFrame))});
    }
    if (action == "mergeShare") {
        mergeShare(merged, arguments.get<rtl::OUString>("Url"));
        return {};
    }
    if (action == "openShare") {
        openShare(merged, arguments.get<rtl::OUString>("Tag"));
        return {};
    }
    if (action == "finishPaste") {
        // The hold goes also when finishing fails.
        struct Release {
            const Arguments& arguments;
            const Reference<css::frame::XModel>& merged;
            ~Release()
            {
                if (arguments.get<bool>("ReleaseHeldPaste"))
                    unlockWhenIdle(arguments.get<Reference<css::uno::XComponentContext>>("Office"),
                                   merged);
            }
        } release{arguments, merged};
        return namedValues({named("Restored", Any(static_cast<sal_Int32>(finishPaste(merged))))});
    }
    if (action == "finishMerge")
        finishMerge(merged);
    else if (action == "layOut")
        layOutHeld(merged);
    else if (action == "insertContents")
        insertContentsIndex(merged);
    else if (action == "updateContents")
        updateContentsIndexes(merged);
    else
        throw css::uno::RuntimeException("unknown shaping action " + action);
    return {};
}

} // namespace

Sequence<css::beans::NamedValue>
runShapingAction(const Sequence<css::beans::NamedValue>& arguments) noexcept
{
    try {
        return run(Arguments(arguments));
    } catch (const css::lang::DisposedException& e) {
        return failure(e.Message, "disposed");
    } catch (const css::uno::RuntimeException& e) {
        return failure(e.Message, "runtime");
    } catch (const css::uno::Exception& e) {
        return failure(e.Message.isEmpty() ? cppu::getCaughtException().getValueTypeName()
                                           : e.Message,
                       "other");
    } catch (const std::exception& e) {
        return failure(rtl::OUString::createFromAscii(e.what()), "other");
    } catch (...) {
        return failure("unknown failure while shaping", "other");
    }
}

void throwIfFailed(const Sequence<css::beans::NamedValue>& result)
{
    rtl::OUString message;
    rtl::OUString kind;
    bool failed = false;
    for (const auto& value : result) {
        if (value.Name == "Error") {
            failed = true;
            value.Value >>= message;
        } else if (value.Name == "ErrorKind") {
            value.Value >>= kind;
        }
    }
    if (!failed)
        return;
    if (kind == "disposed")
        throw css::lang::DisposedException(message);
    throw css::uno::RuntimeException(message);
}

} // namespace dv::shaping
