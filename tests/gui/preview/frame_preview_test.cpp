// The preview frame driven as a user drives it: opening, playing and pausing, the enabling rules,
// the marks and what they trim, frame steps, the slider, the end of the stream and a file that
// cannot be opened.
#include "engine/audio_device/audio_device.h"
#include "engine/dvd/dvd_stream.h"
#include "gui/preview/frame_preview.h"
#include "gui/preview/preview_trimming.h"
#include "gui/preview/time_track_bar.h"
#include "gui/preview/video_window.h"
#include "platform/error.h"
#include "pulse_rig.h"
#include "support/gui_test.h"
#include "support/recording_message_sink.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace vc::test {
namespace {

using gui::ApplyPreviewTrimming;
using gui::TFramePreview;
using gui::TVideoWindow;

// Positions are RefTime units: the slider counts milliseconds and the tests multiply its values by
// 10000 to get a position, so one second is ten million units, while the marks read back in
// microseconds (10 * kSecond gives a mark of 10000000).
constexpr RefTime kSecond = kUnitsPerSecond;

class FramePreviewTest : public ::testing::Test {
protected:
    // Each test gets a fresh preview; the audio setup runs before the preview is built, so the
    // preview is created after it.
    void SetUp() override {
        UseAudioDevice();
        frame = std::make_unique<TFramePreview>();
        frame->resize(480, 400);
        // The window is shown at a fixed size so pictures are painted, and the key test can make
        // it active and give the slider focus.
        frame->show();
    }
    // The preview is destroyed while the fixture, and with it the message sink, is still alive.
    void TearDown() override { frame.reset(); }

    // Opens `file` and waits for the background load.
    bool Open(const std::filesystem::path& file) {
        // The spy is attached before the open starts, so an Opened signal sent during the call or
        // soon after it is still counted.
        QSignalSpy opened(frame.get(), &TFramePreview::Opened);
        frame->OpenVideoFile(QString::fromStdString(file.string()));
        // A load that never reports within RunEventsUntil's wait counts as a failed open.
        if (!RunEventsUntil([&] { return !opened.isEmpty(); }))
            return false;
        // The first argument of the first Opened signal is whether the source opened.
        return opened.first().first().toBool();
    }
    // Seeks while paused and waits until the picture at the new place is painted.
    void PausedAt(RefTime position) {
        // There is no check that the picture arrived; the fixed 150 ms wait is taken as long
        // enough for the seek and the paint.
        frame->SeekTo(position);
        RunEventsFor(std::chrono::milliseconds(150));
    }

    // Collects the messages the preview reports, so tests can look for an error text with
    // Contains.
    RecordingMessageSink sink;
    std::unique_ptr<TFramePreview> frame;
};

TEST_F(FramePreviewTest, EnablingFollowsTheGraphFromIdleThroughPlayAndPause) {
    // One row of expectations per state; `when` names the state in each failure message.
    struct Expect {
        const char* when;
        bool play_enabled, set_enabled, slider_enabled;
        QString play_hint;
    };
    auto check = [&](const Expect& e) {
        EXPECT_EQ(frame->PlayAction()->isEnabled(), e.play_enabled) << e.when;
        EXPECT_EQ(frame->SetStartAction()->isEnabled(), e.set_enabled) << e.when;
        EXPECT_EQ(frame->SetEndAction()->isEnabled(), e.set_enabled) << e.when;
        EXPECT_EQ(frame->TimePanel()->isEnabled(), e.slider_enabled) << e.when;
        EXPECT_EQ(frame->PlayAction()->toolTip(), e.play_hint) << e.when;
    };
    // Before any source is open, the play, mark and slider controls are all disabled and the hint
    // offers play.
    check({"idle", false, false, false, "播放 (空格)"});
    ASSERT_TRUE(Open(Media("h264_aac.mp4")));
    // An opened source rests on its first picture: it can be marked without playing.
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Paused);
    check({"opened", true, true, true, "播放 (空格)"});
    ASSERT_TRUE(RunEventsUntil([&] { return frame->VideoWindow()->HasPicture(); }, std::chrono::seconds(5)));
    // The slider's range is the clip's length in milliseconds: about 5000 for this five-second
    // clip, give or take 50.
    EXPECT_NEAR(frame->TimeBar()->maximum(), 5000, 50); // milliseconds
    EXPECT_TRUE(frame->StatusText().startsWith("位置: 0:00:00.000 影片长度: 0:00:05."))
        << frame->StatusText().toStdString();

    frame->PlayAction()->trigger();
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Playing);
    check({"playing", true, true, true, "暂停 (空格)"});
    // Plays long enough that the position after pausing is clearly past zero.
    RunEventsFor(std::chrono::milliseconds(600));

    frame->PlayAction()->trigger();
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Paused);
    check({"paused", true, true, true, "播放 (空格)"});
    const RefTime paused_at = frame->Graph().CurrentPosition();
    EXPECT_GT(paused_at, 0);
    RunEventsFor(std::chrono::milliseconds(300));
    // While paused the position stays put, even after 300 ms of events.
    EXPECT_EQ(frame->Graph().CurrentPosition(), paused_at);

    // Play on a paused preview resumes where it was.
    frame->PlayAction()->trigger();
    RunEventsFor(std::chrono::milliseconds(300));
    EXPECT_GT(frame->Graph().CurrentPosition(), paused_at);

    // Stopping closes the graph, so everything is disabled again as in the idle state.
    frame->StopVideo();
    EXPECT_FALSE(frame->Graph().Active());
    check({"stopped", false, false, false, "播放 (空格)"});
}

TEST_F(FramePreviewTest, MarksTakeTheExactPositionAndTrimTheConversion) {
    ASSERT_TRUE(Open(Media("flash_beep.mp4")));
    PausedAt(10 * kSecond);
    frame->SetStartAction()->trigger();
    // 10 seconds as a mark is 10000000 microseconds, and the slider's selection shows the same
    // point in milliseconds, 10000.
    EXPECT_EQ(frame->StartMarkUs(), 10000000);
    EXPECT_EQ(frame->StartLabel()->text(), "开始[0:00:10.000]");
    EXPECT_EQ(frame->TimeBar()->SelStart(), 10000);

    TAVConvertOptions start_only;
    // With a start mark alone the end mark is 0, so the recording time keeps its unbounded value
    // and only the start moves.
    start_only.SetRecordingTime(std::numeric_limits<int64_t>::max());
    ApplyPreviewTrimming(start_only, frame->StartMarkUs(), frame->EndMarkUs(),
                         std::numeric_limits<int64_t>::max());
    EXPECT_EQ(start_only.StartTime(), 10000000);
    EXPECT_EQ(start_only.RecordingTime(), std::numeric_limits<int64_t>::max());

    PausedAt(70 * kSecond);
    frame->SetEndAction()->trigger();
    EXPECT_EQ(frame->EndMarkUs(), 70000000);
    EXPECT_EQ(frame->EndLabel()->text(), "结尾[0:01:10.000]");
    EXPECT_EQ(frame->TimeBar()->SelEnd(), 70000);
    TAVConvertOptions both;
    ApplyPreviewTrimming(both, frame->StartMarkUs(), frame->EndMarkUs(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(both.StartTime(), 10000000);
    // Both marks give a start of 10 s and a recording time of the 60 s between them (70 - 10).
    EXPECT_EQ(both.RecordingTime(), 60000000);
    RunEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(frame->VideoWindow()->CurrentImage().isNull(), false);
}

// The keys work wherever the focus is inside the preview: here on the slider, whose own arrow
// handling would otherwise move it a step.
TEST_F(FramePreviewTest, KeysStepPlayAndMarkWithTheFocusAnywhereInThePreview) {
    ASSERT_TRUE(Open(Media("flash_beep.mp4")));
    PausedAt(70 * kSecond);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->TimeBar()->setFocus();
    ASSERT_TRUE(RunEventsUntil([&] { return frame->TimeBar()->hasFocus(); }, std::chrono::seconds(2)));
    struct Step {
        QKeyCombination key;
        RefTime want;
    };
    // At 25 pictures a second one frame is kSecond / 25, 40 ms, so arrows step by a frame and
    // Shift with an arrow by a second: 70 s + 1 frame, + 2 frames, back to + 1 frame, then 71 s +
    // 1 frame and back to 70 s + 1 frame.
    const RefTime frame_time = kSecond / 25;
    for (const Step& s :
         {Step{Qt::Key_Right, 70 * kSecond + frame_time}, Step{Qt::Key_Right, 70 * kSecond + 2 * frame_time},
          Step{Qt::Key_Left, 70 * kSecond + frame_time},
          Step{Qt::SHIFT | Qt::Key_Right, 71 * kSecond + frame_time},
          Step{Qt::SHIFT | Qt::Key_Left, 70 * kSecond + frame_time}}) {
        // Every key goes to the focused slider; the expected positions show the preview's frame
        // steps, not a step of the slider's own arrow handling.
        QTest::keyClick(frame->TimeBar(), s.key.key(), s.key.keyboardModifiers());
        EXPECT_EQ(frame->Graph().CurrentPosition(), s.want) << s.key.toCombined();
    }
    QTest::keyClick(frame->TimeBar(), Qt::Key_O);
    // O sets the end mark at the current position, 70 s + 40 ms, which is 70040000 microseconds.
    EXPECT_EQ(frame->EndMarkUs(), 70040000);
    EXPECT_EQ(frame->EndLabel()->text(), "结尾[0:01:10.040]");
    PausedAt(65 * kSecond);
    QTest::keyClick(frame->VideoWindow(), Qt::Key_I);
    EXPECT_EQ(frame->StartMarkUs(), 65000000);

    QTest::keyClick(frame->TimeBar(), Qt::Key_Space);
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Playing);
    // An arrow while playing pauses and steps from there.
    QTest::keyClick(frame->TimeBar(), Qt::Key_Right);
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Paused);
    QTest::keyClick(frame->TimeBar(), Qt::Key_Space);
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Playing);
    QTest::keyClick(frame->TimeBar(), Qt::Key_Space);
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Paused);
}

TEST_F(FramePreviewTest, AnEndNotAfterTheStartIsRefusedWithAWordAndMarksClear) {
    ASSERT_TRUE(Open(Media("flash_beep.mp4")));
    // With no marks set there is nothing to clear, so the clear action starts disabled.
    EXPECT_FALSE(frame->ClearMarksAction()->isEnabled());
    // At the very start an end mark would leave nothing to convert.
    frame->SetEndAction()->trigger();
    // At position 0 the end would not be after the start (also 0), so it is refused and stays 0
    // with the refusal as the status text.
    EXPECT_EQ(frame->EndMarkUs(), 0);
    EXPECT_EQ(frame->StatusText(), "结尾标记必须在开始标记之后, 没有设置");

    PausedAt(10 * kSecond);
    frame->SetStartAction()->trigger();
    // An end before the start (5 s) and one equal to it (10 s) are both refused; the end label
    // keeps showing zero.
    for (const RefTime at : {5 * kSecond, 10 * kSecond}) {
        PausedAt(at);
        frame->SetEndAction()->trigger();
        EXPECT_EQ(frame->EndMarkUs(), 0) << at;
        EXPECT_EQ(frame->EndLabel()->text(), "结尾[0:00:00.000]");
        EXPECT_EQ(frame->StatusText(), "结尾标记必须在开始标记之后, 没有设置");
    }
    PausedAt(20 * kSecond);
    frame->SetEndAction()->trigger();
    EXPECT_EQ(frame->EndMarkUs(), 20000000);
    // Once a mark is accepted the status line returns to the position display.
    EXPECT_TRUE(frame->StatusText().startsWith("位置: ")) << frame->StatusText().toStdString();
    // A start at or after the end is refused the same way.
    PausedAt(25 * kSecond);
    frame->SetStartAction()->trigger();
    // A start of 25 s is not before the 20 s end, so the earlier 10 s start is kept.
    EXPECT_EQ(frame->StartMarkUs(), 10000000);
    EXPECT_EQ(frame->StatusText(), "开始标记必须在结尾标记之前, 没有设置");

    ASSERT_TRUE(frame->ClearMarksAction()->isEnabled());
    frame->ClearMarksAction()->trigger();
    EXPECT_EQ(frame->StartMarkUs(), 0);
    EXPECT_EQ(frame->EndMarkUs(), 0);
    EXPECT_EQ(frame->StartLabel()->text(), "开始[0:00:00.000]");
    EXPECT_EQ(frame->TimeBar()->SelEnd(), 0);
    // Clearing resets both marks and the selection, and disables the action again.
    EXPECT_FALSE(frame->ClearMarksAction()->isEnabled());
}

TEST(FramePreviewMarks, MarkTextAndTrimmingRules) {
    struct Case {
        int64_t us;
        const char* text;
    };
    // Mark texts round microseconds to milliseconds: 59999600 µs is 59999.6 ms, which rounds to
    // 60000 and reads "0:01:00.000"; 500 µs rounds up to 0.001; a negative time shows as zero.
    for (const Case c :
         {Case{0, "0:00:00.000"}, Case{3725000000, "1:02:05.000"}, Case{1600000, "0:00:01.600"},
          Case{59999600, "0:01:00.000"}, Case{500, "0:00:00.001"}, Case{-5, "0:00:00.000"}})
        EXPECT_EQ(TFramePreview::MarkText(c.us), c.text) << c.us;

    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Trim {
        int64_t start, end, max;
        int64_t want_start, want_recording;
    };
    // The recording time is the end minus the start, capped by the maximum given: marks of 10 s
    // and 70 s with a 30 s limit give 30 s. An end not after the start leaves the recording time
    // untouched while the start still applies.
    for (const Trim t : {Trim{10000000, 70000000, kMax, 10000000, 60000000},     // the usual case
                         Trim{0, 5000000, kMax, 0, 5000000},                     // an end mark alone
                         Trim{10000000, 70000000, 30000000, 10000000, 30000000}, // bounded
                         Trim{70000000, 10000000, kMax, 70000000, kMax},         // end before start
                         Trim{0, 0, kMax, 0, kMax}}) {                           // nothing marked
        TAVConvertOptions o;
        o.SetRecordingTime(kMax);
        ApplyPreviewTrimming(o, t.start, t.end, t.max);
        EXPECT_EQ(o.StartTime(), t.want_start) << t.start << " " << t.end;
        EXPECT_EQ(o.RecordingTime(), t.want_recording) << t.start << " " << t.end;
    }
}

TEST_F(FramePreviewTest, VolumeAndMuteSetTheSoundLevelAndHoldForTheNextSource) {
    // The graph's volume runs to 1000 and the slider's to 100, ten volume steps per slider step:
    // 40 gives 400.
    EXPECT_EQ(frame->Graph().Volume(), 1000);
    frame->VolumeSlider()->setValue(40);
    EXPECT_EQ(frame->Graph().Volume(), 400);
    frame->MuteAction()->trigger();
    EXPECT_EQ(frame->Graph().Volume(), 0);
    // A slider move while muted is kept but not heard; unmuting later gives 600 from it.
    frame->VolumeSlider()->setValue(60); // a muted preview stays silent
    EXPECT_EQ(frame->Graph().Volume(), 0);
    ASSERT_TRUE(Open(Media("h264_aac.mp4")));
    // Mute outlasts opening another source.
    EXPECT_EQ(frame->Graph().Volume(), 0);
    frame->MuteAction()->trigger();
    EXPECT_EQ(frame->Graph().Volume(), 600);
}

TEST_F(FramePreviewTest, AFileThatCannotBeOpenedLeavesTheMarksAsTheyWere) {
    ASSERT_TRUE(Open(Media("h264_aac.mp4")));
    PausedAt(2 * kSecond);
    frame->SetStartAction()->trigger();
    const QString label = frame->StartLabel()->text();

    const auto bad = Media("garbage.mp4");
    // The failed open reports the file's path through the sink and closes the graph.
    EXPECT_FALSE(Open(bad));
    EXPECT_TRUE(sink.Contains("can not open the file " + bad.string() + "!"));
    EXPECT_FALSE(frame->Graph().Active());
    EXPECT_FALSE(frame->PlayAction()->isEnabled());
    // The marks, their label and the slider's selection from the earlier source are kept as they
    // were.
    EXPECT_EQ(frame->StartLabel()->text(), label);
    EXPECT_EQ(frame->StartMarkUs(), 2000000);
    EXPECT_EQ(frame->TimeBar()->SelStart(), 2000);
    EXPECT_FALSE(frame->IsOpening());
}

TEST_F(FramePreviewTest, ANewerOpenWinsOverOneStillLoading) {
    QSignalSpy opened(frame.get(), &TFramePreview::Opened);
    // The first open has not finished when the second starts; only the second may report.
    frame->OpenVideoFile(QString::fromStdString(Media("garbage.mp4").string()));
    frame->OpenVideoFile(QString::fromStdString(Media("h264_aac.mp4").string()));
    ASSERT_TRUE(RunEventsUntil([&] { return !opened.isEmpty(); }));
    // An extra wait, so a late Opened from the first open would still be counted.
    RunEventsFor(std::chrono::milliseconds(300));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().first().toBool());
    EXPECT_EQ(frame->Player().FileName().toStdString(), Media("h264_aac.mp4").string());
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(FramePreviewTest, AStreamMadeForThePreviewLivesAsLongAsThePreviewPlaysIt) {
    const std::string disc = (MediaDir() / "dvd" / "disc").string();
    // A weak pointer watches how long the made stream lives without keeping it alive itself.
    std::weak_ptr<TStream> made;
    QSignalSpy opened(frame.get(), &TFramePreview::Opened);
    frame->OpenVideoStream(
        [&made, disc] {
            auto stream = std::make_shared<TDvdStream>(disc, 2, 1, 1, 1);
            made = stream;
            return stream;
        },
        "disc");
    ASSERT_TRUE(RunEventsUntil([&] { return !opened.isEmpty(); }));
    ASSERT_TRUE(opened.first().first().toBool());
    EXPECT_FALSE(made.expired());
    // The duration is in RefTime, so dividing by 1e7 gives seconds: about 8, give or take 0.6.
    EXPECT_NEAR(frame->Graph().Duration() / 1e7, 8.0, 0.6);
    frame->Play();
    RunEventsFor(std::chrono::milliseconds(300));
    frame->StopVideo();
    // Stopping lets go of the stream, and nothing else keeps it alive.
    EXPECT_TRUE(made.expired());

    // A stream that cannot be made fails like a file that cannot be read.
    opened.clear();
    // An Error thrown by the stream factory ends in a failed Opened, with the given name in the
    // message.
    frame->OpenVideoStream([]() -> std::shared_ptr<TStream> { throw Error("Can not open DVD"); }, "no disc");
    ASSERT_TRUE(RunEventsUntil([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.first().first().toBool());
    EXPECT_TRUE(sink.Contains("can not open the file no disc!"));
}

// A click on the groove jumps to the point clicked (not a page towards it), and holding the
// button on drags from there.
TEST_F(FramePreviewTest, AClickOnTheSliderLandsWithinAFrameOfThePointAndDragsOn) {
    ASSERT_TRUE(Open(Media("flash_beep.mp4")));
    auto* bar = frame->TimeBar();
    const int y = bar->height() / 2;
    const RefTime frame_time = kSecond / 25;
    for (const double fraction : {0.8, 0.25}) {
        // The expected point is read back from the pixel through ValueAt, so the pixel's rounding
        // does not count against the seek; a value times 10000 turns milliseconds into RefTime.
        const int x = bar->PixelOf(static_cast<int>(bar->maximum() * fraction));
        const RefTime point = RefTime{bar->ValueAt(x)} * 10000;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // The seek must land within one frame (40 ms) of the clicked point, so a page step towards
        // it would fail.
        ASSERT_TRUE(
            RunEventsUntil([&] { return std::llabs(frame->Graph().CurrentPosition() - point) <= frame_time; },
                           std::chrono::seconds(5)))
            << fraction << ": at " << frame->Graph().CurrentPosition() << ", clicked " << point;
    }
    const int from = bar->PixelOf(bar->maximum() / 2), to = bar->PixelOf(bar->maximum() * 3 / 4);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    // The move event is built by hand so it carries the held left button, as a real drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(to, y), bar->mapToGlobal(QPointF(to, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
    const RefTime dragged_to = RefTime{bar->ValueAt(to)} * 10000;
    ASSERT_TRUE(RunEventsUntil(
        [&] { return std::llabs(frame->Graph().CurrentPosition() - dragged_to) <= frame_time; },
        std::chrono::seconds(5)))
        << "at " << frame->Graph().CurrentPosition() << ", dragged to " << dragged_to;
}

TEST_F(FramePreviewTest, DraggingTheSliderSeeksAndTheEndRestsOnTheLastPicture) {
    ASSERT_TRUE(Open(Media("h264_aac.mp4")));
    // A user's move of the slider (signals on) is sought once it settles.
    frame->TimeBar()->setValue(3000);
    ASSERT_TRUE(RunEventsUntil([&] { return frame->Graph().CurrentPosition() == 3 * kSecond; },
                               std::chrono::seconds(5)));

    QSignalSpy state(frame.get(), &TFramePreview::StateChanged);
    frame->Play();
    // Playing to the end leaves the graph paused, not stopped, with the slider at the last
    // picture, about 5000 ms.
    ASSERT_TRUE(RunEventsUntil([&] { return frame->Graph().GetState() == PinGraph::State::Paused; },
                               std::chrono::seconds(10)));
    EXPECT_NEAR(frame->TimeBar()->value(), 5000, 50);
    EXPECT_EQ(frame->PlayAction()->toolTip(), "播放 (空格)");
    // Play at the end starts again from the beginning.
    frame->Play();
    RunEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(frame->Graph().GetState(), PinGraph::State::Playing);
    // A play from the end restarts near the beginning, so after 300 ms the position is still under
    // two seconds.
    EXPECT_LT(frame->Graph().CurrentPosition(), 2 * kSecond);
}

} // namespace
} // namespace vc::test
