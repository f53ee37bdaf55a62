// vconv convert: one conversion with a TAVConverter, progress on stderr, Ctrl+C stops it cleanly.
#include "cli/commands.h"
#include "cli/console_tasks.h"
#include "cli/convert_checks.h"
#include "cli/convert_profile_options.h"
#include "cli/convert_task_run.h"
#include "cli/interrupts.h"

#include "engine/converter/converter.h"
#include "engine/media/format_helpers.h"
#include "model/settings/configuration.h"
#include "model/settings/thread_counts.h"
#include "platform/thread_sem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaProperty>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

namespace vc::cli {

namespace {

// The --help text shown above the option list; its exit codes are the ones RunConvertCommand
// returns: 0, 1 after a failed run, 2 from Usage, 130 after a stop.
const char* kDescription =
    "Converts or remuxes INPUT into OUTPUT.\n"
    "\n"
    "Without options the output format follows OUTPUT's extension and each stream is\n"
    "re-encoded with that format's default encoder; --copy keeps the streams as they are\n"
    "(a remux, fast and lossless). An output gets at most one video, one audio and one\n"
    "subtitle stream; --map chooses them. Progress goes to stderr: one line updated in\n"
    "place on a terminal, otherwise a plain line at most once a second.\n"
    "\n"
    "Ctrl+C stops the conversion and still finishes the output, so the part written so far\n"
    "plays; a second Ctrl+C ends the program at once.\n"
    "\n"
    "Exit codes: 0 done, 1 the conversion failed (the reason on stderr), 2 usage error,\n"
    "130 stopped by Ctrl+C.\n"
    "\n"
    "Examples:\n"
    "  vconv convert clip.mp4 -o clip.mkv --copy\n"
    "  vconv convert clip.mp4 -o part.mp4 --copy --start 2 --length 3\n"
    "  vconv convert film.mkv -o film.mp4 --copy --map 0=0 --map 0=2\n"
    "  vconv convert in.mpg -o out.mp4 --set VideoOptions.FrameWidth=320 --set VideoOptions.FrameHeight=240\n"
    "  vconv convert clip.mp4 -o ~/Videos --profile \"PSP AVC Video\" --text 'Hello: it\\'s me' --font "
    "DejaVuSans.ttf";

// "VideoOptions.FrameWidth=320" on the options object; an error text or empty.
std::string SetOptionProperty(QObject* root, const QString& assignment) {
    // An eq of 0 or below refuses both a text with no '=' and one that starts with it, such as
    // "=320", which has no path.
    const int eq = assignment.indexOf('=');
    if (eq <= 0)
        return "expected PATH=VALUE, got '" + assignment.toStdString() + "'";
    const QString path = assignment.left(eq).trimmed();
    const QString value = assignment.mid(eq + 1);
    const QStringList parts = path.split('.');
    QObject* object = root;
    // Every part but the last must name a property holding a QObject:
    // "VideoOptions.FrameWidth=320" steps from the root to its VideoOptions object and sets
    // FrameWidth there.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        QVariant sub = object->property(parts[i].toUtf8().constData());
        QObject* next = sub.value<QObject*>();
        if (!next)
            return "no option group '" + parts[i].toStdString() + "' in '" + path.toStdString() + "'";
        object = next;
    }
    const QMetaObject* meta = object->metaObject();
    // Qt matches property names exactly, so the last part of the path is case-sensitive.
    const int index = meta->indexOfProperty(parts.last().toUtf8().constData());
    if (index < 0)
        return "no option '" + path.toStdString() + "'";
    QMetaProperty prop = meta->property(index);
    QVariant v;
    bool ok = true;
    // An enum value is taken by its key first and then as a plain whole number, so either the
    // enumerator's name or its integer is accepted.
    if (prop.isEnumType()) {
        QMetaEnum e = prop.enumerator();
        int n = e.keyToValue(value.trimmed().toUtf8().constData(), &ok);
        if (!ok)
            n = value.trimmed().toInt(&ok);
        v = n;
    } else {
        switch (prop.metaType().id()) {
        case QMetaType::Bool: {
            // Only 1, 0, true and false (any case) are accepted; "yes" is refused rather than read
            // as false.
            const QString t = value.trimmed().toLower();
            ok = t == "1" || t == "0" || t == "true" || t == "false";
            v = (t == "1" || t == "true");
            break;
        }
        case QMetaType::Int: v = value.trimmed().toInt(&ok); break;
        case QMetaType::LongLong: v = value.trimmed().toLongLong(&ok); break;
        case QMetaType::Float: v = value.trimmed().toFloat(&ok); break;
        case QMetaType::Double: v = value.trimmed().toDouble(&ok); break;
        // A string value keeps its spaces untrimmed, unlike the numeric types.
        case QMetaType::QString: v = value; break;
        // Lists split at every comma, so an item cannot hold one; an empty value gives an empty
        // list, not a list of one empty item.
        case QMetaType::QStringList: v = value.isEmpty() ? QStringList() : value.split(','); break;
        // Properties of any other type are refused by name.
        default: return "option '" + path.toStdString() + "' cannot be set from the command line";
        }
    }
    if (!ok)
        return "'" + value.toStdString() + "' is not a valid value for " + path.toStdString();
    // A write the property refuses is reported without repeating the value.
    if (!prop.write(object, v))
        return "option '" + path.toStdString() + "' cannot be set";
    return {};
}

bool ParseSeconds(const QString& text, qint64* microseconds) {
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 9e12)
        return false;
    *microseconds = std::llround(seconds * 1000000.0);
    return true;
}

// "sharing", "broadcast", "off" or a whole number of LUFS ("-18"); nothing when it is none of them.
std::optional<int> ParseLoudness(const QString& text) {
    // Trimmed and compared in lower case, so "Sharing" works; any whole number passes unchecked
    // ("-18", but also "18") and is left to the bounds check on AudioOptions.LoudnessTarget, while
    // "-18.5" is refused.
    const QString t = text.trimmed().toLower();
    if (t == "sharing")
        return TAudioOptions::kLoudnessSharing;
    if (t == "broadcast")
        return TAudioOptions::kLoudnessBroadcast;
    if (t == "off")
        return 0;
    bool ok = false;
    const int lufs = t.toInt(&ok);
    return ok ? std::optional<int>(lufs) : std::nullopt;
}

// Every usage error here exits with 2 after the message and the help hint.
int Usage(const std::string& message) {
    std::fprintf(stderr, "vconv convert: %s\nTry 'vconv convert --help'.\n", message.c_str());
    return 2;
}

} // namespace

int RunConvertCommand(int argc, char** argv) {
    QStringList args;
    // Arguments are decoded from the local 8-bit encoding; args[0] becomes "vconv convert" so the
    // help text and parser errors show the command's full name.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    args[0] = "vconv convert";

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // A single dash followed by a word, such as "-output", is read as the long option rather than
    // a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addPositionalArgument("INPUT", "the file to convert (several for a multi-input conversion)",
                                 "INPUT...");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption output({"o", "output"}, "Write OUTPUT (repeat for several outputs).", "OUTPUT");
    const QCommandLineOption format(
        {"f", "format"},
        "Output container format (mp4, matroska, mpegts, avi, ...); default: from OUTPUT's extension.",
        "NAME");
    const QCommandLineOption input_format("input-format", "Read INPUT as this format instead of probing it.",
                                          "NAME");
    const QCommandLineOption copy("copy", "Copy video, audio and subtitle streams without re-encoding.");
    const QCommandLineOption vcodec("vcodec", "Video encoder by name (e.g. libx264, mpeg4).", "NAME");
    const QCommandLineOption acodec("acodec", "Audio encoder by name (e.g. aac, libmp3lame).", "NAME");
    const QCommandLineOption scodec("scodec", "Subtitle codec by name (decoder and encoder).", "NAME");
    const QCommandLineOption start(
        "start",
        "Start at this position of the input (seconds). A re-encoded output starts exactly there, every "
        "stream at 0; a copy (--copy) starts at the key frame at or before it.",
        "SECONDS");
    const QCommandLineOption length("length", "Write at most this many seconds.", "SECONDS");
    const QCommandLineOption map(
        "map",
        "Take the next output stream from input FILE, stream STREAM (both counted from 0). Give one --map "
        "per output stream, in the order video, audio, subtitle. An MP3 or FLAC output of a video also gets "
        "a cover picture (a video stream); --set VideoOptions.VideoDisable=1 leaves it out.",
        "FILE=STREAM");
    const QCommandLineOption set(
        "set",
        "Set any conversion option by its path, e.g. VideoOptions.FrameWidth=320, "
        "AudioOptions.AudioVolume=128, GrabOptions.InputSync=1; lists take comma-separated lines.",
        "PATH=VALUE");
    const QCommandLineOption codec_option(
        "codec-option", "A library option for codecs, formats or the scaler (e.g. g=15, preset=fast).",
        "NAME=VALUE");
    const QCommandLineOption metadata("metadata", "Write NAME=VALUE into the output's metadata (repeatable).",
                                      "NAME=VALUE");
    const QCommandLineOption vf("vf", "Video filter graph (libavfilter syntax).", "GRAPH");
    const QCommandLineOption af("af", "Audio filter graph (libavfilter syntax).", "GRAPH");
    const QCommandLineOption loudness(
        "loudness",
        "Normalise the loudness (EBU R128), measured in a first pass: sharing (-16 LUFS), broadcast "
        "(-23 LUFS), a level in LUFS, or off.",
        "TARGET");
    const QCommandLineOption target_size(
        "target-size",
        "Fit the output into this many megabytes (1 MB = 1,000,000 bytes): the video bit rate follows "
        "from the length converted, in two passes. 0 for none.",
        "MB");
    const QCommandLineOption threads(
        "threads",
        "Threads for each decoder and encoder, 0 to let the libraries choose (default: "
        "PerformanceOptions.ThreadCount of `vconv config`, which is 0 unless set).",
        "N");
    const QCommandLineOption drop_empty(
        "drop-empty-streams",
        "Leave a video or audio stream that gives no media (empty or undecodable) out of the output, "
        "with a warning, instead of failing the conversion; the other streams are kept. "
        "`vconv config set DropEmptyStreams=true` allows it for every conversion.");
    const QCommandLineOption verbose({"v", "verbose"},
                                     "Print the media libraries' log lines (warnings and errors).");
    const QCommandLineOption quiet({"q", "quiet"}, "Print no progress.");
    const QCommandLineOption overwrite(
        {"y", "overwrite"}, "Replace an OUTPUT that exists. Without it vconv asks on a terminal and "
                            "otherwise refuses.");
    const QCommandLineOption progress = ProgressOption();
    parser.addOptions({help,         output,    format,   input_format, copy,     vcodec,
                       acodec,       scodec,    start,    length,       map,      set,
                       codec_option, metadata,  vf,       af,           threads,  verbose,
                       quiet,        overwrite, progress, drop_empty,   loudness, target_size});
    const ProfileFilterOptions profile_filter_options;
    parser.addOptions(profile_filter_options.All());
    const ConvertTaskOptions task_options;
    parser.addOptions(task_options.All());
    // Parse errors, such as an unknown option or a missing value, end as usage errors with exit
    // code 2.
    if (!parser.parse(args))
        return Usage(parser.errorText().toStdString());
    if (parser.isSet(help)) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    }
    std::string style_error;
    // The progress style is settled before the configuration is loaded, so a bad choice ends the
    // command first.
    const auto style = ChosenProgressStyle(parser, progress, quiet, style_error);
    if (!style)
        return Usage(style_error);
    const ConfigurationScope configuration; // loaded now, saved when the command ends
    QStringList inputs = parser.positionalArguments();
    QStringList outputs = parser.values(output);
    DvdSource dvd;
    if (const std::string error =
            PrepareDvdSource(parser, task_options, profile_filter_options, inputs, outputs, dvd);
        !error.empty())
        return Usage(error);
    // The emptiness checks come after the DVD preparation, which receives both lists.
    if (inputs.isEmpty())
        return Usage("no INPUT given");
    if (outputs.isEmpty())
        return Usage("no OUTPUT given (-o OUTPUT)");

    TAVConverter converter;
    TAVConvertOptions* o = converter.ConvertOptions();
    // The configured thread count (0: the libraries choose for this machine), as the wizards do.
    o->SetThreadCount(ConversionThreadCount(AVConfiguration().PerformanceOptions()->ThreadCount()));
    // A profile and the filter options first, as a wizard prepares them; explicit options below
    // then override what the profile wrote.
    if (const std::string error = ApplyProfileAndFilters(parser, profile_filter_options, inputs, outputs, o);
        !error.empty())
        return Usage(error);
    // Options are written to `o` in this order and a later write replaces an earlier one: the
    // profile first, then the switches below, and --set last, so --set overrides both.
    if (parser.isSet(format))
        o->SetOutputFormat(parser.value(format));
    // Set even when not given, as an empty name; CheckConvertFiles reads it back to decide whether
    // inputs are files.
    o->SetInputFormat(parser.value(input_format));
    if (parser.isSet(copy)) {
        o->VideoOptions()->SetVideoStreamCopy(true);
        o->AudioOptions()->SetAudioStreamCopy(true);
        o->SubtitleOptions()->SetSubtitleStreamCopy(true);
    }
    if (parser.isSet(vcodec))
        o->VideoOptions()->SetEncoderVideoCodecName(parser.value(vcodec));
    if (parser.isSet(acodec))
        o->AudioOptions()->SetEncoderAudioCodecName(parser.value(acodec));
    if (parser.isSet(scodec))
        o->SubtitleOptions()->SetSubtitleCodecName(parser.value(scodec));
    // `us` is shared by --start and --length; each parsed value is stored before the next parse
    // overwrites it.
    qint64 us = 0;
    if (parser.isSet(start)) {
        if (!ParseSeconds(parser.value(start), &us))
            return Usage("--start wants seconds, got '" + parser.value(start).toStdString() + "'");
        o->SetStartTime(us);
    }
    if (parser.isSet(length)) {
        if (!ParseSeconds(parser.value(length), &us))
            return Usage("--length wants seconds, got '" + parser.value(length).toStdString() + "'");
        o->SetRecordingTime(us);
    }
    // Always set, to an empty list when no --map is given.
    o->SetStreamMaps(parser.values(map));
    if (parser.isSet(drop_empty))
        o->SetDropEmptyStreams(true);
    // Each --codec-option line is appended to the lines already there (those of a profile
    // included) rather than replacing them; the first line without '=' ends the command.
    for (const QString& line : parser.values(codec_option)) {
        if (!line.contains('='))
            return Usage("--codec-option wants NAME=VALUE, got '" + line.toStdString() + "'");
        QStringList lines = o->CodecOptions();
        lines << line;
        o->SetCodecOptions(lines);
    }
    for (const QString& line : parser.values(metadata)) {
        if (!line.contains('='))
            return Usage("--metadata wants NAME=VALUE, got '" + line.toStdString() + "'");
        QStringList lines = o->MetaData();
        lines << line;
        o->SetMetaData(lines);
    }
    // The --vf graph goes in front of the graph the filter options built, joined by a comma, so it
    // runs first: --vf "hflip" with a built "scale=320:240" gives "hflip,scale=320:240". --af
    // instead replaces the audio graph.
    if (parser.isSet(vf)) {
        const QString built = o->FilterOptions()->VideoFilters(); // from the filter options
        o->FilterOptions()->SetVideoFilters(built.isEmpty() ? parser.value(vf)
                                                            : parser.value(vf) + ',' + built);
    }
    if (parser.isSet(af))
        o->FilterOptions()->SetAudioFilters(parser.value(af));
    if (parser.isSet(loudness)) {
        const auto target = ParseLoudness(parser.value(loudness));
        if (!target)
            return Usage("--loudness wants sharing, broadcast, off or a level in LUFS, got '" +
                         parser.value(loudness).toStdString() + "'");
        o->AudioOptions()->SetLoudnessTarget(*target);
    }
    if (parser.isSet(target_size)) {
        bool ok = false;
        const double mb = parser.value(target_size).trimmed().toDouble(&ok);
        // 0 means no target; a negative, non-finite or above-1e9 value is refused. "1.5" becomes
        // 1500000 bytes.
        if (!ok || !std::isfinite(mb) || mb < 0 || mb > 1e9)
            return Usage("--target-size wants megabytes, got '" + parser.value(target_size).toStdString() +
                         "'");
        o->VideoOptions()->SetTargetSize(std::llround(mb * 1e6));
        // Only a positive size clears the quality factor; 0 leaves whatever factor the profile
        // set.
        if (mb > 0)
            o->VideoOptions()->SetConstantRateFactor(-1); // a size, not a quality
    }
    if (parser.isSet(threads)) {
        bool ok = false;
        // No range check here; the bounds check below names --threads for a value out of range.
        const int n = parser.value(threads).toInt(&ok);
        if (!ok)
            return Usage("--threads wants a number, got '" + parser.value(threads).toStdString() + "'");
        o->SetThreadCount(n);
    }
    // The first failing assignment ends the command; earlier ones have already been written to the
    // options.
    for (const QString& assignment : parser.values(set)) {
        const std::string error = SetOptionProperty(o, assignment);
        if (!error.empty())
            return Usage("--set: " + error);
    }
    // Each pair maps a property path to the switch that sets it, so a value out of bounds is
    // reported under the name the user typed.
    if (const std::string error = OutOfBoundsError(*o, parser.values(set),
                                                   {{"StartTime", "--start"},
                                                    {"RecordingTime", "--length"},
                                                    {"ThreadCount", "--threads"},
                                                    {"AudioOptions.LoudnessTarget", "--loudness"}});
        !error.empty())
        return Usage(error);
    // Problems with exit code 2 are usage errors and get the help hint; those with code 1 are
    // printed without it.
    if (const auto problem = CheckConvertFiles(inputs, outputs, o->InputFormat())) {
        if (problem->exit_code == 2)
            return Usage(problem->message);
        std::fprintf(stderr, "vconv convert: %s\n", problem->message.c_str());
        return problem->exit_code;
    }
    // Runs after the file checks, so an input's duration is read only once it is known to exist
    // and be readable.
    if (const std::string error = StartPastEndError(*o, inputs); !error.empty())
        return Usage(error);
    // Asked last, so the user is only questioned once every other check has passed.
    if (const auto problem = CheckOverwrites(outputs, parser.isSet(overwrite), "convert")) {
        std::fprintf(stderr, "vconv convert: %s\n", problem->message.c_str());
        return problem->exit_code;
    }
    converter.SetInputFiles(inputs);
    converter.SetOutputFiles(outputs);

    // Through the task list and the history unless --no-history.
    if (const auto code =
            RunConvertAsTask(parser, task_options, profile_filter_options, converter, dvd, *style))
        return *code;

    // The direct run below is reached only when RunConvertAsTask returned no exit code.
    const bool show_progress = *style == ProgressStyle::Text;
    const bool json = *style == ProgressStyle::Json;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    if (parser.isSet(verbose)) {
        // DirectConnection prints each log line in the thread that emits it, at once; this
        // function waits in WaitForIdle and runs no event loop.
        QObject::connect(
            &converter, &TAVConverter::OnLog, &converter,
            [](int, const QString& log) { std::fprintf(stderr, "%s", log.toLocal8Bit().constData()); },
            Qt::DirectConnection);
    }
    bool failed_to_open = false;
    bool stopped = false;
    // An error signal marks the run as failed even if LastError stays empty; this flag and
    // `stopped` choose the exit code after the wait.
    QObject::connect(&converter, &TAVConverter::OnError, &converter,
                     [&](const QString&) { failed_to_open = true; });
    QObject::connect(&converter, &TAVConverter::OnStopped, &converter, [&] { stopped = true; });

    // The slot pool shared with the desktop program and other vconv runs; without it the
    // conversion simply runs.
    std::unique_ptr<TSemaphore> sem;
    // A pool that cannot be opened is not fatal: `sem` stays null and Start receives a null
    // pointer.
    try {
        // The pool every other command takes (VCONV_SLOT_POOL and VCONV_SLOT_COUNT included).
        const TaskSessionSetup pool = ConsoleSessionSetup();
        sem = OpenNamedSemaphore(pool.slot_pool, pool.slot_count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv: running without the conversion-slot pool: %s\n", e.what());
    }

    FollowInterrupts(true); // a second Ctrl+C ends the program (interrupts.h)

    // The watchdog's bound, from the settings (their default without a settings file).
    if (QFileInfo::exists(TAVConfiguration::GetConfigFile()))
        AVConfiguration().LoadAtStartup();
    // The setting is in seconds and the converter's field in milliseconds: 30 becomes 30000.
    converter.StallTimeoutMs = AVConfiguration().PerformanceOptions()->StallTimeout() * 1000;
    converter.DropEmptyStreams = AVConfiguration().DropEmptyStreams();
    converter.Start(sem.get());
    // Starting two seconds back makes the first plain line due at the first tick instead of a
    // second later.
    auto last_print = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    bool printed_in_place = false;
    auto progress_line = [&] {
        // snprintf cuts a line longer than 159 characters instead of overflowing the buffer.
        char line[160];
        std::snprintf(line, sizeof line, "%3d%%  %.1f kbit/s  elapsed %s  remaining %s", converter.Progress(),
                      converter.Bitrate(), FormatSeconds(converter.ElapsedSeconds()).c_str(),
                      FormatSeconds(converter.RemainingSeconds()).c_str());
        return std::string(line);
    };
    QString json_state;
    // -1 is no percentage, so any real reading counts as a change.
    int json_percent = -1;
    auto json_line = [&](const QString& state) {
        PrintJsonProgress(std::nullopt, state, FiguresOf(&converter));
        json_state = state;
        json_percent = converter.Progress();
        last_print = std::chrono::steady_clock::now();
    };
    // Each call waits up to 200 ms on a terminal and 250 ms otherwise, returning false while the
    // conversion is still busy; the body runs between waits.
    while (!converter.WaitForIdle(terminal ? 200 : 250)) {
        if (Interrupted())
            converter.Stop(); // repeated: a run still opening its files takes it once it runs
        const auto now = std::chrono::steady_clock::now();
        if (json) {
            const TAVConverter::TAVConverterState state = converter.State();
            // Idle and any state not listed show as "opening", since the loop only runs while the
            // converter is busy.
            const QString name = state == TAVConverter::cvRunning    ? "running"
                                 : state == TAVConverter::cvWaiting  ? "waiting"
                                 : state == TAVConverter::cvPaused   ? "paused"
                                 : state == TAVConverter::cvStopping ? "stopping"
                                                                     : "opening";
            // A JSON line goes out when the state or percentage changes, or after a second with
            // none, so a running conversion reports at least once a second.
            if (name != json_state || converter.Progress() != json_percent ||
                now - last_print >= std::chrono::seconds(1))
                json_line(name);
            continue;
        }
        // Text progress starts only once the converter has left idle; --quiet and JSON both skip
        // it.
        if (!show_progress || converter.State() == TAVConverter::cvIdle)
            continue;
        if (terminal) {
            // "\r" returns to the start of the line and "\033[K" clears what is left, so a shorter
            // line leaves no tail of the longer one before it.
            std::fprintf(stderr, "\r%s\033[K", progress_line().c_str());
            printed_in_place = true;
        } else if (now - last_print >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "%s\n", progress_line().c_str());
            last_print = now;
        }
    }
    // One last in-place line with the final figures, ending the line so later messages start on a
    // fresh one.
    if (printed_in_place)
        std::fprintf(stderr, "\r%s\033[K\n", progress_line().c_str());

    // A stop signal counts as stopped, and so does a Ctrl+C run that ended without any error; both
    // give 130, checked before failure so an interrupted clean run is never reported as failed.
    if (stopped || (Interrupted() && converter.LastError().empty() && !failed_to_open)) {
        if (json)
            json_line("stopped");
        std::fprintf(stderr, "Stopped; the output written so far is finished and playable.\n");
        return 130;
    }
    // Either an error signal or a recorded last error gives exit code 1.
    if (failed_to_open || !converter.LastError().empty()) {
        if (json)
            json_line("failed");
        return 1; // the reason went to stderr as the error message
    }
    if (json)
        json_line("finished");
    // Every output is named, joined by ", ".
    if (show_progress)
        std::fprintf(stderr, "Done: %s\n", outputs.join(", ").toLocal8Bit().constData());
    return 0;
}

} // namespace vc::cli
