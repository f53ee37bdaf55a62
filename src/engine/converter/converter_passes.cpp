// The first pass of a run of two (two_pass.h): the conversion once over, into a folder of the
// run's own, with video, sound and subtitles the second pass learns nothing from left out.
#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/converter/two_pass.h"
#include "engine/media/format_helpers.h"
#include "engine/streams/stream_source.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <filesystem>

namespace vc {

namespace {

// The file name the first pass writes in its folder: the target's own, so the format is chosen
// as for the target.
std::string FirstPassName(const std::string& folder, const std::string& target) {
    std::string name = target.rfind("file:", 0) == 0 ? target.substr(5) : target;
    return (std::filesystem::path(folder) / std::filesystem::path(name).filename()).string();
}

} // namespace

bool TAVConverter::RunFirstPass(const std::vector<std::string>& inputs,
                                const std::vector<std::string>& outputs, const std::string& folder,
                                bool measure_loudness, bool fit_size) {
    TAVConvertOptions first;
    first.CopyForRun(*run_options_);
    first.MeasureLoudness = measure_loudness;
    first.FirstPass = true;
    first.PassLogFolder = folder;
    // Streams mapped one by one stay as they are: a map names every output stream.
    if (first.StreamMaps().isEmpty()) {
        if (!fit_size)
            first.VideoOptions()->SetVideoDisable(true);
        if (!measure_loudness && !first.AudioOptions()->AudioDisable()) {
            first.AudioOptions()->SetAudioDisable(true);
            first.SoundLeftOut = true; // still counted when the size is shared out
        }
        first.SubtitleOptions()->SetSubtitleDisable(true);
    }
    if (fit_size)
        first.VideoOptions()->SetPass(1);
    std::vector<std::string> first_outputs;
    for (const auto& name : outputs)
        first_outputs.push_back(FirstPassName(folder, name));

    run_passes_ = 2;
    run_pass_ = 0;
    DoLog(AV_LOG_INFO, std::string("First pass: ") +
                           (measure_loudness && fit_size ? "measuring the loudness and the pictures"
                            : measure_loudness           ? "measuring the loudness"
                                                         : "measuring the pictures") +
                           "\n");
    LoudnessReading reading;
    if (!RunMeasuringPass(first, inputs, first_outputs, reading))
        return false;

    if (measure_loudness) {
        LoudnessCorrection correction =
            PlanLoudnessCorrection(reading, run_options_->AudioOptions()->LoudnessTarget());
        DoLog(AV_LOG_INFO, correction.note);
        if (correction.apply && correction.limit_peaks) {
            // The sound alone, through the gain and the limiter, measured again until the gain
            // lands it on the target.
            TAVConvertOptions check;
            check.CopyForRun(first);
            check.MeasureLoudness = true;
            check.FirstPass = true;
            check.LimitPeaks = true;
            check.PassLogFolder = folder;
            check.VideoOptions()->SetPass(0);
            if (check.StreamMaps().isEmpty())
                check.VideoOptions()->SetVideoDisable(true);
            LimitedLoudnessSearch search(correction.gain_db, run_options_->AudioOptions()->LoudnessTarget());
            double gain = 0;
            // The progress stays where the first pass left it until the second pass passes it.
            progress_floor_ = Progress();
            run_passes_ = 3;
            run_pass_ = 1;
            while (search.Next(gain)) {
                check.LoudnessGainDb = gain;
                DoLog(AV_LOG_INFO,
                      Format("Checking the loudness with gain %+.2f dB and the peaks limited\n", gain));
                converted_duration_ = 0;
                LoudnessReading after;
                if (!RunMeasuringPass(check, inputs, first_outputs, after))
                    return false;
                search.Add(gain, after);
            }
            DoLog(AV_LOG_INFO, search.Note());
            correction.gain_db = search.gain_db();
        }
        if (correction.apply) {
            run_options_->LoudnessGainDb = correction.gain_db;
            run_options_->LimitPeaks = correction.limit_peaks;
        }
    }
    if (fit_size) {
        run_options_->VideoOptions()->SetPass(2);
        run_options_->PassLogFolder = folder;
    }
    // A "stream:" source is read again from its start.
    for (const auto& name : inputs) {
        if (name.rfind("stream:", 0) != 0)
            continue;
        try {
            if (auto stream = FindStream(StreamIndexFromUrl(name)))
                stream->Seek(0, TSeekOrigin::soBeginning);
        } catch (const std::exception& e) {
            // Opening it for the second pass says what is wrong with it.
            DoLog(AV_LOG_WARNING, name + ": " + e.what() + "\n");
        }
    }
    run_pass_ = run_passes_ - 1;
    converted_duration_ = 0;
    DoLog(AV_LOG_INFO, "Second pass\n");
    return true;
}

bool TAVConverter::RunMeasuringPass(TAVConvertOptions& options, const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& outputs, LoudnessReading& reading) {
    engine_ = std::make_unique<ConversionEngine>(*this, options, *memory_, inputs, outputs);
    try {
        engine_->Prepare();
    } catch (const std::exception& e) {
        run_watch_->Disarm();
        FailBeforeTranscode(e.what());
        return false;
    }
    try {
        Transcode();
    } catch (const OutputOpenError& e) {
        FailBeforeTranscode(e.what());
        return false;
    }
    reading = engine_->loudness();
    engine_->CloseFiles();
    engine_.reset();
    if (State() == cvStopping || !LastError().empty()) {
        // Stopped (OnStopped is on its way) or failed (shown): the targets were never touched.
        DoComplete();
        std::lock_guard lock(control_mutex_);
        ReleaseHeldSlot();
        state_ = cvIdle;
        return false;
    }
    return true;
}

} // namespace vc
