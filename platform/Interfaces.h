#pragma once

// The small interfaces the program's logic is written against. Qt and UNO
// live only behind them (platform/qt, platform/uno, platform/posix).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dv {

// Pointer values of the main window and of the list.
namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Hourglass = 11;
inline constexpr int Custom = 99;
} // namespace pointer

// Message box styles and answers.
namespace mb {
inline constexpr int OkOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int Exclamation = 48;
inline constexpr int Ok = 1;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace mb

using ItemId = std::uint64_t;

// The file list control (ListView1). Positions are 1-based.
class ListControl {
public:
    virtual ~ListControl() = default;
    virtual int count() const = 0;
    virtual void add(const std::string& text) = 0;
    virtual void insert(int position, const std::string& text) = 0;
    virtual void remove(int position) = 0;
    virtual void clear() = 0;
    virtual std::string text(int position) const = 0;
    virtual void setText(int position, const std::string& text) = 0;
    // Throws Failure 91 when no item is selected.
    virtual int selectedPosition() const = 0;
    virtual bool hasSelection() const = 0;
    virtual void select(int position) = 0;
    virtual void ensureVisible(int position) = 0;
    virtual void setFocus() = 0;
    // Item under a point in the list's own coordinates, if any.
    virtual std::optional<int> hitTest(int x, int y) const = 0;
    // Stable identity of an item, so a reference survives moves of others.
    virtual ItemId itemId(int position) const = 0;
    virtual std::optional<int> positionOf(ItemId id) const = 0;
    virtual void addColumn(const std::string& header) = 0;
    virtual void setColumnWidthTwips(int column, int twips) = 0;
    virtual int mousePointer() const = 0;
    virtual void setMousePointer(int value) = 0;
    // Loads a pointer image; false when the file is missing or unreadable.
    virtual bool setMouseIcon(const std::string& path) = 0;
    virtual void setOleDragMode(int mode) = 0;
};

// The main window Form1 as the logic sees it.
class Window {
public:
    virtual ~Window() = default;
    virtual int mousePointer() const = 0;
    virtual void setMousePointer(int value) = 0;
    virtual bool setMouseIcon(const std::string& path) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setApplicationIcon() = 0;
    // Applies a skin file; false (and the plain look kept) when unusable.
    virtual bool applySkin(const std::string& path) = 0;
    // The pointer's position on the screen, in pixels.
    virtual std::pair<int, int> cursorScreenPos() const = 0;
};

class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual double value() const = 0;
    virtual void setValue(double percent) = 0;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// Message boxes and input boxes. An absent title means the application title.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual std::string applicationTitle() const = 0;
    virtual int msgBox(const std::string& text, int style,
                       const std::optional<std::string>& title = std::nullopt) = 0;
    // Cancel gives the empty text.
    virtual std::string inputBox(const std::string& prompt, const std::optional<std::string>& title,
                                 const std::string& defaultText) = 0;
};

// The open-file dialog, shaped like the common dialog control.
class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    virtual std::string fileName() const = 0;
    virtual void setFileName(const std::string& name) = 0;
    virtual void setFlags(long flags) = 0;
    virtual void setDialogTitle(const std::string& title) = 0;
    virtual void setFilter(const std::string& filter) = 0;
    // Modal. Cancel leaves FileName empty; several files give the folder and
    // the names joined by NUL characters.
    virtual void showOpen() = 0;
};

class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    // Modal; the chosen folder (root keeps its trailing separator), or empty.
    virtual std::string browse(const std::string& prompt, const std::string& initialFolder) = 0;
};

// Per-user settings addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string getSetting(const std::string& app, const std::string& section,
                                   const std::string& key, const std::string& defaultValue) = 0;
    // Throws Failure when the value could not be stored.
    virtual void saveSetting(const std::string& app, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
};

// Opening a folder or a web address with the desktop's handler.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void openUrl(const std::string& address) = 0;
};

// File-system queries. Failures are Failure 53, 70 or 76.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Last-modified time as text; throws when the path cannot be queried.
    virtual std::string lastModified(const std::string& path) = 0;
    // Attribute word: 1 read-only, 2 hidden, 16 directory, 32 archive, 1024 alias.
    virtual int attributes(const std::string& path) = 0;
    // Opens an existing regular file (a link is followed) with no access
    // requested, and closes it; false for folders, FIFOs, sockets, devices.
    virtual bool openExisting(const std::string& path) = 0;
    // A directory query for the path that includes folders finds an entry.
    virtual bool directoryEntryExists(const std::string& path) = 0;
    virtual bool isRootFolder(const std::string& path) = 0;
    // Names of the direct subfolders, in listing order.
    virtual std::vector<std::string> subFolderNames(const std::string& folder) = 0;
    // Names of the files and links (not to folders) matching a wildcard
    // pattern, hidden ones included, in listing order.
    virtual std::vector<std::string> listFiles(const std::string& folder,
                                               const std::string& pattern) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() = 0;
    virtual void randomize(double seed) = 0;
    // A random number in [0, 1).
    virtual double random() = 0;
};

class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // One pass: every pending event is processed.
    virtual void doEvents() = 0;
    // A short rest between polls of a wait loop.
    virtual void idle() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    // The folder that holds the program, without a trailing separator.
    virtual std::string path() const = 0;
    // Ends the program at once; does not return.
    [[noreturn]] virtual void endProgram() = 0;
};

} // namespace dv
