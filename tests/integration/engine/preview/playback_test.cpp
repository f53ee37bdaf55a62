// Playing fixtures through the preview pipeline with recording renderers and no clock.
#include "preview_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/error.h"

namespace vc::test {
namespace {

constexpr RefTime kFrame = kUnitsPerSecond / 25; // the fixtures run at 25 fps

// Adds up the byte size of every recorded audio block, and an empty list gives 0. Callers divide
// the result by 44100 × 4, the bytes per second of two-channel 44.1 kHz sound at 2 bytes per
// sample.
int64_t TotalPcmBytes(const std::vector<RecordedAudio>& audio) {
    int64_t n = 0;
    for (const auto& a : audio)
        n += a.size;
    return n;
}

TEST(PreviewPlayback, PicturesArriveInOrderAtTheirFrameTimes) {
    Playback play(Media("h264_aac.mp4"));
    ASSERT_EQ(play.load_result, S_OK);
    ASSERT_EQ(play.video_rendered, S_OK);
    ASSERT_EQ(play.audio_rendered, S_OK);
    EXPECT_EQ(play.source->GetVideoWidth(), 320);
    EXPECT_EQ(play.source->GetVideoHeight(), 240);
    // On failure the message reports how many pictures and audio blocks arrived, which tells a
    // stall apart from a short stream.
    ASSERT_TRUE(play.PlayToEnd()) << play.recorder.Pictures().size() << " pictures, "
                                  << play.recorder.Audio().size() << " audio blocks";

    const auto pictures = play.recorder.Pictures();
    ASSERT_EQ(pictures.size(), 125u); // 5 s at 25 fps, none lost at the end
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Picture i must start within half a frame of i frames. For example, picture 10 starts
        // near 10 × kFrame, which is 0.4 s.
        EXPECT_NEAR(pictures[i].start, static_cast<RefTime>(i) * kFrame, kFrame / 2) << "picture " << i;
        EXPECT_NEAR(pictures[i].stop - pictures[i].start, kFrame, kFrame / 10) << "picture " << i;
        // Only the very first picture carries the discontinuity flag. Later pictures follow on
        // without a break.
        EXPECT_EQ(pictures[i].discontinuity, i == 0);
        EXPECT_EQ(pictures[i].width, 320);
    }

    const auto audio = play.recorder.Audio();
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.front().channels, 2);
    EXPECT_EQ(audio.front().rate, 44100);
    EXPECT_TRUE(audio.front().discontinuity);
    // Audio blocks must follow each other without a gap or overlap: each start lies within 2 units
    // of the previous block's stop.
    for (size_t i = 1; i < audio.size(); ++i)
        ASSERT_LE(std::llabs(audio[i].start - audio[i - 1].stop), 2) << "gap before block " << i;
    // The recorded bytes are turned into seconds and compared with the container's own duration,
    // within 50 ms. For example, 882000 bytes / 176400 gives 5.0 s.
    const double seconds = static_cast<double>(TotalPcmBytes(audio)) / (44100.0 * 4);
    EXPECT_NEAR(seconds, ContainerSeconds(Media("h264_aac.mp4")), 0.05);
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

// Waits (briefly) until the recorder holds at least `n` pictures.
bool WaitForPictures(Recorder& r, size_t n) {
    // Polls at most 200 times, 10 ms apart, which is roughly 2 s. It returns false if fewer than
    // `n` pictures have arrived by then.
    for (int i = 0; i < 200 && r.Pictures().size() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return r.Pictures().size() >= n;
}

TEST(PreviewPlayback, LoopCountPlaysPassesOnePassApartAndEndsOnce) {
    Playback play(Media("h264_aac.mp4"), [](TFFPushSource& s) { s.SetLoopCount(3); });
    ASSERT_EQ(play.load_result, S_OK);
    RefTime duration = 0;
    play.source->GetDuration(&duration);
    // The duration already covers all three passes, so one pass is a third of it. The next line
    // checks that the division left no remainder; a 5 s clip gives 15 s in all.
    const RefTime pass = duration / 3;
    EXPECT_EQ(duration, 3 * pass);
    EXPECT_NEAR(pass, 5 * kUnitsPerSecond, kUnitsPerSecond / 10);
    ASSERT_TRUE(play.PlayToEnd());
    const auto pictures = play.recorder.Pictures();
    ASSERT_EQ(pictures.size(), 375u);
    // Pictures i, i+125 and i+250 are the same frame in the first, second and third pass. Their
    // starts must therefore differ by exactly one pass.
    for (size_t i = 0; i < 125; ++i) {
        // Exact up to the truncation to 100 ns units.
        EXPECT_NEAR(pictures[i + 125].start - pictures[i].start, pass, 1) << i;
        EXPECT_NEAR(pictures[i + 250].start - pictures[i + 125].start, pass, 1) << i;
    }
    const auto audio = play.recorder.Audio();
    const double seconds = static_cast<double>(TotalPcmBytes(audio)) / (44100.0 * 4);
    // The audio must also cover three full passes, so the tolerance is wider than the single-pass
    // test's 50 ms.
    EXPECT_NEAR(seconds, 3 * ContainerSeconds(Media("h264_aac.mp4")), 0.1);
    // Nothing arrives after the end of the stream.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The count is read again after a pause; it must not have grown past the three passes once the
    // end was reported.
    EXPECT_EQ(play.recorder.Pictures().size(), 375u);
}

TEST(PreviewPlayback, SeekForwardAndBackLandWithinOneFrameAndMarkADiscontinuity) {
    Playback play(Media("h264_aac.mp4"));
    ASSERT_EQ(play.load_result, S_OK);
    play.graph.Pause();
    // Seeks are made from a paused graph that already shows a picture, not from a graph that never
    // ran.
    ASSERT_TRUE(WaitForPictures(play.recorder, 1)); // the paused picture

    struct Case {
        double seconds;
        size_t expected_pictures;
    };
    // The expected count is the number of frames left after the seek in the 5 s clip. For example,
    // 2.0 s leaves 3 s = 75, 3.52 s leaves 1.48 s ≈ 37, and 1.0 s, a backward seek, leaves 100.
    for (const Case c : {Case{2.0, 75}, Case{3.52, 37}, Case{1.0, 100}}) {
        play.recorder.Clear();
        RefTime at = static_cast<RefTime>(c.seconds * kUnitsPerSecond);
        ASSERT_EQ(play.graph.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
        ASSERT_TRUE(play.PlayToEnd()) << c.seconds;
        const auto pictures = play.recorder.Pictures();
        ASSERT_FALSE(pictures.empty());
        // Times count from the new position: the first picture covers it.
        EXPECT_TRUE(pictures.front().discontinuity);
        // Times restart at zero at the seek point. The first picture must start in (-kFrame, 0]
        // and stop after 0, so it is the picture on screen at the requested position.
        EXPECT_LE(pictures.front().start, 0) << c.seconds;
        EXPECT_GT(pictures.front().stop, 0) << c.seconds;
        EXPECT_GT(pictures.front().start, -kFrame) << c.seconds;
        EXPECT_NEAR(static_cast<double>(pictures.size()), c.expected_pictures, 1) << c.seconds;
        const auto audio = play.recorder.Audio();
        ASSERT_FALSE(audio.empty());
        EXPECT_TRUE(audio.front().discontinuity);
        // The first audio block must also start within one frame of the new zero, so sound and
        // picture resume together.
        EXPECT_NEAR(audio.front().start, 0, kFrame);
        // Each seek here starts from the end of the stream: the source resumes.
        play.graph.Pause();
    }
}

// The same in a file with no start time whose packets carry only decoding times (MPEG-4 Part 2
// from AVI in Matroska): each seek lands on the picture covering the position, and the rest of
// the 3.6 s plays from there.
TEST(PreviewPlayback, SeekWithoutAStartTimeLandsOnThePictureThere) {
    // The test is skipped, not failed, when the fixture file is absent.
    if (!std::filesystem::exists(Media("mpeg4_vfw.mkv")))
        GTEST_SKIP() << "mpeg4_vfw.mkv is made only where mkvmerge is installed";
    Playback play(Media("mpeg4_vfw.mkv"));
    ASSERT_EQ(play.load_result, S_OK);
    play.graph.Pause();
    ASSERT_TRUE(WaitForPictures(play.recorder, 1));
    // The list includes backward seeks, from 2.0 s to 0.52 s and from 3.0 s to 1.0 s, as well as
    // forward ones.
    for (const double seconds : {2.0, 0.52, 3.0, 1.0}) {
        play.recorder.Clear();
        RefTime at = static_cast<RefTime>(seconds * kUnitsPerSecond);
        ASSERT_EQ(play.graph.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
        ASSERT_TRUE(play.PlayToEnd()) << seconds;
        const auto pictures = play.recorder.Pictures();
        ASSERT_FALSE(pictures.empty()) << seconds;
        EXPECT_LE(pictures.front().start, 0) << seconds;
        EXPECT_GT(pictures.front().stop, 0) << seconds;
        // Whatever is left of the 3.6 s plays at 25 fps. For example, a seek to 0.52 s leaves 3.08
        // s, which is 77 pictures, and a seek to 2.0 s leaves 40.
        EXPECT_NEAR(static_cast<double>(pictures.size()), (3.6 - seconds) * 25, 1) << seconds;
        play.graph.Pause();
    }
}

TEST(PreviewPlayback, LiveVideoFilterChangeRenegotiatesThePictureSize) {
    Playback play(Media("h264_aac.mp4"));
    ASSERT_EQ(play.load_result, S_OK);
    play.graph.Pause();
    ASSERT_TRUE(WaitForPictures(play.recorder, 1));
    // The filter changes while the graph is paused. The new size shows at once in the source's
    // reported size and in the media type of video pin 0.
    play.source->SetVideoFilters("scale=160:120");
    EXPECT_EQ(play.source->GetVideoWidth(), 160);
    EXPECT_EQ(play.source->GetVideoHeight(), 120);
    EXPECT_EQ(play.source->GetPin(0)->CurrentMediaType().video.bmi.width, 160);
    ASSERT_TRUE(play.PlayToEnd());
    const auto pictures = play.recorder.Pictures();
    ASSERT_GT(pictures.size(), 50u);
    // The first recorded picture is the paused one, taken before the change, so it still has the
    // clip's own width.
    EXPECT_EQ(pictures.front().width, 320);
    EXPECT_EQ(pictures.back().width, 160);
    EXPECT_EQ(pictures.back().height, 120);
    // Once small, always small; and times keep going forward.
    bool small = false;
    // Once a 160-wide picture appears, every later picture must stay 160 wide, and each start must
    // be later than the one before.
    for (size_t i = 0; i < pictures.size(); ++i) {
        small = small || pictures[i].width == 160;
        if (small) {
            EXPECT_EQ(pictures[i].width, 160) << i;
        }
        if (i > 0) {
            EXPECT_GT(pictures[i].start, pictures[i - 1].start) << i;
        }
    }

    // A malformed text is refused and the running graph stays as it was.
    try {
        // A malformed scale text throws an Error whose message quotes the text. The width checked
        // afterwards shows the earlier filter still in force.
        play.source->SetVideoFilters("scale=80:");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Parse Graph Failed with Filter scale=80:");
    }
    EXPECT_EQ(play.source->GetVideoWidth(), 160);
}

TEST(PreviewPlayback, LiveAudioFilterChangeRenegotiatesTheRate) {
    Playback play(Media("h264_aac.mp4"));
    ASSERT_EQ(play.load_result, S_OK);
    play.graph.Pause();
    ASSERT_TRUE(WaitForPictures(play.recorder, 1));
    play.source->SetAudioFilters("aresample=22050");
    const MediaType type = play.source->GetPin(1)->CurrentMediaType();
    EXPECT_EQ(type.wave.samples_per_sec, 22050u);
    // The arithmetic in the trailing comment works out as 22050 × 16 × 2 = 705600, then 705600 /
    // 131072, truncated, is 5, and halving gives 2 buffers.
    EXPECT_EQ(play.source->GetPin(1)->Allocator()->GetProperties().buffers, 2); // (22050*16*2/131072)/2
    ASSERT_TRUE(play.PlayToEnd());
    const auto audio = play.recorder.Audio();
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.back().rate, 22050);
    // The last block stops past 4.5 s, so audio at the new rate ran on to near the end of the 5 s
    // clip.
    EXPECT_GT(audio.back().stop, 45 * kUnitsPerSecond / 10);
    // An unknown audio filter name throws an Error instead of returning a code.
    EXPECT_THROW(play.source->SetAudioFilters("nosuchfilter"), Error);
}

TEST(PreviewPlayback, MidStreamFormatChangesReachTheRenderers) {
    Playback play(Media("format_change.ts"));
    ASSERT_EQ(play.load_result, S_OK);
    ASSERT_TRUE(play.PlayToEnd());
    const auto pictures = play.recorder.Pictures();
    ASSERT_FALSE(pictures.empty());
    // The fixture switches picture size and sample rate partway through. Both the first and the
    // last values reach the recorder.
    EXPECT_EQ(pictures.front().width, 320);
    EXPECT_EQ(pictures.back().width, 352);
    EXPECT_EQ(pictures.back().height, 288);
    EXPECT_GT(pictures.size(), 80u);
    const auto audio = play.recorder.Audio();
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.front().rate, 44100);
    EXPECT_EQ(audio.back().rate, 48000);
}

TEST(PreviewPlayback, AudioOnlySourcePlaysItsAudio) {
    Playback play(Media("audio.mp3"));
    ASSERT_EQ(play.load_result, S_OK);
    EXPECT_FALSE(play.source->HasVideo());
    EXPECT_TRUE(play.source->HasAudio());
    EXPECT_EQ(play.source->GetVideoWidth(), 0);
    EXPECT_EQ(play.source->GetVideoHeight(), 0);
    MediaType type;
    // With no video stream, pin 0 offers no media type even at index 0.
    EXPECT_EQ(play.source->GetPin(0)->GetMediaType(0, &type), VFW_S_NO_MORE_ITEMS);
    ASSERT_TRUE(play.PlayToEnd());
    EXPECT_TRUE(play.recorder.Pictures().empty());
    // With no pictures at all, the audio alone must still span the container's duration, within
    // 0.1 s.
    const double seconds = static_cast<double>(TotalPcmBytes(play.recorder.Audio())) / (44100.0 * 4);
    EXPECT_NEAR(seconds, ContainerSeconds(Media("audio.mp3")), 0.1);
}

TEST(PreviewPlayback, DisableAudioBeforeLoadLeavesOnlyVideo) {
    Playback play(Media("two_audio_subs.mkv"), [](TFFPushSource& s) { s.SetDisableAudio(true); });
    ASSERT_EQ(play.load_result, S_OK);
    // Disabling audio before the load hides every audio stream from the count. The subtitle stream
    // is still counted.
    EXPECT_EQ(play.source->GetAudioStreamCount(), 0);
    EXPECT_FALSE(play.source->HasAudio());
    EXPECT_EQ(play.source->GetSubtitleStreamCount(), 1);
    ASSERT_TRUE(play.PlayToEnd());
    // 100 pictures is 4 s at 25 fps, the fixture's full length.
    EXPECT_EQ(play.recorder.Pictures().size(), 100u);
    EXPECT_TRUE(play.recorder.Audio().empty());
}

TEST(PreviewPlayback, VariableFrameRateKeepsEachPicturesOwnTime) {
    Playback play(Media("vfr.mkv"));
    ASSERT_EQ(play.load_result, S_OK);
    ASSERT_TRUE(play.PlayToEnd());
    const auto pictures = play.recorder.Pictures();
    // 2 s at 25 fps, then every fifth picture of 3 s: one each 0.2 s.
    ASSERT_EQ(pictures.size(), 65u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        // The first 50 pictures are one frame apart. After that, each picture is 5 frames (0.2 s)
        // apart, starting at 2 s; for example, i = 60 expects 2 s + 10 × 0.2 s = 4 s.
        const RefTime expected = i < 50 ? static_cast<RefTime>(i) * kFrame
                                        : 2 * kUnitsPerSecond + static_cast<RefTime>(i - 50) * 5 * kFrame;
        EXPECT_NEAR(pictures[i].start, expected, kFrame / 2) << i;
        EXPECT_GT(pictures[i].stop, pictures[i].start) << i;
    }
}

TEST(PreviewPlayback, SwitchingTheAudioStreamKeepsPlaying) {
    Playback play(Media("two_audio_subs.mkv"));
    ASSERT_EQ(play.load_result, S_OK);
    EXPECT_EQ(play.source->GetAudioStreamCount(), 2);
    play.graph.Pause();
    ASSERT_TRUE(WaitForPictures(play.recorder, 1));
    // Two audio streams give valid indices 0 and 1. Index 2 and a video index of -1 both throw,
    // and choosing the current video stream is accepted.
    play.source->SetAudioStream(1);
    EXPECT_THROW(play.source->SetAudioStream(2), Error);
    EXPECT_THROW(play.source->SetVideoStream(-1), Error);
    play.source->SetVideoStream(0); // the current one: nothing to do
    ASSERT_TRUE(play.PlayToEnd());
    EXPECT_EQ(play.recorder.Pictures().size(), 100u);
    const auto audio = play.recorder.Audio();
    ASSERT_FALSE(audio.empty());
    // The last audio block is at 48 kHz, which shows the switched-to stream is the one being
    // played. Its stop past 3.5 s shows it ran to near the end.
    EXPECT_EQ(audio.back().rate, 48000);
    EXPECT_GT(audio.back().stop, 35 * kUnitsPerSecond / 10);
}

TEST(PreviewPlayback, FilterTextAtLoad) {
    {
        // A filter text of only blanks acts as no filter, so the picture keeps its own 320 width.
        Playback blank(Media("h264_aac.mp4"), [](TFFPushSource& s) { s.SetVideoFilters("   "); });
        ASSERT_EQ(blank.load_result, S_OK);
        EXPECT_EQ(blank.source->GetVideoWidth(), 320);
    }
    {
        // Blanks around the filter text are ignored. The crop sets the output size, and the RGB32
        // show mode selects the RGB32 subtype on the video pin.
        Playback flipped(Media("odd_size.mp4"), [](TFFPushSource& s) {
            s.SetVideoFilters(" crop=320:200 ");
            s.SetShowMode(smRgb32);
        });
        ASSERT_EQ(flipped.load_result, S_OK);
        EXPECT_EQ(flipped.source->GetVideoWidth(), 320);
        EXPECT_EQ(flipped.source->GetVideoHeight(), 200);
        EXPECT_EQ(flipped.source->GetPin(0)->CurrentMediaType().subtype, SubType::RGB32);
    }
    auto source = std::make_shared<TFFPushSource>();
    source->SetLoopCount(1);
    // A filter that cannot be parsed makes Load throw an Error that quotes the text, rather than
    // returning an HResult.
    source->SetVideoFilters("nosuchfilter=1");
    try {
        source->Load(Media("h264_aac.mp4").string());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Parse Graph Failed with Filter nosuchfilter=1");
    }
}

TEST(PreviewPlayback, LoadRefusesWhatCannotBePlayed) {
    struct Case {
        std::string name;
        HResult expected;
    };
    // An empty name gives E_POINTER. Unreadable, empty and missing files give E_FAIL, and no case
    // leaves a decoding thread running.
    for (const Case& c : {Case{"", E_POINTER}, Case{Media("garbage.mp4").string(), E_FAIL},
                          Case{Media("empty.mp4").string(), E_FAIL}, Case{"/no/such/file.mp4", E_FAIL}}) {
        TFFPushSource source;
        source.SetLoopCount(1);
        EXPECT_EQ(source.Load(c.name), c.expected) << c.name;
        EXPECT_FALSE(source.DecodingThreadRunning());
    }
    TFFPushSource source;
    try {
        // A loop count of 0 is refused by throwing at once, before any load is attempted.
        source.SetLoopCount(0);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Loop count must be larger than 0");
    }
}

TEST(PreviewPlayback, LongFileNamesAreOpened) {
    TempDir dir;
    std::filesystem::path folder = dir.path();
    // Three nested folders of 100 characters each push the full path past 300 characters, which
    // the next assertion checks.
    for (int i = 0; i < 3; ++i)
        folder /= std::string(100, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const auto file = folder / "clip.mp4";
    std::filesystem::copy_file(Media("h264_aac.mp4"), file);
    ASSERT_GT(file.string().size(), 300u);
    Playback play(file);
    ASSERT_EQ(play.load_result, S_OK);
    std::string name;
    // The source reports back the full long path exactly as it was given.
    play.source->GetCurFile(&name, nullptr);
    EXPECT_EQ(name, file.string());
}

TEST(PreviewPlayback, DestroyingWhilePlayingDoesNotHang) {
    for (int i = 0; i < 3; ++i) {
        // Clocked playback runs in real time, so the graph is still playing when destroyed after
        // 0, 50 or 100 ms. The test passes if each reset returns.
        auto play = std::make_unique<Playback>(Media("h264_aac.mp4"), nullptr, /*clocked=*/true);
        ASSERT_EQ(play->load_result, S_OK);
        play->graph.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * i));
        play.reset();
    }
}

} // namespace
} // namespace vc::test
