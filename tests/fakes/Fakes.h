#pragma once

// Fakes of the platform interfaces for driving the logic in unit tests.
// Each can be told to fail, so the step numbers of reports can be checked.

#include "platform/Env.h"
#include "platform/Failure.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dv::fake {

// A failure scheduled by operation name: fails the Nth call (1-based), or
// every call when nth is 0.
class FailurePlan {
public:
    void failOn(const std::string& op, int nth = 0, int number = 5,
                std::string description = "Invalid procedure call or argument",
                FailureKind kind = FailureKind::Other)
    {
        m_plans[op] = Plan{nth, number, std::move(description), kind};
    }
    void clear(const std::string& op) { m_plans.erase(op); }
    void hit(const std::string& op) const;
    int calls(const std::string& op) const
    {
        auto it = m_calls.find(op);
        return it == m_calls.end() ? 0 : it->second;
    }

private:
    struct Plan {
        int nth;
        int number;
        std::string description;
        FailureKind kind;
    };
    std::map<std::string, Plan> m_plans;
    mutable std::map<std::string, int> m_calls;
};

class FakeList : public ListControl, public FailurePlan {
public:
    std::vector<std::string> texts() const;
    void setTexts(const std::vector<std::string>& texts);

    int count() const override;
    void add(const std::string& text) override;
    void insert(int position, const std::string& text) override;
    void remove(int position) override;
    void clear() override;
    std::string text(int position) const override;
    void setText(int position, const std::string& text) override;
    int selectedPosition() const override;
    bool hasSelection() const override;
    void select(int position) override;
    void ensureVisible(int position) override;
    void setFocus() override;
    std::optional<int> hitTest(int x, int y) const override;
    ItemId itemId(int position) const override;
    std::optional<int> positionOf(ItemId id) const override;
    void addColumn(const std::string& header) override;
    void setColumnWidthTwips(int column, int twips) override;
    int mousePointer() const override { return m_pointer; }
    void setMousePointer(int value) override { m_pointer = value; }
    bool setMouseIcon(const std::string& path) override;
    void setOleDragMode(int mode) override { oleDragMode = mode; }

    // Row height for hitTest: item k spans y in [(k-1)*rowHeight, k*rowHeight).
    int rowHeight = 10;
    std::vector<std::string> columns;
    std::vector<int> columnWidths;
    std::optional<int> visible;
    int focusCount = 0;
    int oleDragMode = -1;
    std::string mouseIconPath;
    bool mouseIconLoads = true;
    // Called whenever the list changes; lets a test act in the middle of a run.
    std::function<void()> onChange;

private:
    void checkPosition(int position, bool allowEnd = false) const;
    void changed();
    struct Item {
        ItemId id;
        std::string text;
    };
    std::vector<Item> m_items;
    std::optional<ItemId> m_selected;
    ItemId m_nextId = 1;
    int m_pointer = 0;
};

class FakeWindow : public Window, public FailurePlan {
public:
    int mousePointer() const override;
    void setMousePointer(int value) override;
    bool setMouseIcon(const std::string& path) override;
    void setCaption(const std::string& caption) override;
    void setApplicationIcon() override;
    bool applySkin(const std::string& path) override;
    std::pair<int, int> cursorScreenPos() const override { return cursor; }

    std::pair<int, int> cursor{0, 0};
    int pointer = 0;
    std::vector<int> pointerHistory;
    // Runs on every pointer change: a hook into the middle of a procedure.
    std::function<void()> onPointer;
    std::string caption;
    bool iconSet = false;
    std::string mouseIcon;
    bool mouseIconLoads = true;
    std::string skin;
    bool skinLoads = true;
};

class FakeProgress : public ProgressBar {
public:
    double value() const override { return m_value; }
    void setValue(double percent) override;
    std::string text() const override { return m_text; }
    void setText(const std::string& text) override;

    std::vector<double> values;
    std::vector<std::string> textHistory;

private:
    double m_value = 0;
    std::string m_text = "Progress Bar";
};

struct ShownBox {
    std::string text;
    int style;
    std::string title;
};

class FakeDialogs : public Dialogs, public FailurePlan {
public:
    void setApplicationTitle(const std::string& title) override { m_title = title; }
    std::string applicationTitle() const override { return m_title; }
    int msgBox(const std::string& text, int style,
               const std::optional<std::string>& title = std::nullopt) override;
    std::string inputBox(const std::string& prompt, const std::optional<std::string>& title,
                         const std::string& defaultText) override;

    // The "Application Error" reports shown, as (procedure-text line, step).
    std::vector<int> reportedSteps() const;
    std::vector<ShownBox> reports() const;
    std::vector<ShownBox> others() const;

    std::vector<ShownBox> boxes;
    std::deque<int> answers;        // msgBox answers; OK (1) when empty
    std::deque<std::string> inputs; // inputBox answers; the default when empty
    struct Prompt {
        std::string prompt;
        std::string title;
        std::string defaultText;
    };
    std::vector<Prompt> prompts;
    std::function<void(const ShownBox&)> onBox;

private:
    std::string m_title = "Docuvane";
};

class FakeOpenDialog : public OpenFileDialog, public FailurePlan {
public:
    std::string fileName() const override { return m_fileName; }
    void setFileName(const std::string& name) override;
    void setFlags(long flags) override { this->flags = flags; }
    void setDialogTitle(const std::string& title) override { this->title = title; }
    void setFilter(const std::string& filter) override { this->filter = filter; }
    void showOpen() override;

    // What the next showOpen puts in FileName.
    std::string result;
    long flags = 0;
    std::string title;
    std::string filter;
    int shown = 0;

private:
    std::string m_fileName;
};

class FakeFolderBrowser : public FolderBrowser, public FailurePlan {
public:
    std::string browse(const std::string& prompt, const std::string& initialFolder) override;
    std::string result;
    std::vector<std::pair<std::string, std::string>> calls;
};

class FakeSettings : public SettingsStore, public FailurePlan {
public:
    std::string getSetting(const std::string& app, const std::string& section,
                           const std::string& key, const std::string& defaultValue) override;
    void saveSetting(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& value) override;
    // Keyed by app/section/key.
    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
    static std::string address(const std::string& app, const std::string& section,
                               const std::string& key);
};

class FakeShell : public DesktopShell, public FailurePlan {
public:
    void openUrl(const std::string& address) override;
    std::vector<std::string> opened;
};

class FakeClock : public Clock, public FailurePlan {
public:
    double secondsSinceMidnight() override;
    void randomize(double seed) override;
    double random() override;

    double now = 36000.0;
    // Added to now after each reading, so waits end without real time.
    double step = 0.0;
    std::deque<double> randoms;
    std::vector<double> seeds;
};

class FakeLoop : public MessageLoop {
public:
    void doEvents() override;
    void idle() override {}
    int passes = 0;
    // Runs (once each, in order) on the next passes; lets tests act "during" work.
    std::deque<std::function<void()>> pending;
    std::function<void()> onPass;
};

class FakeApplication : public Application {
public:
    std::string path() const override { return folder; }
    [[noreturn]] void endProgram() override;
    std::string folder = "/opt/docuvane";
    int ended = 0;
};

// The real file system is used by most tests (temporary folders); this one
// serves the start-up and helper tests that need exact answers.
class FakeFileSystem : public FileSystem, public FailurePlan {
public:
    std::string lastModified(const std::string& path) override;
    int attributes(const std::string& path) override;
    bool openExisting(const std::string& path) override;
    bool directoryEntryExists(const std::string& path) override;
    bool isRootFolder(const std::string& path) override;
    std::vector<std::string> subFolderNames(const std::string& folder) override;
    std::vector<std::string> listFiles(const std::string& folder,
                                       const std::string& pattern) override;

    // path -> attribute word; a path absent here does not exist.
    std::map<std::string, int> entries;
};

class NoOffice : public Office {
public:
    std::shared_ptr<OfficeServiceManager> createServiceManager() override;
};

class NoWord : public WordAutomation {
public:
    std::shared_ptr<WordApplication> createInstance() override;
    std::shared_ptr<WordApplication> getRunningInstance() override;
};

// Every fake in one place, ready to hand to the logic as an Env.
struct FakeEnv {
    FakeList list;
    FakeWindow window;
    FakeProgress progress;
    FakeDialogs dialogs;
    FakeOpenDialog openDialog;
    FakeFolderBrowser folderBrowser;
    FakeSettings settings;
    FakeShell shell;
    FakeFileSystem fakeFs;
    FakeClock clock;
    FakeLoop loop;
    FakeApplication app;
    NoOffice noOffice;
    NoWord noWord;

    // Handlers see these; tests may point fs/office/word elsewhere first.
    FileSystem* fs = &fakeFs;
    Office* office = &noOffice;
    WordAutomation* word = &noWord;

    Env env()
    {
        return Env{list,  window, progress, dialogs, openDialog, folderBrowser, settings,
                   shell, *fs,    clock,    loop,    app,        *office,       *word};
    }
};

} // namespace dv::fake
