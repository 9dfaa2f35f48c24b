#pragma once

// What makes a document arrive in the merged document as it was: the hidden,
// never saved copy is reshaped before the office copies it, and the merged
// document is finished after each paste.
//
// - The selection takes in every section and a leading or trailing table.
// - List styles get names of their own, and every list's first paragraph
//   restarts, so no list continues or restyles another document's.
// - Tracked changes, which the office's clipboard drops (deletions are
//   applied, insertions become plain text), travel as bookmarks carrying
//   their type, author, date and comment, over text that survives the copy;
//   finishing makes them tracked changes again.
// - Each paragraph's font, size, weight and slant (every script) and its
//   list style are set as direct formatting, so the merged document's
//   definitions of the same style names cannot change them.

#include "platform/Office.h"
#include "platform/uno/OfficeConnection.h"

#include <com/sun/star/frame/XModel.hpp>

#include <string>
#include <vector>

namespace dv::uno {

struct HiddenCopyReport {
    // Kinds of content that cannot travel, in words for the error report.
    std::vector<std::string> lost;
};

// How one document joins the merge, as its copy's start carries it.
struct DocumentJoin {
    MergeOptions options;
    // The merge's first document starts no new page of its own.
    bool firstOfMerge = true;
    // Unique within the merge; the bookmark's name.
    std::string bookmarkName;
    // The file's name, the contents entry of a document without a title.
    std::string fileName;
};

// Reshapes a loaded document for a whole copy. `documentTag` makes the names
// given to its list styles, change marks and page style unique within one office.
HiddenCopyReport prepareHiddenCopy(const css::uno::Reference<css::frame::XModel>& model,
                                   const std::string& documentTag, const DocumentJoin& join = {});

// What the merge options put at the start of a prepared copy: a page break
// or a page style of its own, a bookmark, a contents entry; and the fields
// describing the document turned into the text they show.
void markDocumentJoin(const css::uno::Reference<css::frame::XModel>& model,
                      const std::string& documentTag, const DocumentJoin& join);

// The beginning of the names of the bookmarks that carry a page style's
// header and footer text.
inline constexpr char kPagePartsMarkPrefix[] = "DocuvanePage_";

// Puts back the header and footer text of the page styles that arrived
// with the last paste, which the office's clipboard cannot carry.
void restorePastedPageParts(const css::uno::Reference<css::frame::XModel>& merged);

// A table of contents at the top of the merged document, made from entry
// marks only; the view's cursor goes to the end, where the pastes go.
void insertContentsIndex(const css::uno::Reference<css::frame::XModel>& merged);
// Updates every table of contents of the merged document.
void updateContentsIndexes(const css::uno::Reference<css::frame::XModel>& merged);

// Turns the change marks that arrived with a paste back into tracked changes
// and removes the marks, and puts back the page parts a paste carried (see
// restorePastedPageParts). Returns how many changes were made again.
int restorePastedChanges(const css::uno::Reference<css::frame::XModel>& merged);

// Bytes as hex digits, so that any text can travel in a bookmark's name, and
// back again; false when the name holds something else.
std::string hexOfBytes(const std::string& bytes);
bool bytesOfHex(const std::string& hex, std::string& bytes);

} // namespace dv::uno
