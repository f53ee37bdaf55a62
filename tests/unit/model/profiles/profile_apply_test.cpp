/*
 * Checks what each kind of profile writes into a TAVConvertOptions when Apply runs on it. The
 * kinds covered are custom video and audio profiles, the fixed disc and DV targets, and the x264
 * and image-sequence profiles; the comma-text helpers are tested here too. Most tests build a
 * profile, call Apply on a fresh or deliberately pre-filled options object, and compare codec
 * names, rates, frame geometry and the ordered list of codec option lines. Pre-filling shows which
 * fields Apply overwrites, which it clears and which it leaves alone. Applying twice shows whether
 * option lines are replaced in place or appended.
 */
#include "engine/converter/converter.h"
#include "engine/options/convert_options.h"
#include "model/profiles/builtin_profiles.h"
#include "model/profiles/comma_text.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_tables.h"
#include "model/profiles/target_profiles.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace vc {
namespace {

// The codec option lines the H.264 step writes, in order and each name once; the tests expect them
// ahead of the "mbd" and "level" lines.
QStringList BasicPresetLines() {
    return {"coder=1",
            "flags=+loop",
            "cmp=+chroma",
            "partitions=+parti8x8+parti4x4+partp8x8+partb8x8",
            "me_method=hex",
            "subq=7",
            "me_range=16",
            "g=250",
            "keyint_min=25",
            "sc_threshold=40",
            "i_qfactor=0.71",
            "b_strategy=1",
            "qcomp=0.6",
            "qmin=10",
            "qmax=51",
            "qdiff=4",
            "bf=3",
            "refs=3",
            "directpred=1",
            "trellis=1",
            "flags2=+mixed_refs+wpred+dct8x8+fastpskip+mbtree",
            "wpredp=2"};
}

// Rates are given in kbit/s, so the 768 and 128 set here reach the options as 768000 and 128000
// bit/s.
std::unique_ptr<TAVCustomVideoProfile> H264Profile() {
    auto p = std::make_unique<TAVCustomVideoProfile>();
    p->SetVideoEncoder(TAVCustomVideoProfile::H264);
    p->SetAudioEncoder(TAVCustomAudioProfile::AAC);
    p->SetAudioChannels(TAVCustomAudioProfile::stereo2);
    p->SetSampleRate(48000);
    p->SetAudioBitrate(128);
    p->SetVideoBitrate(768);
    return p;
}

} // namespace

TEST(CustomVideoProfile, H264StepWritesPresetThenMbdAndLevelWithoutDuplicates) {
    auto profile = H264Profile();
    TAVConvertOptions options;
    // Every later check reads the options this call filled, so the test stops here if Apply
    // reports failure.
    ASSERT_TRUE(profile->Apply(&options));
    QStringList expected = BasicPresetLines();
    // The two lines go after the 22 preset lines, so the expected list is the preset with these
    // appended at its end.
    expected << "mbd=rd"
             << "level=41";
    EXPECT_EQ(options.CodecOptions(), expected);
    EXPECT_EQ(options.VideoOptions()->Pass(), 0); // the profile's Pass replaces the 1 of the H.264 step
    EXPECT_EQ(options.VideoOptions()->EncoderVideoCodecName(), "libx264");
    EXPECT_EQ(options.AudioOptions()->EncoderAudioCodecName(), "libfaac");
    EXPECT_EQ(options.VideoOptions()->Bitrate(), 768000);
    EXPECT_EQ(options.AudioOptions()->Bitrate(), 128000);
    EXPECT_EQ(options.AudioOptions()->AudioChannels(), 2);
    EXPECT_FALSE(options.VideoOptions()->VideoDisable());
    // A video profile keeps video on but turns subtitles off.
    EXPECT_TRUE(options.SubtitleOptions()->SubtitleDisable());

    // A second Apply must leave the list as it was: a line whose name already exists is replaced
    // where it stands, not appended.
    profile->Apply(&options);
    EXPECT_EQ(options.CodecOptions(), expected);
}

TEST(CustomVideoProfile, OptionsLinesComeFirstAndThePresetReplacesInPlace) {
    auto profile = H264Profile();
    // The two qmin lines check that duplicates in the profile's own options collapse to one before
    // the preset is merged in.
    profile->SetOptions({"g=300", "qmin=3", "qmin=4"});
    TAVConvertOptions options;
    profile->Apply(&options);
    const QStringList lines = options.CodecOptions();
    ASSERT_GE(lines.size(), 2);
    // The profile's lines keep their places at the front and the preset only changes their values,
    // so g moves from 300 to 250 at index 0.
    EXPECT_EQ(lines[0], "g=250");
    EXPECT_EQ(lines[1], "qmin=10"); // two "qmin" lines became one, then the preset replaced it
    EXPECT_EQ(lines.filter(QRegularExpression("^qmin=")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^g=")).size(), 1);
}

TEST(CustomVideoProfile, DuplicateOptionNamesKeepTheLaterValue) {
    TAVCustomVideoProfile profile;
    profile.SetVideoEncoder(TAVCustomVideoProfile::MPEG4);
    // maxrate appears twice: the result keeps it at its first position with the later value 2, and
    // bufsize stays second.
    profile.SetOptions({"maxrate=1", "bufsize=4096k", "maxrate=2"});
    TAVConvertOptions options;
    profile.Apply(&options);
    EXPECT_EQ(options.CodecOptions(), QStringList({"maxrate=2", "bufsize=4096k"}));
}

TEST(CustomVideoProfile, SizeRateAndAspectOnlyWhenSet) {
    // An MPEG-4 profile with nothing else set must leave width, height, frame rate and aspect at
    // their zero defaults.
    TAVCustomVideoProfile keep;
    keep.SetVideoEncoder(TAVCustomVideoProfile::MPEG4);
    TAVConvertOptions fresh;
    keep.Apply(&fresh);
    EXPECT_EQ(fresh.VideoOptions()->FrameWidth(), 0);
    EXPECT_EQ(fresh.VideoOptions()->FrameHeight(), 0);
    EXPECT_EQ(fresh.VideoOptions()->FrameRate()->num(), 0);
    EXPECT_EQ(fresh.VideoOptions()->FrameRate()->den(), 0);
    EXPECT_EQ(fresh.VideoOptions()->FrameAspectRatio(), 0.0f);

    TAVCustomVideoProfile sized;
    sized.SetFrameWidth(320);
    // r2397 is written as the fraction 24000/1001 rather than as a decimal, and AR4_3 is written
    // as 4/3 in float, 1.3333334f.
    sized.SetFrameRate(TAVCustomVideoProfile::r2397);
    sized.SetFrameAspectRatio(TAVCustomVideoProfile::AR4_3);
    TAVConvertOptions options;
    // The profile's height stays 0, so the 99 already in the options must survive Apply.
    options.VideoOptions()->SetFrameHeight(99);
    sized.Apply(&options);
    EXPECT_EQ(options.VideoOptions()->FrameWidth(), 320);
    EXPECT_EQ(options.VideoOptions()->FrameHeight(), 99); // width and height are tested alone
    EXPECT_EQ(options.VideoOptions()->FrameRate()->num(), 24000);
    EXPECT_EQ(options.VideoOptions()->FrameRate()->den(), 1001);
    EXPECT_EQ(options.VideoOptions()->FrameAspectRatio(), 1.3333334f);
}

TEST(CustomVideoProfile, SingleThreadedEncoders) {
    // Each pair is an encoder and the thread count expected after Apply: the first four force one
    // thread, while MPEG4 and XVID keep the 4 set beforehand.
    const std::pair<TCustomVideoEncoder, int> cases[] = {
        {TAVCustomVideoProfile::H263, 1}, {TAVCustomVideoProfile::WMV2, 1},  {TAVCustomVideoProfile::RV20, 1},
        {TAVCustomVideoProfile::FLV, 1},  {TAVCustomVideoProfile::MPEG4, 4}, {TAVCustomVideoProfile::XVID, 4},
    };
    for (const auto& [encoder, threads] : cases) {
        TAVCustomVideoProfile profile;
        profile.SetVideoEncoder(encoder);
        TAVConvertOptions options;
        // Starting at four threads makes forcing one thread distinguishable from keeping the
        // count.
        options.SetThreadCount(4);
        profile.Apply(&options);
        EXPECT_EQ(options.ThreadCount(), threads) << profile.VideoEncoderName().toStdString();
    }
}

TEST(CustomAudioProfile, StreamCopyOnlyDisablesVideoAndSubtitles) {
    TAVCustomAudioProfile profile;
    profile.SetAudioEncoder(TAVCustomAudioProfile::MP3);
    profile.SetFormat(TAVCustomAudioProfile::F_MKV);
    profile.SetAudioBitrate(192);
    profile.SetOptions({"ar=44100"});
    TAVConvertOptions options;
    // Audio stream copy is already on in the options, so Apply turns video and subtitles off but
    // writes no codec, format, bit rate or option line, even though the profile sets them.
    options.AudioOptions()->SetAudioStreamCopy(true);
    profile.Apply(&options);
    EXPECT_TRUE(options.VideoOptions()->VideoDisable());
    EXPECT_TRUE(options.SubtitleOptions()->SubtitleDisable());
    EXPECT_EQ(options.AudioOptions()->EncoderAudioCodecName(), "");
    EXPECT_EQ(options.OutputFormat(), "");
    EXPECT_EQ(options.AudioOptions()->Bitrate(), 0);
    EXPECT_TRUE(options.CodecOptions().isEmpty());
}

// By quality, the encoders that have a constant rate factor get it and no bit rate (H.264 without
// the tuning lines of its bit-rate recipe); the others keep encoding at the bit rate.
TEST(CustomVideoProfile, QualityModeWritesTheFactorForEncodersThatHaveOne) {
    struct Case {
        TCustomVideoEncoder encoder;
        TVideoRateControl mode;
        int crf;     // expected ConstantRateFactor
        int bitrate; // expected bit/s
    };
    using V = TAVCustomVideoProfile;
    // With quality 22 and 900 kbit/s set, the four encoders that have a factor get 22 and bit rate
    // 0. MPEG4 by quality and H.264 by bit rate get -1 and 900 × 1000 = 900000 bit/s, which also
    // replaces the 30 set beforehand.
    const Case cases[] = {
        {V::H264, V::rcQuality, 22, 0},       {V::H265, V::rcQuality, 22, 0},
        {V::AV1, V::rcQuality, 22, 0},        {V::VP9, V::rcQuality, 22, 0},
        {V::MPEG4, V::rcQuality, -1, 900000}, {V::H264, V::rcBitrate, -1, 900000},
    };
    for (const Case& c : cases) {
        V profile;
        profile.SetVideoEncoder(c.encoder);
        profile.SetVideoBitrate(900);
        profile.SetRateControl(c.mode);
        profile.SetQuality(22);
        TAVConvertOptions options;
        options.VideoOptions()->SetConstantRateFactor(30); // left by an earlier profile
        profile.Apply(&options);
        SCOPED_TRACE(profile.VideoEncoderName().toStdString() +
                     (c.mode == V::rcQuality ? " quality" : " bit rate"));
        EXPECT_EQ(options.VideoOptions()->ConstantRateFactor(), c.crf);
        EXPECT_EQ(options.VideoOptions()->Bitrate(), c.bitrate);
        // "level=41" belongs only to the H.264 bit-rate tuning lines, so its presence shows
        // whether that recipe ran.
        const bool tuned = options.CodecOptions().contains("level=41");
        EXPECT_EQ(tuned, c.encoder == V::H264 && c.mode == V::rcBitrate);
    }
}

// Fitting a size hands the engine the size in bytes (it works out the rate); other modes and a
// copy hand it none. The loudness goes with an encoded sound.
TEST(CustomVideoProfile, TargetSizeAndLoudnessReachTheOptions) {
    using V = TAVCustomVideoProfile;
    struct Case {
        TCustomVideoEncoder encoder;
        TVideoRateControl mode;
        qint64 bytes;
    };
    // SetTargetSize(25) reaches the options as 25000000 bytes for both encoders. Bit rate, quality
    // and a copied video must instead reset the 123 left in the options to 0.
    for (const Case& c : {Case{V::H264, V::rcTargetSize, 25000000}, Case{V::MPEG4, V::rcTargetSize, 25000000},
                          Case{V::H264, V::rcBitrate, 0}, Case{V::H264, V::rcQuality, 0},
                          Case{V::VIDEO_COPY, V::rcTargetSize, 0}}) {
        V profile;
        profile.SetVideoEncoder(c.encoder);
        profile.SetRateControl(c.mode);
        profile.SetTargetSize(25);
        profile.SetLoudnessTarget(TAudioOptions::kLoudnessSharing);
        TAVConvertOptions options;
        options.VideoOptions()->SetTargetSize(123); // left by an earlier profile
        profile.Apply(&options);
        // Labels each case with encoder × 10 + mode, which stays distinct while the mode's value
        // is below 10.
        SCOPED_TRACE(static_cast<int>(c.encoder) * 10 + static_cast<int>(c.mode));
        EXPECT_EQ(options.VideoOptions()->TargetSize(), c.bytes);
        // kLoudnessSharing reaches the options as -16 in every case, the copied video included.
        EXPECT_EQ(options.AudioOptions()->LoudnessTarget(), -16);
        if (c.mode == V::rcTargetSize && c.encoder != V::VIDEO_COPY) {
            // Fitting a size also resets any rate factor to -1.
            EXPECT_EQ(options.VideoOptions()->ConstantRateFactor(), -1);
        }
    }
}

// Today's profiles copy a stream that already matches, up to the bit rate they store even when
// they encode by quality; the classic ones re-encode, and clear what an earlier profile set.
TEST(CustomVideoProfile, SmartCopyAndItsBitRateCeiling) {
    // Entries the cast rejects are skipped. Smart copy must be on for exactly the last
    // kModernProfileCount entries, which places the modern profiles at the end of the built-in
    // catalogue.
    const auto catalogue = CreateBuiltInCatalogue();
    for (int i = 0; i < catalogue->Count(); ++i) {
        const auto* custom = qobject_cast<const TAVCustomAudioProfile*>(catalogue->Profiles(i));
        if (custom) {
            EXPECT_EQ(custom->SmartCopy(), i >= catalogue->Count() - kModernProfileCount)
                << custom->Description().toStdString();
        }
    }
    struct Case {
        const char* profile;
        bool smart_copy;
        int ceiling; // bit/s of SmartCopyVideoBitrate
        int bitrate; // bit/s of VideoOptions.Bitrate
    };
    // The two modern quality profiles copy a matching stream up to their stored rate and write no
    // encoding rate. The classic Apple TV profile turns smart copy off, clears the ceiling to 0
    // and encodes at 4000000 bit/s.
    const Case cases[] = {
        {"H.264 MP4 - Quality, up to 1080p (*.mp4)", true, 8000000, 0},
        {"H.265/HEVC MP4 - Quality, up to 720p (*.mp4)", true, 3000000, 0},
        {"Apple TV H264 video(1280x720)", false, 0, 4000000},
    };
    for (const Case& c : cases) {
        TAVConvertOptions options;
        // Starting from the opposite flag and a 123000 ceiling proves that Apply sets both values
        // rather than keeping earlier ones.
        options.SetSmartCopy(!c.smart_copy); // left by an earlier profile
        options.SetSmartCopyVideoBitrate(123000);
        TAVProfile* profile = catalogue->FindProfile(QString::fromUtf8(c.profile));
        ASSERT_NE(profile, nullptr) << c.profile;
        profile->Apply(&options);
        EXPECT_EQ(options.SmartCopy(), c.smart_copy) << c.profile;
        EXPECT_EQ(options.SmartCopyVideoBitrate(), c.ceiling) << c.profile;
        EXPECT_EQ(options.VideoOptions()->Bitrate(), c.bitrate) << c.profile;
    }
}

TEST(CustomVideoProfile, CopiesAndTheFitInsideBox) {
    TAVCustomVideoProfile same;
    same.SetVideoEncoder(TAVCustomVideoProfile::VIDEO_COPY);
    same.SetAudioEncoder(TAVCustomAudioProfile::AUDIO_COPY);
    // F_MKV is written as the muxer name "matroska" even when both streams are copied.
    same.SetFormat(TAVCustomAudioProfile::F_MKV);
    same.SetFrameWidth(640);
    same.SetFrameHeight(480);
    same.SetVideoBitrate(900);
    same.SetAudioBitrate(128);
    TAVConvertOptions options;
    // Size and rates are set on the profile only so that their absence from the options shows a
    // copy skips them.
    same.Apply(&options);
    EXPECT_TRUE(options.VideoOptions()->VideoStreamCopy());
    EXPECT_TRUE(options.AudioOptions()->AudioStreamCopy());
    EXPECT_FALSE(options.VideoOptions()->VideoDisable());
    EXPECT_EQ(options.OutputFormat(), "matroska");
    // Nothing of an encoding is written: the streams are the source's.
    EXPECT_EQ(options.VideoOptions()->EncoderVideoCodecName(), "");
    EXPECT_EQ(options.AudioOptions()->EncoderAudioCodecName(), "");
    EXPECT_EQ(options.VideoOptions()->FrameWidth(), 0);
    EXPECT_EQ(options.VideoOptions()->Bitrate(), 0);
    EXPECT_EQ(options.AudioOptions()->Bitrate(), 0);

    TAVCustomVideoProfile boxed;
    boxed.SetVideoEncoder(TAVCustomVideoProfile::H265);
    boxed.SetFrameWidth(1280);
    boxed.SetFitInside(true);
    TAVConvertOptions only_width;
    boxed.Apply(&only_width);
    EXPECT_EQ(only_width.VideoOptions()->PictureShape(), TVideoOptions::psFit) << "no box without a height";
    // The fit-inside box needs both dimensions; adding the height to the same profile turns psFit
    // into psFitInside.
    boxed.SetFrameHeight(720);
    TAVConvertOptions box;
    boxed.Apply(&box);
    EXPECT_EQ(box.VideoOptions()->PictureShape(), TVideoOptions::psFitInside);
    EXPECT_EQ(box.VideoOptions()->EncoderVideoCodecName(), "libx265");
}

TEST(CustomAudioProfile, BitrateFormatAndChannels) {
    // Kilobit values may be fractional: 7.4 × 1000 = 7400 and 12.2 × 1000 = 12200 bit/s, and 0
    // stays 0.
    const std::tuple<double, int> bitrates[] = {{7.4, 7400}, {12.2, 12200}, {128, 128000}, {0, 0}};
    for (const auto& [kbps, bps] : bitrates) {
        TAVCustomAudioProfile profile;
        profile.SetAudioBitrate(kbps);
        profile.SetFormat(TAVCustomAudioProfile::F_MKV);
        profile.SetAudioEncoder(TAVCustomAudioProfile::AMR_NB);
        TAVConvertOptions options;
        // A placeholder format shows that F_MKV overwrites whatever was there.
        options.SetOutputFormat("kept?");
        profile.Apply(&options);
        EXPECT_EQ(options.AudioOptions()->Bitrate(), bps) << kbps;
        EXPECT_EQ(options.OutputFormat(), "matroska");
        // AMR_NB ends with one channel even though no channel count is set on the profile.
        EXPECT_EQ(options.AudioOptions()->AudioChannels(), 1);
        EXPECT_EQ(options.AudioOptions()->EncoderAudioCodecName(), "libopencore_amrnb");
    }
    TAVCustomAudioProfile none;
    TAVConvertOptions options;
    options.SetOutputFormat("mp4");
    none.Apply(&options);
    EXPECT_EQ(options.OutputFormat(), "mp4"); // F_NONE writes nothing
}

TEST(CustomProfiles, OutOfRangeEnumerationIsAnInternalError) {
    TAVCustomVideoProfile profile;
    // 42 lies outside the encoder enumeration, so Apply must throw an Error whose message contains
    // "Converter/AVProfile" instead of returning.
    profile.SetVideoEncoder(static_cast<TCustomVideoEncoder>(42));
    TAVConvertOptions options;
    try {
        profile.Apply(&options);
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Converter/AVProfile"), std::string::npos) << e.what();
    }
}

TEST(CustomVideoProfile, FrameSizeAndDisplayHelpers) {
    // Only an exact width and height pair maps to a named size: 1000x1000, 0x0 and 320x0 all give
    // fsOriginal.
    const std::tuple<int, int, TAVFrameSize> sizes[] = {
        {852, 480, TAVCustomVideoProfile::fsWvga},    {1000, 1000, TAVCustomVideoProfile::fsOriginal},
        {0, 0, TAVCustomVideoProfile::fsOriginal},    {1280, 720, TAVCustomVideoProfile::fsHd720},
        {1440, 1080, TAVCustomVideoProfile::fsMceHd}, {320, 0, TAVCustomVideoProfile::fsOriginal},
    };
    for (const auto& [w, h, size] : sizes) {
        TAVCustomVideoProfile p;
        p.SetFrameWidth(w);
        p.SetFrameHeight(h);
        EXPECT_EQ(p.FrameSize(), size) << w << "x" << h;
    }
    TAVCustomVideoProfile p;
    // FrameRateValue gives the decimal rate, 23.97 rather than 24000/1001, and 0 for rOriginal;
    // one profile is reused, so each SetFrameRate replaces the last.
    const std::pair<TCustomFrameRate, double> rates[] = {{TAVCustomVideoProfile::r2397, 23.97},
                                                         {TAVCustomVideoProfile::r1499, 14.99},
                                                         {TAVCustomVideoProfile::rOriginal, 0},
                                                         {TAVCustomVideoProfile::r30, 30}};
    for (const auto& [rate, value] : rates) {
        p.SetFrameRate(rate);
        EXPECT_DOUBLE_EQ(p.FrameRateValue(), value);
    }
    p.SetVideoEncoder(TAVCustomVideoProfile::MSMPEGV3);
    p.SetAudioEncoder(TAVCustomAudioProfile::PCM_S16LE);
    // Encoder names come back spelled as the enumerators are.
    EXPECT_EQ(p.VideoEncoderName(), "MSMPEGV3");
    EXPECT_EQ(p.AudioEncoderName(), "PCM_S16LE");
    // FrameSizeTable is indexed by TAVFrameSize. The fsHd480 caption names 852x480, the same size
    // that maps to fsWvga above.
    EXPECT_STREQ(FrameSizeTable[TAVCustomVideoProfile::fsHd480].Caption, "hd480(852x480)");
}

TEST(TargetProfiles, VcdFilmUsesNtscSizeAndFilmRateAndAppendsGopEachTime) {
    TAVVcdProfile vcd;
    // The film target takes the NTSC size 352x240 at 24000/1001 frames per second; the
    // constructor's default target is pal, as a later test checks.
    vcd.SetTarget(TAVTargetProfile::film);
    TAVConvertOptions options;
    vcd.Apply(&options);
    EXPECT_EQ(options.VideoOptions()->FrameWidth(), 352);
    EXPECT_EQ(options.VideoOptions()->FrameHeight(), 240);
    EXPECT_EQ(options.VideoOptions()->FrameRate()->num(), 24000);
    EXPECT_EQ(options.VideoOptions()->FrameRate()->den(), 1001);
    EXPECT_EQ(options.VideoOptions()->EncoderVideoCodecName(), "mpeg1video");
    EXPECT_EQ(options.AudioOptions()->EncoderAudioCodecName(), "mp2");
    EXPECT_EQ(options.OutputFormat(), "vcd");
    EXPECT_EQ(options.VideoOptions()->Bitrate(), 1150000);
    EXPECT_EQ(options.AudioOptions()->Bitrate(), 224000);
    EXPECT_EQ(options.AudioOptions()->AudioSampleRate(), 44100);
    EXPECT_EQ(options.AudioOptions()->AudioChannels(), 2);
    EXPECT_FLOAT_EQ(options.MuxerOptions()->MuxPreload(), 0.44f);
    EXPECT_EQ(options.CodecOptions(), QStringList({"g=18", "maxrate=1150000", "minrate=1150000",
                                                   "bufsize=327680", "packetsize=2324", "muxrate=1411200"}));
    // Applying again adds a second g=18 while the other five lines are replaced in place, so the
    // list grows from 6 lines to 7.
    vcd.Apply(&options);
    EXPECT_EQ(options.CodecOptions().count("g=18"), 2);
    EXPECT_EQ(options.CodecOptions().size(), 7);
}

TEST(TargetProfiles, SvcdDvdDvAndDv50) {
    TAVSVcdProfile svcd;
    TAVConvertOptions s;
    // Starting at six channels shows that SVCD keeps the channel count, while VCD writes 2.
    s.AudioOptions()->SetAudioChannels(6);
    svcd.Apply(&s);
    EXPECT_EQ(s.VideoOptions()->FrameWidth(), 480);
    EXPECT_EQ(s.VideoOptions()->FrameHeight(), 576);
    EXPECT_EQ(s.CodecOptions().join(';'),
              "g=15;maxrate=2516000;minrate=0;bufsize=1835008;flags=+scan_offset;packetsize=2324");
    EXPECT_EQ(s.AudioOptions()->AudioChannels(), 6); // SVCD leaves the channels alone
    EXPECT_EQ(s.VideoOptions()->FrameRate()->num(), 25);

    TAVDvdProfile dvd;
    // For the NTSC DVD the expected values are 480 lines, a rate numerator of 30000 and AC-3 sound
    // at 48000 Hz.
    dvd.SetTarget(TAVTargetProfile::ntsc);
    TAVConvertOptions d;
    dvd.Apply(&d);
    EXPECT_EQ(d.OutputFormat(), "dvd");
    EXPECT_EQ(d.AudioOptions()->EncoderAudioCodecName(), "ac3");
    EXPECT_EQ(d.VideoOptions()->FrameHeight(), 480);
    EXPECT_EQ(d.VideoOptions()->FrameRate()->num(), 30000);
    EXPECT_EQ(d.AudioOptions()->AudioSampleRate(), 48000);
    EXPECT_EQ(d.CodecOptions().join(';'),
              "g=18;maxrate=9000000;minrate=0;bufsize=1835008;packetsize=2048;muxrate=10080000");

    // Each case gives a target, the expected height and the expected PixelFormat value; PAL
    // differs from NTSC and film in both.
    const std::tuple<TAVTarget, int, int> dv_cases[] = {
        {TAVTargetProfile::pal, 576, 0}, {TAVTargetProfile::ntsc, 480, 7}, {TAVTargetProfile::film, 480, 7}};
    for (const auto& [target, height, pixel_format] : dv_cases) {
        TAVDvProfile dv;
        dv.SetTarget(target);
        TAVConvertOptions o;
        dv.Apply(&o);
        EXPECT_EQ(o.OutputFormat(), "dv");
        EXPECT_EQ(o.VideoOptions()->FrameHeight(), height);
        EXPECT_EQ(o.VideoOptions()->PixelFormat, pixel_format);
        EXPECT_EQ(o.VideoOptions()->EncoderVideoCodecName(), ""); // the dv muxer's defaults
        EXPECT_EQ(o.AudioOptions()->AudioChannels(), 2);
    }
    TAVDv50Profile dv50;
    TAVConvertOptions o;
    dv50.Apply(&o);
    EXPECT_EQ(o.VideoOptions()->PixelFormat, 4);
    EXPECT_EQ(o.OutputFormat(), "");
    EXPECT_EQ(o.VideoOptions()->FrameRate()->num(), 25);
}

TEST(TargetProfiles, ApplyProfileWritesIntoTheConvertersOptions) {
    TAVDvdProfile dvd;
    TAVConverter converter;
    // ApplyProfile returns true and fills the options the converter itself holds, so
    // ConvertOptions shows the DVD values, for example width 720.
    EXPECT_TRUE(ApplyProfile(dvd, converter));
    EXPECT_EQ(converter.ConvertOptions()->OutputFormat(), "dvd");
    EXPECT_EQ(converter.ConvertOptions()->VideoOptions()->FrameWidth(), 720);
}

TEST(TargetProfiles, ConstructorValues) {
    TAVVcdProfile vcd;
    TAVSVcdProfile svcd;
    TAVDvdProfile dvd;
    TAVDvProfile dv;
    TAVDv50Profile dv50;
    TAVImageProfile image;
    TAVX264Profile x264;
    // Each fixed profile's constructor sets its description and extension; the image profile has
    // no extension, and every category is empty.
    const std::tuple<TAVProfile*, const char*, const char*> cases[] = {
        {&vcd, "VCD", ".mpg"},          {&svcd, "SVCD", ".mpg"},
        {&dvd, "DVD", ".vob"},          {&dv, "DV", ".dv"},
        {&dv50, "DV50", ".dv"},         {&image, "Image Sequence Profile", ""},
        {&x264, "H264 Profile", ".mp4"}};
    for (const auto& [profile, description, extension] : cases) {
        EXPECT_EQ(profile->Description(), description);
        EXPECT_EQ(profile->Extension(), extension);
        EXPECT_EQ(profile->Category(), "");
    }
    EXPECT_EQ(vcd.Target(), TAVTargetProfile::pal);
    EXPECT_EQ(x264.preset(), TAVX264Profile::basic);
}

TEST(X264Profile, LosslessPresetsSkipBFramesAndTrellisAndSetCqp) {
    TAVX264Profile x264;
    // LosslessFast writes 20 lines that include cqp=0 and lack bf, refs and trellis. Best writes
    // refs=16 and tesa motion search but no cqp line.
    x264.SetPreset(TAVX264Profile::LosslessFast);
    TAVConvertOptions options;
    x264.Apply(&options);
    const QStringList lines = options.CodecOptions();
    EXPECT_EQ(lines.size(), 20);
    EXPECT_TRUE(lines.contains("cqp=0"));
    EXPECT_TRUE(lines.contains("wpredp=0"));
    EXPECT_TRUE(lines.contains("partitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8"));
    // "^name=" matches only lines that start with that option name, so a name inside another line
    // cannot match.
    for (const char* absent : {"bf", "refs", "trellis"})
        EXPECT_TRUE(lines.filter(QRegularExpression(QString("^") + absent + "=")).isEmpty()) << absent;

    x264.SetPreset(TAVX264Profile::Best);
    TAVConvertOptions best;
    x264.Apply(&best);
    EXPECT_TRUE(best.CodecOptions().contains("me_method=tesa"));
    EXPECT_TRUE(best.CodecOptions().contains("refs=16"));
    EXPECT_FALSE(best.CodecOptions().contains("cqp=0"));
}

TEST(ImageProfile, ApplyOnlySetsOneThreadAndNamesANumberedSequence) {
    TAVImageProfile image;
    TAVConvertOptions options;
    // Starting at eight threads shows Apply forces one thread; it writes no output format.
    options.SetThreadCount(8);
    image.Apply(&options);
    EXPECT_EQ(options.ThreadCount(), 1);
    EXPECT_EQ(options.OutputFormat(), "");

    // ImageSequencePattern turns a file name into a numbered pattern and reports the first number
    // through start. Trailing digits before the extension become %d, and their value becomes the
    // start, so "07" gives 7.
    int start = -1;
    EXPECT_EQ(ImageSequencePattern("/out/clip1.jpg", &start), "/out/clip%d.jpg");
    EXPECT_EQ(start, 1);
    // A literal % in the folder is doubled to %% so the pattern's formatting treats it as text;
    // digits in folder names are left alone.
    EXPECT_EQ(ImageSequencePattern("/out/100%/shot07.png", &start), "/out/100%%/shot%d.png");
    EXPECT_EQ(start, 7);
    // The reset lets the next check show that start stays untouched when the name already holds a
    // %03d pattern.
    start = -1;
    EXPECT_EQ(ImageSequencePattern("/out/img%03d.png", &start), "/out/img%03d.png");
    EXPECT_EQ(start, -1);
    // The file name ends in no digits, so %d is added before the extension and numbering starts at
    // 1; "2024" in the folder does not count.
    EXPECT_EQ(ImageSequencePattern("/out/2024/clip.bmp", &start), "/out/2024/clip%d.bmp");
    EXPECT_EQ(start, 1);
}

TEST(CommaText, RoundTripsAndFollowsTheQuotingRule) {
    // Items that hold a blank, a quote or a comma are quoted, with inner quotes doubled. A lone
    // empty item is written as a pair of quotes so it differs from the empty list, while an empty
    // item after another needs no quotes.
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"maxrate=1000000", "qmin=3"}, "maxrate=1000000,qmin=3"},
        {{"title=a b", "x=\"q\"", "list=1,2"}, "\"title=a b\",\"x=\"\"q\"\"\",\"list=1,2\""},
        {{""}, "\"\""},
        {{"a", ""}, "a,"},
    };
    for (const auto& [lines, text] : cases) {
        EXPECT_EQ(ToCommaText(lines), text);
        // Each case is checked in both directions, so writing and reading must agree exactly.
        EXPECT_EQ(FromCommaText(text), lines) << text.toStdString();
    }
    // Blanks and line breaks outside quotes separate items too.
    EXPECT_EQ(FromCommaText("a=1\r\nb=2  c=3 , d"), QStringList({"a=1", "b=2", "c=3", "d"}));
}

} // namespace vc
