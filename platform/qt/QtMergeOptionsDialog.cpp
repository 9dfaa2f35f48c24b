/*
 * Shows a MergeOptions value as one combo box and three check boxes in a modal dialog, and reads
 * the edited value back. The constructor copies each field into its widget. options() builds a
 * fresh MergeOptions from the widgets' current state. editMergeOptions runs the dialog and copies
 * that result into the caller's value only when OK is pressed; Cancel or closing the window leaves
 * it untouched.
 */
#include "platform/qt/QtMergeOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace dv {

QtMergeOptionsDialog::QtMergeOptionsDialog(const MergeOptions& options, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("MergeOptionsDialog");
    setWindowTitle(QStringLiteral("Merge Options"));
    m_between = new QComboBox(this);
    m_between->setObjectName("Between");
    // In the order of MergeOptions::Between.
    m_between->addItem(QStringLiteral("Nothing"));
    m_between->addItem(QStringLiteral("A page break"));
    m_between->addItem(QStringLiteral("A new page in the document's own page layout"));
    // The combo index is the enum value cast to int, so the three items must stay in the enum's
    // order. For example, a between value of 1 selects "A page break".
    m_between->setCurrentIndex(static_cast<int>(options.between));
    m_bookmarks =
        new QCheckBox(QStringLiteral("A &bookmark at each document, named after its file"), this);
    m_bookmarks->setObjectName("Bookmarks");
    m_bookmarks->setChecked(options.bookmarks);
    m_contents = new QCheckBox(
        QStringLiteral("A table of &contents at the top, one entry per document"), this);
    m_contents->setObjectName("Contents");
    m_contents->setChecked(options.contents);
    m_keepFields = new QCheckBox(
        QStringLiteral("&Keep field values (file name, title, author, dates, page count)"), this);
    m_keepFields->setObjectName("KeepFields");
    m_keepFields->setChecked(options.keepFieldValues);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Between documents:"), m_between);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_bookmarks);
    layout->addWidget(m_contents);
    layout->addWidget(m_keepFields);
    layout->addWidget(buttons);
}

MergeOptions QtMergeOptionsDialog::options() const
{
    MergeOptions options;
    // This is the reverse of the constructor's cast, so it is only as right as the item order
    // above.
    options.between = static_cast<MergeOptions::Between>(m_between->currentIndex());
    options.bookmarks = m_bookmarks->isChecked();
    options.contents = m_contents->isChecked();
    options.keepFieldValues = m_keepFields->isChecked();
    return options;
}

bool editMergeOptions(QWidget* parent, MergeOptions& options)
{
    // The dialog lives on the stack, and its child widgets go with it when the function returns.
    QtMergeOptionsDialog dialog(options, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // This is reached only on OK, so a cancelled edit never writes a partial value.
    options = dialog.options();
    return true;
}

} // namespace dv
