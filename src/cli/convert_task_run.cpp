/*
 * Validates the convert command's --dvd options against the disc's own title list and turns them
 * into a registered DVD stream, finished output names and a filled DvdSource. It also files a
 * conversion of one input into one output as a task in the history, then follows that task to its
 * end. PrepareDvdSource runs first and replaces the inputs with the stream's URL, so the converter
 * reads the disc like any other input. RunConvertAsTask later reads the prepared converter's file
 * lists and copies the DvdSource fields into the task's settings. ConfigurationScope keeps the
 * application settings loaded for its lifetime and writes them back when it ends.
 */
#include "cli/convert_task_run.h"

#include "cli/console_tasks.h"
#include "cli/convert_profile_options.h"

#include "engine/converter/converter.h"
#include "engine/dvd/dvd_info.h"
#include "engine/dvd/dvd_stream.h"
#include "engine/probe/media_formats.h"
#include "engine/streams/stream_source.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_list.h"
#include "model/profiles/user_profiles.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "platform/optical_drives.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/task_tree.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace vc::cli {

// Loading here and saving in the destructor ties the settings to the scope, so a command that
// returns early on any path still writes them back.
ConfigurationScope::ConfigurationScope() {
    AVConfiguration().LoadAtStartup();
}

// A failed save only prints a warning: an exception leaving a destructor would call std::terminate
// and end the program.
ConfigurationScope::~ConfigurationScope() {
    try {
        AVConfiguration().Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv: the settings were not saved: %s\n", e.what());
    }
}

// The defaulted constructor and destructor sit in this file, where the included engine headers
// make TStreamRegistration a complete type for the registration member to destroy.
DvdSource::DvdSource() = default;
DvdSource::~DvdSource() = default;

namespace {

// Trims blanks and accepts only a whole positive number. " 3 " gives 3, while "0", "-2" and "3a"
// give nullopt.
std::optional<int> PositiveNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Returns an empty string when --dvd is absent or everything succeeded. Otherwise it returns the
// message for the user, and the caller stops. The inputs are replaced only after the stream is
// registered.
std::string PrepareDvdSource(const QCommandLineParser& parser, const ConvertTaskOptions& o,
                             const ProfileFilterOptions& profile_options, QStringList& inputs,
                             QStringList& outputs, DvdSource& dvd) {
    // Without --dvd, the title, chapter and angle options have nothing to apply to, so they are
    // refused rather than ignored.
    if (!parser.isSet(o.dvd)) {
        if (parser.isSet(o.title) || parser.isSet(o.chapters) || parser.isSet(o.angle))
            return "--title, --chapters and --angle go with --dvd";
        return {};
    }
    // The disc becomes the only input, so a positional INPUT would compete with it.
    if (!inputs.isEmpty())
        return "give either INPUT or --dvd PATH, not both";
    // A title is required; no title is picked by default.
    if (!parser.isSet(o.title))
        return "--dvd needs --title N (`vconv dvd info PATH` lists the titles)";
    const auto title = PositiveNumber(parser.value(o.title));
    if (!title)
        return "--title wants a title number from 1, got '" + parser.value(o.title).toStdString() + "'";
    // Without --angle, the first angle is used.
    int angle = 1;
    if (parser.isSet(o.angle)) {
        const auto n = PositiveNumber(parser.value(o.angle));
        if (!n)
            return "--angle wants a number from 1, got '" + parser.value(o.angle).toStdString() + "'";
        angle = *n;
    }
    // The path is made absolute so that the disc info, the volume lookup, the stream and the task
    // settings all name the same drive, whatever the working directory is.
    const QString drive = QFileInfo(parser.value(o.dvd)).absoluteFilePath();
    int chapter_count = 0;
    int angle_count = 1;
    // Titles are matched by TitleNumber rather than by list position. A matched title reporting no
    // angles counts as having one. Opening the disc info can throw, and its reason is returned
    // with the drive appended.
    try {
        const TDvdInfo info(drive.toStdString());
        for (int i = 0; i < info.TitleCount(); ++i)
            if (info.Titles(i)->TitleNumber() == *title) {
                chapter_count = info.Titles(i)->ChapterCount();
                angle_count = std::max(1, info.Titles(i)->AngleCount());
            }
    } catch (const std::exception& e) {
        return std::string(e.what()) + ": " + drive.toStdString();
    }
    // chapter_count stays 0 when no title matched, which is how a missing title shows up.
    if (chapter_count < 1)
        return drive.toStdString() + " has no title " + std::to_string(*title) +
               " (`vconv dvd info` lists them)";
    if (angle > angle_count)
        return "title " + std::to_string(*title) + " has " + std::to_string(angle_count) + " angle(s)";
    // Without --chapters, the whole title is taken: chapter 1 through chapter_count.
    int first = 1;
    int last = chapter_count;
    if (parser.isSet(o.chapters)) {
        // Accepts "A-B" or a single "A", which stands for A-A. With 12 chapters, "3-5" gives 3 to
        // 5 and "4" gives 4 to 4. "5-3", "0-2", "3-13" and "1-2-3" are refused.
        const QStringList parts = parser.value(o.chapters).split('-');
        const auto a = PositiveNumber(parts.value(0));
        const auto b = parts.size() == 2 ? PositiveNumber(parts.value(1)) : a;
        if (parts.size() > 2 || !a || !b || *a > *b || *b > chapter_count)
            return "--chapters wants A-B within 1-" + std::to_string(chapter_count) + ", got '" +
                   parser.value(o.chapters).toStdString() + "'";
        first = *a;
        last = *b;
    }

    dvd.drive = drive;
    dvd.title = *title;
    dvd.first_chapter = first;
    dvd.last_chapter = last;
    dvd.angle = angle;
    // An empty label later falls back to "DVD" in output names.
    dvd.volume = QString::fromStdString(VolumeLabel(drive.toStdString()));
    // Building the stream can throw; the error is reported with the drive, the same way as a
    // failure to read the disc info.
    try {
        dvd.registration = std::make_unique<TStreamRegistration>(std::make_shared<TDvdStream>(
            drive.toStdString(), *title, angle, first, last, TDvdStream::Edges::RangeSound));
    } catch (const std::exception& e) {
        return std::string(e.what()) + ": " + drive.toStdString();
    }
    // The registration's URL becomes the only input, so the converter reads the disc through the
    // registered stream.
    inputs = {QString::fromStdString(dvd.registration->Url())};

    // An output folder gets the disc's name: VOLUME_TITLE with the profile's extension.
    if (outputs.isEmpty())
        outputs = {AVConfiguration().OutputFolder()};
    // Only outputs that are existing folders, or that end in '/', are renamed. Example: volume
    // MOVIE, title 2 and a profile extension give out/MOVIE_2 followed by that extension. A file
    // path is left exactly as given.
    for (QString& out : outputs) {
        if (!QFileInfo(out).isDir() && !out.endsWith('/'))
            continue;
        // The file name needs an extension, and only a chosen profile supplies one.
        if (!parser.isSet(profile_options.profile))
            return "with --dvd and an output folder, give --profile (its extension completes the name) or -o "
                   "FILE";
        // The catalogue is loaded from the user profiles file once for each folder output; a
        // lookup failure returns FindProfileByName's error text.
        const auto catalogue = LoadCatalogue(UserProfilesPath());
        std::string error;
        const TAVProfile* profile = FindProfileByName(*catalogue, parser.value(profile_options.profile),
                                                      parser.value(profile_options.profile_category), &error);
        if (!profile)
            return error;
        // Creates the folder, with any missing parents, when only a trailing '/' named it.
        QDir().mkpath(out);
        const QString label = dvd.volume.isEmpty() ? QStringLiteral("DVD") : dvd.volume;
        out = QDir(out).filePath(QString::asprintf("%s_%d", label.toUtf8().constData(), *title) +
                                 profile->Extension());
    }
    return {};
}

// Returns nullopt when the conversion should run directly instead of as a task: with --no-history,
// or when there is not exactly one input and one output. Otherwise it returns the exit code of a
// usage error or of following the task.
std::optional<int> RunConvertAsTask(const QCommandLineParser& parser, const ConvertTaskOptions& o,
                                    const ProfileFilterOptions& profile_options, TAVConverter& prepared,
                                    const DvdSource& dvd, ProgressStyle style) {
    if (parser.isSet(o.no_history)) {
        if (parser.isSet(o.category))
            return UsageError("convert",
                              "--category files a task in the history; it does not go with --no-history");
        return std::nullopt;
    }
    const QStringList inputs = prepared.InputFiles();
    const QStringList outputs = prepared.OutputFiles();
    // Several inputs or outputs never become a task; --category is refused there because it would
    // have nothing to file.
    if (inputs.size() != 1 || outputs.size() != 1) {
        if (parser.isSet(o.category))
            return UsageError(
                "convert", "a task converts one INPUT into one OUTPUT; --category does not go with several");
        return std::nullopt;
    }
    // Without --category, the task goes under the root category.
    int category_id = TPersistentManager::kRootCategoryId;
    if (parser.isSet(o.category)) {
        const auto id = ParseId(parser.value(o.category));
        if (!id)
            return UsageError("convert", "--category wants a category id, got '" +
                                             parser.value(o.category).toStdString() + "'");
        category_id = static_cast<int>(*id);
    }
    try {
        ConsoleEvents view;
        TaskSession session(view, ConsoleSessionSetup());
        // Checking the id in the task tree makes an unknown category a usage error before any task
        // is created.
        if (!session.Tree().FindCategory(category_id))
            return UsageError("convert", "there is no category " + std::to_string(category_id) +
                                             " (`vconv categories` lists them)");

        TConversionSettings request;
        const QString input = inputs.first();
        // For a disc, the source file is the stream URL, and the drive, title, chapter range,
        // angle and volume come from the DvdSource filled by PrepareDvdSource.
        if (dvd.registration) {
            request.SetSourceFiles({input});
            request.SetSourceType(TConversionSettings::stDvd);
            request.SetDvdDriver(dvd.drive);
            request.SetDvdTitle(dvd.title);
            request.SetDvdChapter(dvd.first_chapter);
            request.SetDvdThrough(dvd.last_chapter);
            request.SetDvdAngle(dvd.angle);
            request.SetDvdVolume(dvd.volume);
        } else {
            // A device's or generator's input ("lavfi": "testsrc=...") is no path: kept as given.
            const bool path = !input.startsWith("stream:") &&
                              !InputFormatReadsNoFile(prepared.ConvertOptions()->InputFormat().toStdString());
            request.SetSourceFiles({path ? QFileInfo(input).absoluteFilePath() : input});
            request.SetSourceType(TConversionSettings::stFile);
        }
        request.SetTargetFile(QFileInfo(outputs.first()).absoluteFilePath());
        request.SetProfile(parser.value(profile_options.profile));
        request.SetCategoryId(category_id);
        request.SetConvertOptions(prepared.ConvertOptions());

        // In text style the task's id and the target stored in its settings are announced first;
        // FollowTasks then runs the task and gives the exit code.
        TAVTask* task = session.NewConversion(request);
        if (style == ProgressStyle::Text)
            std::fprintf(stderr, "Task %lld: %s -> %s\n", static_cast<long long>(task->ID()),
                         input.toLocal8Bit().constData(),
                         task->Settings().TargetFile().toLocal8Bit().constData());
        return FollowTasks(session, {task}, style);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv convert: %s\n", e.what());
        return 1;
    }
}

} // namespace vc::cli
