/*
 * Opens a folder picker that starts at the field's trimmed text when that names an existing
 * directory, else at fallback. A chosen folder replaces the text in native separators, and
 * cancelling leaves the field unchanged.
 */
#include "gui/dialogs/folder_field.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace vc::gui {

void BrowseFolderInto(QWidget* parent, QLineEdit* field, const QString& title, const QString& fallback) {
    QString start = field->text().trimmed();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = fallback;
    const QString picked = QFileDialog::getExistingDirectory(parent, title, start);
    if (!picked.isEmpty())
        field->setText(QDir::toNativeSeparators(picked));
}

} // namespace vc::gui
