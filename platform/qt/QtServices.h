#pragma once

// Qt implementations of the dialogs, settings, shell, clock, message loop
// and application interfaces.

#include "platform/Interfaces.h"

#include <QString>

#include <random>

class QWidget;

namespace dv {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner) : m_owner(owner) {}
    void setApplicationTitle(const std::string& title) override { m_title = title; }
    std::string applicationTitle() const override { return m_title; }
    int msgBox(const std::string& text, int style,
               const std::optional<std::string>& title = std::nullopt) override;
    std::string inputBox(const std::string& prompt, const std::optional<std::string>& title,
                         const std::string& defaultText) override;

    // The text a box shows for the text built: bare CRs become line breaks.
    static QString displayText(const std::string& text);

private:
    QWidget* m_owner;
    std::string m_title = "Docuvane";
};

class QtOpenFileDialog : public OpenFileDialog {
public:
    explicit QtOpenFileDialog(QWidget* owner) : m_owner(owner) {}
    std::string fileName() const override { return m_fileName; }
    void setFileName(const std::string& name) override { m_fileName = name; }
    void setFlags(long flags) override { m_flags = flags; }
    void setDialogTitle(const std::string& title) override { m_title = title; }
    void setFilter(const std::string& filter) override { m_filter = filter; }
    void showOpen() override;

    // "Desc|pattern|Desc|pattern" as Qt name filters.
    static QStringList nameFilters(const std::string& filter);
    // The patterns of one entry (0-based) for Qt's file model; "*.*" matches
    // every name, also one without a dot.
    static QStringList modelPatterns(const std::string& filter, qsizetype entry);
    // The dialog's chosen files as the common dialog's FileName text: one
    // full path, or the folder they share and each file's path below it.
    static std::string joinResult(const QStringList& files);

private:
    QWidget* m_owner;
    std::string m_fileName;
    long m_flags = 0;
    std::string m_title;
    std::string m_filter;
};

class QtFolderBrowser : public FolderBrowser {
public:
    explicit QtFolderBrowser(QWidget* owner) : m_owner(owner) {}
    std::string browse(const std::string& prompt, const std::string& initialFolder) override;

private:
    QWidget* m_owner;
};

// INI file named after the application, one group per section, at the
// user's configuration location.
class QtSettingsStore : public SettingsStore {
public:
    std::string getSetting(const std::string& app, const std::string& section,
                           const std::string& key, const std::string& defaultValue) override;
    void saveSetting(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& value) override;
};

class QtDesktopShell : public DesktopShell {
public:
    void openUrl(const std::string& address) override;
};

class QtClock : public Clock {
public:
    double secondsSinceMidnight() override;
    void randomize(double seed) override;
    double random() override;

private:
    std::mt19937 m_engine{std::random_device{}()};
};

class QtMessageLoop : public MessageLoop {
public:
    void doEvents() override;
    void idle() override;
};

// Runs what is pending except the user's input: the window repaints (and a
// close request ends the program) while a long call blocks its handler.
void processEventsExceptInput();

class QtApplication : public Application {
public:
    std::string path() const override;
    [[noreturn]] void endProgram() override;
};

} // namespace dv
