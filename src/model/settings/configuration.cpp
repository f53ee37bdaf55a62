/*
 * Keeps the application settings in memory and moves them to and from the XML settings file in the
 * application-data folder. Assign copies every property between instances and descends into the
 * nested performance options through SetPerformanceOptions, so a default-constructed object can
 * reset the whole tree. Save creates the folder, applies the priority setting to the process and
 * writes the file only when its text differs. Load and LoadAtStartup both create a missing file
 * before reading it. LoadAtStartup turns a failed read into defaults, a set-aside copy and a fresh
 * file, and reports this through the message sink.
 */
#include "model/settings/configuration.h"

#include "model/persistence/omni_xml_reader.h"
#include "model/persistence/omni_xml_writer.h"
#include "model/persistence/set_aside.h"
#include "platform/file_replace.h"
#include "platform/message_sink.h"
#include "platform/process_priority.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

void TPerformanceOptions::Assign(const TPersistent* source) {
    // Any source that is not a TPerformanceOptions falls back to the base class's handling.
    const auto* s = qobject_cast<const TPerformanceOptions*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    // The setters clamp thread count and stall timeout, so copied values pass the same checks as
    // values read from a file.
    SetThreadCount(s->ThreadCount());
    SetThreadPrority(s->ThreadPrority());
    SetStallTimeout(s->StallTimeout());
    SetSimultaneousConversions(s->SimultaneousConversions());
}

TAVConfiguration::TAVConfiguration(QObject* parent)
    : TPersistent(parent), performance_options_(std::make_unique<TPerformanceOptions>()),
      output_folder_(QDir::homePath() + "/Conversion") {}

TAVConfiguration::~TAVConfiguration() = default;

void TAVConfiguration::Assign(const TPersistent* source) {
    const auto* s = qobject_cast<const TAVConfiguration*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    // The nested options are copied into the owned object rather than replacing it, so a
    // PerformanceOptions() pointer a caller already holds stays valid.
    SetPerformanceOptions(s->PerformanceOptions());
    SetShutdownWhenDone(s->ShutdownWhenDone());
    SetOutputFolder(s->OutputFolder());
    SetShowAlert(s->ShowAlert());
    SetFirstRun(s->FirstRun());
}

QString TAVConfiguration::GetAppDataFolder() {
    return vc::GetAppDataFolder();
}

QString TAVConfiguration::GetConfigFile() {
    return GetAppDataFolder() + "Config.Xml";
}

void TAVConfiguration::Load() {
    // The current values are written first, so a first run reads back what it just wrote instead
    // of failing on a missing file.
    if (!QFileInfo::exists(GetConfigFile()))
        Save();
    LoadFromFile(GetConfigFile());
}

void TAVConfiguration::LoadFromFile(const QString& file) {
    TOmniXMLReader::LoadFromFile(this, file);
}

void TAVConfiguration::Save() {
    const QString file = GetConfigFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create folder \"%1\".").arg(folder).toStdString());
    // This runs on every save, so a changed priority takes effect as soon as the settings are
    // saved; the bool result is discarded.
    SetProcessPriorityLevel(PerformanceOptions()->ThreadPrority()); // refusals are ignored
    SaveToFile(file);
}

void TAVConfiguration::SaveToFile(const QString& file) {
    const std::string text = TOmniXMLWriter::SaveToText(this, TPropsFormat::pfNodes, TOutputFormat::ofIndent);
    // A file that already says this is left alone: saving at exit after a failed run (a full disk,
    // a store that cannot be opened) then writes nothing at all.
    QFile current(file);
    // The size check skips reading when the lengths already differ, and && stops before readAll
    // when the file cannot be opened, for example when it does not exist yet.
    if (current.open(QIODevice::ReadOnly) && current.size() == static_cast<qint64>(text.size()) &&
        current.readAll() == QByteArray::fromStdString(text))
        return;
    // The handle is closed before the replacement so it is not held open on the file being
    // swapped.
    current.close();
    ReplaceFileContents(file, QByteArray::fromStdString(text));
}

bool TAVConfiguration::LoadAtStartup() {
    // This is cleared first so SetAsideFile reports only this call's recovery.
    set_aside_file_.clear();
    const QString file = GetConfigFile();
    std::string problem;
    try {
        if (!QFileInfo::exists(file))
            Save();
        // The reader returns one line per value it skipped; a document-level failure throws
        // instead and lands in the catch below.
        const std::vector<std::string> skipped = TOmniXMLReader::LoadFromFileValueByValue(this, file);
        if (!skipped.empty()) {
            // One bad value costs that value only; the file is rewritten with its default at exit.
            std::string message = "Some settings in \"" + file.toStdString() +
                                  "\" could not be read and take their default values:";
            for (const std::string& line : skipped)
                message += "\n" + line;
            CurrentMessageSink().Show(MessageKind::Warning, "Warning", message);
        }
        return true;
    } catch (const Error& e) { // reader errors, and files that cannot be read or written
        problem = e.what();
    }

    // Values read before the failure are undone: the program starts from a known state.
    const TAVConfiguration fresh;
    // A freshly constructed instance holds the construction values, so assigning it resets every
    // property, the nested options included.
    Assign(&fresh);
    std::string message = "The settings could not be loaded from \"" + file.toStdString() + "\": " + problem;
    // Only an existing file is set aside; when the first Save threw because the file could not be
    // created, there is nothing to keep.
    if (QFileInfo::exists(file)) {
        const QString aside = SetAsideDamagedFile(file);
        if (!aside.isEmpty()) {
            set_aside_file_ = aside;
            message += "\nThe file was kept as \"" + aside.toStdString() + "\".";
            try {
                // Save can throw again, for instance when the folder is unwritable; its error is
                // added to the same warning instead of escaping start-up.
                Save();
            } catch (const Error& e) {
                message += std::string("\nNew settings could not be saved: ") + e.what();
            }
        } else {
            message += "\nThe file could not be set aside and was left as it is.";
        }
    }
    message += "\nThe program starts with the default settings.";
    CurrentMessageSink().Show(MessageKind::Warning, "Warning", message);
    return false;
}

TAVConfiguration& AVConfiguration() {
    // This function-local static is constructed on the first call and destroyed at process exit.
    static TAVConfiguration configuration;
    return configuration;
}

} // namespace vc
