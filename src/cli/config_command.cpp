// vconv config: shows the application settings (Config.Xml) and changes them.
#include "cli/commands.h"

#include "engine/options/option_bounds.h"
#include "model/settings/configuration.h"
#include "model/settings/thread_counts.h"
#include "platform/process_priority.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace vc::cli {

namespace {

constexpr const char* kUsage =
    "Usage: vconv config [set NAME=VALUE...]\n"
    "\n"
    "Without arguments, prints where the settings file is and the settings in it (the file is\n"
    "created with the default settings on first use).\n"
    "\n"
    "set NAME=VALUE changes settings and saves them. Names (letter case does not matter):\n"
    "  OutputFolder                     default output folder of the wizards\n"
    "  ShowAlert                        show an alert when a conversion completes (true/false)\n"
    "  ShutdownWhenDone                 power off when the last conversion ends (true/false)\n"
    "  DropEmptyStreams                 leave out a video or audio stream that gave no media, with\n"
    "                                   a warning, instead of failing the conversion (true/false)\n"
    "  PerformanceOptions.ThreadCount   encoder threads per conversion, 0 (automatic) to 32\n"
    "  PerformanceOptions.ThreadPrority process priority, 0 idle, 1 below normal, 2 normal,\n"
    "                                   3 above normal, 4 high, 5 realtime\n"
    "  PerformanceOptions.StallTimeout  seconds a conversion may read and write nothing before it\n"
    "                                   is ended as failed (damaged input), 0 (no bound) to 86400\n"
    "  PerformanceOptions.SimultaneousConversions\n"
    "                                   conversions run at once by vconv batch and the desktop\n"
    "                                   program, 0 (automatic: one per processor, at least 2)\n"
    "                                   or 1 to twice the processors\n"
    "Booleans take true/false, yes/no, on/off or 1/0.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

const char* Bool(bool v) {
    return v ? "true" : "false";
}

// Input is trimmed and lowercased first, so " Yes " gives true. Anything outside the eight words,
// such as "2", gives no value.
std::optional<bool> ParseBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "1" || t == "true" || t == "yes" || t == "on")
        return true;
    if (t == "0" || t == "false" || t == "no" || t == "off")
        return false;
    return std::nullopt;
}

// Both bounds are inclusive, and text toInt cannot read fails too. For example, ParseInt("33", 0,
// 32) and ParseInt("x", 0, 32) give no value.
std::optional<int> ParseInt(const QString& text, int min, int max) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// FirstRun is printed but cannot be set, since Apply has no branch for it.
void Print(const TAVConfiguration& c) {
    std::printf("Configuration file: %s\n", qPrintable(TAVConfiguration::GetConfigFile()));
    std::printf("OutputFolder=%s\n", qPrintable(c.OutputFolder()));
    std::printf("ShowAlert=%s\n", Bool(c.ShowAlert()));
    std::printf("ShutdownWhenDone=%s\n", Bool(c.ShutdownWhenDone()));
    std::printf("FirstRun=%s\n", Bool(c.FirstRun()));
    std::printf("DropEmptyStreams=%s\n", Bool(c.DropEmptyStreams()));
    std::printf("PerformanceOptions.ThreadCount=%d\n", c.PerformanceOptions()->ThreadCount());
    std::printf("PerformanceOptions.ThreadPrority=%d\n", c.PerformanceOptions()->ThreadPrority());
    std::printf("PerformanceOptions.StallTimeout=%d\n", c.PerformanceOptions()->StallTimeout());
    std::printf("PerformanceOptions.SimultaneousConversions=%d\n",
                c.PerformanceOptions()->SimultaneousConversions());
}

// Applies one NAME=VALUE; an empty string on success, else what is wrong with it.
std::string Apply(TAVConfiguration& c, const QString& assignment) {
    // No '=' gives -1 and a leading '=' gives 0, so both "ShowAlert" and "=5" are refused.
    const qsizetype eq = assignment.indexOf('=');
    if (eq <= 0)
        return "expected NAME=VALUE, not '" + assignment.toStdString() + "'";
    const QString name = assignment.left(eq).trimmed();
    // The value is kept untrimmed here. ParseBool and ParseInt trim it themselves, and
    // OutputFolder trims it explicitly.
    const QString value = assignment.mid(eq + 1);
    // Names compare case-insensitively, so "showalert" matches ShowAlert.
    auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    auto bad = [&](const std::string& expected) {
        return name.toStdString() + " takes " + expected + ", not '" + value.toStdString() + "'";
    };
    if (is("OutputFolder")) {
        const QString folder = value.trimmed();
        if (folder.isEmpty())
            return "OutputFolder must not be empty";
        // A relative folder is resolved against the current folder and cleaned, so "out/../x"
        // becomes the current folder plus "/x".
        c.SetOutputFolder(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
    } else if (is("ShowAlert") || is("ShutdownWhenDone") || is("DropEmptyStreams")) {
        const auto v = ParseBool(value);
        if (!v)
            return bad("true or false");
        if (is("ShowAlert"))
            c.SetShowAlert(*v);
        else if (is("ShutdownWhenDone"))
            c.SetShutdownWhenDone(*v);
        else
            c.SetDropEmptyStreams(*v);
    } else if (is("PerformanceOptions.ThreadCount")) {
        // The range the conversions use (option_bounds.h).
        const auto v = ParseInt(value, 0, kMaxThreadCount);
        if (!v)
            return bad("a whole number from 0 (automatic) to " + std::to_string(kMaxThreadCount));
        c.PerformanceOptions()->SetThreadCount(*v);
    } else if (is("PerformanceOptions.ThreadPrority")) {
        // The levels the process priority knows.
        auto v = ParseInt(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (v && !NiceValueForPriorityLevel(*v))
            v.reset();
        if (!v)
            return bad("a priority level from 0 to 5");
        c.PerformanceOptions()->SetThreadPrority(*v);
    } else if (is("PerformanceOptions.StallTimeout")) {
        const auto v = ParseInt(value, 0, TPerformanceOptions::kMaxStallTimeout);
        if (!v)
            return bad("a number of seconds from 0 (no bound) to " +
                       std::to_string(TPerformanceOptions::kMaxStallTimeout));
        c.PerformanceOptions()->SetStallTimeout(*v);
    } else if (is("PerformanceOptions.SimultaneousConversions")) {
        // The upper bound comes from MaxSimultaneousConversions and is computed again for the
        // message.
        const auto v = ParseInt(value, 0, MaxSimultaneousConversions());
        if (!v)
            return bad("0 (automatic) or a number of conversions from 1 to " +
                       std::to_string(MaxSimultaneousConversions()));
        c.PerformanceOptions()->SetSimultaneousConversions(*v);
    } else {
        return "unknown setting '" + name.toStdString() +
               "'; settings: OutputFolder, ShowAlert, ShutdownWhenDone, DropEmptyStreams, "
               "PerformanceOptions.ThreadCount, "
               "PerformanceOptions.ThreadPrority, PerformanceOptions.StallTimeout, "
               "PerformanceOptions.SimultaneousConversions";
    }
    return {};
}

} // namespace

int RunConfigCommand(int argc, char** argv) {
    QStringList args;
    // Counting starts at 1 to skip the program name; this command reads its arguments by hand
    // rather than with QCommandLineParser.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // -h or --help anywhere among the arguments prints the usage and wins over everything else.
    if (args.contains("-h") || args.contains("--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Any other argument starting with '-' is refused. An assignment such as NAME=-1 does not
    // start with '-', so it passes.
    for (const QString& a : args) {
        if (a.startsWith('-')) {
            std::fprintf(stderr, "vconv config: unknown option '%s'\n\n%s", qPrintable(a), kUsage);
            return 2;
        }
    }
    if (!args.isEmpty() && args.first() != "set") {
        std::fprintf(stderr, "vconv config: unknown action '%s'\n\n%s", qPrintable(args.first()), kUsage);
        return 2;
    }
    // "set" on its own is refused, because there is nothing to apply.
    if (!args.isEmpty() && args.size() < 2) {
        std::fprintf(stderr, "vconv config: set needs at least one NAME=VALUE\n\n%s", kUsage);
        return 2;
    }

    TAVConfiguration& config = AVConfiguration();
    try {
        config.LoadAtStartup(); // a damaged file is set aside with a warning on stderr
        if (args.isEmpty()) {
            Print(config);
            return 0;
        }
        // All or nothing: every assignment is checked before anything is saved.
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (const std::string problem = Apply(config, args[i]); !problem.empty()) {
                std::fprintf(stderr, "vconv config: %s\n", problem.c_str());
                return 2;
            }
        }
        config.Save();
        // The settings are printed after saving, so the output shows what was written.
        Print(config);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vconv config: %s\n", e.what());
        return 1;
    }
}

} // namespace vc::cli
