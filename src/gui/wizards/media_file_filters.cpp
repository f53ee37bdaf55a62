/*
 * Builds the wizards' file-dialog filter strings and the list of media extensions from
 * ReadableMediaFormats, whose groups each give a kind and its extensions. MediaFileFilters puts
 * first an all-media filter built from MediaFileExtensions, then one filter per group, and last a
 * catch-all.
 */
#include "gui/wizards/media_file_filters.h"

#include "engine/probe/media_formats.h"

#include <QCoreApplication>

namespace vc::gui {

namespace {

// Marked for the translation tools; translated where they are shown. The context is written as
// lupdate names the desktop's classes (without the namespace, which i18n/update_ts.sh puts back in
// the .ts file), so the translations survive an update.
const char* const kAllMedia = QT_TRANSLATE_NOOP("MediaFileFilters", "所有媒体文件");
const char* const kAllFiles = QT_TRANSLATE_NOOP("MediaFileFilters", "所有文件");
// Indexed by each group's kind cast to int, so the order here must follow the values of that kind.
const char* const kKindCaptions[] = {QT_TRANSLATE_NOOP("MediaFileFilters", "视频文件"),
                                     QT_TRANSLATE_NOOP("MediaFileFilters", "音频文件"),
                                     QT_TRANSLATE_NOOP("MediaFileFilters", "图片序列"),
                                     QT_TRANSLATE_NOOP("MediaFileFilters", "光盘文件与播放列表")};

QString Tr(const char* caption) {
    return QCoreApplication::translate("vc::gui::MediaFileFilters", caption);
}

QString Patterns(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return patterns.join(' ');
}

QString Filter(const QString& caption, const QStringList& extensions) {
    return QStringLiteral("%1 (%2)").arg(caption, Patterns(extensions));
}

QStringList ToQt(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& s : list)
        out << QString::fromStdString(s);
    return out;
}

} // namespace

QStringList MediaFileFilters() {
    QStringList filters{Filter(Tr(kAllMedia), MediaFileExtensions())};
    for (const MediaFormatGroup& group : ReadableMediaFormats())
        filters << Filter(Tr(kKindCaptions[static_cast<int>(group.kind)]), ToQt(group.extensions));
    filters << QStringLiteral("%1 (*)").arg(Tr(kAllFiles));
    return filters;
}

QStringList MediaFileExtensions() {
    QStringList extensions;
    for (const MediaFormatGroup& group : ReadableMediaFormats())
        for (const std::string& e : group.extensions)
            if (!extensions.contains(QString::fromStdString(e)))
                extensions << QString::fromStdString(e);
    return extensions;
}

} // namespace vc::gui
