#pragma once

// What makes each document arrive in the merged document as it looked
// alone. The hidden, never saved copy is reshaped before the office copies
// it, and the merged document is finished after each paste and at the end.
// The same code runs inside the office (as a component the office loads) or
// over the bridge, when the office cannot load the component.
//
// - The selection takes in every section and a leading or trailing table;
//   the paragraphs added for that are removed again after the paste.
// - Every paragraph (body, tables, frames, text boxes, notes) keeps its
//   paragraph look and every run its own character look as direct
//   formatting, so the merged document's definitions of the same style
//   names change nothing; style names stay.
// - List styles get names of their own, and every list's first paragraph
//   restarts.
// - Tracked changes, which the office's clipboard drops, travel as marks
//   and are made again after the paste.
// - Custom document-property fields keep the values they showed.
// - With each document's own page layout, its page styles are copied into
//   the merged document whole (headers and footers with their content).

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <vector>

namespace dv::shaping {

namespace css = com::sun::star;

// How documents join; mirrors the program's merge options.
enum class Between : sal_Int32 { Nothing = 0, PageBreak = 1, PageLayout = 2 };

struct JoinOptions {
    Between between = Between::Nothing;
    bool bookmarks = false;
    bool contents = false;
    bool keepFieldValues = false;
    // The merge's first document starts no new page of its own.
    bool firstOfMerge = true;
    // Unique within the merge: the bookmark's name.
    rtl::OUString bookmarkName;
    // The contents entry of a document without a title.
    rtl::OUString fileName;
    // The merged document is merged again by another office: the marks
    // stay for that office's finishing step.
    bool keepMarks = false;
    // Found with the merge's document before (PrepareResult): every page and
    // paragraph style of the merged document runs left to right, so they
    // need not all be read again.
    bool mergedLeftToRight = false;
};

struct PrepareResult {
    // What cannot travel, in words for the report.
    std::vector<rtl::OUString> lost;
    // Every page and paragraph style of the merged document still runs left
    // to right once this document is in: JoinOptions::mergedLeftToRight for
    // the next. False where that was not looked at.
    bool mergedLeftToRight = false;
};

// Reshapes a loaded document for a whole copy. `documentTag` (letters,
// digits, "." and "-") makes the names given to its list styles, marks and
// page styles unique within the merge. `merged` receives the page styles of
// a document merged with its own page layout.
PrepareResult prepareCopy(const css::uno::Reference<css::frame::XModel>& source,
                          const css::uno::Reference<css::frame::XModel>& merged,
                          const rtl::OUString& documentTag, const JoinOptions& join);

// What select-all takes in the document's view, from its start, as the
// view hands it to a clipboard. Throws when the document has no view or
// nothing to copy.
css::uno::Reference<css::datatransfer::XTransferable>
wholeTextTransferable(const css::uno::Reference<css::uno::XComponentContext>& office,
                      const css::uno::Reference<css::frame::XModel>& source);

// A document loaded hidden: into `sourceFrame` where that is given (the
// document waiting there closes once the new one is in), else into a new
// hidden frame. Empty when the office refused it; an office that went away
// throws.
css::uno::Reference<css::lang::XComponent>
loadSource(const css::uno::Reference<css::uno::XComponentContext>& office, const rtl::OUString& url,
           const css::uno::Sequence<css::beans::PropertyValue>& loadArguments,
           css::uno::Reference<css::frame::XFrame>& sourceFrame);

// A loaded copy is never laid out beyond what its view shows first: the copy
// needs no more, and the office would otherwise lay out the whole document
// in the background while the next calls wait for it. One with objects
// anchored to its pages stays free: anchoring them to text needs the pages
// laid out.
void holdCopyLayout(const css::uno::Reference<css::frame::XModel>& source);

// Closed, quietly: a document vetoing or already gone needs nothing more.
void closeDocument(const css::uno::Reference<css::lang::XComponent>& document) noexcept;
// A frame closed with the document it holds.
void closeFrame(const css::uno::Reference<css::frame::XFrame>& frame) noexcept;

// A document that waits in its frame for the next load is neither laid out
// nor taken for one with changes to keep when that load replaces it.
void letRest(const css::uno::Reference<css::lang::XComponent>& document) noexcept;

// The frame `document` was loaded into (empty when it has no view), to
// load the next one of a merge into. A new one (not `given`) keeps no
// toolbars or bars: without its layout manager no view made in it creates
// them, each through a new toolkit that looks its library up again (a
// tenth of a one-page document's time in the office).
css::uno::Reference<css::frame::XFrame>
frameToReuse(const css::uno::Reference<css::lang::XComponent>& document,
             const css::uno::Reference<css::frame::XFrame>& given);

// One whole document merged at the end of `merged` in one step: loaded
// hidden with `loadArguments`, shaped, copied and inserted where the merged
// document's view stands (as a paste would), and the paste finished. It is
// loaded into `sourceFrame` where that is given (the previous document of
// the merge goes with it: a new hidden frame and its window for every
// document cost more than the load of a one-page document), else into a
// new hidden frame, which `sourceFrame` then holds; the document stays in
// it, locked, until the next load or until the caller closes the frame.
// `refused` names why nothing was merged: "unreadable" (the office could not
// load it), "notText" (not a text document), "textImport" (read only by the
// plain-text import while `refuseTextImport` is set).
struct MergeFileResult {
    rtl::OUString refused;
    std::vector<rtl::OUString> lost;
    bool mergedLeftToRight = false;
    int restored = 0;
};
MergeFileResult mergeFile(const css::uno::Reference<css::uno::XComponentContext>& office,
                          const css::uno::Reference<css::frame::XModel>& merged,
                          const rtl::OUString& url,
                          const css::uno::Sequence<css::beans::PropertyValue>& loadArguments,
                          bool refuseTextImport, const rtl::OUString& documentTag,
                          const JoinOptions& join,
                          css::uno::Reference<css::frame::XFrame>& sourceFrame);

// Before the first paste into a merge that another office merges again: an
// empty paragraph at the start, marked with `tag`, for that office's insert
// to join into its own last paragraph, so that the first document's first
// paragraph keeps its attributes (a page break, its page style). That
// office's finishing step removes it.
void openShare(const css::uno::Reference<css::frame::XModel>& merged, const rtl::OUString& tag);

// A document another office merged for a share of the merge (its marks
// kept, its start opened), inserted at the end of `merged` by the office's
// own insert, which brings its page styles whole; then the marks are finished.
void mergeShare(const css::uno::Reference<css::frame::XModel>& merged, const rtl::OUString& url);

// After each paste: the marks that arrived become tracked changes again and
// the paragraphs added for the copy go. Returns the changes made again.
int finishPaste(const css::uno::Reference<css::frame::XModel>& merged);

// After the last paste: the empty paragraph that closed the last copy goes.
void finishMerge(const css::uno::Reference<css::frame::XModel>& merged);

// The merged document laid out whole now, in one pass, while its view is
// still held: released first, the view would format it up to its cursor
// and the office's idle pass then go over it once more.
void layOutHeld(const css::uno::Reference<css::frame::XModel>& merged);

// A table of contents at the top of the merged document, made from entry
// marks only; the view's cursor goes to the end, where the pastes go.
void insertContentsIndex(const css::uno::Reference<css::frame::XModel>& merged);
// Turns the entry marks into index marks and updates every table of contents.
void updateContentsIndexes(const css::uno::Reference<css::frame::XModel>& merged);

// The one entry point both ways use: the action and its arguments as named
// values, the result as named values. Never throws: a failure comes back as
// "Error" (its message) and "ErrorKind" ("disposed" when the document or
// the office went away, "runtime" or "other").
css::uno::Sequence<css::beans::NamedValue>
runShapingAction(const css::uno::Sequence<css::beans::NamedValue>& arguments) noexcept;

// Raised again on the program's side from a result's "Error".
void throwIfFailed(const css::uno::Sequence<css::beans::NamedValue>& result);

// The component's name, and the version both sides must agree on.
inline constexpr char kShapingImplementationName[] = "org.docuvane.comp.Shaping";
inline constexpr sal_Int32 kShapingVersion = 7;

} // namespace dv::shaping
