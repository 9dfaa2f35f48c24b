#include "platform/qt/QtServices.h"

#include "platform/Failure.h"
#include "platform/qt/QtConvert.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLockFile>
#include <QMap>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace dv {

// --- message and input boxes -------------------------------------------------

QString QtDialogs::displayText(const std::string& text)
{
    QString shown = toQ(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

int QtDialogs::msgBox(const std::string& text, int style, const std::optional<std::string>& title)
{
    QMessageBox box(m_owner);
    box.setWindowTitle(toQ(title.value_or(m_title)));
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    switch (style & 0x70) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & 7) == mb::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return mb::Yes;
    if (answer == QMessageBox::No)
        return mb::No;
    return mb::Ok;
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::optional<std::string>& title,
                                const std::string& defaultText)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_owner, toQ(title.value_or(m_title)), displayText(prompt),
                              QLineEdit::Normal, toQ(defaultText), &ok);
    return ok ? fromQ(answer) : std::string();
}

// --- open dialog and folder browser ------------------------------------------

QStringList QtOpenFileDialog::nameFilters(const std::string& filter)
{
    // Only the descriptions matter to Qt: it reads the patterns inside them.
    const QStringList parts = toQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters;
}

QStringList QtOpenFileDialog::modelPatterns(const std::string& filter, qsizetype entry)
{
    const QStringList parts = toQ(filter).split(QLatin1Char('|'));
    QStringList patterns = parts.value(2 * entry + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return patterns;
}

std::string QtOpenFileDialog::joinResult(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return fromQ(files.front());
    // Files typed with their folders may come from several: the folder they
    // all share goes first, and each name keeps the part of its path below
    // it, so every file is joined back with its own folder.
    QStringList paths;
    for (const QString& file : files)
        paths << QFileInfo(file).absoluteFilePath();
    QString folder = QFileInfo(paths.front()).path();
    const auto holds = [&folder](const QString& path) {
        return folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
    };
    while (!std::all_of(paths.begin(), paths.end(), holds))
        folder = QFileInfo(folder).path();
    const qsizetype below = folder == QLatin1String("/") ? 1 : folder.size() + 1;
    QString joined = folder;
    for (const QString& path : paths) {
        joined += QChar(u'\0');
        joined += path.mid(below);
    }
    return fromQ(joined);
}

namespace {

// Only regular files, a link counting as its target: a FIFO would block the
// import that opens it, and a socket or a device holds no document.
bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void QtOpenFileDialog::showOpen()
{
    QFileDialog dialog(m_owner, toQ(m_title));
    // Qt's own dialog matches the patterns case-insensitively (*.do* finds .DOCX).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_flags & 0x200) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(m_filter);
    dialog.setNameFilters(filters);
    // The file model matches each entry's own pattern, where "*.*" means
    // every file; Qt reads "*.*" from the description and wants a dot. The
    // dialog has set its model for the entry chosen when it tells which.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const auto matchPattern = [this, filters, model](const QString& chosen) {
        const qsizetype entry = filters.indexOf(chosen);
        if (model && entry >= 0)
            model->setNameFilters(modelPatterns(m_filter, entry));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, matchPattern);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
        matchPattern(filters.front());
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList files = dialog.selectedFiles();
    files.removeIf([](const QString& file) { return !isRegularFile(file); });
    m_fileName = joinResult(files);
}

std::string QtFolderBrowser::browse(const std::string& prompt, const std::string& initialFolder)
{
    const QString start = !initialFolder.empty() && QFileInfo(toQ(initialFolder)).isDir()
                              ? toQ(initialFolder)
                              : QString();
    QString chosen = QFileDialog::getExistingDirectory(
        m_owner, toQ(prompt), start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    return fromQ(chosen);
}

// --- settings ----------------------------------------------------------------

namespace {

QString settingsFile(const std::string& app)
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + QLatin1Char('/') + toQ(app) + QStringLiteral(".conf");
}

// The whole file; none when it is absent or cannot be read.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Unbuffered, so a write cut short (a full disk) shows in the count instead
// of vanishing in a flush nobody checks.
bool writeWhole(QFileDevice& file, const QByteArray& bytes)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           file.write(bytes) == bytes.size();
}

// A file we did not write as text: reading it would give nonsense, and
// rewriting it would destroy whatever it holds.
bool looksCorrupt(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return true;
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return decoder.hasError();
}

// The settings text in a file of its own for QSettings to read and change.
//
// QSettings keeps one state per file path for the whole process, and a change
// it could not store stays pending in it: every later QSettings on that path
// tries to store it again, fails, and reads nothing but defaults until the
// program ends (and stores the failed value once the file is writable again).
// So QSettings never opens the real file: each access gets a copy under a
// name used once, and the real file is read and replaced here.
class IniCopy {
public:
    explicit IniCopy(const QByteArray& text)
    {
        static std::atomic<unsigned long> serial{0};
        if (!m_dir.isValid())
            return;
        m_path = m_dir.filePath(QString::number(++serial) + QStringLiteral(".conf"));
        QFile file(m_path);
        if (!writeWhole(file, text))
            return;
        file.close();
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }

    // None when no copy could be made.
    QSettings* settings() const { return m_settings.get(); }
    bool readable() const { return m_settings && m_settings->status() == QSettings::NoError; }
    bool damaged() const { return m_settings && m_settings->status() == QSettings::FormatError; }
    // The text as QSettings left it.
    std::optional<QByteArray> text() const { return readWhole(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

QMap<QString, QVariant> allValues(const QSettings& settings)
{
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

QString keyOf(const std::string& section, const std::string& key)
{
    return toQ(section) + QLatin1Char('/') + toQ(key);
}

// How long a write waits for another program writing the same file.
constexpr int kSettingsLockWaitMs = 5000;

} // namespace

std::string QtSettingsStore::getSetting(const std::string& app, const std::string& section,
                                        const std::string& key, const std::string& defaultValue)
{
    const auto text = readWhole(settingsFile(app));
    if (!text || looksCorrupt(*text))
        return defaultValue;
    const IniCopy copy(*text);
    if (!copy.readable())
        return defaultValue;
    const QVariant value = copy.settings()->value(keyOf(section, key));
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::QStringList)
        return fromQ(value.toStringList().join(QLatin1Char(',')));
    return fromQ(value.toString());
}

void QtSettingsStore::saveSetting(const std::string& app, const std::string& section,
                                  const std::string& key, const std::string& value)
{
    const QString file = settingsFile(app);
    const auto notSaved = [&] {
        return Failure(err::PermissionDenied, "Permission denied: the setting " + key +
                                                  " could not be saved to " + fromQ(file));
    };
    const auto damaged = [&] {
        return Failure(75, "Path/File access error: the settings file " + fromQ(file) +
                               " is damaged and was left as it is");
    };

    QDir().mkpath(QFileInfo(file).absolutePath());
    // The lock QSettings takes for its own writes: another program writing
    // the same file waits.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(kSettingsLockWaitMs))
        throw notSaved();

    const bool exists = QFileInfo::exists(file);
    QByteArray text;
    if (exists) {
        auto current = readWhole(file);
        if (!current)
            throw notSaved();
        text = std::move(*current);
    }
    if (looksCorrupt(text))
        throw damaged();
    const IniCopy copy(text);
    if (copy.damaged())
        throw damaged();
    if (!copy.readable())
        throw notSaved();
    // A file this user may not write is left as it is.
    if (exists && !QFile(file).open(QIODevice::ReadWrite))
        throw notSaved();

    QSettings& settings = *copy.settings();
    settings.setValue(keyOf(section, key), toQ(value));
    settings.sync();
    const auto changed = copy.text();
    if (settings.status() != QSettings::NoError || !changed)
        throw notSaved();
    // QSettings keeps a file that a full disk cut short and reports success:
    // the new text must give back every value before it takes the file's place.
    const IniCopy check(*changed);
    if (!check.readable() || allValues(*check.settings()) != allValues(settings))
        throw notSaved();

    QSaveFile out(file);
    if (!writeWhole(out, *changed) || !out.commit())
        throw notSaved();
}

// --- shell, clock, loop, application ----------------------------------------

void QtDesktopShell::openUrl(const std::string& address)
{
    const QString text = toQ(address);
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
    QDesktopServices::openUrl(url);
}

double QtClock::secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void QtClock::randomize(double seed)
{
    m_engine.seed(static_cast<std::uint32_t>(seed * 1000.0));
}

double QtClock::random()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

void QtMessageLoop::doEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void processEventsExceptInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtMessageLoop::idle()
{
    QThread::msleep(5);
}

std::string QtApplication::path() const
{
    return fromQ(QCoreApplication::applicationDirPath());
}

void QtApplication::endProgram()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace dv
