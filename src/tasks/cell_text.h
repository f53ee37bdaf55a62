#pragma once
// The texts of the task list and history cells.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vc {

class TConversionSettings;

// Rule S: "dvd[<volume>:title<n>]" for a DVD source, else the file name of the first source line.
QString SourceNameText(const TConversionSettings& settings);
// One rule per kind of figure, for the task list, the history and vconv alike. A figure that is
// not known (yet) reads kUnknownText.
inline const QString kUnknownText = QStringLiteral("\u2014");
// Bytes: whole kilobytes below a megabyte ("0 KB", "512 KB"), then megabytes and gigabytes with
// one decimal ("2.9 MB", "1.4 GB"); negative: not known.
QString SizeText(std::int64_t bytes);
// Seconds, rounded half to even, as H:MM:SS (3725.5 -> "1:02:06"); negative or not a number:
// not known.
QString DurationText(double seconds);
// Kilobits per second, rounded, without decimals or separators (1319.8 -> "1320"); 0 or less:
// not known (nothing measured yet).
QString BitrateText(double kbits_per_second);
// The locale's short date and long time.
QString DateText(const QDateTime& when);
// The file name part of a path.
QString FileNamePart(const QString& path);

} // namespace vc
