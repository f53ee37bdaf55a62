/*
 * Implements the renderer base and its video and audio renderers. Renderer keeps one mutex-guarded
 * state (clock, run state, flushing, end of stream, preroll, type) and a condition variable.
 * Receive runs on the pin's worker thread and waits on that variable until the sample's start
 * minus the lead is due on the clock, then calls Render outside the lock. Stop, Pause, Run,
 * SetClock and BeginFlush notify the variable so a waiting Receive checks again. The audio
 * renderer owns an output made on connection and replaced when rate or channels change; its
 * OutputClock reads that output's clock, or a monotonic clock while there is none.
 */
#include "engine/preview/renderers.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vc {

RefTime MonotonicClock::Now() const {
    using namespace std::chrono;
    // Dividing nanoseconds by 100 gives 100 ns units: 1,000,000 ns (1 ms) becomes 10,000.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

void Renderer::SetClock(const ReferenceClock* clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
    changed_.notify_all();
}

// The caller holds mutex_. While running, stream time is clock time minus start_time_; paused or
// stopped, it is the time frozen at the last pause (0 after Stop); -1 without a clock.
RefTime Renderer::StreamTimeLocked() const {
    if (!clock_)
        return -1;
    if (state_ == FilterState::Running)
        return clock_->Now() - start_time_;
    return paused_at_;
}

RefTime Renderer::ReferenceTimeOf(RefTime stream_time) const {
    std::lock_guard lock(mutex_);
    return start_time_ + stream_time;
}

void Renderer::Stop() {
    {
        std::lock_guard lock(mutex_);
        state_ = FilterState::Stopped;
        paused_at_ = 0;
        eos_ = eos_reported_ = false;
        prerolled_ = false;
        changed_.notify_all();
    }
    OnFlush();
    OnStateChange(FilterState::Stopped);
}

void Renderer::Pause() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == FilterState::Running && clock_)
            paused_at_ = clock_->Now() - start_time_;
        if (state_ == FilterState::Stopped)
            prerolled_ = false;
        state_ = FilterState::Paused;
        changed_.notify_all();
    }
    OnStateChange(FilterState::Paused);
}

void Renderer::Run(RefTime start_time) {
    bool report_eos = false;
    {
        std::lock_guard lock(mutex_);
        start_time_ = start_time;
        state_ = FilterState::Running;
        if (eos_ && !eos_reported_)
            report_eos = eos_reported_ = true;
        changed_.notify_all();
    }
    OnStateChange(FilterState::Running);
    if (report_eos)
        graph_->NotifyEvent(GraphEvent::Complete, S_OK, {});
}

HResult Renderer::ReceiveConnection(SourceStream*, const MediaType& type) {
    HResult hr = QueryAccept(type);
    if (hr != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    std::lock_guard lock(mutex_);
    if (!connected_) {
        // A connected renderer switches only when a sample brings the new type along.
        type_ = type;
        connected_ = true;
    }
    return S_OK;
}

void Renderer::Disconnect() {
    std::lock_guard lock(mutex_);
    connected_ = false;
}

HResult Renderer::NotifyAllocator(const std::shared_ptr<MemAllocator>&, bool) {
    return S_OK;
}

MediaType Renderer::ConnectedType() const {
    std::lock_guard lock(mutex_);
    return type_;
}

bool Renderer::IsEndOfStream() const {
    std::lock_guard lock(mutex_);
    return eos_;
}

HResult Renderer::Receive(MediaSample& sample) {
    MediaType type;
    RefTime start = 0, stop = 0;
    sample.GetTime(&start, &stop);
    RefTime presented_at = -1;
    if (sample.GetMediaType()) {
        // The type is checked, and OnFormatChange runs before type_ changes, so the audio renderer
        // compares the new type against the old one.
        if (QueryAccept(*sample.GetMediaType()) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        OnFormatChange(*sample.GetMediaType());
        std::lock_guard lock(mutex_);
        type_ = *sample.GetMediaType();
    }
    {
        std::unique_lock lock(mutex_);
        if (state_ == FilterState::Stopped)
            return VFW_E_WRONG_STATE;
        if (flushing_ || eos_)
            return S_FALSE;
        // Each wake checks again: a stop or flush drops the sample with S_FALSE, a pause waits for
        // the next state change unless the first picture still has to be prerolled.
        for (;;) {
            if (state_ == FilterState::Stopped || flushing_)
                return S_FALSE;
            if (state_ == FilterState::Paused) {
                if (PrerollsWhenPaused() && !prerolled_)
                    break; // show the first picture while paused
                changed_.wait(lock);
                continue;
            }
            if (!clock_)
                break;
            // With start_time_ 10,000,000, a sample start of 2,000,000 and the audio device's lead
            // of 4,000,000, the sample is due at clock time 8,000,000.
            const RefTime due = start_time_ + start - Lead();
            const RefTime now = clock_->Now();
            if (now >= due)
                break;
            // The remaining 100 ns units become microseconds plus one, so a remainder under a
            // microsecond does not turn into a zero wait: 25 units wait 3 µs. A notify wakes it
            // earlier.
            changed_.wait_for(lock, std::chrono::microseconds((due - now) / 10 + 1));
        }
        prerolled_ = true;
        presented_at = StreamTimeLocked();
        type = type_;
    }
    // Rendering outside the lock lets Stop, Pause and flushes go ahead while a sample is
    // presented.
    Render(sample, type, presented_at);
    return S_OK;
}

HResult Renderer::NewSegment(RefTime, RefTime, double) {
    return S_OK;
}

HResult Renderer::BeginFlush() {
    {
        std::lock_guard lock(mutex_);
        flushing_ = true;
        // Clearing end of stream lets the stream end again, and be reported, after the flush.
        eos_ = eos_reported_ = false;
        changed_.notify_all();
    }
    OnFlush();
    return S_OK;
}

HResult Renderer::EndFlush() {
    std::lock_guard lock(mutex_);
    flushing_ = false;
    // After a flush, as after a seek, a paused video renderer shows the first picture that
    // arrives.
    prerolled_ = false;
    return S_OK;
}

HResult Renderer::EndOfStream() {
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        if (flushing_ || state_ == FilterState::Stopped)
            return S_FALSE;
        eos_ = true;
        // While paused, eos_ is set but the report waits for Run.
        if (state_ == FilterState::Running)
            report = eos_reported_ = true;
    }
    if (report)
        graph_->NotifyEvent(GraphEvent::Complete, S_OK, {});
    return S_OK;
}

HResult VideoRenderer::QueryAccept(const MediaType& t) {
    if (t.major != MajorType::Video || t.format_type != FormatType::VideoInfo)
        return S_FALSE;
    if (t.subtype != SubType::RGB32 && t.subtype != SubType::YV12)
        return S_FALSE;
    // A negative height (top-down rows) passes; only zero is refused, and width must be positive.
    if (t.video.bmi.width <= 0 || t.video.bmi.height == 0)
        return S_FALSE;
    return S_OK;
}

void VideoRenderer::Render(const MediaSample& sample, const MediaType& type, RefTime stream_time) {
    if (!presenter_)
        return;
    PresentedPicture p;
    sample.GetTime(&p.start, &p.stop);
    p.discontinuity = sample.IsDiscontinuity();
    p.sync_point = sample.IsSyncPoint();
    p.format = type.subtype;
    p.width =
        type.video.source.IsEmpty() ? type.video.bmi.width : type.video.source.right - type.video.source.left;
    p.height = type.video.bmi.height < 0 ? -type.video.bmi.height : type.video.bmi.height;
    p.stride = BitmapStride(type.video.bmi);
    p.data = sample.Pointer();
    p.size = sample.ActualDataLength();
    p.presented_at = stream_time;
    presenter_(p);
}

AudioRenderer::AudioRenderer(EventSink* graph, Presenter presenter, const std::atomic<int>* volume_permille)
    : Renderer(graph), presenter_(std::move(presenter)), volume_permille_(volume_permille) {}

AudioRenderer::~AudioRenderer() = default;

RefTime AudioRenderer::OutputClock::Now() const {
    std::lock_guard lock(owner_->output_mutex_);
    return owner_->output_ ? owner_->output_->Clock().Now() : owner_->fallback_clock_.Now();
}

HResult AudioRenderer::QueryAccept(const MediaType& t) {
    if (t.major != MajorType::Audio || t.subtype != SubType::PCM || t.format_type != FormatType::WaveFormatEx)
        return S_FALSE;
    if (t.wave.format_tag != kWaveFormatPcm || t.wave.bits_per_sample != 16 || t.wave.channels == 0 ||
        t.wave.samples_per_sec == 0)
        return S_FALSE;
    return S_OK;
}

HResult AudioRenderer::ReceiveConnection(SourceStream* from, const MediaType& type) {
    HResult hr = Renderer::ReceiveConnection(from, type);
    if (hr != S_OK)
        return hr;
    std::lock_guard lock(output_mutex_);
    // The output is made only on the first connection, at its rate and channels; later types reach
    // it through OnFormatChange.
    if (!output_)
        output_ = CreateAudioOutput(static_cast<int>(type.wave.samples_per_sec), type.wave.channels);
    return S_OK;
}

bool AudioRenderer::HasDevice() const {
    std::lock_guard lock(output_mutex_);
    return output_ && output_->IsDevice();
}

RefTime AudioRenderer::Lead() const {
    // A device pulls ahead of what it plays (its own buffer and the chunks it reads): the bytes
    // must be queued before it asks for them.
    return HasDevice() ? kUnitsPerSecond * 2 / 5 : 0;
}

void AudioRenderer::Render(const MediaSample& sample, const MediaType& type, RefTime) {
    RefTime start = 0, stop = 0;
    sample.GetTime(&start, &stop);
    const uint8_t* data = sample.Pointer();
    const int size = sample.ActualDataLength();
    // The volume is clamped to 0…1000 and each sample is scaled in int with truncation: at 500,
    // 1000 becomes 500 and -3 becomes -1; 32767 × 1000 fits in an int.
    const int volume = volume_permille_ ? std::clamp(volume_permille_->load(), 0, 1000) : 1000;
    if (volume < 1000 && data && size > 0) {
        // The sound is scaled here rather than on the device, so the silent sink and a device
        // behave alike and the volume holds for a device made after a format change.
        scaled_.resize(static_cast<size_t>(size) / sizeof(int16_t));
        std::memcpy(scaled_.data(), data, scaled_.size() * sizeof(int16_t));
        for (int16_t& s : scaled_)
            s = static_cast<int16_t>(s * volume / 1000);
        // data now points into scaled_, which stays valid until the next Render on this worker.
        data = reinterpret_cast<const uint8_t*>(scaled_.data());
    }
    {
        std::lock_guard lock(output_mutex_);
        if (output_)
            output_->Write(data, size, ReferenceTimeOf(start));
    }
    if (!presenter_)
        return;
    PresentedAudio a;
    sample.GetTime(&a.start, &a.stop);
    a.discontinuity = sample.IsDiscontinuity();
    a.channels = type.wave.channels;
    a.sample_rate = static_cast<int>(type.wave.samples_per_sec);
    a.data = data;
    a.size = size;
    presenter_(a);
}

void AudioRenderer::OnFormatChange(const MediaType& type) {
    const MediaType current = ConnectedType();
    if (current.wave.samples_per_sec == type.wave.samples_per_sec &&
        current.wave.channels == type.wave.channels)
        return;
    // Only a change of rate or channels makes a new output, and it is built before output_mutex_
    // is taken, so clock reads are not held up meanwhile.
    auto output = CreateAudioOutput(static_cast<int>(type.wave.samples_per_sec), type.wave.channels);
    std::lock_guard lock(output_mutex_);
    output_ = std::move(output);
}

void AudioRenderer::OnFlush() {
    std::lock_guard lock(output_mutex_);
    if (output_)
        output_->Reset();
}

void AudioRenderer::OnStateChange(FilterState state) {
    // Read before output_mutex_ is taken, so the renderer's lock and the output lock are never
    // held together here.
    const RefTime start = ReferenceTimeOf(0);
    std::lock_guard lock(output_mutex_);
    if (state == FilterState::Stopped)
        run_start_ = -1;
    if (!output_)
        return;
    if (state == FilterState::Running) {
        // A pause moved stream time 0 on the clock: so does what was queued before it.
        output_->Start(run_start_ < 0 ? 0 : start - run_start_);
        run_start_ = start;
    } else {
        output_->Suspend();
    }
}

} // namespace vc
