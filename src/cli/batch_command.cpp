// vconv batch: many files with one profile into one folder, one task per file, run under the
// conversion-slot limit and followed in a live table until all are done.
#include "cli/commands.h"
#include "cli/console_tasks.h"
#include "cli/convert_checks.h"
#include "cli/convert_profile_options.h"

#include "engine/options/option_bounds.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "model/settings/thread_counts.h"
#include "platform/error.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/batch_plan.h"
#include "tasks/task_locks.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace vc::cli {

namespace {

const char* kDescription =
    "Converts every FILE with the catalogue profile DESCRIPTION into FOLDER, one task per file.\n"
    "\n"
    "Each output is named after its source with the profile's extension. The tasks are added to\n"
    "the task list (see `vconv tasks`) and run as conversion slots become free, shared with every\n"
    "other running copy of the program; a finished task moves into the history category\n"
    "(--category, default the root). A table of the tasks shows status, progress, bit rate,\n"
    "elapsed and remaining time until all are done. Without -o the category's folder is used.\n"
    "\n"
    "Two runs never write one file: a FILE listed twice, two FILEs of one name from different\n"
    "folders, or an output another unfinished task writes are refused, unless --number gives the\n"
    "later one a numbered name (clip (2).mp4).\n"
    "\n"
    "Ctrl+C stops the tasks; they stay in the task list, failed, and `vconv start ID` runs one\n"
    "again.\n"
    "\n"
    "Exit codes: 0 all done, 1 a task failed (the reason on stderr), 2 usage error,\n"
    "130 stopped by Ctrl+C.\n"
    "\n"
    "Example:\n"
    "  vconv batch --profile \"MPEG-4 Video (*.mp4)\" --profile-category MP4 -o ~/Videos a.avi b.mov c.mkv";

} // namespace

int RunBatchCommand(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // argv[0] is replaced so that help and parser errors name the program as "vconv batch".
    args[0] = "vconv batch";

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // A single dash followed by a word is read as a long option, so -profile works like --profile.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addPositionalArgument("FILE", "the files to convert", "FILE...");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption output({"o", "output"}, "The output folder (made when missing).", "FOLDER");
    const QCommandLineOption category(
        "category", "File the finished tasks under history category ID (see `vconv categories`).", "ID");
    const QCommandLineOption quiet({"q", "quiet"}, "Show no table.");
    const QCommandLineOption number(
        "number", "Write a file whose output is taken (by another FILE or another unfinished task) to a "
                  "numbered name, clip (2).mp4, instead of refusing the batch.");
    const QCommandLineOption overwrite({"y", "overwrite"},
                                       "Replace outputs that exist. Without it vconv asks on a terminal and "
                                       "otherwise refuses.");
    const QCommandLineOption progress = ProgressOption();
    parser.addOptions({help, output, category, quiet, number, overwrite, progress});
    const ProfileFilterOptions profile_filter_options;
    // The profile and filter options come from a shared helper and are registered alongside the
    // batch's own options.
    parser.addOptions(profile_filter_options.All());
    if (!parser.parse(args))
        return UsageError("batch", parser.errorText().toStdString());
    if (parser.isSet(help)) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    }
    std::string style_error;
    // The progress style is resolved from --progress and --quiet together; an empty result means
    // they conflict, and style_error says how.
    const auto style = ChosenProgressStyle(parser, progress, quiet, style_error);
    if (!style)
        return UsageError("batch", style_error);
    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError("batch", "no FILE given");
    if (!parser.isSet(profile_filter_options.profile))
        return UsageError("batch", "no profile given (--profile DESCRIPTION; `vconv profiles` lists them)");
    // Without --category, finished tasks are filed under the root category.
    int category_id = TPersistentManager::kRootCategoryId;
    if (parser.isSet(category)) {
        const auto id = ParseId(parser.value(category));
        if (!id)
            return UsageError("batch", "--category wants a category id, got '" +
                                           parser.value(category).toStdString() + "'");
        category_id = static_cast<int>(*id);
    }
    // Each FILE must be an existing regular file, and a failure here exits with 1, not the usage
    // code 2. Each accepted FILE is replaced by its absolute path, so later steps no longer depend
    // on the working folder.
    for (QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile()) {
            std::fprintf(stderr, "vconv batch: '%s' is not a file\n", file.toLocal8Bit().constData());
            return 1;
        }
        file = info.absoluteFilePath();
    }

    try {
        ConsoleEvents view;
        // The category is looked up in the store before anything else, so an unknown id is a usage
        // error and no task is made.
        TaskSession session(view, ConsoleSessionSetup());
        const auto stored_category = session.Store().LoadCategory(category_id);
        if (!stored_category)
            return UsageError("batch", "there is no category " + std::to_string(category_id) +
                                           " (`vconv categories` lists them)");
        // An -o folder takes precedence over the folder stored with the category. For example, a
        // category with folder /v/c and "-o out" gives out.
        QString folder = parser.isSet(output) ? parser.value(output) : stored_category->Path;
        if (folder.trimmed().isEmpty())
            return UsageError("batch", "no output folder (-o FOLDER)");
        // The wizard leaves a missing folder to the run, where every task would fail on it.
        if (!QDir().mkpath(folder))
            throw Error("Cannot create the output folder " + folder.toStdString());
        // The folder is made absolute only after mkpath, so a relative -o is resolved against the
        // current folder once and for all.
        folder = QDir(folder).absolutePath();

        TConversionSettings request;
        TAVConvertOptions* options = request.ConvertOptions();
        QStringList no_outputs; // the runner names each output
        ChosenProfile profile;
        // The profile and filters are written into options, and the chosen description and
        // extension are written into profile. A non-empty string is the reason for refusing.
        if (const std::string error =
                ApplyProfileAndFilters(parser, profile_filter_options, files, no_outputs, options, &profile);
            !error.empty())
            return UsageError("batch", error);
        // The single-file count was set before the profile's Apply; a profile that fixes its own
        // count (image sequences) keeps it.
        const int configured = AVConfiguration().PerformanceOptions()->ThreadCount();
        // The count is replaced only while it still equals the single-file value derived from the
        // configured count. The batch value then depends on the configured count, the processors,
        // the number of files and the slot limit.
        if (options->ThreadCount() == ConversionThreadCount(configured))
            options->SetThreadCount(
                BatchThreadCount(configured, QThread::idealThreadCount(), static_cast<int>(files.size()),
                                 SimultaneousConversionsLimit(
                                     AVConfiguration().PerformanceOptions()->SimultaneousConversions(),
                                     ConsoleSessionSetup().slot_count)));
        // The bounds are checked after the thread count is settled, so the final value is what
        // gets validated.
        if (const auto problem = FindOptionOutOfBounds(*options))
            return UsageError("batch",
                              DescribeOutOfBounds(*problem, "the profile's " + problem->path.toStdString()));

        request.SetSourceFiles(files);
        request.SetSourceType(TConversionSettings::stFile);
        request.SetTargetFolder(folder);
        // Only the profile's extension is passed as the target. Each output's name is planned per
        // source, inside the folder set above.
        request.SetTargetFile(profile.extension);
        request.SetProfile(profile.description);
        request.SetCategoryId(category_id);

        // Two runs writing one file would ruin it (the same file listed twice, files of one name
        // from different folders, an output another task writes): refused before anything starts,
        // or numbered when asked.
        const std::vector<TBatchItem> plan = PlanBatch(
            request, &session.Locks(), parser.isSet(number) ? BatchClashes::Number : BatchClashes::Keep);
        // Without --number, the first clashing item refuses the whole batch before any task
        // exists. The message suggests the name numbered 2 or the next free number.
        if (!parser.isSet(number))
            for (const TBatchItem& item : plan)
                if (item.clash != TBatchItem::Clash::None)
                    return UsageError("batch", DescribeClash(item).toStdString() +
                                                   "; --number writes it to " +
                                                   NumberedName(item.planned, 2).toStdString() +
                                                   " or the next free number");
        // The targets come from the plan, so the overwrite check sees the numbered names where
        // --number renamed them.
        QStringList targets;
        for (const TBatchItem& item : plan)
            targets << item.target;
        // -y lets existing outputs be replaced. Otherwise CheckOverwrites supplies both the
        // message and the exit code to stop with.
        if (const auto problem = CheckOverwrites(targets, parser.isSet(overwrite), "batch")) {
            std::fprintf(stderr, "vconv batch: %s\n", problem->message.c_str());
            return problem->exit_code;
        }

        std::vector<TAVTask*> tasks;
        int not_started = 0;
        // Each planned file yields one entry. One that could not start is reported and counted,
        // and the rest of the batch still runs.
        for (const TBatchStart& started : session.NewBatch(request, plan)) {
            if (!started.task) {
                ++not_started;
                std::fprintf(stderr, "vconv batch: %s: %s\n", started.source.toLocal8Bit().constData(),
                             started.error.c_str());
                continue;
            }
            tasks.push_back(started.task);
            // Only the text style announces each task id; the table and quiet styles print nothing
            // here.
            if (*style == ProgressStyle::Text)
                std::fprintf(stderr, "Task %lld: %s -> %s\n", static_cast<long long>(started.task->ID()),
                             started.source.toLocal8Bit().constData(),
                             started.task->Settings().TargetFile().toLocal8Bit().constData());
        }
        const int code = FollowTasks(session, tasks, *style);
        // A file that never started turns an otherwise clean run into exit 1. Any non-zero code
        // from FollowTasks, such as 130 for Ctrl+C, is returned as it is.
        return code == 0 && not_started > 0 ? 1 : code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv batch: %s\n", e.what());
        // A store failure or a folder that cannot be made exits with 1.
        return 1;
    }
}

} // namespace vc::cli
