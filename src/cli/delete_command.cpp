// vconv delete: removes a task, unfinished or finished, and on request its source and output.
#include "cli/commands.h"
#include "cli/console_tasks.h"

#include "tasks/av_task.h"
#include "tasks/task_locks.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace vc::cli {

// Exit codes: 0 deleted, 1 store refusal or a task busy elsewhere, 2 usage error or unknown id.
int RunDeleteCommand(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Replacing the program name makes the parser's help and error texts read "vconv delete".
    args[0] = "vconv delete";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Deletes task ID from the task list or the history (see `vconv tasks`, `vconv history`).\n"
        "Files stay unless asked: --source deletes the task's source file, --target its output\n"
        "(only a file the task wrote: a file that was at the target before an unfinished task\n"
        "stays). Temporary files that killed runs of the task left beside the target go.\n"
        "\n"
        "Exit codes: 0 deleted, 1 the store refused (the reason on stderr), 2 usage error or no\n"
        "such task.");
    parser.addPositionalArgument("ID", "the task to delete");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption source("source", "Also delete the source file.");
    const QCommandLineOption target("target", "Also delete the output file.");
    parser.addOptions({help, source, target});
    if (!parser.parse(args))
        return UsageError("delete", parser.errorText().toStdString());
    if (parser.isSet(help)) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        return UsageError("delete", "give one task ID");
    // ParseId rejects anything that is not a valid id, so "abc" or an empty argument is a usage
    // error with exit code 2.
    const auto id = ParseId(parser.positionalArguments().first());
    if (!id)
        return UsageError("delete",
                          "'" + parser.positionalArguments().first().toStdString() + "' is not a task id");
    try {
        ConsoleEvents view;
        TaskSession session(view, ConsoleSessionSetup());
        // FindAnyTask gives nullptr for an unknown id; that case is a usage error, not a store
        // failure.
        TAVTask* task = session.FindAnyTask(*id);
        if (!task)
            return UsageError("delete", "there is no task " + std::to_string(*id));
        // The target path is read before Delete runs, for the message printed afterwards.
        const QString output = task->Settings().TargetFile().trimmed();
        // True when --target was asked but the file will stay: the task did not write it
        // (TargetIsItsOwn is false) and a file is there. The note is printed after a successful
        // delete.
        const bool keep_output =
            parser.isSet(target) && !task->TargetIsItsOwn() && QFileInfo(output).isFile();
        task->Delete(parser.isSet(source), parser.isSet(target));
        if (keep_output)
            std::fprintf(stderr,
                         "vconv delete: %s was kept: task %lld did not finish, so that file is not its "
                         "output\n",
                         output.toLocal8Bit().constData(), static_cast<long long>(*id));
        return 0;
    } catch (const TaskBusyElsewhere& e) {
        std::fprintf(stderr,
                     "vconv delete: task %lld is converting in another running copy of the program; "
                     "stop it there first\n",
                     static_cast<long long>(e.TaskId()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv delete: %s\n", e.what());
        return 1;
    }
}

} // namespace vc::cli
