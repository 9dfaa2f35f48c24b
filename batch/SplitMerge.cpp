#include "batch/SplitMerge.h"

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

namespace dv::batch {

namespace {

// Tells the shared progress one call at a time, with the share's documents
// numbered through the whole list.
class ShareProgress : public BatchProgress {
public:
    ShareProgress(BatchProgress& shared, std::mutex& mutex, int first, int total, bool storesOutput)
        : m_shared(shared), m_mutex(mutex), m_first(first), m_total(total),
          m_storesOutput(storesOutput)
    {
    }
    void starting(int index, int, const std::string& path) override
    {
        const std::lock_guard lock(m_mutex);
        m_shared.starting(m_first + index - 1, m_total, path);
    }
    void finished(const FileOutcome& outcome) override
    {
        const std::lock_guard lock(m_mutex);
        m_shared.finished(outcome);
    }
    void storing(const std::string& output) override
    {
        if (!m_storesOutput)
            return;
        const std::lock_guard lock(m_mutex);
        m_shared.storing(output);
    }

private:
    BatchProgress& m_shared;
    std::mutex& m_mutex;
    int m_first;
    int m_total;
    bool m_storesOutput;
};

// A share of one document is not worth an office's start.
constexpr int kLeastPerShare = 2;

} // namespace

int shareCount(int jobs, std::size_t documents)
{
    const auto most = static_cast<int>(std::max<std::size_t>(1, documents / kLeastPerShare));
    return std::clamp(jobs, 1, most);
}

std::vector<std::pair<int, int>> shareBounds(int shares, int documents)
{
    std::vector<std::pair<int, int>> bounds;
    if (shares < 1 || documents < shares)
        return bounds;
    // After its own share the first office counts its words while the
    // others store theirs, a store costing them more than the count costs
    // it: it takes a twentieth more than an even share, rounded up, as long
    // as every later share keeps two documents.
    const int even = documents / shares;
    const int wanted = (documents * 21 + 20 * shares - 1) / (20 * shares);
    const int most = std::max(even, documents - kLeastPerShare * (shares - 1));
    const int first = std::clamp(wanted, even, most);
    bounds.emplace_back(0, first);
    // The rest as even as can be; the earlier ones take what is left over.
    const int rest = documents - first;
    const int later = shares - 1;
    for (int share = 0, begin = first; share < later; ++share) {
        const int size = rest / later + (share < rest % later ? 1 : 0);
        bounds.emplace_back(begin, begin + size);
        begin += size;
    }
    return bounds;
}

BatchResult runSplitMerge(Office& office, WordAutomation& word, const BatchJob& job, int jobs,
                          ShareOffices& others, const std::string& shareFolder,
                          BatchProgress& progress)
{
    const int shares = shareCount(jobs, job.inputs.size());
    if (shares == 1)
        return runBatch(office, word, job, progress);

    const auto total = static_cast<int>(job.inputs.size());
    const std::vector<std::pair<int, int>> bounds = shareBounds(shares, total);
    const auto inputsOf = [&](int share) {
        return std::vector<std::string>(job.inputs.begin() + bounds[share].first,
                                        job.inputs.begin() + bounds[share].second);
    };

    std::mutex progressMutex;
    std::vector<std::unique_ptr<ShareProgress>> progresses;
    for (int share = 0; share < shares; ++share)
        progresses.push_back(std::make_unique<ShareProgress>(
            progress, progressMutex, bounds[share].first + 1, total, share == 0));

    // The later shares start at once, each on its own office.
    std::vector<std::shared_future<ShareResult>> later;
    for (int share = 1; share < shares; ++share) {
        BatchJob part;
        part.inputs = inputsOf(share);
        part.storePath = shareFolder + "/share-" + std::to_string(share) + ".odt";
        part.output = part.storePath;
        part.filterName = "writer8";
        part.overwrite = true;
        part.options = job.options;
        part.share.earlierDocuments =
            std::vector<std::string>(job.inputs.begin(), job.inputs.begin() + bounds[share].first);
        part.share.resultMergedAgain = true;
        later.push_back(
            std::async(std::launch::async, [part = std::move(part), share, &others, &progresses]() {
                ShareResult result;
                BatchResult merged;
                try {
                    ShareOffices::Hands hands = others.officeFor(share);
                    merged = runBatch(hands.office, hands.word, part,
                                      *progresses[static_cast<std::size_t>(share)]);
                } catch (const Failure& failure) {
                    for (const auto& path : part.inputs)
                        merged.files.push_back({path, false, failure.description()});
                } catch (const std::exception& failure) {
                    for (const auto& path : part.inputs)
                        merged.files.push_back({path, false, failure.what()});
                }
                result.files = std::move(merged.files);
                if (merged.stored)
                    result.mergedPath = part.storePath;
                else
                    for (auto& file : result.files)
                        if (file.merged) {
                            file.merged = false;
                            file.problem = merged.storeProblem;
                        }
                return result;
            }).share());
    }

    BatchJob first = job;
    first.inputs = inputsOf(0);
    for (auto& share : later)
        first.laterShares.push_back([share] { return share.get(); });
    BatchResult result = runBatch(office, word, first, *progresses[0]);
    // Every share has ended before its progress goes.
    for (auto& share : later)
        share.wait();
    return result;
}

} // namespace dv::batch
