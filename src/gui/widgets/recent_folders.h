#pragma once
// The folder each kind of file dialog was last left in ("Media", "Logo", "Disc", ...), kept in the
// user's settings beside the wizards' remembered list positions, so a dialog opens where the user
// last looked for that kind of file.
#include <QString>

namespace vc::gui {

// The kind's folder; empty when none was kept.
QString RecentFolder(const QString& kind);
// Keeps `folder` for the kind (empty forgets it).
void SetRecentFolder(const QString& kind, const QString& folder);

} // namespace vc::gui
