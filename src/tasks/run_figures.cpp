/*
 * Turns a run's figures into "key=value" text and back, and keeps them in a file that other copies
 * read. RunFiguresText writes every field on its own line. ParseRunFigures reads the lines back in
 * any order, clamps out-of-range values, and rejects text with no valid state. WriteRunFigures
 * pads the text to one fixed record written at offset 0, and ReadRunFigures parses the start of
 * that file.
 */
#include "tasks/run_figures.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace vc {

namespace {

// Every record is padded to this size and longer text is refused, so with no truncation each write
// fully covers the previous record.
constexpr qsizetype kRecordBytes = 512;

// Running is answered after the switch, so a value outside the three enumerators also writes as
// "running".
const char* StateName(RunFigures::State state) {
    switch (state) {
    case RunFigures::State::Waiting: return "waiting";
    case RunFigures::State::Paused: return "paused";
    case RunFigures::State::Running: break;
    }
    return "running";
}

// An unknown name gives nothing, which makes ParseRunFigures reject the whole record.
std::optional<RunFigures::State> StateOf(const QString& name) {
    if (name == QLatin1String("waiting"))
        return RunFigures::State::Waiting;
    if (name == QLatin1String("running"))
        return RunFigures::State::Running;
    if (name == QLatin1String("paused"))
        return RunFigures::State::Paused;
    return std::nullopt;
}

// A whole number, or `fallback` when the text is none.
std::int64_t Whole(const QString& text, std::int64_t fallback) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? v : fallback;
}

// Non-numeric, infinite or NaN text reads as 0, e.g. "inf" gives 0.
double Real(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

QString RunFiguresText(const RunFigures& f) {
    QString text;
    text += QStringLiteral("state=%1\n").arg(QLatin1String(StateName(f.state)));
    text += QStringLiteral("progress=%1\n").arg(f.progress);
    // Three decimals, e.g. 12.5 is written as "12.500".
    text += QStringLiteral("duration=%1\n").arg(f.duration, 0, 'f', 3);
    text += QStringLiteral("input_size=%1\n").arg(f.input_size);
    text += QStringLiteral("output_size=%1\n").arg(f.output_size);
    text += QStringLiteral("bitrate_kbps=%1\n").arg(f.bitrate_kbps, 0, 'f', 1);
    text += QStringLiteral("remaining_s=%1\n").arg(f.remaining_s);
    text += QStringLiteral("elapsed_s=%1\n").arg(f.elapsed_s);
    text += QStringLiteral("pid=%1\n").arg(f.pid);
    return text;
}

std::optional<RunFigures> ParseRunFigures(const QString& text) {
    RunFigures f;
    bool has_state = false;
    // The newlines padding a record are empty parts and are dropped here.
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        // Skips lines without '=' and lines whose key is empty ("=5").
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("state")) {
            const auto state = StateOf(value);
            // A named but unknown state rejects the whole record, not just this line.
            if (!state)
                return std::nullopt;
            f.state = *state;
            has_state = true;
        } else if (key == QLatin1String("progress")) {
            // E.g. "150" gives 100, "-5" gives 0, "abc" gives 0.
            f.progress = static_cast<int>(std::clamp<std::int64_t>(Whole(value, 0), 0, 100));
        } else if (key == QLatin1String("duration")) {
            f.duration = std::max(0.0, Real(value));
        } else if (key == QLatin1String("input_size")) {
            // Unreadable sizes fall back to -1, the "not known" value.
            f.input_size = Whole(value, -1);
        } else if (key == QLatin1String("output_size")) {
            f.output_size = Whole(value, -1);
        } else if (key == QLatin1String("bitrate_kbps")) {
            f.bitrate_kbps = std::max(0.0, Real(value));
        } else if (key == QLatin1String("remaining_s")) {
            f.remaining_s = Whole(value, -1);
        } else if (key == QLatin1String("elapsed_s")) {
            f.elapsed_s = Whole(value, -1);
        } else if (key == QLatin1String("pid")) {
            // A negative or unreadable pid becomes 0.
            f.pid = std::max<std::int64_t>(0, Whole(value, 0));
        }
    }
    // A repeated key keeps its last value; a record with no state line is refused.
    if (!has_state)
        return std::nullopt;
    return f;
}

bool WriteRunFigures(const QString& path, const RunFigures& figures) {
    // One write of a fixed-size record at the start of the file, the rest blank lines: a reader
    // sees the old record or the new one, never a shorter file. No rename and no truncation, so
    // the file system never flushes the file at the writer's cost (the writer is the GUI thread).
    QByteArray bytes = RunFiguresText(figures).toUtf8();
    if (bytes.size() > kRecordBytes)
        return false;
    // E.g. a 180-byte text gets 332 newlines, making 512.
    bytes.append(kRecordBytes - bytes.size(), '\n');
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure.
    const bool written =
        ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) == bytes.size();
    ::close(fd);
    return written;
}

std::optional<RunFigures> ReadRunFigures(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 4096 bytes, well over the one record a writer puts there.
    return ParseRunFigures(QString::fromUtf8(file.read(4096)));
}

} // namespace vc
