#pragma once

// A fake office suite behind both automation interfaces: the Word substitute
// copies a file's text to a shared clipboard and the Writer side's paste
// records what the clipboard held. Any call can be made to fail on its Nth
// use, through the operation names listed below.

#include "platform/Office.h"
#include "tests/fakes/Fakes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dv::fake {

// Operations: createServiceManager, createDesktop, loadComponentFromURL,
// createDispatchHelper, getCurrentController, getFrame, executeDispatch,
// finishPastedDocument, holdLayoutForPaste, releasePasteHold, insertContentsIndex,
// updateContentsIndex, finishMerge, storeToFile, close,
// createInstance, getRunningInstance, DocumentsOpen, Range, Copy, quit.
class FakeOfficeSuite : public Office, public WordAutomation, public FailurePlan {
public:
    std::shared_ptr<OfficeServiceManager> createServiceManager() override;
    std::shared_ptr<WordApplication> createInstance() override;
    std::shared_ptr<WordApplication> getRunningInstance() override;
    void beginMerge(const MergeOptions& options, OfficeDocument* merged,
                    const MergeShare& share) override;
    void endMerge() noexcept override { mergeEndedAt = static_cast<int>(pasted.size()); }

    // Readable files and their text; any other path fails to open with 53.
    std::map<std::string, std::string> files;
    // What the user had copied before the run.
    std::string clipboard = "<user's clipboard>";
    // Texts whose copy reaches the clipboard but reports what it lost.
    std::map<std::string, std::string> lostOnCopy;
    // Whether each merge was told its merged document.
    std::vector<bool> mergedDocumentGiven;
    // How many pastes there were when the merge was finished and ended;
    // -1 when never.
    int mergeFinishedAt = -1;
    int mergeEndedAt = -1;
    // The clipboard's content at every paste, in order.
    std::vector<std::string> pasted;
    // Whether the merged document's layout was held at each paste, and now.
    std::vector<bool> pastedWithLayoutHeld;
    bool layoutHeld = false;
    // The last paste's content each time the merged document was finished.
    std::vector<std::string> finished;
    // Every paste's command, target and flags, as "command|target|flags".
    std::vector<std::string> dispatches;
    std::vector<std::string> loadedUrls;
    // Every store of a merged document: where, how, and the pastes it held.
    struct Stored {
        std::string path;
        std::string filterName;
        bool overwrite = false;
        std::vector<std::string> pasted;
    };
    std::vector<Stored> stored;
    // The options of every merge begun, in order.
    std::vector<MergeOptions> mergesBegun;
    // How many pastes came before the table of contents was made and
    // brought up to date; -1 when it never was.
    int contentsIndexAt = -1;
    int contentsUpdatedAt = -1;
    int documentsClosed = 0;
    int instancesAlive = 0;
    int instancesCreated = 0;
    int quits = 0;

    struct Instance;
    std::vector<std::weak_ptr<Instance>> running;
};

} // namespace dv::fake
