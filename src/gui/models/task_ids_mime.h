#pragma once
// Tasks dragged inside the window (history rows onto a category of the tree): their store ids as
// drag data of a type of this program's own.
#include <QString>
#include <cstdint>
#include <vector>

class QMimeData;

namespace vc::gui {

inline const QString kTaskIdsMimeType = QStringLiteral("application/x-videoconverter-task-ids");

// New drag data holding `ids` (the caller owns it).
QMimeData* TaskIdsMimeData(const std::vector<std::int64_t>& ids);
// The ids a drag carries; empty when it carries none (files from elsewhere, damaged data).
std::vector<std::int64_t> TaskIdsOf(const QMimeData* data);

} // namespace vc::gui
