#pragma once

// The program's side of the shaping code (shaping/Shaping.h): each call goes
// to the component inside the office when the office could load it, and
// runs the same code here, over the bridge, when it could not (another
// office version, a sandboxed office, DOCUVANE_SHAPING=bridge).

#include "platform/Office.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <string>
#include <vector>

namespace dv::uno {

namespace css = com::sun::star;

// How one document joins the merge, as its copy's start carries it.
struct DocumentJoin {
    MergeOptions options;
    // The merge's first document starts no new page of its own.
    bool firstOfMerge = true;
    // Unique within the merge; the bookmark's name.
    std::string bookmarkName;
    // The file's name, the contents entry of a document without a title.
    std::string fileName;
    // Another office merges the merged document again, and finishes it.
    bool keepMarks = false;
    // Every page and paragraph style of the merged document runs left to
    // right, as the merge's document before found (spares reading them all).
    bool mergedLeftToRight = false;
};

// The shaping of one office: made where the office's other objects are
// held and dropped with them, so no object of a lost connection outlives it.
// The component is loaded at the first call.
class OfficeShaping {
public:
    explicit OfficeShaping(css::uno::Reference<css::uno::XComponentContext> office);
    ~OfficeShaping();
    OfficeShaping(const OfficeShaping&) = delete;
    OfficeShaping& operator=(const OfficeShaping&) = delete;

    // Reshapes a loaded document for a whole copy; `merged` receives its
    // page styles when it keeps its own page layout. Returns what cannot
    // travel, in words for the report. `documentTag` (letters, digits, "."
    // and "-") is unique within the merge.
    std::vector<std::string> shapeHiddenCopy(const css::uno::Reference<css::frame::XModel>& source,
                                             const css::uno::Reference<css::frame::XModel>& merged,
                                             const std::string& documentTag,
                                             const DocumentJoin& join);
    // The same, and then the document's whole text (what select-all takes
    // in its view) on the office's clipboard, in the same call.
    // `mergedLeftToRight`: DocumentJoin::mergedLeftToRight for the next.
    struct CopiedDocument {
        std::vector<std::string> lost;
        bool mergedLeftToRight = false;
    };
    CopiedDocument copyWhole(const css::uno::Reference<css::frame::XModel>& source,
                             const css::uno::Reference<css::frame::XModel>& merged,
                             const std::string& documentTag, const DocumentJoin& join);
    // A document loaded into a window of its own with `loadArguments`, in
    // one call. `refused` tells why there is none ("unreadable": the office
    // could not load it; "notText": not a text document, closed again);
    // `filterName` is the import filter that read it.
    struct OpenedDocument {
        css::uno::Reference<css::frame::XModel> model;
        std::string refused;
        std::string filterName;
        // Set when it went into the frame given to be reused.
        bool inSourceFrame = false;
    };
    // With `sourceFrame` it is loaded into that hidden frame where it holds
    // one (the document waiting there is closed once this one is in), else
    // into a new one, which it then holds; the document stays in it until
    // the next load or until the caller closes the frame (rest() instead of
    // closing it). A "notText" document waits there too.
    OpenedDocument openDocument(const std::string& path,
                                const css::uno::Sequence<css::beans::PropertyValue>& loadArguments,
                                css::uno::Reference<css::frame::XFrame>* sourceFrame = nullptr);
    // A document loaded into the reused frame waits there, locked and with
    // nothing to keep, for the next load to replace it.
    void rest(const css::uno::Reference<css::frame::XModel>& document);
    // One whole document loaded, shaped, copied into `merged` where its view
    // stands and closed, in one call. `refused` tells why nothing was merged
    // ("unreadable", "notText", "textImport"); `lost` what could not travel.
    struct WholeMerge {
        std::string refused;
        std::vector<std::string> lost;
        bool mergedLeftToRight = false;
    };
    // `sourceFrame`: the hidden frame the document is loaded into, where
    // the previous document waits (none for the first); it holds the frame
    // this document waits in afterwards, for the caller to close at the end.
    WholeMerge mergeFile(const css::uno::Reference<css::frame::XModel>& merged,
                         const std::string& path,
                         const css::uno::Sequence<css::beans::PropertyValue>& loadArguments,
                         bool refuseTextImport, const std::string& documentTag,
                         const DocumentJoin& join,
                         css::uno::Reference<css::frame::XFrame>& sourceFrame);

    // Before the first paste into a merge another office merges again.
    void openShare(const css::uno::Reference<css::frame::XModel>& merged, const std::string& tag);
    // A document another office merged for a share of this merge, with its
    // marks, at the end of `merged`, finished.
    void mergeShare(const css::uno::Reference<css::frame::XModel>& merged, const std::string& path);

    // After each paste: tracked changes made again, added paragraphs
    // removed. Returns the number of changes made again.
    int finishPaste(const css::uno::Reference<css::frame::XModel>& merged,
                    bool releaseHeldPaste = false);
    // After the last paste.
    void finishMerge(const css::uno::Reference<css::frame::XModel>& merged);
    // Laid out whole, in the office, while the view is still held.
    void layOutHeld(const css::uno::Reference<css::frame::XModel>& merged);
    void insertContentsIndex(const css::uno::Reference<css::frame::XModel>& merged);
    void updateContentsIndexes(const css::uno::Reference<css::frame::XModel>& merged);

    // Hands the memory the allocator of the process the shaping runs in
    // holds free back to the system.
    void releaseFreeMemory();
    // Bytes the allocator of the process the shaping runs in holds in use:
    // the office's own when it runs there.
    long long heapInUse();

    // "in the office", or "over the bridge" with the reason the office could
    // not load the component.
    std::string way();

private:
    css::uno::Sequence<css::beans::NamedValue>
    run(const css::uno::Sequence<css::beans::NamedValue>& arguments);
    void activate();

    css::uno::Reference<css::uno::XComponentContext> m_office;
    bool m_activated = false;
    css::uno::Reference<css::uno::XInterface> m_job;
    std::string m_whyNot;
};

// The office's model behind a document of the Writer side; empty for any
// other document.
css::uno::Reference<css::frame::XModel> modelOfDocument(OfficeDocument* document);

// The component library the office loads: DOCUVANE_SHAPING_LIBRARY, else
// libdocuvane-shaping.so beside the program (or a folder or two above it,
// for the tests and benchmarks of a build tree). Empty when none is found.
std::string shapingLibraryPath();

} // namespace dv::uno
