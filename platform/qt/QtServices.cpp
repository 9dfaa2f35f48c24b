#include "platform/qt/QtServices.h"

#include "platform/Failure.h"
#include "platform/qt/QtConvert.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStringConverter>
#include <QThread>
#include <QTime>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

std::string QtOpenFileDialog::joinResult(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return fromQ(files.front());
    QString folder = QFileInfo(files.front()).absolutePath();
    QString joined = folder;
    for (const QString& file : files) {
        joined += QChar(u'\0');
        joined += QFileInfo(file).fileName();
    }
    return fromQ(joined);
}

void QtOpenFileDialog::showOpen()
{
    QFileDialog dialog(m_owner, toQ(m_title));
    // Qt's own dialog matches the patterns case-insensitively (*.do* finds .DOCX).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_flags & 0x200) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(m_filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.front());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_fileName = joinResult(dialog.selectedFiles());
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

// A file we did not write as text: reading it would give nonsense, and
// rewriting it would destroy whatever it holds.
bool looksCorrupt(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return true;
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return decoder.hasError();
}

struct OpenSettings {
    std::unique_ptr<QSettings> settings;
    bool corrupt = false;
};

OpenSettings openSettings(const std::string& app)
{
    const QString path = settingsFile(app);
    OpenSettings result;
    result.corrupt = looksCorrupt(path);
    result.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (result.settings->status() == QSettings::FormatError)
        result.corrupt = true;
    return result;
}

QString keyOf(const std::string& section, const std::string& key)
{
    return toQ(section) + QLatin1Char('/') + toQ(key);
}

} // namespace

std::string QtSettingsStore::getSetting(const std::string& app, const std::string& section,
                                        const std::string& key, const std::string& defaultValue)
{
    auto open = openSettings(app);
    if (open.corrupt || open.settings->status() != QSettings::NoError)
        return defaultValue;
    const QVariant value = open.settings->value(keyOf(section, key));
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::QStringList)
        return fromQ(value.toStringList().join(QLatin1Char(',')));
    return fromQ(value.toString());
}

void QtSettingsStore::saveSetting(const std::string& app, const std::string& section,
                                  const std::string& key, const std::string& value)
{
    auto open = openSettings(app);
    const QString file = open.settings->fileName();
    if (open.corrupt)
        throw Failure(75, "Path/File access error: the settings file " + fromQ(file) +
                              " is damaged and was left as it is");
    QDir().mkpath(QFileInfo(file).absolutePath());
    open.settings->setValue(keyOf(section, key), toQ(value));
    open.settings->sync();
    if (open.settings->status() != QSettings::NoError)
        throw Failure(err::PermissionDenied, "Permission denied: the setting " + key +
                                                 " could not be saved to " + fromQ(file));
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
