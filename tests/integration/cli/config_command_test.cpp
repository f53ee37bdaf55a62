/*
 * Runs `vconv config` against an application-data folder inside a fresh temporary folder, so each
 * test starts with no configuration file and leaves none behind. The fixture puts "config" in
 * front of every argument list and gives each run 30 seconds. The tests check that the bare
 * command prints the file's path and values and creates the file, that `set` saves all of its
 * assignments or none of them, and that a bad value or a damaged file is dealt with on loading
 * while the run still exits 0.
 */
#include "support/scoped_env.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vc::test {

namespace {

// Reads in binary so CR LF line ends reach the caller as written, which the "\r\n" check below
// depends on; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// vconv with its application-data folder in a temporary folder.
class ConfigCommand : public ::testing::Test {
protected:
    // Takes the arguments by value so "config" can go first without touching the caller's vector.
    ProcessResult Vconv(std::vector<std::string> args) {
        args.insert(args.begin(), "config");
        return RunProcess(VconvPath().string(), args, std::chrono::seconds(30));
    }
    std::filesystem::path ConfigFile() const { return dir_ / "Quorvane/VideoConverterCHS/Config.Xml"; }

    // Declared before `data_home_`, which is built from its path, so the folder exists first and
    // is removed only after the environment is put back.
    TempDir dir_;
    ScopedDataHome data_home_{dir_.path()}; // inherited by vconv
};

} // namespace

TEST_F(ConfigCommand, PrintsTheFileAndItsValuesCreatingItOnFirstUse) {
    // No action at all: the plain listing, which also writes the file on first use.
    const ProcessResult r = Vconv({});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Configuration file: " + ConfigFile().string() + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ShowAlert=true\n"), std::string::npos);
    EXPECT_NE(r.out.find("PerformanceOptions.ThreadPrority=2\n"), std::string::npos);
    // The new file has CR LF line ends and an automatic (0) thread count.
    EXPECT_NE(ReadFile(ConfigFile()).find("<ThreadCount>0</ThreadCount>\r\n"), std::string::npos);
}

TEST_F(ConfigCommand, SetChangesAndSavesEverythingOrNothing) {
    // Booleans given as "no" and "1" are saved as 0 and 1, and the lower-case "shutdownwhendone"
    // still reaches ShutdownWhenDone.
    ProcessResult r =
        Vconv({"set", "ShowAlert=no", "shutdownwhendone=1", "PerformanceOptions.ThreadCount=4",
               "PerformanceOptions.ThreadPrority=2", "PerformanceOptions.SimultaneousConversions=1",
               "OutputFolder=" + (dir_ / "out").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string saved = ReadFile(ConfigFile());
    EXPECT_NE(saved.find("<ShowAlert>0</ShowAlert>"), std::string::npos);
    EXPECT_NE(saved.find("<ShutdownWhenDone>1</ShutdownWhenDone>"), std::string::npos);
    EXPECT_NE(saved.find("<ThreadCount>4</ThreadCount>"), std::string::npos);
    EXPECT_NE(saved.find("<SimultaneousConversions>1</SimultaneousConversions>"), std::string::npos);
    EXPECT_NE(saved.find("<OutputFolder>" + (dir_ / "out").string() + "</OutputFolder>"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each command must exit 2 and name the problem on stderr. The first also carries a valid
    // ShowAlert=1, so the final file check shows that one bad assignment keeps the good ones from
    // being saved too.
    const Case rejected[] = {
        {{"set", "ShowAlert=1", "Colour=blue"}, "unknown setting 'Colour'"},
        {{"set", "ShowAlert=maybe"}, "ShowAlert takes true or false, not 'maybe'"},
        {{"set", "PerformanceOptions.ThreadCount=33"}, "from 0 (automatic) to 32, not '33'"},
        {{"set", "PerformanceOptions.ThreadPrority=-1"}, "from 0 to 5, not '-1'"},
        {{"set", "PerformanceOptions.SimultaneousConversions=-1"},
         "0 (automatic) or a number of conversions"},
        {{"set", "PerformanceOptions.SimultaneousConversions=1000"}, "not '1000'"},
        {{"set", "OutputFolder="}, "OutputFolder must not be empty"},
        {{"set", "ShowAlert"}, "expected NAME=VALUE"},
        {{"set"}, "set needs at least one NAME=VALUE"},
        {{"show"}, "unknown action 'show'"},
    };
    for (const Case& c : rejected) {
        r = Vconv(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(ConfigFile()), saved); // nothing of the rejected commands was saved
}

// A file that parses but holds an unusable value: only that value falls back to its default
// (ShowAlert=true) and is reported, while OutputFolder from the same file is kept and no ".bad"
// copy is made.
TEST_F(ConfigCommand, ABadValueCostsThatValueAndADamagedFileIsSetAside) {
    std::filesystem::create_directories(ConfigFile().parent_path());
    const std::string bad =
        "<data><TAVConfiguration><ShowAlert>x</ShowAlert><OutputFolder>/mine</OutputFolder>"
        "</TAVConfiguration></data>";
    std::ofstream(ConfigFile(), std::ios::binary) << bad;
    ProcessResult r = Vconv({});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("ShowAlert: 'x' is not 1 or 0"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("ShowAlert=true"), std::string::npos);
    EXPECT_NE(r.out.find("OutputFolder=/mine"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(ConfigFile().string() + ".bad"));

    // The first 40 characters stop inside a tag, so the file is no longer XML; it is set aside
    // byte for byte as "Config.Xml.bad" and the run still succeeds.
    const std::string damaged = bad.substr(0, 40);
    std::ofstream(ConfigFile(), std::ios::binary | std::ios::trunc) << damaged;
    r = Vconv({});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Not an XML document"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(ConfigFile().string() + ".bad"), damaged);
}

} // namespace vc::test
