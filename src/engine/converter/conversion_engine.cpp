/*
 * Prepares and closes one conversion run, and keeps a process-wide encoder buffer size that only
 * grows. Prepare parses the stream maps and turns bit rates into codec options. It then resolves
 * formats, opens each input under the run watch, fits the video bit rate to a target size when
 * asked, and translates stored codec options into library options. Last, it checks that no output
 * is an input before opening the outputs. The destructor runs CleanupTranscode, then CloseFiles,
 * which deletes the temporaries of outputs this run created but did not commit and empties every
 * table.
 */
#include "engine/converter/conversion_engine.h"

#include "engine/converter/converter.h"
#include "engine/converter/legacy_codec_options.h"
#include "engine/converter/live_temporaries.h"
#include "engine/options/convert_options.h"
#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

namespace vc {

namespace {
std::atomic<int> g_bit_buffer_size{262144};
} // namespace

int BitBufferSize() {
    return g_bit_buffer_size.load();
}

void GrowBitBufferSize(int width, int height) {
    // Computed in 64 bits so large frames do not overflow; 1920×1080 gives 6 × 2073600 + 1664 =
    // 12443264.
    const int64_t wanted = 6LL * width * height + 1664;
    int current = g_bit_buffer_size.load();
    // On failure compare_exchange_weak reloads `current`, so the loop ends once the stored value
    // is at least `wanted`. Values above INT32_MAX are never stored.
    while (wanted > current && wanted <= INT32_MAX &&
           !g_bit_buffer_size.compare_exchange_weak(current, static_cast<int>(wanted))) {
    }
}

ConversionEngine::ConversionEngine(TAVConverter& owner, TAVConvertOptions& options, EngineMemory& memory,
                                   std::vector<std::string> inputs, std::vector<std::string> outputs)
    : owner_(owner), options_(options), memory_(memory), inputs_(std::move(inputs)),
      outputs_(std::move(outputs)), library_options_(options.ScalerFlags),
      watch_(owner.run_watch_ ? owner.run_watch_ : std::make_shared<RunWatch>()) {}

ConversionEngine::~ConversionEngine() {
    CleanupTranscode();
    CloseFiles();
}

void ConversionEngine::Prepare() {
    stream_maps_ = ParseStreamMaps(options_.StreamMaps());
    if (options_.AudioOptions()->Bitrate() != 0)
        options_.SetCodecOption("ab", QString::number(options_.AudioOptions()->Bitrate()));
    if (options_.VideoOptions()->Bitrate() != 0)
        options_.SetCodecOption("b", QString::number(options_.VideoOptions()->Bitrate()));
    ResolveFormats();
    for (int i = 0; i < static_cast<int>(inputs_.size()); ++i) {
        // A source that stops sending while it is probed ends the run as well.
        watch_->Arm({}, "while opening " + inputs_[static_cast<size_t>(i)]);
        OpenInput(i);
    }
    watch_->Disarm();
    // Fitting needs the inputs' duration and applies only when video is encoded, not disabled or
    // copied.
    if (options_.VideoOptions()->TargetSize() > 0 && !options_.VideoOptions()->VideoDisable() &&
        !options_.VideoOptions()->VideoStreamCopy())
        FitBitrateToTargetSize();
    // Stored profiles may carry options of older library versions: apply today's equivalents
    // and say in the log what has none.
    for (const QString& line : options_.CodecOptions()) {
        const NameValue nv = SplitNameValue(line);
        const LegacyOptionTranslation t =
            TranslateLegacyCodecOption(nv.name.toStdString(), nv.value.toStdString());
        for (const auto& note : t.notes)
            owner_.DoLog(24, note + "\n");
        for (const auto& option : t.options)
            library_options_.SetLibraryOption(option.name, option.value);
    }
    // Before anything is opened for writing: an output must never be one of the inputs.
    CheckOutputsAreNotInputs();
    for (int i = 0; i < static_cast<int>(outputs_.size()); ++i)
        OpenOutput(i);
}

void ConversionEngine::FitBitrateToTargetSize() {
    TVideoOptions* v = options_.VideoOptions();
    const TAudioOptions* a = options_.AudioOptions();
    double seconds = 0;
    if (!input_files_.empty()) {
        const AVFormatContext* ic = input_files_.front().ctx.get();
        if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) {
            // The length is the duration minus the start time, capped by the recording time: 600 s
            // of source from 60 s with 120 s asked for gives 120 s.
            const int64_t length_us =
                std::min<int64_t>(ic->duration - options_.StartTime(), options_.RecordingTime());
            seconds = static_cast<double>(length_us) / 1e6;
        }
    }
    // The sound's share: the rate it is encoded at, or the source's when copied; an encoder's
    // own default rate is taken to be 128 kbit/s.
    int64_t audio_bps = 0;
    // The sound takes its share unless it is disabled; with SoundLeftOut set it is counted even
    // then.
    if (!a->AudioDisable() || options_.SoundLeftOut) {
        audio_bps = a->Bitrate() > 0 ? a->Bitrate() : 128000;
        // For a copy, only the first audio input stream is looked at; if its bit rate is unknown,
        // the 128 kbit/s default stays.
        if (a->AudioStreamCopy())
            for (const auto& ist : input_streams_)
                if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                    if (ist->st->codecpar->bit_rate > 0)
                        audio_bps = ist->st->codecpar->bit_rate;
                    break;
                }
    }
    const SizeFit fit = FitVideoBitrate(v->TargetSize(), seconds, audio_bps);
    if (!fit.error.empty())
        throw Error(fit.error);
    int64_t video_bps = fit.video_bps;
    if (v->EncoderVideoCodecName() == QLatin1String("libx265"))
        video_bps = static_cast<int64_t>(static_cast<double>(video_bps) * kX265FitShare);
    v->SetBitrate(static_cast<int>(video_bps));
    // The fitted rate is stored both on the video options and as codec option "b", so it replaces
    // the one set in Prepare.
    options_.SetCodecOption("b", QString::number(video_bps));
    // The second pass reuses the same fit, so only other passes log it.
    if (v->Pass() != 2) {
        char line[256];
        std::snprintf(line, sizeof line, ": %.2f s, video at %lld kbit/s, sound at %lld kbit/s\n", seconds,
                      static_cast<long long>(video_bps / 1000), static_cast<long long>(audio_bps / 1000));
        owner_.DoLog(AV_LOG_INFO, "Fitting " + SizeText(v->TargetSize()) + line);
    }
}

void ConversionEngine::CloseFiles() {
    for (auto& of : output_files_) {
        // A file this run created but did not complete goes; an earlier file of the name stays.
        const bool remove = of.created_file && !of.committed && !of.temp_name.empty();
        of.streams.clear();
        of.ctx.reset();
        of.options.Clear();
        if (remove) {
            std::error_code ec;
            // remove_all also deletes a picture-sequence folder; the error_code form reports
            // failure there instead of throwing.
            std::filesystem::remove_all(of.temp_name, ec);
        }
        if (!of.temp_name.empty())
            ForgetLiveTemporary(of.temp_name);
    }
    // The files and their streams are cleared first, then output_streams_, whose raw pointers
    // point into those files.
    output_files_.clear();
    output_streams_.clear();
    input_streams_.clear();
    input_files_.clear();
}

} // namespace vc
