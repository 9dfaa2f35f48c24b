#pragma once

// "Merge Options...": what goes between documents, a bookmark per document,
// a table of contents, and fields that keep their values.

#include "platform/Office.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace dv {

class QtMergeOptionsDialog : public QDialog {
public:
    QtMergeOptionsDialog(const MergeOptions& options, QWidget* parent = nullptr);

    MergeOptions options() const;

private:
    QComboBox* m_between;
    QCheckBox* m_bookmarks;
    QCheckBox* m_contents;
    QCheckBox* m_keepFields;
};

// Shows the dialog modally; true, with `options` changed, when accepted.
bool editMergeOptions(QWidget* parent, MergeOptions& options);

} // namespace dv
