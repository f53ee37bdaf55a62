// The player component over the pipeline: opening, rendering through the provider
// notifications, property rules, and presentation on the clock.
#include "engine/preview/av_player.h"
#include "engine/streams/stream_source.h"
#include "platform/error.h"
#include "preview_harness.h"
#include "support/file_stream.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace vc::test {
namespace {

// Builds a graph whose presenters feed one Recorder and attaches the player to it. The destructor
// body deactivates and clears the graph while the recorder, which the presenter lambdas use, is
// still alive.
struct PlayerFixture {
    PinGraph graph;
    TAVPlayer player;
    Recorder recorder;
    explicit PlayerFixture(PinGraph::ClockMode mode = PinGraph::ClockMode::None) {
        graph.SetClockMode(mode);
        graph.SetVideoPresenter([this](const PresentedPicture& p) { recorder.Picture(p); });
        graph.SetAudioPresenter([this](const PresentedAudio& a) { recorder.Audio(a); });
        player.setObjectName("plyPlayer");
        player.SetPinGraph(&graph);
    }
    ~PlayerFixture() {
        graph.SetActive(false);
        graph.ClearGraph();
    }
};

TEST(PreviewPlayer, OpenConfiguresTheSourceAndActivationRendersItsPins) {
    PlayerFixture f;
    // These settings are made before Open and reach the source it creates. Looping twice doubles
    // the 5 s clip to about 10 s, which the duration check expects.
    f.player.SetLoopCount(2);
    f.player.SetShowMode(smRgb32);
    f.player.SetVideoFilters("scale=160:120");
    int pictures_seen = 0;
    f.player.SetOnBuffer([&](IAVConfig*, uint8_t*, int w, int h) {
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 120);
        ++pictures_seen;
    });
    ASSERT_TRUE(f.player.Open(QString::fromStdString(Media("h264_aac.mp4").string())));
    auto source = f.player.Source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Name(), "FFMPEG Source Filter");
    EXPECT_EQ(source->GetVideoWidth(), 160);
    RefTime duration = 0;
    source->GetDuration(&duration);
    EXPECT_NEAR(duration, 2 * 5 * kUnitsPerSecond, kUnitsPerSecond / 5);

    // Activating the graph connects both source pins and leaves the graph Stopped, not playing.
    f.graph.SetActive(true);
    EXPECT_EQ(f.graph.GetState(), PinGraph::State::Stopped);
    EXPECT_TRUE(source->GetPin(0)->IsConnected());
    EXPECT_TRUE(source->GetPin(1)->IsConnected());
    EXPECT_EQ(source->GetPin(0)->CurrentMediaType().subtype, SubType::RGB32);
    // While the graph is active, changing the show mode throws and the mode stays RGB32. After
    // deactivation the same change is accepted.
    try {
        f.player.SetShowMode(smYv12);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not change ShowMode when filtergraph is active!");
    }
    EXPECT_EQ(f.player.ShowMode(), smRgb32);

    ASSERT_TRUE(f.graph.Play());
    ASSERT_TRUE(f.graph.WaitForCompletion(std::chrono::seconds(30)));
    // 250 pictures is two passes of 125. The buffer callback runs once for each picture, always at
    // the filtered 160x120.
    EXPECT_EQ(f.recorder.Pictures().size(), 250u);
    EXPECT_EQ(pictures_seen, 250);

    f.graph.SetActive(false);
    // Deactivating removes the source from the graph, and the player no longer holds it.
    EXPECT_FALSE(f.player.Source()); // released when the graph removed it
    f.player.SetShowMode(smYv12);    // allowed again
}

TEST(PreviewPlayer, SameFilterTextIgnoringBlanksAndCaseLeavesTheSourceAlone) {
    PlayerFixture f;
    f.player.SetVideoFilters("scale=160:120");
    ASSERT_TRUE(f.player.Open(QString::fromStdString(Media("h264_aac.mp4").string())));
    f.graph.SetActive(true);
    f.graph.Pause();
    auto source = f.player.Source();
    EXPECT_EQ(source->GetVideoWidth(), 160);
    // Text that differs only in surrounding blanks and letter case counts as the same filter.
    // Neither the stored text nor the running source changes.
    f.player.SetVideoFilters("  SCALE=160:120 ");
    EXPECT_EQ(f.player.VideoFilters(), "scale=160:120"); // not stored nor passed on: same text
    f.player.SetVideoFilters("scale=80:60");
    // A different text is passed on to the source that is already running, so the new size shows
    // at once.
    EXPECT_EQ(source->GetVideoWidth(), 80); // passed on to the running source
}

TEST(PreviewPlayer, UnreadableFileFailsAndDestroyedGraphIsForgotten) {
    auto graph = std::make_unique<PinGraph>();
    TAVPlayer player;
    player.SetPinGraph(graph.get());
    // A failed open leaves no file name recorded.
    EXPECT_FALSE(player.Open(QString::fromStdString(Media("garbage.mp4").string())));
    EXPECT_TRUE(player.FileName().isEmpty());
    // A bad filter makes an otherwise good file fail to open, and the source created for it is
    // released.
    player.SetVideoFilters("nosuchfilter");
    EXPECT_FALSE(player.Open(QString::fromStdString(Media("h264_aac.mp4").string())));
    EXPECT_FALSE(player.Source()); // an error while opening releases the source
    // Destroying the graph clears the player's pointer to it.
    graph.reset();
    EXPECT_EQ(player.GetPinGraph(), nullptr);
}

TEST(PreviewPlayer, PlaysStreamSources) {
    // Registers a file-backed stream and opens it through the URL the registration hands out, not
    // through a path.
    TStreamRegistration reg(std::make_shared<FileStream>(Media("mpeg2_mp2.mpg")));
    PlayerFixture f;
    ASSERT_TRUE(f.player.Open(QString::fromStdString(reg.Url())));
    f.graph.SetActive(true);
    ASSERT_TRUE(f.graph.Play());
    ASSERT_TRUE(f.graph.WaitForCompletion(std::chrono::seconds(30)));
    // The count is allowed 2 pictures either way around the 125 expected.
    EXPECT_NEAR(static_cast<double>(f.recorder.Pictures().size()), 125, 2);
    EXPECT_FALSE(f.recorder.Audio().empty());
}

// The volume scales what is played, including a source already playing, and 0 silences it.
TEST(PreviewPlayer, VolumeScalesTheSoundAndZeroSilencesIt) {
    PlayerFixture f;
    ASSERT_TRUE(f.player.Open(QString::fromStdString(Media("h264_aac.mp4").string())));
    f.graph.SetActive(true);
    // Each call stops, clears the recorder, sets the volume, rewinds to 0 and plays to completion.
    // It returns the highest peak of any recorded audio block.
    auto loudest = [&](int volume) {
        f.graph.Stop();
        f.recorder.Clear();
        f.graph.SetVolume(volume);
        RefTime at = 0;
        f.graph.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0);
        EXPECT_TRUE(f.graph.Play());
        EXPECT_TRUE(f.graph.WaitForCompletion(std::chrono::seconds(30)));
        int peak = 0;
        for (const RecordedAudio& a : f.recorder.Audio())
            peak = std::max(peak, a.peak);
        return peak;
    };
    const int full = loudest(1000);
    ASSERT_GT(full, 10000); // a full-scale sine
    // Half volume must give half the full peak, within 2% of it.
    EXPECT_NEAR(loudest(500), full / 2, full / 50);
    EXPECT_EQ(loudest(0), 0);
    // Volumes above 1000 are clamped to 1000.
    f.graph.SetVolume(1500);
    EXPECT_EQ(f.graph.Volume(), 1000);
}

TEST(PreviewPlayer, PicturesArePresentedAtTheirTimeOnTheClock) {
    PlayerFixture f(PinGraph::ClockMode::Reference);
    ASSERT_TRUE(f.player.Open(QString::fromStdString(Media("h264_aac.mp4").string())));
    f.graph.SetActive(true);
    f.graph.Pause();
    // A seek to 4.2 s leaves 0.8 s of the 5 s clip to play on the reference clock.
    RefTime at = 42 * kUnitsPerSecond / 10; // the last 0.8 s
    ASSERT_EQ(f.graph.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    f.recorder.Clear();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.graph.Play());
    ASSERT_TRUE(f.graph.WaitForCompletion(std::chrono::seconds(5)));
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    // At least 0.7 s must pass because the clock paces presentation. The 2 s ceiling catches a
    // stalled clock.
    EXPECT_GE(elapsed, std::chrono::milliseconds(700)); // played in real time, not at once
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    const auto pictures = f.recorder.Pictures();
    ASSERT_GE(pictures.size(), 15u);
    for (const auto& p : pictures) {
        // Pictures starting at or before 0 predate the run and are excluded from the timing check.
        if (p.start <= 0)
            continue; // the picture shown while paused
        // Never early, and not late by more than a generous scheduling margin.
        EXPECT_GE(p.presented_at, p.start);
        EXPECT_LT(p.presented_at - p.start, kUnitsPerSecond / 10);
    }
    const RefTime position = f.graph.CurrentPosition();
    // The position must have moved at least 0.7 s past the seek point by the end.
    EXPECT_GE(position, at + 7 * kUnitsPerSecond / 10);
}

} // namespace
} // namespace vc::test
