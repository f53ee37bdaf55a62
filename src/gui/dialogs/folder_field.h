#pragma once
// The "..." button beside a folder field: a folder dialog that starts at the field's folder (or
// FALLBACK when the field names none that exists) and writes the chosen folder into the field.
#include <QString>

class QLineEdit;
class QWidget;

namespace vc::gui {

void BrowseFolderInto(QWidget* parent, QLineEdit* field, const QString& title, const QString& fallback);

} // namespace vc::gui
