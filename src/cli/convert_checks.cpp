/*
 * Checks a prepared `vconv convert` before anything is recorded or started, each check giving
 * nothing when all is well and otherwise a message ready for stderr. OutOfBoundsError and
 * StartPastEndError return a string that is empty when there is no problem. CheckConvertFiles and
 * CheckOverwrites return a FileProblem. Its exit code separates files that cannot be read or
 * written (1) from a command that names an input or a folder as its output (2). Every file check
 * passes over names with a scheme, through the shared HasScheme test.
 */
#include "cli/convert_checks.h"

#include "engine/options/convert_options.h"
#include "engine/options/option_bounds.h"
#include "engine/probe/media_duration.h"
#include "engine/probe/media_formats.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vc::cli {
namespace {

bool HasScheme(const QString& name) {
    // The pattern needs at least two characters before the colon, so "pipe:" and "http:" count as
    // schemes while a drive letter such as "C:" does not; it is compiled once and kept.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

// Microseconds as seconds with one decimal: 2500000 gives "2.5", 1234567 gives "1.2".
std::string Seconds(long long us) {
    return QString::number(static_cast<double>(us) / 1000000.0, 'f', 1).toStdString();
}

} // namespace

std::string OutOfBoundsError(const TAVConvertOptions& options, const QStringList& assignments,
                             const std::vector<std::pair<QString, std::string>>& flags) {
    const auto problem = FindOptionOutOfBounds(options);
    if (!problem)
        return {};
    std::string name;
    // When several switches map to the same path, the last one in `flags` names it.
    for (const auto& [path, flag] : flags)
        if (path == problem->path)
            name = flag;
    // Checked after the switches, so a --set of the same path names the problem even when its
    // switch was given too; the part before '=' is trimmed and compared without regard to case.
    for (const QString& assignment : assignments)
        if (assignment.section('=', 0, 0).trimmed().compare(problem->path, Qt::CaseInsensitive) == 0)
            name = "--set " + problem->path.toStdString();
    if (name.empty())
        name = "the profile's " + problem->path.toStdString();
    return DescribeOutOfBounds(*problem, name);
}

std::string StartPastEndError(const TAVConvertOptions& options, const QStringList& inputs) {
    // Only a positive start with exactly one input is compared; with several inputs no duration is
    // read at all.
    if (options.StartTime() <= 0 || inputs.size() != 1)
        return {};
    const auto duration = MediaDurationUs(inputs.first().toStdString());
    // An unknown duration lets the command go on; a start equal to the duration counts as past the
    // end, e.g. a start of 10000000 against a 10000000 µs input.
    if (!duration || options.StartTime() < *duration)
        return {};
    return "--start is " + Seconds(options.StartTime()) + " s, at or past the end of " +
           inputs.first().toStdString() + " (" + Seconds(*duration) + " s); nothing would be converted";
}

std::optional<FileProblem> CheckConvertFiles(const QStringList& inputs, const QStringList& outputs,
                                             const QString& input_format) {
    // An input format that reads no file makes every input skip the file checks below, but outputs
    // are still checked.
    const bool inputs_are_files = !InputFormatReadsNoFile(input_format.toStdString());
    for (const QString& input : inputs) {
        if (HasScheme(input) || !inputs_are_files)
            continue;
        const QFileInfo info(input);
        // Existence, then folder, then read permission; QFileInfo sets no errno, so the first two
        // name their error codes themselves, while access() leaves errno for the third.
        if (!info.exists())
            return FileProblem{1,
                               "Could not open file: " + input.toStdString() + ": " + std::strerror(ENOENT)};
        if (info.isDir())
            return FileProblem{1,
                               "Could not open file: " + input.toStdString() + ": " + std::strerror(EISDIR)};
        if (access(QFile::encodeName(input).constData(), R_OK) != 0)
            return FileProblem{1,
                               "Could not open file: " + input.toStdString() + ": " + std::strerror(errno)};
    }
    for (const QString& output : outputs) {
        if (HasScheme(output))
            continue;
        const QFileInfo out(output);
        // Canonical paths resolve links and relative names, so "./a.mp4" matches "a.mp4"; an
        // output that is not there yet cannot be an input, and the exists() test keeps its empty
        // canonical path from matching.
        for (const QString& input : inputs)
            if (!HasScheme(input) && out.exists() &&
                out.canonicalFilePath() == QFileInfo(input).canonicalFilePath())
                return FileProblem{2, "OUTPUT " + output.toStdString() + " is the input " +
                                          input.toStdString() + "; give another output name"};
        // A trailing slash is caught even when that folder does not exist yet.
        if (out.isDir() || output.endsWith('/'))
            return FileProblem{
                2, "OUTPUT " + output.toStdString() +
                       " is a folder; give a file name, or --profile to name the file after INPUT"};
        const QString folder = out.absolutePath();
        // Only a folder that exists is tested for writing; a missing folder is left to the
        // conversion.
        if (QFileInfo(folder).isDir() && access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return FileProblem{1, "Could not write to the folder " + folder.toStdString() + ": " +
                                      std::strerror(errno)};
    }
    return std::nullopt;
}

std::optional<FileProblem> CheckOverwrites(const QStringList& outputs, bool overwrite, const char* command) {
    if (overwrite)
        return std::nullopt;
    // Asks only when both are terminals: the question goes to stderr and the answer is read from
    // stdin.
    const bool ask = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    for (const QString& output : outputs) {
        // Names that are not regular files (absent, folders, devices) are not asked about.
        if (HasScheme(output) || !QFileInfo(output).isFile())
            continue;
        // Without a terminal the first existing output refuses the whole command.
        if (!ask)
            return FileProblem{1, output.toStdString() +
                                      " exists; give -y (--overwrite) to replace it, or another output name"};
        std::fprintf(stderr, "vconv %s: %s exists. Replace it? [y/N] ", command,
                     output.toLocal8Bit().constData());
        std::fflush(stderr);
        char answer[16] = {};
        // Only an answer starting with y or Y replaces the file; an empty line, end of input or
        // anything else refuses, and the first refusal ends the questions for the remaining
        // outputs.
        const bool yes =
            std::fgets(answer, sizeof answer, stdin) != nullptr && (answer[0] == 'y' || answer[0] == 'Y');
        if (!yes)
            return FileProblem{1, output.toStdString() + " was not replaced"};
    }
    return std::nullopt;
}

} // namespace vc::cli
