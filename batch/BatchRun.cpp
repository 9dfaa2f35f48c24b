#include "batch/BatchRun.h"

#include "merge/DocumentPass.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace dv::batch {

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string reasonOf(const Failure& failure)
{
    return failure.description().empty() ? "error " + std::to_string(failure.number())
                                         : failure.description();
}

// The Word substitute's sequence, as in the window's run: a fresh instance
// opens the document, copies its whole range and quits. A failure leaves the
// instance to close its documents when it is released.
void copyDocument(WordAutomation& word, const std::string& path)
{
    std::shared_ptr<WordApplication> instance = word.createInstance();
    std::shared_ptr<WordDocument> document = instance->DocumentsOpen(path);
    std::shared_ptr<WordRange> range = document->Range();
    try {
        range->Copy();
    } catch (const IncompleteCopy&) {
        instance->quit();
        throw;
    }
    instance->quit();
}

// Closes the merged document on every way out, stored or not, so that it is
// not left behind in the office.
class ClosedOnExit {
public:
    explicit ClosedOnExit(std::shared_ptr<OfficeDocument> document)
        : m_document(std::move(document))
    {
    }
    ~ClosedOnExit()
    {
        try {
            m_document->close();
        } catch (const Failure&) {
            // An office that is gone has closed it already.
        }
    }
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;

private:
    std::shared_ptr<OfficeDocument> m_document;
};

// Brings what another office merged into this merged document; its
// documents are merged only once that succeeds.
void mergeShareResult(WordAutomation& word, ShareResult share, BatchResult& result)
{
    const auto merged = [](const FileOutcome& file) { return file.merged; };
    if (!share.mergedPath.empty() && std::any_of(share.files.begin(), share.files.end(), merged)) {
        try {
            word.mergeShareResult(share.mergedPath);
        } catch (const Failure& failure) {
            for (auto& file : share.files) {
                if (file.merged)
                    file.problem = "merged by another office, but not brought into the "
                                   "merged document: " +
                                   reasonOf(failure);
                file.merged = false;
            }
        }
    }
    result.files.insert(result.files.end(), share.files.begin(), share.files.end());
}

} // namespace

std::optional<std::string> exportFilterFor(const std::string& outputPath)
{
    const auto dot = outputPath.rfind('.');
    const auto slash = outputPath.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    const std::string extension = lowerCase(outputPath.substr(dot + 1));
    if (extension == "odt")
        return "writer8";
    if (extension == "docx")
        return "MS Word 2007 XML";
    if (extension == "pdf")
        return "writer_pdf_Export";
    return std::nullopt;
}

int BatchResult::mergedCount() const
{
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const FileOutcome& f) { return f.merged; }));
}

int BatchResult::failedCount() const
{
    return static_cast<int>(files.size()) - mergedCount();
}

BatchResult runBatch(Office& office, WordAutomation& word, const BatchJob& job,
                     BatchProgress& progress)
{
    BatchResult result;
    // Given back once the merged document is closed.
    std::unique_ptr<PausedTypingAids> typingAids;
    std::shared_ptr<OfficeDocument> document;
    std::shared_ptr<OfficeDispatcher> dispatcher;
    std::shared_ptr<OfficeFrame> frame;
    std::optional<ClosedOnExit> closer;
    try {
        std::shared_ptr<OfficeServiceManager> serviceManager = office.createServiceManager();
        // Before any document of the run has a view: each view takes them on when it is made.
        typingAids = serviceManager->pauseTypingAids();
        std::shared_ptr<OfficeDesktop> desktop = serviceManager->createDesktop();
        document = desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0);
        closer.emplace(document);
        dispatcher = serviceManager->createDispatchHelper();
        frame = document->getCurrentController()->getFrame();
        document->holdLayout(job.share.resultMergedAgain);
        if (job.share.resultMergedAgain)
            document->openShare("share" + std::to_string(job.share.earlierDocuments.size()));
        if (job.options.contents && !job.share.resultMergedAgain)
            document->insertContentsIndex();
    } catch (const Failure& failure) {
        // Without a merged document nothing can be merged.
        result.storeProblem = reasonOf(failure);
        for (const auto& path : job.inputs)
            result.files.push_back({path, false, result.storeProblem});
        for (const auto& later : job.laterShares)
            for (auto file : later().files)
                result.files.push_back({file.path, false, result.storeProblem});
        return result;
    }

    // A share whose result another office merges leaves the finishing to it.
    const bool finishedHere = !job.share.resultMergedAgain;
    word.beginMerge(job.options, document.get(), job.share);
    const int total = static_cast<int>(job.inputs.size());
    for (int index = 1; index <= total; ++index) {
        FileOutcome outcome{job.inputs[static_cast<std::size_t>(index - 1)], false, {}};
        progress.starting(index, total, outcome.path);
        // In one step inside the office where it can, else copy and paste.
        std::string failure;
        bool finishFailed = false;
        const DocumentPassResult pass = passDocument(
            {.mergeWhole = [&] { return word.mergeWhole(outcome.path); },
             .copy = [&] { copyDocument(word, outcome.path); },
             .paste = [&] { dispatcher->executeDispatch(*frame, ".uno:Paste", "", 0); },
             .finish =
                 [&] {
                     if (finishedHere)
                         document->finishPastedDocument();
                 }},
            [&](PassStep step, const std::function<void()>& work) {
                try {
                    work();
                    return true;
                } catch (const Failure& stepFailure) {
                    failure = reasonOf(stepFailure);
                    finishFailed = step == PassStep::Finish;
                    return false;
                }
            });
        outcome.merged = pass.merged;
        outcome.problem = finishFailed       ? "merged, but " + failure
                          : !failure.empty() ? failure
                                             : pass.lost;
        result.files.push_back(outcome);
        progress.finished(outcome);
    }

    // The last document merged whole waited for a next one in the office.
    word.endMerge();
    if (!job.laterShares.empty()) {
        try {
            document->countWhileSharesMerge();
        } catch (const Failure&) {
            // Storing counts them then.
        }
    }
    for (const auto& later : job.laterShares)
        mergeShareResult(word, later(), result);

    if (result.mergedCount() == 0) {
        result.storeProblem = "no document was merged";
        return result;
    }
    progress.storing(job.output);
    try {
        if (finishedHere) {
            try {
                document->finishMerge();
            } catch (const Failure&) {
                // An empty paragraph left at the end is not worth failing the store.
            }
        }
        // In a share this turns the entries into index marks, which the
        // office that merges it again lists.
        if (job.options.contents)
            document->updateContentsIndex();
        document->storeToFile(job.storePath.empty() ? job.output : job.storePath, job.filterName,
                              job.overwrite);
        result.stored = true;
    } catch (const Failure& failure) {
        result.storeProblem = reasonOf(failure);
    }
    return result;
}

} // namespace dv::batch
