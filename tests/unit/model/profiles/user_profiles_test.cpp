/*
 * Tests how user profiles are saved to a Profiles.ini file and read back. SaveUserProfiles writes
 * one [Profile] section with numbered keys for each profile and a ProfileCount, and
 * LoadUserProfiles and LoadCatalogue read it; IniFile is the key-value layer under both. The tests
 * cover which fields survive a round trip and which keys are written only while in use. They also
 * cover how an older file gains the modern profiles once, how bad values and damaged files are
 * handled, and that a failed write leaves the old file intact. Each test works in its own
 * temporary folder.
 */
#include "model/profiles/builtin_profiles.h"
#include "model/profiles/ini_file.h"
#include "model/profiles/profile.h"
#include "model/profiles/target_profiles.h"
#include "model/profiles/user_profiles.h"
#include "platform/error.h"
#include "support/recording_message_sink.h"
#include "support/scoped_env.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace vc {
namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function; a file
// that cannot be opened yields an empty array.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Truncate drops any earlier content, so the file holds exactly these bytes.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(UserProfiles, VideoProfileRoundTripKeepsAllButPassAndAspect) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    TAVProfileList list;
    auto* p = new TAVCustomVideoProfile(&list);
    // The blanks around the description must survive the save and load unchanged.
    p->SetDescription(" Leading and trailing ");
    p->SetExtension(".mkv");
    p->SetCategory("音频");
    p->SetSampleRate(22050);
    p->SetAudioEncoder(TAVCustomAudioProfile::AMR_NB);
    p->SetAudioChannels(TAVCustomAudioProfile::stereo2);
    p->SetAudioBitrate(12.2);
    p->SetFormat(TAVCustomAudioProfile::F_MKV);
    // The options hold a blank, quotes and a comma, so the comma-text quoting is exercised on
    // disk.
    p->SetOptions({"title=a b", "\"quoted\"", "x=1,2", "bufsize=4096k"});
    p->SetFrameWidth(852);
    p->SetFrameHeight(480);
    p->SetVideoEncoder(TAVCustomVideoProfile::XVID);
    p->SetFrameRate(TAVCustomVideoProfile::r2997);
    p->SetVideoBitrate(1500);
    // Pass 2 and the 4:3 aspect are set only to show the file does not keep them: they come back
    // as 0 and AR_NONE.
    p->SetPass(2);
    p->SetFrameAspectRatio(TAVCustomVideoProfile::AR4_3);
    p->SetProfileList(&list);
    SaveUserProfiles(list, path);

    TAVProfileList loaded;
    LoadUserProfiles(loaded, path);
    ASSERT_EQ(loaded.Count(), 1);
    const auto* q = qobject_cast<TAVCustomVideoProfile*>(loaded.Profiles(0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Description(), p->Description());
    EXPECT_EQ(q->Extension(), ".mkv");
    EXPECT_EQ(q->Category(), "音频");
    EXPECT_EQ(q->SampleRate(), 22050);
    EXPECT_EQ(q->AudioEncoder(), TAVCustomAudioProfile::AMR_NB);
    EXPECT_EQ(q->AudioChannels(), TAVCustomAudioProfile::stereo2);
    EXPECT_DOUBLE_EQ(q->AudioBitrate(), 12.2);
    EXPECT_EQ(q->Format(), TAVCustomAudioProfile::F_MKV);
    EXPECT_EQ(q->Options(), p->Options());
    EXPECT_EQ(q->FrameWidth(), 852);
    EXPECT_EQ(q->FrameHeight(), 480);
    EXPECT_EQ(q->VideoEncoder(), TAVCustomVideoProfile::XVID);
    EXPECT_EQ(q->FrameRate(), TAVCustomVideoProfile::r2997);
    EXPECT_EQ(q->VideoBitrate(), 1500);
    EXPECT_EQ(q->Pass(), 0);
    EXPECT_EQ(q->FrameAspectRatio(), TAVCustomVideoProfile::AR_NONE);
    // UTF-8 on disk.
    EXPECT_TRUE(ReadAll(path).contains(QString("Category0=音频").toUtf8()));
}

// A file written before encoding by quality existed reads as it always did, and gets the
// profiles of today's codecs it never offered; saved again, its old profiles gain no key, and the
// next start does not add those profiles twice.
TEST(UserProfiles, AnOlderFileReadsAsBeforeAndGainsTheModernProfilesOnce) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    // The older layout has no CatalogueVersion key and none of the quality, fit-inside or
    // smart-copy keys.
    const QByteArray old_profile = "Description0=Mine\nExtension0=.mp4\nCategory0=MP4\nIsVideo0=1\n"
                                   "SampleRate0=44100\nAudioEncoder0=0\nAudioChannels0=1\nAudioBitrate0=96\n"
                                   "Format0=2\nOptions0=g=50\nFrameWidth0=640\nFrameHeight0=480\n"
                                   "VideoEncoder0=1\nFrameRate0=5\nVideoBitrate0=1200\n";
    WriteAll(path, "[Profile]\n" + old_profile + "ProfileCount=1\n");
    auto catalogue = LoadCatalogue(path);
    // The count is the 20 fixed profiles, the file's one profile, and the modern profiles added
    // because the file lacks them.
    ASSERT_EQ(catalogue->Count(), 20 + 1 + kModernProfileCount);
    const auto* mine = qobject_cast<TAVCustomVideoProfile*>(catalogue->FindProfile("Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Index(), 20) << "the file's profiles come first";
    EXPECT_EQ(mine->RateControl(), TAVCustomVideoProfile::rcBitrate);
    EXPECT_FALSE(mine->FitInside());
    EXPECT_EQ(mine->VideoBitrate(), 1200);
    // The stored numbers read back as enumerators: VideoEncoder0=1 gives H264 and FrameRate0=5
    // gives r25.
    EXPECT_EQ(mine->VideoEncoder(), TAVCustomVideoProfile::H264);
    EXPECT_EQ(mine->FrameRate(), TAVCustomVideoProfile::r25);
    EXPECT_EQ(mine->Options(), QStringList{"g=50"});
    EXPECT_EQ(catalogue->ProfilesInCategory("新一代音频").size(), 4u);

    SaveUserProfiles(*catalogue, path);
    const QByteArray saved = ReadAll(path);
    // The saved file must begin with the old bytes unchanged, so the old profile gained no key and
    // kept its key order.
    EXPECT_TRUE(saved.startsWith("[Profile]\n" + old_profile + "ProfileCount="));
    // After CatalogueVersion=2 is written, reloading gives the same count rather than adding the
    // modern profiles again.
    EXPECT_TRUE(saved.contains("\nCatalogueVersion=2\n"));
    EXPECT_EQ(LoadCatalogue(path)->Count(), catalogue->Count());
}

// A file of profiles that re-encode stays as it was: the key is there only while smart copy is
// on, and a file without it (saved before it existed) reads as off.
TEST(UserProfiles, SmartCopyIsStoredOnlyWhileOn) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    TAVProfileList list;
    // Profile 0 has smart copy on and profile 1 has it off, so the file should hold SmartCopy0=1
    // and no SmartCopy1 key.
    auto* audio = new TAVCustomAudioProfile(&list);
    audio->SetSmartCopy(true);
    audio->SetProfileList(&list);
    auto* video = new TAVCustomVideoProfile(&list);
    video->SetProfileList(&list);
    SaveUserProfiles(list, path);
    const QByteArray saved = ReadAll(path);
    EXPECT_TRUE(saved.contains("\nSmartCopy0=1\n"));
    EXPECT_FALSE(saved.contains("SmartCopy1"));
    TAVProfileList loaded;
    LoadUserProfiles(loaded, path);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_TRUE(qobject_cast<TAVCustomAudioProfile*>(loaded.Profiles(0))->SmartCopy());
    EXPECT_FALSE(qobject_cast<TAVCustomAudioProfile*>(loaded.Profiles(1))->SmartCopy());

    // Turning smart copy off and saving again must remove the earlier SmartCopy0 key, not write 0.
    audio->SetSmartCopy(false);
    SaveUserProfiles(list, path);
    EXPECT_FALSE(ReadAll(path).contains("SmartCopy0"));
}

TEST(UserProfiles, QualityAndTheFitInsideBoxAreStoredOnlyWhileUsed) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    TAVProfileList list;
    auto* p = new TAVCustomVideoProfile(&list);
    p->SetVideoEncoder(TAVCustomVideoProfile::H265);
    p->SetRateControl(TAVCustomVideoProfile::rcQuality);
    p->SetQuality(30);
    p->SetFitInside(true);
    p->SetProfileList(&list);
    SaveUserProfiles(list, path);
    // The two keys must appear next to each other, in this order.
    EXPECT_TRUE(ReadAll(path).contains("\nQuality0=30\nFitInside0=1\n"));
    TAVProfileList loaded;
    LoadUserProfiles(loaded, path);
    ASSERT_EQ(loaded.Count(), 1);
    const auto* q = qobject_cast<TAVCustomVideoProfile*>(loaded.Profiles(0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->RateControl(), TAVCustomVideoProfile::rcQuality);
    EXPECT_EQ(q->Quality(), 30);
    EXPECT_TRUE(q->FitInside());

    // Back to a bit rate: the keys of the earlier save go, so the next start reads a bit rate.
    p->SetRateControl(TAVCustomVideoProfile::rcBitrate);
    p->SetFitInside(false);
    SaveUserProfiles(list, path);
    EXPECT_FALSE(ReadAll(path).contains("Quality0"));
    EXPECT_FALSE(ReadAll(path).contains("FitInside0"));
    TAVProfileList again;
    LoadUserProfiles(again, path);
    const auto* r = qobject_cast<TAVCustomVideoProfile*>(again.Profiles(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RateControl(), TAVCustomVideoProfile::rcBitrate);
    EXPECT_FALSE(r->FitInside());
}

// A target size and a loudness are written only while used, like the quality, and read back.
TEST(UserProfiles, TargetSizeAndLoudnessAreStoredOnlyWhileUsed) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    TAVProfileList list;
    auto* p = new TAVCustomVideoProfile(&list);
    p->SetVideoEncoder(TAVCustomVideoProfile::H264);
    p->SetRateControl(TAVCustomVideoProfile::rcTargetSize);
    // The fractional size 9.5 is written as the decimal "9.5" and read back exactly.
    p->SetTargetSize(9.5);
    p->SetLoudnessTarget(-23);
    p->SetProfileList(&list);
    SaveUserProfiles(list, path);
    EXPECT_TRUE(ReadAll(path).contains("\nLoudness0=-23\n")) << ReadAll(path).toStdString();
    EXPECT_TRUE(ReadAll(path).contains("\nTargetSize0=9.5\n")) << ReadAll(path).toStdString();
    TAVProfileList loaded;
    LoadUserProfiles(loaded, path);
    const auto* q = qobject_cast<TAVCustomVideoProfile*>(loaded.Profiles(0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->RateControl(), TAVCustomVideoProfile::rcTargetSize);
    EXPECT_DOUBLE_EQ(q->TargetSize(), 9.5);
    EXPECT_EQ(q->LoudnessTarget(), -23);

    p->SetRateControl(TAVCustomVideoProfile::rcBitrate);
    // A loudness of 0 writes no Loudness key, and 0 is what reads back.
    p->SetLoudnessTarget(0);
    SaveUserProfiles(list, path);
    EXPECT_FALSE(ReadAll(path).contains("TargetSize0"));
    EXPECT_FALSE(ReadAll(path).contains("Loudness0"));
    TAVProfileList again;
    LoadUserProfiles(again, path);
    const auto* r = qobject_cast<TAVCustomVideoProfile*>(again.Profiles(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RateControl(), TAVCustomVideoProfile::rcBitrate);
    EXPECT_EQ(r->LoudnessTarget(), 0);
}

TEST(UserProfiles, TheFileOfOneAacProfile) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    auto builtin = CreateBuiltInCatalogue();
    TAVProfileList list;
    // Puts the built-in AAC profile in a list of its own, so the file holds exactly one profile.
    builtin->FindProfile("AAC Audio")->SetProfileList(&list);
    SaveUserProfiles(list, path);
    // The exact file: CatalogueVersion right after the section header, keys in a fixed order, an
    // empty Options0 for no options, ProfileCount last, and no keys for features the profile does
    // not use.
    EXPECT_EQ(
        QString::fromUtf8(ReadAll(path)),
        "[Profile]\nCatalogueVersion=2\nDescription0=AAC Audio\nExtension0=.mp4\nCategory0=音频\nIsVideo0=0\n"
        "SampleRate0=48000\nAudioEncoder0=0\nAudioChannels0=1\nAudioBitrate0=128\nFormat0=0\n"
        "Options0=\nProfileCount=1\n");
}

TEST(UserProfiles, SaveRestartSaveGivesTheSameFileAndLoadReplacesEditableProfiles) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    {
        auto catalogue = LoadCatalogue(path); // no file yet: the built-in table
        EXPECT_EQ(catalogue->Count(), kClassicProfileCount + kModernProfileCount);
        SaveUserProfiles(*catalogue, path);
    }
    const QByteArray first = ReadAll(path);
    EXPECT_TRUE(first.contains("ProfileCount=143\n"));
    // Loading the file just written must give the same number of profiles as the built-in
    // catalogue.
    auto restarted = LoadCatalogue(path);
    EXPECT_EQ(restarted->Count(), kClassicProfileCount + kModernProfileCount);
    // Target and image profiles now come first within a category.
    const auto vcd = restarted->ProfilesInCategory("VCD");
    ASSERT_EQ(vcd.size(), 7u);
    EXPECT_EQ(vcd.back()->Description(), "VOB MPEG2 PS Format (*.vob)");
    // The aspect ratio is not stored: a built-in 4:3 profile comes back without it.
    const auto* iphone = qobject_cast<TAVCustomVideoProfile*>(restarted->FindProfile("IPhone H264 Video"));
    ASSERT_NE(iphone, nullptr);
    EXPECT_EQ(iphone->FrameAspectRatio(), TAVCustomVideoProfile::AR_NONE);
    SaveUserProfiles(*restarted, path);
    // The second save is byte for byte the first, so a load followed by a save changes nothing on
    // disk.
    EXPECT_EQ(ReadAll(path), first);
}

TEST(UserProfiles, ShorterSaveKeepsOldKeysAndCountZeroLeavesOnlyFixedProfiles) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    auto catalogue = CreateBuiltInCatalogue();
    SaveUserProfiles(*catalogue, path);
    // After ClearCustomProfiles the catalogue holds 20 profiles that the file does not store, so
    // the next save writes ProfileCount=0.
    catalogue->ClearCustomProfiles();
    // This shorter save rewrites the count but leaves the keys of the longer save in place.
    SaveUserProfiles(*catalogue, path);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("ProfileCount=0\n"));
    EXPECT_TRUE(text.contains("Description126=")); // left in place, ignored because of the count

    auto reloaded = LoadCatalogue(path);
    EXPECT_EQ(reloaded->Count(), 20);
}

TEST(UserProfiles, MissingKeysAndBadValuesKeepCurrentValues) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    // Unreadable values keep the new profile's defaults: "abc" leaves width 0 and encoder 99
    // leaves H263. "7,4" still reads as 7.4, and blank-separated options split into two lines.
    // Profile 1 has no IsVideo key and loads as an audio profile.
    WriteAll(path,
             "[Profile]\nCatalogueVersion=2\nProfileCount=2\nIsVideo0=1\nDescription0=Mine\nFrameWidth0=abc\n"
             "VideoEncoder0=99\nAudioBitrate0=7,4\nOptions0=a=1 b=2\n"
             "Description1=Audio only\nSampleRate1=44100\n");
    TAVProfileList list;
    LoadUserProfiles(list, path);
    ASSERT_EQ(list.Count(), 2);
    const auto* v = qobject_cast<TAVCustomVideoProfile*>(list.Profiles(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Description(), "Mine");
    EXPECT_EQ(v->FrameWidth(), 0);
    EXPECT_EQ(v->VideoEncoder(), TAVCustomVideoProfile::H263);
    EXPECT_DOUBLE_EQ(v->AudioBitrate(), 7.4);
    EXPECT_EQ(v->Options(), QStringList({"a=1", "b=2"}));
    const auto* a = qobject_cast<TAVCustomAudioProfile*>(list.Profiles(1));
    ASSERT_NE(a, nullptr);
    // The cast to the video class fails, so the second profile is audio only.
    EXPECT_EQ(qobject_cast<const TAVCustomVideoProfile*>(a), nullptr);
    EXPECT_EQ(a->SampleRate(), 44100);
    EXPECT_EQ(a->Extension(), "");
}

TEST(UserProfiles, UnwritableFileFailsWithItsPathAndLosesNothing) {
    test::TempDir dir;
    auto catalogue = CreateBuiltInCatalogue();
    // The folders in this path do not exist, so the save must throw an Error whose message is
    // "Unable to write to " followed by the path.
    const QString missing_folder = QString::fromStdString((dir / "no/such/Profiles.ini").string());
    try {
        SaveUserProfiles(*catalogue, missing_folder);
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + missing_folder.toStdString());
    }
    const QString read_only = QString::fromStdString((dir / "Profiles.ini").string());
    WriteAll(read_only, "[Profile]\nProfileCount=0\n");
    QFile::setPermissions(read_only, QFile::ReadOwner);
    // Some accounts can write a read-only file anyway; the test skips there rather than report a
    // false failure.
    if (QFileInfo(read_only).isWritable())
        GTEST_SKIP() << "running with permissions that ignore read-only files";
    EXPECT_THROW(SaveUserProfiles(*catalogue, read_only), Error);
    // The failed save must leave both the existing file's bytes and the catalogue in memory
    // unchanged.
    EXPECT_EQ(ReadAll(read_only), "[Profile]\nProfileCount=0\n");
    EXPECT_EQ(catalogue->Count(), kClassicProfileCount + kModernProfileCount);
}

TEST(IniFile, ValuesComeBackExactly) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "values.ini").string());
    // The values include blanks at either end, quotes, a lone quote, non-ASCII text, ';' and '#',
    // an empty value and an inner quote; each must read back unchanged.
    const QStringList values = {" leading", "trailing ", "\"quoted\"", "\"a b\"", "\"",
                                "音频",     "a=b;c#d",   "",           "x\"y"};
    {
        IniFile ini(path);
        for (int i = 0; i < values.size(); ++i)
            ini.WriteString("S", TAVProfile::Key("V", i), values[i]);
        // The float 12.2 is stored as the text "12.2".
        ini.WriteFloat("S", "F", 12.2);
        // Save writes the file; a second IniFile, opened after this scope ends, reads the values
        // back.
        ini.Save();
    }
    const IniFile ini(path);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(ini.ReadString("S", TAVProfile::Key("V", i), "missing"), values[i]) << i;
    EXPECT_EQ(ini.ReadString("S", "F", ""), "12.2");
    EXPECT_EQ(ini.ReadInteger("S", "V0", 7), 7); // not a number: the fallback
    EXPECT_EQ(ini.ReadString("S", "Nope", "fallback"), "fallback");
}

TEST(UserProfiles, PathIsInTheApplicationDataFolder) {
    test::TempDir dir;
    // The expected path is the temporary folder given to ScopedDataHome, followed by fixed vendor
    // and application folders and the file name.
    test::ScopedDataHome data_home(dir.path());
    EXPECT_EQ(UserProfilesPath(),
              QString::fromStdString(dir.path().string()) + "/Quorvane/VideoConverterCHS/Profiles.ini");
}

} // namespace vc

namespace vc {
namespace {

// One damaged file: a label used when printing the case, its bytes, and text the warning must
// contain.
struct DamagedIni {
    const char* what;
    QByteArray bytes;
    const char* reason; // part of the warning
};

// gtest calls PrintTo to show parameter values in its messages; printing only the label keeps raw
// bytes out of the output.
void PrintTo(const DamagedIni& c, std::ostream* os) {
    *os << c.what;
}

class DamagedProfilesFile : public ::testing::TestWithParam<DamagedIni> {};

// The catalogue starts with the built-in profiles, the user's bytes stay in Profiles.ini.bad and
// one warning names the problem.
TEST_P(DamagedProfilesFile, IsSetAsideAndTheBuiltInProfilesAreUsed) {
    // Exactly one warning must name the reason and the .bad path; afterwards the original path no
    // longer exists and the .bad file holds the same bytes.
    const DamagedIni& c = GetParam();
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    WriteAll(path, c.bytes);
    // Created before LoadCatalogue, so the warning that call raises is among the sink's messages.
    test::RecordingMessageSink sink;
    const auto catalogue = LoadCatalogue(path);
    EXPECT_EQ(catalogue->Count(), kClassicProfileCount + kModernProfileCount);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].kind, MessageKind::Warning);
    EXPECT_NE(sink.Messages()[0].text.find(c.reason), std::string::npos) << sink.Messages()[0].text;
    EXPECT_NE(sink.Messages()[0].text.find((path + ".bad").toStdString()), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadAll(path + ".bad"), c.bytes);
}

// Produces 600 pseudo-random bytes from a fixed seed, so every run tests the same content; each
// step updates state and keeps bits 16 to 23.
QByteArray RandomBytes() {
    QByteArray bytes;
    unsigned state = 777;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

// gtest allows only letters, digits and underscores in parameter names, so the cases are named
// form0, form1 and so on rather than by their labels.
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedProfilesFile,
    ::testing::Values(
        DamagedIni{"random bytes", RandomBytes(), "not a valid UTF-8 INI file"},
        DamagedIni{"truncated before the count", "[Profile]\nIsVideo0=1\nDescription0=Mi", "ProfileCount"},
        DamagedIni{"plain text", "These are my profiles.\nPlease keep them.\n", "ProfileCount"},
        DamagedIni{"a count that is not a number", "[Profile]\nProfileCount=lots\nDescription0=Mine\n",
                   "ProfileCount is not a count (lots)"},
        DamagedIni{"a negative count", "[Profile]\nProfileCount=-4\n", "ProfileCount is not a count (-4)"}),
    [](const ::testing::TestParamInfo<DamagedIni>& info) { return "form" + std::to_string(info.index); });

} // namespace

// A count far beyond the profiles the file holds reads those it holds, at once.
TEST(UserProfiles, ProfileCountIsBoundedByTheProfilesInTheFile) {
    // The count claims two billion profiles but the file holds two: loading must stop at what the
    // file holds, finish within two seconds and return both.
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Profiles.ini").string());
    WriteAll(
        path,
        "[Profile]\nCatalogueVersion=2\nProfileCount=2000000000\nDescription0=Mine\nDescription1=Yours\n");
    const auto begin = std::chrono::steady_clock::now();
    TAVProfileList list;
    LoadUserProfiles(list, path);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Profiles(1)->Description(), "Yours");
}

} // namespace vc
