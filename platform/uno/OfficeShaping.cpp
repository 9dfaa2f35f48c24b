/*
 * Runs the shaping actions either through a component that the office loads from a shared library,
 * or, when that cannot be had, through the same shaping code in this process over the bridge. Each
 * public method packs its inputs as named values with an "Action" and passes them to run, then
 * reads named results such as "Lost", "Refused" or "MergedLeftToRight". On first use, run calls
 * activate, which loads the library through the office's shared-library loader and checks the
 * component's version. activate then keeps the job, or records in m_whyNot why not.
 * DOCUVANE_SHAPING=bridge sends every action through the in-process path.
 */
#include "platform/uno/OfficeShaping.h"

#include "platform/uno/OfficeConnection.h"
#include "shaping/NamedValues.h"
#include "shaping/Shaping.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/loader/XImplementationLoader.hpp>
#include <com/sun/star/task/XJob.hpp>

#include <cstdlib>
#include <filesystem>

namespace dv::uno {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;
using shaping::named;
using shaping::namedValues;

namespace {

constexpr char kLibraryName[] = "libdocuvane-shaping.so";

// True only when DOCUVANE_SHAPING is exactly "bridge"; it is read anew at each call, not cached.
bool forcedOverTheBridge()
{
    const char* way = std::getenv("DOCUVANE_SHAPING");
    return way && std::string(way) == "bridge";
}

// The arguments of the actions that need nothing but the merged document: the action's name and
// the model.
Sequence<css::beans::NamedValue> onMerged(const char* action,
                                          const Reference<css::frame::XModel>& merged)
{
    return namedValues({named("Action", Any(rtl::OUString::createFromAscii(action))),
                        named("Merged", Any(merged))});
}

} // namespace

OfficeShaping::OfficeShaping(Reference<css::uno::XComponentContext> office)
    : m_office(std::move(office))
{
}

OfficeShaping::~OfficeShaping() = default;

void OfficeShaping::activate()
{
    if (m_activated)
        return;
    // Set before the attempt, so a missing library, a version mismatch or a load error is not
    // retried at later calls; m_job then stays empty and the reason stays in m_whyNot.
    m_activated = true;
    const std::string library = shapingLibraryPath();
    if (library.empty()) {
        m_whyNot = std::string("no ") + kLibraryName + " beside the program";
        return;
    }
    try {
        // The office's own shared-library loader reads the library into the office process, and
        // activating shaping::kShapingImplementationName there yields a factory for the job.
        Reference<css::loader::XImplementationLoader> loader(
            m_office->getServiceManager()->createInstanceWithContext(
                "com.sun.star.loader.SharedLibrary", m_office),
            UNO_QUERY_THROW);
        Reference<css::lang::XSingleComponentFactory> factory(
            loader->activate(rtl::OUString::createFromAscii(shaping::kShapingImplementationName),
                             {}, fileUrlOfPath(library), nullptr),
            UNO_QUERY_THROW);
        Reference<css::task::XJob> job(factory->createInstanceWithContext(m_office),
                                       UNO_QUERY_THROW);
        Sequence<css::beans::NamedValue> answer;
        // The component is asked for its version first; any number other than
        // shaping::kShapingVersion leaves m_job empty, so every action runs here instead.
        job->execute(namedValues({named("Action", Any(rtl::OUString("version")))})) >>= answer;
        if (shaping::valueNamed<sal_Int32>(answer, "Version") != shaping::kShapingVersion) {
            m_whyNot = "the office's component is of another version";
            return;
        }
        m_job = job;
    } catch (const css::lang::DisposedException&) {
        m_activated = false;
        throw;
    } catch (const css::uno::Exception& e) {
        m_whyNot = "the office could not load " + library + ": " + toUtf8(e.Message);
    }
}

Sequence<css::beans::NamedValue>
OfficeShaping::run(const Sequence<css::beans::NamedValue>& arguments)
{
    Sequence<css::beans::NamedValue> result;
    // Checked before activate, so a forced bridge run never has the office load the library.
    if (!forcedOverTheBridge())
        activate();
    // With no job, shaping::runShapingAction runs the same action in this process, reaching the
    // documents over the bridge.
    if (m_job.is() && !forcedOverTheBridge())
        Reference<css::task::XJob>(m_job, UNO_QUERY_THROW)->execute(arguments) >>= result;
    else
        result = shaping::runShapingAction(arguments);
    // On either path, a result that reports a failure becomes an exception here, before any caller
    // reads it.
    shaping::throwIfFailed(result);
    return result;
}

namespace {

// The DocumentJoin fields every copying action shares, plus the document's tag; `between` travels
// as a sal_Int32.
std::vector<css::beans::NamedValue> joinArguments(const std::string& documentTag,
                                                  const DocumentJoin& join)
{
    return {
        named("Tag", Any(fromUtf8(documentTag))),
        named("Between", Any(static_cast<sal_Int32>(join.options.between))),
        named("Bookmarks", Any(join.options.bookmarks)),
        named("Contents", Any(join.options.contents)),
        named("KeepFieldValues", Any(join.options.keepFieldValues)),
        named("FirstOfMerge", Any(join.firstOfMerge)),
        named("BookmarkName", Any(fromUtf8(join.bookmarkName))),
        named("FileName", Any(fromUtf8(join.fileName))),
        named("KeepMarks", Any(join.keepMarks)),
        named("MergedLeftToRight", Any(join.mergedLeftToRight)),
    };
}

// Gathers every string of each "Lost" entry, in order, into one list; entries of another name or
// type are skipped, so a result with none gives an empty list.
std::vector<std::string> lostOf(const Sequence<css::beans::NamedValue>& result)
{
    std::vector<std::string> lost;
    for (const auto& value : result) {
        Sequence<rtl::OUString> what;
        if (value.Name == "Lost" && (value.Value >>= what)) {
            for (const auto& item : what)
                lost.push_back(toUtf8(item));
        }
    }
    return lost;
}

} // namespace

// The "prepare" action; only the "Lost" entries of its result are read.
std::vector<std::string> OfficeShaping::shapeHiddenCopy(const Reference<css::frame::XModel>& source,
                                                        const Reference<css::frame::XModel>& merged,
                                                        const std::string& documentTag,
                                                        const DocumentJoin& join)
{
    std::vector<css::beans::NamedValue> arguments = joinArguments(documentTag, join);
    arguments.push_back(named("Action", Any(rtl::OUString("prepare"))));
    arguments.push_back(named("Source", Any(source)));
    arguments.push_back(named("Merged", Any(merged)));
    return lostOf(run(namedValues(arguments)));
}

// Like shapeHiddenCopy with the "copy" action, also passing the office's context, and reading back
// MergedLeftToRight for the next document's join.
OfficeShaping::CopiedDocument OfficeShaping::copyWhole(const Reference<css::frame::XModel>& source,
                                                       const Reference<css::frame::XModel>& merged,
                                                       const std::string& documentTag,
                                                       const DocumentJoin& join)
{
    std::vector<css::beans::NamedValue> arguments = joinArguments(documentTag, join);
    arguments.push_back(named("Action", Any(rtl::OUString("copy"))));
    arguments.push_back(named("Office", Any(m_office)));
    arguments.push_back(named("Source", Any(source)));
    arguments.push_back(named("Merged", Any(merged)));
    const Sequence<css::beans::NamedValue> result = run(namedValues(arguments));
    return {lostOf(result), shaping::valueNamed<bool>(result, "MergedLeftToRight")};
}

OfficeShaping::OpenedDocument
OfficeShaping::openDocument(const std::string& path,
                            const Sequence<css::beans::PropertyValue>& loadArguments,
                            Reference<css::frame::XFrame>* sourceFrame)
{
    std::vector<css::beans::NamedValue> arguments{
        named("Action", Any(rtl::OUString("open"))), named("Office", Any(m_office)),
        named("Url", Any(fileUrlOfPath(path))), named("LoadArguments", Any(loadArguments))};
    // Only with a frame given: the component is asked to load into it, and any "SourceFrame" it
    // answers with is written back through the pointer.
    if (sourceFrame) {
        arguments.push_back(named("ReuseFrame", Any(true)));
        arguments.push_back(named("SourceFrame", Any(*sourceFrame)));
    }
    const Sequence<css::beans::NamedValue> result = run(namedValues(arguments));
    OpenedDocument opened;
    for (const auto& value : result) {
        rtl::OUString text;
        if (value.Name == "Model")
            value.Value >>= opened.model;
        else if (value.Name == "Refused" && (value.Value >>= text))
            opened.refused = toUtf8(text);
        else if (value.Name == "FilterName" && (value.Value >>= text))
            opened.filterName = toUtf8(text);
        else if (value.Name == "SourceFrame" && sourceFrame)
            value.Value >>= *sourceFrame;
    }
    // No refusal and no model still counts as "unreadable", so callers may test `refused` alone.
    if (opened.refused.empty() && !opened.model.is())
        opened.refused = "unreadable";
    // All three must hold: a frame pointer was passed, it holds a frame after the result was read,
    // and a model came back; without a pointer this is always false.
    opened.inSourceFrame = sourceFrame && sourceFrame->is() && opened.model.is();
    return opened;
}

void OfficeShaping::rest(const Reference<css::frame::XModel>& document)
{
    run(namedValues({named("Action", Any(rtl::OUString("rest"))), named("Source", Any(document))}));
}

OfficeShaping::WholeMerge
OfficeShaping::mergeFile(const Reference<css::frame::XModel>& merged, const std::string& path,
                         const Sequence<css::beans::PropertyValue>& loadArguments,
                         bool refuseTextImport, const std::string& documentTag,
                         const DocumentJoin& join, Reference<css::frame::XFrame>& sourceFrame)
{
    std::vector<css::beans::NamedValue> arguments = joinArguments(documentTag, join);
    arguments.push_back(named("Action", Any(rtl::OUString("mergeFile"))));
    arguments.push_back(named("Office", Any(m_office)));
    arguments.push_back(named("Merged", Any(merged)));
    arguments.push_back(named("Url", Any(fileUrlOfPath(path))));
    arguments.push_back(named("LoadArguments", Any(loadArguments)));
    arguments.push_back(named("RefuseTextImport", Any(refuseTextImport)));
    // Sent even when empty, for the first document, and replaced below whenever the result names a
    // "SourceFrame", so the caller ends up holding the frame the last document waits in.
    arguments.push_back(named("SourceFrame", Any(sourceFrame)));
    const Sequence<css::beans::NamedValue> result = run(namedValues(arguments));
    WholeMerge whole;
    whole.lost = lostOf(result);
    whole.mergedLeftToRight = shaping::valueNamed<bool>(result, "MergedLeftToRight");
    for (const auto& value : result) {
        rtl::OUString refused;
        if (value.Name == "Refused" && (value.Value >>= refused))
            whole.refused = toUtf8(refused);
        else if (value.Name == "SourceFrame")
            value.Value >>= sourceFrame;
    }
    return whole;
}

void OfficeShaping::openShare(const Reference<css::frame::XModel>& merged, const std::string& tag)
{
    run(namedValues({
        named("Action", Any(rtl::OUString("openShare"))),
        named("Merged", Any(merged)),
        named("Tag", Any(fromUtf8(tag))),
    }));
}

void OfficeShaping::mergeShare(const Reference<css::frame::XModel>& merged, const std::string& path)
{
    run(namedValues({
        named("Action", Any(rtl::OUString("mergeShare"))),
        named("Merged", Any(merged)),
        named("Url", Any(fileUrlOfPath(path))),
    }));
}

int OfficeShaping::finishPaste(const Reference<css::frame::XModel>& merged, bool releaseHeldPaste)
{
    auto arguments = onMerged("finishPaste", merged);
    // Only with releaseHeldPaste do the arguments grow by two entries, the flag and the office's
    // context; the result's "Restored" count is returned either way.
    if (releaseHeldPaste) {
        arguments.realloc(arguments.getLength() + 2);
        arguments[arguments.getLength() - 2] = named("ReleaseHeldPaste", Any(true));
        arguments[arguments.getLength() - 1] = named("Office", Any(m_office));
    }
    return shaping::valueNamed<sal_Int32>(run(arguments), "Restored");
}

void OfficeShaping::finishMerge(const Reference<css::frame::XModel>& merged)
{
    run(onMerged("finishMerge", merged));
}

void OfficeShaping::layOutHeld(const Reference<css::frame::XModel>& merged)
{
    run(onMerged("layOut", merged));
}

void OfficeShaping::insertContentsIndex(const Reference<css::frame::XModel>& merged)
{
    run(onMerged("insertContents", merged));
}

void OfficeShaping::updateContentsIndexes(const Reference<css::frame::XModel>& merged)
{
    run(onMerged("updateContents", merged));
}

void OfficeShaping::releaseFreeMemory()
{
    // Acts on the allocator of whichever process runs the shaping: the office's when the component
    // is loaded, this program's otherwise.
    run(namedValues({named("Action", Any(rtl::OUString("trim")))}));
}

long long OfficeShaping::heapInUse()
{
    return shaping::valueNamed<sal_Int64>(
        run(namedValues({named("Action", Any(rtl::OUString("heap")))})), "InUse");
}

std::string OfficeShaping::way()
{
    if (forcedOverTheBridge())
        return "over the bridge (DOCUVANE_SHAPING=bridge)";
    // Asking the way loads the component when that was not yet tried, so the answer matches what
    // the next action does.
    activate();
    return m_job.is() ? "in the office" : "over the bridge (" + m_whyNot + ")";
}

std::string shapingLibraryPath()
{
    namespace fs = std::filesystem;
    // An explicit DOCUVANE_SHAPING_LIBRARY wins: a regular file there gives its absolute path,
    // anything else gives empty, without searching beside the program.
    if (const char* path = std::getenv("DOCUVANE_SHAPING_LIBRARY"); path && *path)
        return fs::is_regular_file(path) ? fs::absolute(path).string() : std::string();
    std::error_code ec;
    // /proc/self/exe resolved gives the program's real folder through symlinks; when it cannot be
    // resolved the result is empty.
    fs::path folder = fs::canonical("/proc/self/exe", ec).parent_path();
    if (ec)
        return {};
    // Tries the program's folder and at most two above it: for /b/tests/unit/prog that is
    // /b/tests/unit, then /b/tests, then /b; the first folder holding the library wins.
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / kLibraryName, ec))
            return (folder / kLibraryName).string();
    }
    return {};
}

} // namespace dv::uno
