/*
 * Implements the fake suite's object graph. The service manager hands out a desktop and a dispatch
 * helper, the desktop loads documents, and each document leads to a controller and a frame; all of
 * them hold a reference to the one FakeOfficeSuite and record their calls in its public fields.
 * The Instance opens files from suite.files as WordDoc objects, whose Range().Copy() puts the text
 * on suite.clipboard. A later executeDispatch counts as a paste of whatever the clipboard then
 * holds. Almost every operation calls hit first, so a planned failure throws before the suite's
 * state changes.
 */
#include "tests/fakes/FakeOffice.h"

#include <fstream>

namespace dv::fake {

namespace {

class Frame : public OfficeFrame {};

class Controller : public OfficeController {
public:
    explicit Controller(FakeOfficeSuite& suite) : m_suite(suite) {}
    // Returns a new frame on every call; the fake frame holds no state.
    std::shared_ptr<OfficeFrame> getFrame() override
    {
        m_suite.hit("getFrame");
        return std::make_shared<Frame>();
    }

private:
    FakeOfficeSuite& m_suite;
};

class Document : public OfficeDocument {
public:
    explicit Document(FakeOfficeSuite& suite) : m_suite(suite) {}
    std::shared_ptr<OfficeController> getCurrentController() override
    {
        m_suite.hit("getCurrentController");
        return std::make_shared<Controller>(m_suite);
    }
    void finishPastedDocument() override
    {
        // The hold goes also when finishing fails, as the office lets it go.
        m_suite.layoutHeld = false;
        m_suite.hit("finishPastedDocument");
        // Records the latest paste's content, or an empty string when nothing has been pasted yet.
        m_suite.finished.push_back(m_suite.pasted.empty() ? std::string() : m_suite.pasted.back());
    }
    void holdLayoutForPaste() override
    {
        m_suite.hit("holdLayoutForPaste");
        m_suite.layoutHeld = true;
    }
    void releasePasteHold() override
    {
        m_suite.hit("releasePasteHold");
        m_suite.layoutHeld = false;
    }
    void insertContentsIndex() override
    {
        m_suite.hit("insertContentsIndex");
        // Stores the paste count at this moment: after three pastes it holds 3, so a test can see
        // where in the sequence the index was made.
        m_suite.contentsIndexAt = static_cast<int>(m_suite.pasted.size());
    }
    void updateContentsIndex() override
    {
        m_suite.hit("updateContentsIndex");
        m_suite.contentsUpdatedAt = static_cast<int>(m_suite.pasted.size());
    }
    void finishMerge() override
    {
        m_suite.hit("finishMerge");
        m_suite.mergeFinishedAt = static_cast<int>(m_suite.pasted.size());
    }
    void storeToFile(const std::string& path, const std::string& filterName,
                     bool overwrite) override
    {
        m_suite.hit("storeToFile");
        // The pastes are copied into the record, so later pastes do not change what this store
        // held. hit comes first, so a failed store records nothing and writes no file.
        m_suite.stored.push_back({path, filterName, overwrite, m_suite.pasted});
        // Written like the office writes it, so that what the caller does
        // with the file afterwards can be seen.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const auto& text : m_suite.pasted)
            file << text << "\n";
    }
    void close() override
    {
        m_suite.hit("close");
        ++m_suite.documentsClosed;
    }

private:
    FakeOfficeSuite& m_suite;
};

class Desktop : public OfficeDesktop {
public:
    explicit Desktop(FakeOfficeSuite& suite) : m_suite(suite) {}
    std::shared_ptr<OfficeDocument> loadComponentFromURL(const std::string& url,
                                                         const std::string& target,
                                                         short searchFlags) override
    {
        m_suite.hit("loadComponentFromURL");
        m_suite.loadedUrls.push_back(url + "|" + target + "|" + std::to_string(searchFlags));
        return std::make_shared<Document>(m_suite);
    }

private:
    FakeOfficeSuite& m_suite;
};

class Dispatcher : public OfficeDispatcher {
public:
    explicit Dispatcher(FakeOfficeSuite& suite) : m_suite(suite) {}
    // Every dispatch counts as one paste, whatever its command. It appends the current clipboard
    // and whether the layout hold was on at that moment.
    void executeDispatch(OfficeFrame&, const std::string& command, const std::string& target,
                         short searchFlags) override
    {
        m_suite.hit("executeDispatch");
        m_suite.dispatches.push_back(command + "|" + target + "|" + std::to_string(searchFlags));
        m_suite.pasted.push_back(m_suite.clipboard);
        m_suite.pastedWithLayoutHeld.push_back(m_suite.layoutHeld);
    }

private:
    FakeOfficeSuite& m_suite;
};

class ServiceManager : public OfficeServiceManager {
public:
    explicit ServiceManager(FakeOfficeSuite& suite) : m_suite(suite) {}
    std::shared_ptr<OfficeDesktop> createDesktop() override
    {
        m_suite.hit("createDesktop");
        return std::make_shared<Desktop>(m_suite);
    }
    std::shared_ptr<OfficeDispatcher> createDispatchHelper() override
    {
        m_suite.hit("createDispatchHelper");
        return std::make_shared<Dispatcher>(m_suite);
    }

private:
    FakeOfficeSuite& m_suite;
};

class Range : public WordRange {
public:
    Range(FakeOfficeSuite& suite, std::string text) : m_suite(suite), m_text(std::move(text)) {}
    // The clipboard is set before the loss check. A text listed in lostOnCopy therefore still
    // lands on the clipboard while the copy throws IncompleteCopy with the listed description. A
    // failure planned through hit leaves the clipboard as it was.
    void Copy() override
    {
        m_suite.hit("Copy");
        m_suite.clipboard = m_text;
        if (auto lost = m_suite.lostOnCopy.find(m_text); lost != m_suite.lostOnCopy.end())
            throw IncompleteCopy(err::AutomationError, lost->second);
    }

private:
    FakeOfficeSuite& m_suite;
    std::string m_text;
};

class WordDoc : public WordDocument {
public:
    WordDoc(FakeOfficeSuite& suite, std::string text) : m_suite(suite), m_text(std::move(text)) {}
    // The range covers the document's whole text.
    std::shared_ptr<WordRange> Range() override
    {
        m_suite.hit("Range");
        return std::make_shared<fake::Range>(m_suite, m_text);
    }

private:
    FakeOfficeSuite& m_suite;
    std::string m_text;
};

} // namespace

struct FakeOfficeSuite::Instance : WordApplication {
    // instancesAlive follows construction and destruction, so it drops only when the last
    // shared_ptr to an instance is released.
    explicit Instance(FakeOfficeSuite& suite) : suite(suite) { ++suite.instancesAlive; }
    ~Instance() override { --suite.instancesAlive; }

    std::shared_ptr<WordDocument> DocumentsOpen(const std::string& path) override
    {
        suite.hit("DocumentsOpen");
        auto it = suite.files.find(path);
        // Only paths listed in suite.files open; any other path throws FileNotFound, naming the
        // path.
        if (it == suite.files.end())
            throw failureOf(FailureKind::FileNotFound, path);
        return std::make_shared<WordDoc>(suite, it->second);
    }
    // Marks the instance as quit without destroying it, so getRunningInstance skips it even while
    // a caller still holds it.
    void quit() override
    {
        suite.hit("quit");
        ++suite.quits;
        hasQuit = true;
    }

    FakeOfficeSuite& suite;
    bool hasQuit = false;
};

std::shared_ptr<OfficeServiceManager> FakeOfficeSuite::createServiceManager()
{
    hit("createServiceManager");
    return std::make_shared<ServiceManager>(*this);
}

std::shared_ptr<WordApplication> FakeOfficeSuite::createInstance()
{
    hit("createInstance");
    auto instance = std::make_shared<Instance>(*this);
    ++instancesCreated;
    // Kept as a weak_ptr, so this list never keeps an instance alive.
    running.push_back(instance);
    return instance;
}

// Makes no hit call, so it cannot be planned to fail. It only records the options and whether a
// merged document was passed.
void FakeOfficeSuite::beginMerge(const MergeOptions& options, OfficeDocument* merged,
                                 const MergeShare&)
{
    mergedDocumentGiven.push_back(merged != nullptr);
    mergesBegun.push_back(options);
}

std::shared_ptr<WordApplication> FakeOfficeSuite::getRunningInstance()
{
    hit("getRunningInstance");
    // Searches newest first and returns the most recently created instance that is still alive and
    // has not quit. When there is none, it throws the same CannotCreateObject failure as NoWord.
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (auto instance = it->lock(); instance && !instance->hasQuit)
            return instance;
    throw Failure(err::CannotCreateObject, "ActiveX component can't create object");
}

} // namespace dv::fake
