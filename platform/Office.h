#pragma once

// The office automation objects the import run and the office check use.
// Every method may throw Failure; a UNO exception arrives as a Failure with
// the office's own message. Each object releases its office references when
// it is destroyed, on every way out.

#include "platform/Failure.h"

#include <memory>
#include <string>
#include <vector>

namespace dv {

// How documents join in the merged document. All off is the plain merge:
// each document follows the one before with nothing between them.
struct MergeOptions {
    enum class Between {
        Nothing,    // the next document goes on where the last one ended
        PageBreak,  // each document after the first starts a new page
        PageLayout, // each starts a new page in its own page layout
    };
    Between between = Between::Nothing;
    // A bookmark at each document's start, named after its file.
    bool bookmarks = false;
    // A table of contents at the top, one entry per document.
    bool contents = false;
    // Fields describing a document (file name, title, author, dates, page
    // count) keep showing what they showed in the source.
    bool keepFieldValues = false;

    bool anyOn() const
    {
        return between != Between::Nothing || bookmarks || contents || keepFieldValues;
    }
    bool operator==(const MergeOptions&) const = default;
};

class OfficeFrame {
public:
    virtual ~OfficeFrame() = default;
};

class OfficeController {
public:
    virtual ~OfficeController() = default;
    virtual std::shared_ptr<OfficeFrame> getFrame() = 0;
};

class OfficeDocument {
public:
    virtual ~OfficeDocument() = default;
    virtual std::shared_ptr<OfficeController> getCurrentController() = 0;
    // Finishes what the last paste brought in: what the clipboard cannot
    // carry as it is (tracked changes) travels as marks and is made again here.
    virtual void finishPastedDocument() = 0;
    // Puts a table of contents at the top of the document, built from the
    // entry marks that the merge options make at each document's start.
    virtual void insertContentsIndex() = 0;
    // Brings every table of contents of the document up to date.
    virtual void updateContentsIndex() = 0;
    // After the last paste: what the merge added only for the pastes goes
    // (the empty paragraph that closed the last copy).
    virtual void finishMerge() {}
    // For a run nobody watches: from now on the document is not laid out
    // after each paste. It is laid out once, when page numbers or the stored
    // file need it, unless `forGood` is set (a document only another office
    // reads again).
    virtual void holdLayout(bool forGood) { (void)forGood; }
    // For the window's run: the document is not laid out from the next paste
    // until finishPastedDocument() or releasePasteHold() has run, so the
    // finishing step does not wait for the layout of what was pasted; the
    // layout then happens while the run pauses, as the user watches.
    virtual void holdLayoutForPaste() {}
    // Lets go of that hold (the paste failed); nothing when none is held.
    virtual void releasePasteHold() {}
    // While other offices still merge the later shares of a split merge:
    // the statistics of what is merged so far are counted now, so storing
    // counts only what the shares bring (the office keeps each paragraph's
    // count until it changes).
    virtual void countWhileSharesMerge() {}
    // Before the first paste of a share of a merge that another office
    // merges again: its start is marked for that office (`tag`: letters and
    // digits, unique within the merge).
    virtual void openShare(const std::string& tag) { (void)tag; }
    // Stores a copy of the document in the file at `path` through the
    // office's export filter of that name ("writer8", "MS Word 2007 XML",
    // "writer_pdf_Export"). An existing file is replaced only when
    // `overwrite` is set; otherwise storing fails.
    virtual void storeToFile(const std::string& path, const std::string& filterName,
                             bool overwrite) = 0;
    // Closes the document in the office; the window's run leaves it open,
    // a run without a window closes it once it is stored.
    virtual void close() = 0;
};

class OfficeDesktop {
public:
    virtual ~OfficeDesktop() = default;
    virtual std::shared_ptr<OfficeDocument>
    loadComponentFromURL(const std::string& url, const std::string& target, short searchFlags) = 0;
};

class OfficeDispatcher {
public:
    virtual ~OfficeDispatcher() = default;
    virtual void executeDispatch(OfficeFrame& frame, const std::string& command,
                                 const std::string& target, short searchFlags) = 0;
};

// Held while the office's aids for someone typing are paused; they come
// back when it goes.
class PausedTypingAids {
public:
    virtual ~PausedTypingAids() = default;
};

class OfficeServiceManager {
public:
    virtual ~OfficeServiceManager() = default;
    // createInstance("com.sun.star.frame.Desktop")
    virtual std::shared_ptr<OfficeDesktop> createDesktop() = 0;
    // createInstance("com.sun.star.frame.DispatchHelper")
    virtual std::shared_ptr<OfficeDispatcher> createDispatchHelper() = 0;
    // For a run nobody watches: what the office does in its idle time for
    // someone typing (checking spelling as one types, collecting words to
    // complete) stops for the documents opened from now on, until the
    // returned object goes. Null where the office has nothing to pause.
    virtual std::unique_ptr<PausedTypingAids> pauseTypingAids() { return nullptr; }
};

// Creating "com.sun.star.ServiceManager": connects to the office over its
// pipe, starting it when nothing answers.
class Office {
public:
    virtual ~Office() = default;
    virtual std::shared_ptr<OfficeServiceManager> createServiceManager() = 0;
};

// A copy that put the document on the clipboard but could not take all of
// it: the content is there to paste, and the description says what is missing.
class IncompleteCopy : public Failure {
public:
    using Failure::Failure;
};

// Where a merge that several offices split stands: the share this office
// merges, whose result another office merges again at the end of its own.
struct MergeShare {
    // The documents before the share in the list: their bookmark names and
    // numbers are taken, and the share's first document is not the merge's.
    std::vector<std::string> earlierDocuments;
    // What only the final merge makes again (tracked changes) stays marked,
    // and the marks of the documents' joins stay for it to remove.
    bool resultMergedAgain = false;
};

// The stand-in for "Word.Application".
class WordRange {
public:
    virtual ~WordRange() = default;
    // Puts the whole range on the office clipboard. Throws IncompleteCopy
    // when part of it could not travel, after the rest is on the clipboard.
    virtual void Copy() = 0;
};

class WordDocument {
public:
    virtual ~WordDocument() = default;
    virtual std::shared_ptr<WordRange> Range() = 0;
};

class WordApplication {
public:
    virtual ~WordApplication() = default;
    // Documents.Open(path)
    virtual std::shared_ptr<WordDocument> DocumentsOpen(const std::string& path) = 0;
    virtual void quit() = 0;
};

class WordAutomation {
public:
    virtual ~WordAutomation() = default;
    // A new instance.
    virtual std::shared_ptr<WordApplication> createInstance() = 0;
    // Merges the whole document at `path` at the end of the merged document
    // of the merge under way in one step inside the office, where it can:
    // what opening it, copying its range and pasting the copy does, without
    // the clipboard. False when this document must go that way instead.
    // Throws Failure as Documents.Open does, and IncompleteCopy when part of
    // it could not travel (the rest is merged).
    virtual bool mergeWhole(const std::string& path)
    {
        (void)path;
        return false;
    }
    // After the last mergeWhole() of a merge: the last document merged whole
    // is closed (each waits in the office until the next one replaces it).
    virtual void endMerge() noexcept {}
    // A running instance that has not quit; throws when there is none.
    virtual std::shared_ptr<WordApplication> getRunningInstance() = 0;
    // Starts a new merge into `merged` (which may be null when it could not
    // be made): every copy made from now on carries these options into it,
    // and what only the merged document can hold (page styles with their
    // headers and footers) goes there directly. The first copy after this
    // call is the first document of the merge. Reaches no office, but to
    // end an earlier merge that was not ended (endMerge()).
    virtual void beginMerge(const MergeOptions& options, OfficeDocument* merged,
                            const MergeShare& share)
    {
        (void)options;
        (void)merged;
        (void)share;
    }
    // Merges the result of a share of this merge, stored by another office,
    // at the end of the merged document: what its marks carry is made again.
    // Throws Failure when it cannot.
    virtual void mergeShareResult(const std::string& path)
    {
        throw Failure(err::AutomationError, "Cannot merge what another office merged: " + path);
    }
};

} // namespace dv
