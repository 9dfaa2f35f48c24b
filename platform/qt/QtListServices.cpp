/*
 * Implements the list services with Qt: name comparison, an undo stack, a modal progress dialog,
 * file and report dialogs, and starting outside programs. QtNameCollator splits names into digit
 * and non-digit runs. It compares them first ignoring case and accents, then as written, then by
 * raw bytes. QtEditHistory wraps each pushed edit in a command whose first redo is skipped,
 * because the caller has already made the edit. QtTaskProgress expects start, then any number of
 * advance calls, then finish.
 */
#include "platform/qt/QtListServices.h"

#include "platform/Failure.h"
#include "platform/qt/QtConvert.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace dv {

namespace {

// Qt filter syntax: two filters separated by ";;".
constexpr const char* kListFileFilter = "File Lists (*.txt *.lst);;All Files (*)";

// A step whose first redo is the edit already done.
class RestoreCommand : public QUndoCommand {
public:
    RestoreCommand(const QString& label, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(label), m_undo(std::move(undo)), m_redo(std::move(redo))
    {
    }
    void undo() override { m_undo(); }
    // QUndoStack::push calls redo() at once; m_done turns that first call into a no-op, so the
    // edit is not applied twice. Every redo after an undo runs m_redo.
    void redo() override
    {
        if (m_done) {
            m_done = false;
            return;
        }
        m_redo();
    }

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_done = true;
};

QFileDialog::Options dialogOptions()
{
    // Qt's own dialog, like the program's other file dialogs.
    return QFileDialog::DontUseNativeDialog;
}

} // namespace

// Built for the user's current locale.
QtNameCollator::QtNameCollator() : m_collator(QLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

namespace {

// Lower case without accents: "É" reads as "e". Folded here because the
// collation backend may be the C library's, which tells them apart.
QString folded(const QString& text)
{
    QString out;
    // Decomposition splits an accented letter into its base and a non-spacing mark, and the mark
    // is dropped: "É" becomes "E" plus a mark, then "e".
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toCaseFolded());
    return out;
}

// Runs of digits compare by value, everything between by the collator.
int naturalCompare(const QCollator& collator, const QString& a, const QString& b)
{
    // Each pass takes one maximal run of digits or of non-digits from each string and compares the
    // two runs; a digit run against a non-digit run goes to the collator.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit();
        const bool digitB = b[j].isDigit();
        qsizetype ei = i;
        qsizetype ej = j;
        while (ei < a.size() && a[ei].isDigit() == digitA)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == digitB)
            ++ej;
        const QString runA = a.mid(i, ei - i);
        const QString runB = b.mid(j, ej - j);
        int order = 0;
        if (digitA && digitB) {
            // Leading zeros do not count; then the longer number is the larger.
            auto value = [](const QString& run) {
                qsizetype k = 0;
                // An all-zero run keeps its last digit: "000" reads as "0", "007" as "7".
                while (k + 1 < run.size() && run[k] == QLatin1Char('0'))
                    ++k;
                return run.sliced(k);
            };
            const QString na = value(runA);
            const QString nb = value(runB);
            // "9" is shorter than "12", so 9 sorts first; numbers of equal length compare digit by
            // digit.
            order = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    // Reached when one string runs out with all runs equal; the one with text left is larger:
    // "file" against "file2" gives 0 - 1 = -1.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

} // namespace

// Example: "Café 2" and "cafe 10" fold to "cafe 2" and "cafe 10", and 2 before 10 decides at the
// first stage. Only names that read the same reach the later stages.
int QtNameCollator::compare(const std::string& a, const std::string& b) const
{
    const QString qa = toQ(a);
    const QString qb = toQ(b);
    if (const int byName = naturalCompare(m_collator, folded(qa), folded(qb)))
        return byName;
    if (const int byCollation = naturalCompare(m_collator, qa, qb))
        return byCollation;
    // Same to the reader ("A1" and "a1"): the bytes decide, so every sort
    // gives the same order.
    return a.compare(b);
}

void QtEditHistory::push(const std::string& label, std::function<void()> undo,
                         std::function<void()> redo)
{
    // The stack takes ownership of the command; once past the undo limit it deletes the oldest
    // steps.
    m_stack.push(new RestoreCommand(toQ(label), std::move(undo), std::move(redo)));
}

QtTaskProgress::QtTaskProgress(QWidget* owner) : m_owner(owner) {}

QtTaskProgress::~QtTaskProgress() = default;

// Calling start again replaces and destroys the earlier dialog. A zero minimum duration shows it
// at once; with auto close and auto reset off it stays up at its maximum until finish.
void QtTaskProgress::start(const std::string& title, int total)
{
    m_dialog = std::make_unique<QProgressDialog>(m_owner);
    m_dialog->setObjectName("TaskProgress");
    m_dialog->setWindowTitle(toQ(title));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setRange(0, total);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

// Without start it returns true, so the task carries on with no dialog. processEvents lets the
// dialog repaint and its Cancel button be clicked while the task runs on this thread; the result
// is false once Cancel was pressed.
bool QtTaskProgress::advance(int done, const std::string& caption)
{
    if (!m_dialog)
        return true;
    m_dialog->setLabelText(toQ(caption));
    m_dialog->setValue(done);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void QtTaskProgress::finish()
{
    m_dialog.reset();
}

// An empty string means the user cancelled the dialog.
std::string QtListDialogs::saveListFileName(const std::string& startFolder)
{
    const QString name =
        QFileDialog::getSaveFileName(m_owner, QStringLiteral("Save List As"), toQ(startFolder),
                                     QString::fromUtf8(kListFileFilter), nullptr, dialogOptions());
    return fromQ(name);
}

std::string QtListDialogs::openListFileName(const std::string& startFolder)
{
    const QString name =
        QFileDialog::getOpenFileName(m_owner, QStringLiteral("Open List"), toQ(startFolder),
                                     QString::fromUtf8(kListFileFilter), nullptr, dialogOptions());
    return fromQ(name);
}

// Every line ends in a newline, the last one too, and Copy as Text puts exactly that text on the
// clipboard. The Close button emits rejected, which closes the dialog. exec blocks until then, and
// the child widgets are destroyed with the stack-allocated dialog.
void QtListDialogs::showRunReport(const std::vector<std::string>& lines)
{
    QString text;
    for (const auto& line : lines)
        text += toQ(line) + QLatin1Char('\n');

    QDialog dialog(m_owner);
    dialog.setObjectName("RunReport");
    dialog.setWindowTitle(QStringLiteral("Last Run"));
    dialog.resize(520, 300);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setObjectName("RunReportText");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    auto* copy = buttons->addButton(QStringLiteral("Copy as Text"), QDialogButtonBox::ActionRole);
    copy->setObjectName("CopyAsText");
    QObject::connect(copy, &QPushButton::clicked,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

void QtDocumentViewer::openReadOnly(const std::string& path)
{
    // The DOCUVANE_SOFFICE environment variable, when set and non-empty, names the program to
    // start in place of soffice.
    const QString office = qEnvironmentVariableIsEmpty("DOCUVANE_SOFFICE")
                               ? QStringLiteral("soffice")
                               : qEnvironmentVariable("DOCUVANE_SOFFICE");
    // "--view" opens a copy read-only; the running office takes the request.
    if (!QProcess::startDetached(office, {QStringLiteral("--view"), toQ(path)}))
        throw Failure(err::CannotCreateObject, "Cannot start the office program " + fromQ(office));
}

// Opens the folder that holds the file, not the file itself: absolutePath is that folder.
void QtDocumentViewer::showInFileManager(const std::string& path)
{
    const QFileInfo file(toQ(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

} // namespace dv
