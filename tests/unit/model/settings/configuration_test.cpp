/*
 * Tests how TAVConfiguration finds, writes and reads its settings file, with each test using its
 * own temporary data home. The fixture makes a fresh folder and points the data home at it, so
 * GetConfigFile resolves inside that folder and no test sees another's file. ReadAll and WriteAll
 * move raw bytes so the exact file text can be compared, and FirstStartFile builds the text a
 * fresh configuration writes. Load throws when a value is bad, while LoadAtStartup reports through
 * the message sink, may set a damaged file aside and write a fresh one. The parameterized suite
 * repeats that path for several damaged forms.
 */
#include "model/persistence/omni_xml_writer.h"
#include "model/settings/configuration.h"
#include "platform/process_priority.h"
#include "support/recording_message_sink.h"
#include "support/scoped_env.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

namespace {

// Yields "<missing>" when the file cannot be opened, so an absent file is told apart from an empty
// one in comparisons.
std::string ReadAll(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

void WriteAll(const QString& file, const std::string& text) {
    // Parent folders are made first because the configuration folder does not exist before the
    // first Load or Save. ASSERT_TRUE inside a void helper returns only from the helper, so the
    // calling test continues after a failed open.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string FirstStartFile() {
    // The exact text a fresh configuration writes: node format, CRLF line ends, two-space indent,
    // and no boolean elements because all sit at their defaults. The output folder is built from
    // the current home folder, so the expectation follows whichever machine runs the test.
    return "<data PropFormat=\"node\">\r\n"
           "  <TAVConfiguration>\r\n"
           "    <PerformanceOptions>\r\n"
           "      <ThreadCount>0</ThreadCount>\r\n"
           "      <ThreadPrority>2</ThreadPrority>\r\n"
           "    </PerformanceOptions>\r\n"
           "    <OutputFolder>" +
           QDir::homePath().toStdString() +
           "/Conversion</OutputFolder>\r\n"
           "  </TAVConfiguration>\r\n"
           "</data>\r\n";
}

// Each test gets its own application-data folder.
class Configuration : public ::testing::Test {
protected:
    TempDir dir_;
    // Declared after dir_, so it is built from a folder that already exists and is destroyed
    // before that folder goes away.
    ScopedDataHome data_home_{dir_.path()};
};

} // namespace

TEST_F(Configuration, FirstStartCreatesTheFolderAndTheFile) {
    // GetConfigFile computes the path statically and works before any Load. Load on a missing file
    // writes the defaults, hence the comparison with FirstStartFile.
    const QString file = TAVConfiguration::GetConfigFile();
    EXPECT_EQ(file.toStdString(), dir_.path().string() + "/Quorvane/VideoConverterCHS/Config.Xml");
    TAVConfiguration config;
    config.Load();
    EXPECT_EQ(ReadAll(file), FirstStartFile());
    EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), 0);
    EXPECT_EQ(config.PerformanceOptions()->ThreadPrority(), 2);
    EXPECT_TRUE(config.ShowAlert());
    EXPECT_TRUE(config.FirstRun());
    EXPECT_FALSE(config.ShutdownWhenDone());
}

// Save writes a boolean only when it differs from its default: ShutdownWhenDone defaults to false,
// and ShowAlert and FirstRun default to true.
TEST_F(Configuration, BooleansAreStoredOnlyAwayFromTheirDefaults) {
    TAVConfiguration config;
    config.SetShowAlert(false);
    config.SetFirstRun(false);
    config.SetShutdownWhenDone(true);
    config.Save();
    const std::string text = ReadAll(TAVConfiguration::GetConfigFile());
    EXPECT_NE(text.find("    <ShutdownWhenDone>1</ShutdownWhenDone>\r\n"), std::string::npos);
    EXPECT_NE(text.find("    <ShowAlert>0</ShowAlert>\r\n"), std::string::npos);
    EXPECT_NE(text.find("    <FirstRun>0</FirstRun>\r\n"), std::string::npos);

    TAVConfiguration next_start; // the toggled values survive a restart
    next_start.Load();
    EXPECT_TRUE(next_start.ShutdownWhenDone());
    EXPECT_FALSE(next_start.ShowAlert());
    EXPECT_FALSE(next_start.FirstRun());

    // Returning ShowAlert to its default removes its element entirely rather than writing 1.
    next_start.SetShowAlert(true);
    next_start.Save();
    EXPECT_EQ(ReadAll(TAVConfiguration::GetConfigFile()).find("ShowAlert"), std::string::npos);
}

TEST_F(Configuration, MissingElementsTakeTheirDeclaredDefaults) {
    WriteAll(TAVConfiguration::GetConfigFile(),
             "<data><TAVConfiguration><PerformanceOptions><ThreadCount>4</ThreadCount>"
             "<ThreadPrority>1</ThreadPrority></PerformanceOptions><OutputFolder>/srv/out</OutputFolder>"
             "</TAVConfiguration></data>");
    TAVConfiguration config;
    // The setters run before Load, showing that Load resets absent elements to their declared
    // defaults instead of keeping the values in memory.
    config.SetShowAlert(false);
    config.SetShutdownWhenDone(true);
    config.Load();
    EXPECT_TRUE(config.ShowAlert());
    EXPECT_FALSE(config.ShutdownWhenDone());
    EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), 4);
    EXPECT_EQ(config.OutputFolder(), "/srv/out");
}

TEST_F(Configuration, NotXmlKeepsTheConstructionValues) {
    // Load on text that is not XML leaves the construction values in place. Writing them with the
    // node format and indent gives the first-start text, so construction values equal the
    // first-start defaults.
    WriteAll(TAVConfiguration::GetConfigFile(), "this is not a settings file");
    TAVConfiguration config;
    config.Load();
    EXPECT_EQ(TOmniXMLWriter::SaveToText(&config, TPropsFormat::pfNodes, TOutputFormat::ofIndent),
              FirstStartFile());
}

TEST_F(Configuration, AtStartUpABadValueCostsThatValueAndADamagedFileIsSetAside) {
    const QString file = TAVConfiguration::GetConfigFile();
    // Well-formed XML with two bad values, one before and one after good ones. LoadAtStartup
    // replaces each bad value with its default, reads the rest, leaves the file untouched and
    // gathers both errors into one warning.
    const std::string bad_values =
        "<data><TAVConfiguration><PerformanceOptions><ThreadCount>x</ThreadCount>"
        "</PerformanceOptions><OutputFolder>/mine</OutputFolder>"
        "<ShowAlert>yes</ShowAlert><FirstRun>0</FirstRun></TAVConfiguration></data>";
    WriteAll(file, bad_values);
    {
        TAVConfiguration config;
        EXPECT_THROW(config.Load(), EOmniXMLPersistent); // the plain load reports the error
    }
    // From here on warnings land in sink; the counts checked below add up across all the following
    // calls.
    RecordingMessageSink sink;
    {
        TAVConfiguration config;
        // False is set first, so reading back true proves the bad ShowAlert falls back to its
        // declared default, not to the value in memory.
        config.SetShowAlert(false);
        EXPECT_TRUE(config.LoadAtStartup());
        // The bad values take their defaults; the rest, after them too, is read.
        EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), 0);
        EXPECT_TRUE(config.ShowAlert());
        EXPECT_EQ(config.OutputFolder(), "/mine");
        EXPECT_FALSE(config.FirstRun());
        EXPECT_TRUE(config.SetAsideFile().isEmpty());
        EXPECT_EQ(ReadAll(file), bad_values);
        EXPECT_FALSE(QFileInfo::exists(file + ".bad"));
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages()[0].kind, MessageKind::Warning);
        EXPECT_NE(sink.Messages()[0].text.find("ThreadCount: 'x' is not a number"), std::string::npos);
        EXPECT_NE(sink.Messages()[0].text.find("ShowAlert: 'yes' is not 1 or 0"), std::string::npos);
    }

    // A document that does not read at all is set aside, and the values read before are undone.
    const std::string damaged = "<data><TAVConfiguration><OutputFolder>/mine</OutputFolder><ShowAl";
    // The text stops in the middle of an element, so the document cannot be read at all and the
    // whole load is undone.
    WriteAll(file, damaged);
    TAVConfiguration config;
    EXPECT_FALSE(config.LoadAtStartup());
    EXPECT_EQ(config.OutputFolder(), QDir::homePath() + "/Conversion");
    EXPECT_EQ(config.SetAsideFile(), file + ".bad");
    EXPECT_EQ(ReadAll(file + ".bad"), damaged);
    EXPECT_EQ(ReadAll(file), FirstStartFile());
    ASSERT_EQ(sink.Messages().size(), 2u);
    EXPECT_NE(sink.Messages()[1].text.find("Not an XML document"), std::string::npos);
    EXPECT_NE(sink.Messages()[1].text.find(config.SetAsideFile().toStdString()), std::string::npos);

    // A second damaged file does not replace the first one set aside.
    WriteAll(file, "<data><TAVConfiguration><FirstRun>2</FirstRun>");
    // The existing .bad copy is kept and a numbered name is chosen instead.
    TAVConfiguration again;
    EXPECT_FALSE(again.LoadAtStartup());
    EXPECT_EQ(again.SetAsideFile(), file + ".bad.2");
    EXPECT_EQ(ReadAll(file + ".bad"), damaged);

    TAVConfiguration good; // and a good file loads quietly
    // The fresh file written by the previous call loads without a warning, so the count stays at
    // three: one per earlier LoadAtStartup.
    EXPECT_TRUE(good.LoadAtStartup());
    EXPECT_EQ(sink.Messages().size(), 3u);
}

TEST_F(Configuration, SaveFailsClearlyWhenTheFolderCannotBeMade) {
    // A plain file sits where the data home should be a folder, so the configuration folder under
    // it cannot be made. Save must throw an Error whose message names the path it tried.
    WriteAll(QString::fromStdString((dir_ / "plainfile").string()), "x");
    data_home_.Set((dir_ / "plainfile").string());
    TAVConfiguration config;
    try {
        config.Save();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("plainfile/Quorvane/VideoConverterCHS"), std::string::npos)
            << e.what();
    }
}

// In a child process, so the test program keeps its priority.
TEST_F(Configuration, SaveAppliesThePriorityLevel) {
    // A raised nice value cannot be lowered again without privileges, so the change must happen in
    // a forked child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TAVConfiguration config;
        config.PerformanceOptions()->SetThreadPrority(1);
        config.Save();
        // Priority level 1 is expected to give nice value 10. _exit skips atexit handlers and
        // buffer flushes inherited from the parent test program.
        _exit(CurrentNiceValue() == 10 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The result travels in the exit status, because expectations checked in the child never reach
    // the parent's test framework.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace vc::test

namespace vc::test {
namespace {

// One damaged form. what labels the case when printed, bytes is written as Config.Xml, and reason
// is the text the warning must contain.
struct DamagedConfig {
    const char* what;
    std::string bytes;
    const char* reason; // part of the reader's error in the warning
};

// Gives the framework the label to print instead of the raw bytes, which may be binary.
void PrintTo(const DamagedConfig& c, std::ostream* os) {
    *os << c.what;
}

// Inherits the fixture, so each form gets its own data home.
class DamagedConfigFile : public Configuration, public ::testing::WithParamInterface<DamagedConfig> {};

// Every damaged form is kept byte for byte as Config.Xml.bad with one warning naming the reader's
// error; the program goes on with the defaults, and the next start does not touch the copy.
TEST_P(DamagedConfigFile, IsSetAsideWithOneWarningAndTheDefaultsAreUsed) {
    const DamagedConfig& c = GetParam();
    const QString file = TAVConfiguration::GetConfigFile();
    WriteAll(file, c.bytes);
    RecordingMessageSink sink;
    TAVConfiguration config;
    EXPECT_FALSE(config.LoadAtStartup());
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].kind, MessageKind::Warning);
    EXPECT_NE(sink.Messages()[0].text.find(c.reason), std::string::npos) << sink.Messages()[0].text;
    EXPECT_NE(sink.Messages()[0].text.find((file + ".bad").toStdString()), std::string::npos);
    EXPECT_EQ(ReadAll(file + ".bad"), c.bytes);
    EXPECT_EQ(config.OutputFolder(), QDir::homePath() + "/Conversion");
    EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), 0);
    EXPECT_EQ(ReadAll(file), FirstStartFile());

    TAVConfiguration next; // the next start reads the fresh file quietly
    EXPECT_TRUE(next.LoadAtStartup());
    EXPECT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(ReadAll(file + ".bad"), c.bytes);
    // No second copy is made when nothing is damaged.
    EXPECT_FALSE(QFileInfo::exists(file + ".bad.2"));
}

// A well-formed document; the truncated form keeps its first half, which ends inside the markup.
const std::string kGood = "<data><TAVConfiguration><PerformanceOptions><ThreadCount>4</ThreadCount>"
                          "</PerformanceOptions><OutputFolder>/mine</OutputFolder></TAVConfiguration></data>";

// A fixed seed gives the same 600 bytes on every run, so a failure reproduces. Only bits 16 to 23
// of each state are kept, since the low bits of a linear congruential step repeat quickly.
std::string RandomBytes() {
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

// Test names are "form" plus the index, because labels contain spaces and apostrophes that
// parameter names may not hold.
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedConfigFile,
    ::testing::Values(DamagedConfig{"random bytes", RandomBytes(), "Not an XML document"},
                      DamagedConfig{"truncated", kGood.substr(0, kGood.size() / 2), "Not an XML document"},
                      DamagedConfig{"plain text", "ThreadCount = 4\nOutputFolder = /mine\n",
                                    "Not an XML document"},
                      DamagedConfig{"empty", "", "Not an XML document"},
                      DamagedConfig{"another program's XML", "<settings><colour>red</colour></settings>",
                                    "holds no TAVConfiguration element"}),
    [](const ::testing::TestParamInfo<DamagedConfig>& info) { return "form" + std::to_string(info.index); });

// A count written by hand beyond what the options offer is brought into 0..32.
TEST_F(Configuration, ThreadCountFromTheFileStaysWithinItsRange) {
    // Pairs of file text and expected count: 99999 becomes kMaxThreadCount, -3 becomes 0, 32 stays
    // as the upper bound and 7 is unchanged. LoadAtStartup still returns true, so out-of-range
    // numbers are clamped rather than treated as bad values.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{
             {"99999", kMaxThreadCount}, {"-3", 0}, {"32", 32}, {"7", 7}}) {
        WriteAll(TAVConfiguration::GetConfigFile(),
                 "<data><TAVConfiguration><PerformanceOptions><ThreadCount>" + text +
                     "</ThreadCount></PerformanceOptions>"
                     "</TAVConfiguration></data>");
        TAVConfiguration config;
        EXPECT_TRUE(config.LoadAtStartup());
        EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), expected) << text;
    }
}

} // namespace
} // namespace vc::test
