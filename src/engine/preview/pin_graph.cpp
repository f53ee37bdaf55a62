/*
 * Runs the preview pipeline: filters come from registered providers when the graph is activated,
 * each rendered output pin gets a video or audio renderer, and Play, Pause and Stop move every
 * renderer and filter together under one recursive lock. Stream time is held as start_time_
 * against the chosen clock while playing and as paused_at_ otherwise; adding seek_base_ gives the
 * source position. Pins and the decoding thread report through NotifyEvent, which takes only the
 * event lock and atomics and wakes WaitForCompletion, while events_ forwards end, error and
 * periodic position events to the owner's handler.
 */
#include "engine/preview/pin_graph.h"

#include <algorithm>

namespace vc {

// The lambda is the tick source for events_: it returns the position to report, or nullopt to skip
// this tick.
PinGraph::PinGraph()
    : events_([this]() -> std::optional<RefTime> {
          // The atomic is checked first, so idle ticks never touch the graph's lock.
          if (!playing_)
              return std::nullopt;
          // Never wait for the graph here: a caller holding it may be waiting for this thread.
          std::unique_lock lock(mutex_, std::try_to_lock);
          // playing_ may be stale by the time the lock is held, so the state is checked again
          // under it.
          if (!lock.owns_lock() || state_ != State::Playing)
              return std::nullopt;
          return CurrentPositionLocked();
      }) {}

PinGraph::~PinGraph() {
    // The handler goes first, so no owner callback runs while the graph is torn down.
    events_.SetHandler(nullptr, std::chrono::milliseconds(0));
    SetActive(false);
    // Removes any filter that was added directly rather than through a provider.
    ClearGraph();
    // Iterates a copy, because a provider's GraphDestroyed may unregister itself and change
    // providers_.
    const auto providers = providers_;
    for (FilterProvider* p : providers)
        p->GraphDestroyed();
}

void PinGraph::SetVideoPresenter(VideoRenderer::Presenter presenter) {
    std::lock_guard lock(mutex_);
    video_presenter_ = std::move(presenter);
}

void PinGraph::SetAudioPresenter(AudioRenderer::Presenter presenter) {
    std::lock_guard lock(mutex_);
    audio_presenter_ = std::move(presenter);
}

void PinGraph::SetClockMode(ClockMode mode) {
    std::lock_guard lock(mutex_);
    clock_mode_ = mode;
}

void PinGraph::RegisterProvider(FilterProvider* provider) {
    std::lock_guard lock(mutex_);
    // A provider registered twice is kept once.
    if (std::find(providers_.begin(), providers_.end(), provider) == providers_.end())
        providers_.push_back(provider);
}

void PinGraph::UnregisterProvider(FilterProvider* provider) {
    std::lock_guard lock(mutex_);
    providers_.erase(std::remove(providers_.begin(), providers_.end(), provider), providers_.end());
}

void PinGraph::SetActive(bool active) {
    std::lock_guard lock(mutex_);
    // Repeating the current setting does nothing, so providers are not notified twice.
    if (active == active_)
        return;
    if (active) {
        active_ = true;
        state_ = State::Stopped;
        paused_at_ = seek_base_ = 0;
        // A copy, since providers call back into the graph (Render, AddFilter, UnregisterProvider)
        // while notified.
        const auto providers = providers_;
        for (FilterProvider* p : providers) {
            p->NotifyFilter(FilterProvider::Operation::Adding);
            // A provider with no filter hears Adding but never Added.
            if (auto f = p->GetFilter()) {
                AddFilter(f);
                p->NotifyFilter(FilterProvider::Operation::Added);
            }
        }
        return;
    }
    // Everything stops before any filter is removed.
    StopLocked();
    const auto providers = providers_;
    for (FilterProvider* p : providers) {
        auto f = p->GetFilter();
        // Providers whose filter is not in the graph get neither Removing nor Removed.
        if (!f || std::find(filters_.begin(), filters_.end(), f) == filters_.end())
            continue;
        p->NotifyFilter(FilterProvider::Operation::Removing);
        RemoveFilterLocked(f);
        p->NotifyFilter(FilterProvider::Operation::Removed);
    }
    // Whatever remains was added outside the providers and is removed without notification.
    while (!filters_.empty())
        RemoveFilterLocked(filters_.back());
    active_ = false;
    state_ = State::Inactive;
}

bool PinGraph::Active() const {
    return active_;
}

PinGraph::State PinGraph::GetState() const {
    return state_;
}

// With an audio renderer connected, its clock drives every renderer, so video follows the sound;
// without one, the monotonic clock is used.
const ReferenceClock* PinGraph::ClockLocked() const {
    if (clock_mode_ == ClockMode::None)
        return nullptr;
    for (const auto& c : connections_)
        if (auto* audio = dynamic_cast<const AudioRenderer*>(c.renderer.get()))
            return &audio->Clock();
    return &monotonic_clock_;
}

// The first filter that can seek; nullptr when none can.
TBCSourceSeeking* PinGraph::SeekingLocked() const {
    for (const auto& f : filters_)
        if (auto* s = dynamic_cast<TBCSourceSeeking*>(f.get()))
            return s;
    return nullptr;
}

void PinGraph::StopLocked() {
    // Renderers first: that releases a pin worker waiting in a renderer, so it can end.
    for (auto& c : connections_)
        c.renderer->Stop();
    for (auto& f : filters_)
        f->Stop();
    // Stream time returns to 0 but seek_base_ stays, so the next Play starts at the last sought
    // position.
    paused_at_ = 0;
    ResetEventsLocked();
    playing_ = false;
    // During deactivation active_ is still true here, so Stopped is set and then SetActive
    // overwrites it with Inactive.
    if (active_)
        state_ = State::Stopped;
}

void PinGraph::ResetEventsLocked() {
    {
        std::lock_guard events(event_mutex_);
        completed_ = 0;
        aborted_ = false;
        abort_code_ = S_OK;
    }
    // Queued events of the old run that were not yet handed over are discarded.
    events_.DropQueued();
}

void PinGraph::PauseLocked() {
    const ReferenceClock* clock = ClockLocked();
    // Only leaving Playing updates paused_at_: with start_time_ 100 and the clock at 350 it
    // becomes 250; pausing from Stopped or Paused keeps it.
    if (state_ == State::Playing)
        paused_at_ = clock ? clock->Now() - start_time_ : 0;
    for (auto& c : connections_) {
        // The clock is handed over on every pause, so a new clock mode or a newly rendered audio
        // pin takes effect.
        c.renderer->SetClock(clock);
        c.renderer->Pause();
    }
    for (auto& f : filters_)
        f->Pause();
    state_ = State::Paused;
    playing_ = false;
}

void PinGraph::RunLocked() {
    const ReferenceClock* clock = ClockLocked();
    // Back-dated by paused_at_ so stream time continues: with paused_at_ 250 and the clock at
    // 1000, start_time_ is 750.
    start_time_ = clock ? clock->Now() - paused_at_ : 0;
    for (auto& c : connections_) {
        c.renderer->SetClock(clock);
        c.renderer->Run(start_time_);
    }
    for (auto& f : filters_)
        f->Run(start_time_);
    state_ = State::Playing;
    playing_ = true;
}

bool PinGraph::Play() {
    std::lock_guard lock(mutex_);
    if (!active_)
        return false;
    if (state_ == State::Stopped)
        PauseLocked();
    RunLocked();
    return true;
}

bool PinGraph::Pause() {
    std::lock_guard lock(mutex_);
    if (!active_)
        return false;
    PauseLocked();
    return true;
}

bool PinGraph::Stop() {
    std::lock_guard lock(mutex_);
    if (!active_)
        return false;
    StopLocked();
    return true;
}

// Providers stay registered and active_ is unchanged.
void PinGraph::ClearGraph() {
    std::lock_guard lock(mutex_);
    StopLocked();
    while (!filters_.empty())
        RemoveFilterLocked(filters_.back());
}

HResult PinGraph::AddFilter(const std::shared_ptr<BaseFilter>& filter) {
    if (!filter)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    // Adding a filter already in the graph returns S_FALSE and changes nothing.
    if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
        return S_FALSE;
    filters_.push_back(filter);
    filter->JoinGraph(this);
    if (auto* seeking = dynamic_cast<TBCSourceSeeking*>(filter.get())) {
        RefTime duration = 0;
        // The duration is cached for NotifyEvent, which must not take the graph's lock; an unknown
        // or unbounded duration leaves the cached value as it was.
        if (seeking->GetDuration(&duration) == S_OK && duration < kMaxRefTime)
            end_position_ = duration;
    }
    return S_OK;
}

HResult PinGraph::RemoveFilter(const std::shared_ptr<BaseFilter>& filter) {
    std::lock_guard lock(mutex_);
    RemoveFilterLocked(filter);
    return S_OK;
}

void PinGraph::RemoveFilterLocked(const std::shared_ptr<BaseFilter>& filter) {
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    if (it == filters_.end())
        return;
    // Renderers fed by this filter stop before the filter itself, releasing pin workers blocked in
    // them.
    for (int i = 0; i < filter->PinCount(); ++i) {
        SourceStream* pin = filter->GetPin(i);
        if (!pin)
            continue;
        auto c = std::find_if(connections_.begin(), connections_.end(),
                              [&](const Connection& x) { return x.pin == pin; });
        if (c != connections_.end())
            c->renderer->Stop();
    }
    filter->Stop();
    for (int i = 0; i < filter->PinCount(); ++i) {
        SourceStream* pin = filter->GetPin(i);
        if (!pin)
            continue;
        // Disconnecting and erasing the connection destroys its renderer.
        pin->Disconnect();
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [&](const Connection& x) { return x.pin == pin; }),
                           connections_.end());
    }
    // Keeps the count NotifyEvent compares completions against equal to the connections left.
    renderer_count_ = static_cast<int>(connections_.size());
    filter->JoinGraph(nullptr);
    filters_.erase(std::find(filters_.begin(), filters_.end(), filter));
}

HResult PinGraph::Render(SourceStream* pin) {
    if (!pin)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    MediaType type;
    // Only the first media type a pin offers decides the renderer's kind.
    if (pin->GetMediaType(0, &type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    std::unique_ptr<Renderer> renderer;
    if (type.major == MajorType::Video)
        renderer = std::make_unique<VideoRenderer>(this, video_presenter_);
    else if (type.major == MajorType::Audio)
        renderer = std::make_unique<AudioRenderer>(this, audio_presenter_, &volume_permille_);
    else
        return VFW_E_TYPE_NOT_ACCEPTED;
    HResult hr = pin->Connect(renderer.get());
    // On failure the new renderer is destroyed here and nothing is recorded.
    if (Failed(hr))
        return hr;
    connections_.push_back({pin, std::move(renderer)});
    renderer_count_ = static_cast<int>(connections_.size());
    return S_OK;
}

HResult PinGraph::SetPositions(RefTime* current, uint32_t current_flags, RefTime* stop, uint32_t stop_flags) {
    std::lock_guard lock(mutex_);
    TBCSourceSeeking* seeking = SeekingLocked();
    if (!seeking)
        return E_NOTIMPL;
    const bool was_playing = state_ == State::Playing;
    // Renderers are held while the source seeks and are restarted by RunLocked, which recomputes
    // start_time_.
    if (was_playing)
        for (auto& c : connections_)
            c.renderer->Pause();
    // Completions and aborts of the old run no longer count.
    ResetEventsLocked();
    HResult hr = seeking->SetPositions(current, current_flags, stop, stop_flags);
    // Only a change of the current position restarts stream time; a change of the stop position
    // alone keeps it.
    if (current_flags & AM_SEEKING_PositioningBitsMask) {
        seek_base_ = seeking->StartPosition();
        paused_at_ = 0;
    }
    if (was_playing)
        RunLocked();
    // A position event follows every seek, whatever the seek returned.
    events_.Post({PreviewEvent::Kind::Position, S_OK, CurrentPositionLocked(), {}});
    return hr;
}

RefTime PinGraph::CurrentPosition() const {
    std::lock_guard lock(mutex_);
    return CurrentPositionLocked();
}

RefTime PinGraph::CurrentPositionLocked() const {
    const ReferenceClock* clock = ClockLocked();
    RefTime played = paused_at_;
    if (state_ == State::Playing && clock)
        played = clock->Now() - start_time_;
    // With seek_base_ 5 s and 2 s played the position is 7 s; a clock reading before start_time_
    // counts as 0 played.
    RefTime position = seek_base_ + std::max<RefTime>(0, played);
    // The clock runs on after the last sample; the position stops at the end.
    if (TBCSourceSeeking* s = SeekingLocked()) {
        RefTime duration = 0;
        // A zero or unbounded duration does not clamp.
        if (s->GetDuration(&duration) == S_OK && duration > 0 && duration < kMaxRefTime)
            position = std::min(position, duration);
    }
    return position;
}

RefTime PinGraph::Duration() const {
    std::lock_guard lock(mutex_);
    RefTime d = 0;
    if (TBCSourceSeeking* s = SeekingLocked())
        s->GetDuration(&d);
    return d;
}

bool PinGraph::WaitForCompletion(std::chrono::milliseconds timeout, HResult* result) {
    size_t renderers = 0;
    {
        std::lock_guard lock(mutex_);
        renderers = connections_.size();
    }
    std::unique_lock events(event_mutex_);
    const bool done = event_cv_.wait_for(events, timeout, [&] {
        // The renderer count is sampled once before waiting; with no renderers only an abort ends
        // the wait early.
        return aborted_ || (renderers > 0 && completed_ >= static_cast<int>(renderers));
    });
    if (result)
        *result = aborted_ ? abort_code_ : S_OK;
    return done;
}

void PinGraph::SetEventHandler(PreviewEventHandler handler, std::chrono::milliseconds tick_interval) {
    events_.SetHandler(std::move(handler), tick_interval);
}

void PinGraph::NotifyEvent(GraphEvent event, HResult param, const std::string& message) {
    // Called on a pin's worker or the decoding thread: only the event lock is taken here, never
    // the graph's, which a caller stopping the graph holds while it waits for those threads.
    std::optional<PreviewEvent> owner_event;
    {
        std::lock_guard events(event_mutex_);
        if (event == GraphEvent::Complete) {
            // With two renderers the second Complete posts EndOfStream; completions beyond the
            // count post nothing more in that run.
            ++completed_;
            if (completed_ == renderer_count_.load())
                owner_event = PreviewEvent{PreviewEvent::Kind::EndOfStream, S_OK, 0, {}};
        } else if (!aborted_) {
            aborted_ = true;
            abort_code_ = param;
            owner_event = PreviewEvent{PreviewEvent::Kind::ErrorAbort, param, 0, message};
        }
    }
    // Waiters are woken after the event lock is released.
    event_cv_.notify_all();
    if (owner_event) {
        // The position without the graph's lock: the end of the source, or unknown.
        owner_event->position = event == GraphEvent::Complete ? end_position_.load() : -1;
        events_.Post(std::move(*owner_event));
    }
}

} // namespace vc
