/*
 * Turns the figures of a task into the texts of the task list and history cells: file names,
 * sizes, durations, bitrates and dates, each figure that is not known reading kUnknownText.
 */
#include "tasks/cell_text.h"

#include "engine/media/format_helpers.h"
#include "model/settings/conversion_settings.h"

#include <QLocale>
#include <cmath>

namespace vc {

QString FileNamePart(const QString& path) {
    const QString trimmed = path.trimmed();
    // lastIndexOf gives -1 when there is no '/', so mid(0) keeps the whole trimmed path; "a/b.mp4"
    // gives "b.mp4".
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QString SourceNameText(const TConversionSettings& settings) {
    if (settings.SourceType() == TConversionSettings::stDvd)
        return QStringLiteral("dvd[%1:title%2]").arg(settings.DvdVolume()).arg(settings.DvdTitle());
    const QStringList sources = settings.SourceFiles();
    return sources.isEmpty() ? QString() : FileNamePart(sources.first());
}

QString SizeText(std::int64_t bytes) {
    if (bytes < 0)
        return kUnknownText;
    constexpr std::int64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;
    // Below a megabyte, adding half a kilobyte before dividing rounds halves up: 1536 bytes gives
    // (1536 + 512) / 1024 = 2, "2 KB".
    if (bytes < kMega)
        return QStringLiteral("%1 KB").arg((bytes + kKilo / 2) / kKilo);
    if (bytes < kGiga)
        return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / kMega, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(static_cast<double>(bytes) / kGiga, 0, 'f', 1);
}

QString DurationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        return kUnknownText;
    // nearbyint under the default rounding mode takes halves to the even neighbour.
    const auto whole = static_cast<std::int64_t>(std::nearbyint(seconds));
    // Hours are not wrapped at a day: 3726 seconds gives 1, 3726 / 60 % 60 = 2 and 3726 % 60 = 6,
    // so "1:02:06".
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QChar('0'))
        .arg(whole % 60, 2, 10, QChar('0'));
}

QString BitrateText(double value) {
    if (!std::isfinite(value) || value <= 0)
        return kUnknownText;
    // llround takes halves away from zero, unlike the even rounding of DurationText: 2.5 gives
    // "3".
    return QString::number(std::llround(value));
}

QString DateText(const QDateTime& when) {
    if (!when.isValid())
        return {};
    const QLocale locale;
    // The long time format without its time-zone part.
    QString time_format = locale.timeFormat(QLocale::LongFormat);
    // This drops the 't' letter of the time-zone part, and trimmed() then drops the space it
    // leaves at the end.
    time_format.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + ' ' +
           locale.toString(when.time(), time_format.trimmed());
}

} // namespace vc
