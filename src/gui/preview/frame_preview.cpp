/*
 * A preview frame that opens a video file or a stream on a pool thread, plays it through a pin
 * graph, and lets the user set a start and an end mark on a time slider. Opening is guarded twice:
 * by a generation counter that any later open or stop bumps, and by a shared OpenJob whose
 * receiver the destructor clears. Together these drop a stale or late load result. Graph events
 * are queued onto this frame's thread, where OnPreviewEvent moves the slider and the status line,
 * and slider drags are coalesced by a single-shot timer into FlushSeek. Graph positions are ten
 * times finer than the microsecond marks. UpdateActions follows each state change to set what is
 * enabled.
 */
#include "gui/preview/frame_preview.h"

#include "engine/streams/stream_source.h"
#include "gui/preview/time_track_bar.h"
#include "gui/preview/video_window.h"
#include "platform/message_boxes.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace vc::gui {

namespace {

// Given to the graph together with the event handler; the destructor hands over a null handler
// with zero.
constexpr auto kTickInterval = std::chrono::milliseconds(200);
// Slider drags are sought at most this often; the last position is sought when it is let go.
constexpr int kSeekCoalesceMs = 80;

// A bracket with an arrow pointing into the marked part: "[" marks the start, "]" the end.
QIcon MarkIcon(bool start) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 90, 160);
    p.setPen(QPen(ink, 2));
    // The start bracket's bar stands at x 4 with its serifs reaching right to x 7; the end
    // bracket's bar stands at x 12 with its serifs reaching left to x 9.
    const int x = start ? 4 : 12, dx = start ? 3 : -3;
    p.drawLine(x, 2, x, 14);
    p.drawLine(x, 2, x + dx, 2);
    p.drawLine(x, 14, x + dx, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The triangle's tip is at x 14 for the start icon and at x 2 for the end icon, with its base
    // on x 8 from y 4 to y 12.
    const QPointF arrow[3] = {QPointF(start ? 14 : 2, 8), QPointF(start ? 8 : 8, 4),
                              QPointF(start ? 8 : 8, 12)};
    p.drawPolygon(arrow, 3);
    return QIcon(pixmap);
}

// How long a refused mark's word stays on the status line.
constexpr int kNoticeMs = 5000;

} // namespace

// The load running on a pool thread reports back through this while the frame lives.
struct TFramePreview::OpenJob {
    // The receiver is set only in the constructor and cleared in the destructor, both under this
    // lock, and the pool task holds the lock while it posts, so a load finishing after the
    // destructor has begun posts nothing.
    std::mutex mutex; // guards receiver
    TFramePreview* receiver = nullptr;
};

TFramePreview::TFramePreview(QWidget* parent) : QFrame(parent), player_(std::make_unique<TAVPlayer>()) {
    setObjectName("FramePreview");
    setFocusPolicy(Qt::StrongFocus);
    // The job is shared with every pool task StartOpen starts, so it lives on after the frame
    // while a load is still running.
    open_job_ = std::make_shared<OpenJob>();
    open_job_->receiver = this;

    // Controls come first, because the video presenter below captures video_window_, which
    // CreateControls makes.
    CreateControls();

    player_->setObjectName("plyPlayer");
    player_->SetDisableAudio(false);
    player_->SetPinGraph(&graph_);
    // Pictures go straight to the video window from the pipeline's workers, without passing
    // through this thread's event queue.
    graph_.SetVideoPresenter([window = video_window_](const PresentedPicture& p) { window->Present(p); });
    graph_.SetEventHandler(
        [this](const PreviewEvent& event) {
            // Each event is copied into a queued call, so OnPreviewEvent runs on the thread owning
            // this frame; Qt drops a call still queued when the frame is destroyed.
            QMetaObject::invokeMethod(
                this, [this, event] { OnPreviewEvent(event); }, Qt::QueuedConnection);
        },
        kTickInterval);

    // Single-shot: the first slider move starts it and later moves only overwrite
    // pending_seek_pos_, so a drag seeks at most once per 80 ms and FlushSeek seeks the latest
    // value.
    seek_timer_ = new QTimer(this);
    seek_timer_->setSingleShot(true);
    seek_timer_->setInterval(kSeekCoalesceMs);
    connect(seek_timer_, &QTimer::timeout, this, &TFramePreview::FlushSeek);

    RetranslateUi();
    UpdateActions();
}

TFramePreview::~TFramePreview() {
    {
        // Cleared first under the job's lock: a load finishing now has either posted already or
        // finds no receiver.
        std::lock_guard lock(open_job_->mutex);
        open_job_->receiver = nullptr;
    }
    // No event and no picture may reach this frame once it is going: the handler goes first, then
    // the pipeline (its pin workers call the video window).
    graph_.SetEventHandler(nullptr, std::chrono::milliseconds(0));
    graph_.SetActive(false);
    graph_.ClearGraph();
    player_->SetPinGraph(nullptr);
}

void TFramePreview::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tlb_top_ = new QToolBar(this);
    tlb_top_->setObjectName("tlbTop");
    lbl_time_settings_ = new QLabel(tlb_top_);
    tlb_top_->addWidget(lbl_time_settings_);

    video_window_ = new TVideoWindow(this);

    pnl_time_ = new QWidget(this);
    pnl_time_->setObjectName("pnlTime");
    auto* time_layout = new QHBoxLayout(pnl_time_);
    time_layout->setContentsMargins(4, 2, 4, 2);
    tb_time_ = new TTimeTrackBar(pnl_time_);
    time_layout->addWidget(tb_time_);

    icon_play_ = style()->standardIcon(QStyle::SP_MediaPlay);
    icon_pause_ = style()->standardIcon(QStyle::SP_MediaPause);
    act_play_ = new QAction(icon_play_, QString(), this);
    act_play_->setObjectName("actPlay");
    act_set_start_ = new QAction(MarkIcon(true), QString(), this);
    act_set_start_->setObjectName("actSetStart");
    act_set_end_ = new QAction(MarkIcon(false), QString(), this);
    act_set_end_->setObjectName("actSetEnd");
    act_clear_marks_ = new QAction(style()->standardIcon(QStyle::SP_DialogResetButton), QString(), this);
    act_clear_marks_->setObjectName("actClearMarks");
    act_mute_ = new QAction(style()->standardIcon(QStyle::SP_MediaVolume), QString(), this);
    act_mute_->setObjectName("actMute");
    act_mute_->setCheckable(true);

    tlb_navi_ = new QToolBar(this);
    tlb_navi_->setObjectName("tlbNavi");
    tlb_navi_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tlb_navi_->addAction(act_play_);
    tlb_navi_->addSeparator();
    tlb_navi_->addAction(act_set_start_);
    tlb_navi_->addAction(act_set_end_);
    tlb_navi_->addAction(act_clear_marks_);
    auto* spacer = new QWidget(tlb_navi_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlb_navi_->addWidget(spacer);
    tlb_navi_->addAction(act_mute_);
    sld_volume_ = new QSlider(Qt::Horizontal, tlb_navi_);
    sld_volume_->setObjectName("sldVolume");
    sld_volume_->setRange(0, 100);
    sld_volume_->setValue(100);
    sld_volume_->setFixedWidth(80);
    tlb_navi_->addWidget(sld_volume_);

    // The marks read on a row of their own, so that a narrow preview never cuts their times off.
    pnl_marks_ = new QWidget(this);
    pnl_marks_->setObjectName("pnlMarks");
    auto* marks_layout = new QHBoxLayout(pnl_marks_);
    marks_layout->setContentsMargins(6, 0, 6, 0);
    lbl_start_ = new QLabel(pnl_marks_);
    lbl_start_->setObjectName("lblStart");
    marks_layout->addWidget(lbl_start_);
    marks_layout->addStretch(1);
    lbl_end_ = new QLabel(pnl_marks_);
    lbl_end_->setObjectName("lblEnd");
    marks_layout->addWidget(lbl_end_);

    status_bar_ = new QStatusBar(this);
    status_bar_->setObjectName("StatusBar");
    status_bar_->setSizeGripEnabled(false);
    status_panel_ = new QLabel(status_bar_);
    status_panel_->setMinimumWidth(240);
    status_bar_->addWidget(status_panel_, 1);

    layout->addWidget(tlb_top_);
    layout->addWidget(video_window_, 1);
    layout->addWidget(pnl_time_);
    layout->addWidget(tlb_navi_);
    layout->addWidget(pnl_marks_);
    layout->addWidget(status_bar_);

    // Play/pause toggle: Stopped or Paused plays, and any other state pauses.
    connect(act_play_, &QAction::triggered, this, [this] {
        const PinGraph::State state = graph_.GetState();
        if (state == PinGraph::State::Stopped || state == PinGraph::State::Paused)
            Play();
        else
            Pause();
    });
    connect(act_set_start_, &QAction::triggered, this, &TFramePreview::SetStartMark);
    connect(act_set_end_, &QAction::triggered, this, &TFramePreview::SetEndMark);
    connect(act_clear_marks_, &QAction::triggered, this, &TFramePreview::ClearMarks);
    connect(act_mute_, &QAction::toggled, this, &TFramePreview::SetMuted);
    connect(sld_volume_, &QSlider::valueChanged, this, &TFramePreview::SetVolume);
    connect(tb_time_, &QSlider::valueChanged, this, [this](int value) {
        // Only the user moves the slider with signals on; the position updates block them.
        pending_seek_pos_ = value;
        // The timer is started only when idle, so continued moves do not keep pushing it back; the
        // seek happens 80 ms after the first move of a burst.
        if (!seek_timer_->isActive())
            seek_timer_->start();
    });
    // Letting go seeks the last position at once instead of waiting for the timer.
    connect(tb_time_, &QSlider::sliderReleased, this, &TFramePreview::FlushSeek);

    // The keys work wherever the focus is inside the preview (the picture, the slider, the
    // buttons), not only on the frame itself.
    video_window_->setFocusPolicy(Qt::ClickFocus);
    // Makes an action, owned by the frame, whose key triggers while the focus is anywhere inside
    // this frame.
    auto key = [this](const QKeySequence& sequence, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    key(QKeySequence(Qt::Key_Left), [this] { StepFrame(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { StepFrame(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [this] { StepSecond(-1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [this] { StepSecond(1); });
    for (QAction* action : {act_play_, act_set_start_, act_set_end_}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    act_play_->setShortcut(QKeySequence(Qt::Key_Space));
    act_set_start_->setShortcut(QKeySequence(Qt::Key_I));
    act_set_end_->setShortcut(QKeySequence(Qt::Key_O));

    // The initial texts show zero time, since MarkText(0) is "0:00:00.000".
    SetInitialMarkTexts(tr("开始[%1]").arg(MarkText(0)), tr("结尾[%1]").arg(MarkText(0)));
}

void TFramePreview::SetInitialMarkTexts(const QString& start, const QString& end) {
    initial_start_text_ = start;
    initial_end_text_ = end;
    lbl_start_->setText(start);
    lbl_end_->setText(end);
}

// The title is kept so that RetranslateUi shows it again; an empty title falls back to the
// translated default.
void TFramePreview::SetTitle(const QString& title) {
    title_ = title;
    lbl_time_settings_->setText(title_.isEmpty() ? tr("时间设置") : title_);
}

void TFramePreview::RetranslateUi() {
    lbl_time_settings_->setText(title_.isEmpty() ? tr("时间设置") : title_);
    act_set_start_->setText(tr("设置开始 (I)"));
    act_set_start_->setToolTip(tr("设置开始 (I)"));
    act_set_end_->setText(tr("设置结尾 (O)"));
    act_set_end_->setToolTip(tr("设置结尾 (O)"));
    act_clear_marks_->setText(tr("清除标记"));
    act_clear_marks_->setToolTip(tr("清除标记"));
    act_mute_->setText(tr("静音"));
    act_mute_->setToolTip(tr("静音"));
    sld_volume_->setToolTip(tr("音量"));
    UpdateActions();
}

void TFramePreview::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QFrame::changeEvent(event);
}

QString TFramePreview::StatusText() const {
    // A temporary notice, such as a refused mark, shows instead of the position text until it
    // times out or is cleared.
    const QString notice = status_bar_->currentMessage();
    return notice.isEmpty() ? status_panel_->text() : notice;
}

QString TFramePreview::MarkText(int64_t microseconds) {
    // Negative times show as zero, and microseconds round to the nearest millisecond: 3 723 456
    // 789 us gives 3 723 457 ms, which shows as "1:02:03.457". Hours are not padded.
    const int64_t us = std::max<int64_t>(0, microseconds);
    const int64_t ms = (us + 500) / 1000;
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

// --- opening ------------------------------------------------------------------------------------

void TFramePreview::CancelOpen() {
    // Bumping the generation makes any result already on its way fail OpenFinished's check; the
    // busy cursor is unset only if an open was pending.
    ++open_generation_;
    if (opening_) {
        opening_ = false;
        unsetCursor();
    }
}

void TFramePreview::OpenVideoFile(const QString& file) {
    const TAVPlayer::SourceConfig config = player_->Configuration();
    // The configuration is read here and captured by value, so the pool thread works from its own
    // copy.
    StartOpen(file, [config, file](std::shared_ptr<TFFPushSource>* source) {
        return TAVPlayer::LoadSource(config, file, source);
    });
}

void TFramePreview::OpenVideoStream(const StreamMaker& make, const QString& name) {
    const TAVPlayer::SourceConfig config = player_->Configuration();
    StartOpen(name, [config, make](std::shared_ptr<TFFPushSource>* source) -> HResult {
        std::shared_ptr<TStream> stream;
        // A maker that throws or returns null fails the load with E_FAIL, and the exception does
        // not leave the pool thread.
        try {
            stream = make();
        } catch (const std::exception&) {
            return E_FAIL;
        }
        if (!stream)
            return E_FAIL;
        // Registered only while the source opens it: the open source holds the stream from then
        // on, so the stream goes when the preview lets go of the source.
        const TStreamRegistration registration(stream);
        return TAVPlayer::LoadSource(config, QString::fromStdString(registration.Url()), source);
    });
}

void TFramePreview::StartOpen(const QString& name,
                              std::function<HResult(std::shared_ptr<TFFPushSource>*)> load) {
    // Any earlier open is cancelled and the old graph torn down before the new load starts, so the
    // view stays empty while it loads.
    CancelOpen();
    graph_.SetActive(false);
    graph_.ClearGraph();
    status_panel_->clear();
    video_window_->Clear();
    at_end_ = false;
    duration_ = 0;
    UpdateActions();

    opening_ = true;
    setCursor(Qt::BusyCursor);
    // The generation taken at the start travels with the job and comes back, so OpenFinished can
    // tell this load from any later one.
    const int generation = open_generation_;
    QThreadPool::globalInstance()->start([job = open_job_, load = std::move(load), name, generation] {
        std::shared_ptr<TFFPushSource> source;
        const HResult hr = load(&source);
        // Holding the lock while posting keeps the destructor from clearing the receiver between
        // the check and the post.
        std::lock_guard lock(job->mutex);
        if (TFramePreview* receiver = job->receiver)
            QMetaObject::invokeMethod(
                receiver,
                [receiver, generation, hr, source = std::move(source), name]() mutable {
                    receiver->OpenFinished(generation, hr, std::move(source), name);
                },
                Qt::QueuedConnection);
    });
}

void TFramePreview::OpenFinished(int generation, HResult result, std::shared_ptr<TFFPushSource> source,
                                 const QString& file) {
    if (generation != open_generation_)
        return; // a newer open or a stop came first; the source goes with this call
    opening_ = false;
    unsetCursor();
    // A load fails on an error code as well as on a null source.
    if (result != S_OK || !source) {
        ShowErrorMessage(tr("can not open the file %1!").arg(file).toStdString());
        UpdateActions();
        emit Opened(false);
        return;
    }
    player_->UseSource(std::move(source), file);
    // The previous file's marks are cleared on the slider, in the stored values and in the labels.
    tb_time_->SetSelEnd(0);
    tb_time_->SetSelStart(0);
    start_mark_us_ = end_mark_us_ = 0;
    lbl_start_->setText(initial_start_text_);
    lbl_end_->setText(initial_end_text_);
    try {
        // If activating or pausing throws, the graph is torn down again and the open is reported
        // as failed, the same as for a load error.
        graph_.SetActive(true);
        // Paused, the first picture shows at once and the marks can be set without playing.
        graph_.Pause();
    } catch (const std::exception&) {
        graph_.SetActive(false);
        graph_.ClearGraph();
        ShowErrorMessage(tr("can not open the file %1!").arg(file).toStdString());
        UpdateActions();
        emit Opened(false);
        return;
    }
    duration_ = graph_.Duration();
    {
        // Signals are blocked, so setting the range and value queues no seek.
        const QSignalBlocker block(tb_time_);
        // Each slider position spans TimerInterval milliseconds, and the range rounds the duration
        // up so a last partial span still has a position: at 100 ms per position, 12.34 s gives a
        // range of 0..124.
        const RefTime units_per_position = RefTime{tb_time_->TimerInterval()} * (kUnitsPerSecond / 1000);
        tb_time_->setRange(0, static_cast<int>((duration_ + units_per_position - 1) / units_per_position));
        tb_time_->setValue(0);
    }
    ShowPosition(0);
    UpdateActions();
    emit Opened(true);
}

void TFramePreview::StopVideo() {
    CancelOpen();
    // A drag seek still waiting is dropped.
    seek_timer_->stop();
    pending_seek_pos_ = -1;
    // Only an active graph is stopped and torn down, but StateChanged is emitted either way.
    if (graph_.Active()) {
        graph_.Stop();
        graph_.SetActive(false);
        graph_.ClearGraph();
    }
    at_end_ = false;
    UpdateActions();
    emit StateChanged();
}

// --- playing ------------------------------------------------------------------------------------

void TFramePreview::Play() {
    if (!graph_.Active())
        return;
    if (at_end_) {
        // Played to the end: play again from the beginning.
        at_end_ = false;
        SeekTo(0);
    }
    graph_.Play();
    UpdateActions();
    emit StateChanged();
}

void TFramePreview::Pause() {
    if (!graph_.Active())
        return;
    graph_.Pause();
    ShowPosition(graph_.CurrentPosition());
    UpdateActions();
    emit StateChanged();
}

void TFramePreview::SeekTo(RefTime position) {
    if (!graph_.Active())
        return;
    // The target is clamped to 0..duration, and a negative duration clamps it to 0.
    RefTime at = std::clamp<RefTime>(position, 0, std::max<RefTime>(0, duration_));
    graph_.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0);
    // Any seek clears the end flag, so Play after a seek resumes from the new position.
    at_end_ = false;
    ShowPosition(at);
}

void TFramePreview::StepFrame(int direction) {
    // Stepping needs a paused graph: a playing one is paused first, and a stopped one does
    // nothing.
    if (graph_.GetState() == PinGraph::State::Playing)
        Pause();
    if (graph_.GetState() != PinGraph::State::Paused)
        return;
    const auto source = player_->Source();
    const RefTime frame = source ? source->FrameDuration() : 0;
    // A source that reports no frame duration cannot be stepped.
    if (frame <= 0)
        return;
    // A step forward stops one frame before the duration: at 10 s with 40 ms frames, Right stops
    // at 9.96 s.
    const RefTime last = std::max<RefTime>(0, duration_ - frame);
    RefTime target = graph_.CurrentPosition() + (direction < 0 ? -frame : frame);
    SeekTo(std::clamp<RefTime>(target, 0, last));
}

void TFramePreview::StepSecond(int direction) {
    const PinGraph::State state = graph_.GetState();
    // A stopped graph ignores the keys; SeekTo clamps the one-second step to 0..duration.
    if (state != PinGraph::State::Paused && state != PinGraph::State::Playing)
        return;
    SeekTo(graph_.CurrentPosition() + (direction < 0 ? -kUnitsPerSecond : kUnitsPerSecond));
}

void TFramePreview::FlushSeek() {
    seek_timer_->stop();
    // -1 means nothing is waiting, for instance on a release after the timer has already flushed.
    if (pending_seek_pos_ < 0)
        return;
    // Converts a slider value back to graph units: at 100 ms per position, value 25 seeks to 2.5
    // s. The reset to -1 that follows lets ShowPosition move the slider again.
    const RefTime at = RefTime{pending_seek_pos_} * tb_time_->TimerInterval() * (kUnitsPerSecond / 1000);
    pending_seek_pos_ = -1;
    SeekTo(at);
}

void TFramePreview::OnPreviewEvent(const PreviewEvent& event) {
    if (!graph_.Active())
        return; // from a run that has been torn down
    switch (event.kind) {
    case PreviewEvent::Kind::Position:
        // Position reports move the slider only while playing, so they do not overwrite a paused
        // or stepped position.
        if (graph_.GetState() == PinGraph::State::Playing)
            ShowPosition(event.position);
        break;
    case PreviewEvent::Kind::EndOfStream:
        if (graph_.GetState() != PinGraph::State::Playing)
            break;
        // Rest on the last picture; Play starts again from the beginning.
        graph_.Pause();
        at_end_ = true;
        ShowPosition(duration_);
        UpdateActions();
        emit StateChanged();
        break;
    case PreviewEvent::Kind::ErrorAbort:
        // An abort stops the graph and puts its message on the status line; the graph stays
        // active, so the play action stays enabled.
        if (graph_.GetState() == PinGraph::State::Stopped)
            break;
        graph_.Stop();
        at_end_ = false;
        status_panel_->setText(QString::fromStdString(event.message));
        UpdateActions();
        emit StateChanged();
        break;
    }
}

void TFramePreview::ShowPosition(RefTime position) {
    // The slider is not moved under the user's hand: not while it is held down, and not while a
    // coalesced seek is waiting.
    if (!tb_time_->isSliderDown() && pending_seek_pos_ < 0) {
        const QSignalBlocker block(tb_time_);
        // TimerInterval milliseconds are TimerInterval × 10 000 graph units, ten per microsecond,
        // the same scale as the /10 below.
        tb_time_->setValue(static_cast<int>(position / (RefTime{tb_time_->TimerInterval()} * 10000)));
    }
    // Dividing by 10 turns graph units into the microseconds MarkText takes.
    status_panel_->setText(
        tr("位置: %1 影片长度: %2").arg(MarkText(position / 10), MarkText(duration_ / 10)));
}

// --- marks --------------------------------------------------------------------------------------

void TFramePreview::SetStartMark() {
    // The start must lie before a set end; with no end (0), any position is accepted.
    const int64_t at_us = graph_.CurrentPosition() / 10;
    if (end_mark_us_ > 0 && at_us >= end_mark_us_) {
        status_bar_->showMessage(tr("开始标记必须在结尾标记之前, 没有设置"), kNoticeMs);
        return;
    }
    // A mark that is set clears an earlier refusal notice.
    status_bar_->clearMessage();
    start_mark_us_ = at_us;
    ShowMarks();
}

void TFramePreview::SetEndMark() {
    const int64_t at_us = graph_.CurrentPosition() / 10;
    // The end must lie after the start; with no start (0), any position above 0 is accepted, so an
    // end at 0 is refused.
    if (at_us <= start_mark_us_) {
        status_bar_->showMessage(tr("结尾标记必须在开始标记之后, 没有设置"), kNoticeMs);
        return;
    }
    status_bar_->clearMessage();
    end_mark_us_ = at_us;
    ShowMarks();
}

void TFramePreview::ClearMarks() {
    start_mark_us_ = end_mark_us_ = 0;
    status_bar_->clearMessage();
    ShowMarks();
}

void TFramePreview::ShowMarks() {
    // Converts marks in microseconds to slider positions: at 100 ms per position (100 000 us), a
    // start at 2.35 s marks position 23, rounded down.
    const int64_t us_per_position = int64_t{tb_time_->TimerInterval()} * 1000;
    tb_time_->SetSelStart(static_cast<int>(start_mark_us_ / us_per_position));
    tb_time_->SetSelEnd(static_cast<int>(end_mark_us_ / us_per_position));
    // 0 stands for no mark, and the label then shows its initial text again.
    lbl_start_->setText(start_mark_us_ > 0 ? tr("开始[%1]").arg(MarkText(start_mark_us_))
                                           : initial_start_text_);
    lbl_end_->setText(end_mark_us_ > 0 ? tr("结尾[%1]").arg(MarkText(end_mark_us_)) : initial_end_text_);
    UpdateActions();
}

// --- sound --------------------------------------------------------------------------------------

void TFramePreview::SetVolume(int percent) {
    // Out-of-range percentages are clamped, and the slider is set with its signals blocked so that
    // valueChanged does not call this again.
    percent = std::clamp(percent, 0, 100);
    if (sld_volume_->value() != percent) {
        const QSignalBlocker block(sld_volume_);
        sld_volume_->setValue(percent);
    }
    ApplyVolume();
}

void TFramePreview::SetMuted(bool muted) {
    muted_ = muted;
    // The check state is set the same way, so SetMuted can be called from code without looping
    // back through toggled.
    if (act_mute_->isChecked() != muted) {
        const QSignalBlocker block(act_mute_);
        act_mute_->setChecked(muted);
    }
    act_mute_->setIcon(style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    ApplyVolume();
}

void TFramePreview::ApplyVolume() {
    // Muted gives 0; otherwise the graph gets the percentage times ten, in 0..1000.
    graph_.SetVolume(muted_ ? 0 : sld_volume_->value() * 10);
}

// --- enabling -----------------------------------------------------------------------------------

void TFramePreview::UpdateActions() {
    const bool active = graph_.Active();
    const PinGraph::State state = graph_.GetState();
    // Showing means a picture is up (paused or playing); only then do the slider and the mark
    // actions work.
    const bool showing = active && (state == PinGraph::State::Paused || state == PinGraph::State::Playing);
    pnl_time_->setEnabled(showing);
    const bool playing = state == PinGraph::State::Playing;
    act_play_->setEnabled(active);
    act_play_->setIcon(playing ? icon_pause_ : icon_play_);
    const QString hint = playing ? tr("暂停 (空格)") : tr("播放 (空格)");
    act_play_->setText(hint);
    act_play_->setToolTip(hint);
    act_set_start_->setEnabled(showing);
    act_set_end_->setEnabled(showing);
    // Clear is enabled whenever a mark is set, whatever the graph's state.
    act_clear_marks_->setEnabled(start_mark_us_ > 0 || end_mark_us_ > 0);
}

} // namespace vc::gui
