/*
 * Keeps one settings value per dialog kind under the RecentFolders group. Each call opens its own
 * QSettings object, so reads and writes share nothing but the settings store.
 */
#include "gui/widgets/recent_folders.h"

#include <QSettings>

namespace vc::gui {

namespace {
QString Key(const QString& kind) {
    return QStringLiteral("RecentFolders/") + kind;
}
} // namespace

QString RecentFolder(const QString& kind) {
    const QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    return settings.value(Key(kind)).toString();
}

void SetRecentFolder(const QString& kind, const QString& folder) {
    QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    // An empty folder removes the key rather than storing a blank, so RecentFolder then returns an
    // empty string.
    if (folder.isEmpty())
        settings.remove(Key(kind));
    else
        settings.setValue(Key(kind), folder);
}

} // namespace vc::gui
