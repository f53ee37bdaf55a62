// The packet writer: the stream's bitstream filters, then the interleaving muxer.
#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/media/ff_error.h"
#include "engine/media/stream_checks.h"
#include "platform/error.h"

#include <algorithm>
#include <cstdio>

namespace vc {

void ConversionEngine::WritePacket(OutputStream& ost, AVPacket* pkt, int64_t* bytes) {
    std::lock_guard lock(write_mutex_);
    if (bytes)
        *bytes += pkt->size;
    AVFormatContext* oc = output_files_[ost.file_index].ctx.get();
    auto mux = [&](AVPacket* p) {
        p->stream_index = ost.stream_index;
        // The muxer refuses time stamps that go backwards (damaged inputs, joined recordings).
        // Repaired as the ffmpeg program does: a decode time after the presentation time becomes
        // the middle one of the two and the next allowed time, and a decode time that goes back or
        // repeats moves to the next allowed one. Pictures get a time each, so a run of broken
        // stamps never piles onto one time. Counted; said once per stream at the end.
        if (!(oc->oformat->flags & AVFMT_NOTIMESTAMPS)) {
            const int64_t next_allowed =
                ost.last_mux_dts == AV_NOPTS_VALUE
                    ? AV_NOPTS_VALUE
                    : ost.last_mux_dts +
                          ((ost.type == AVMEDIA_TYPE_VIDEO || !(oc->oformat->flags & AVFMT_TS_NONSTRICT))
                               ? 1
                               : 0);
            bool repaired = false;
            if (p->dts != AV_NOPTS_VALUE && p->pts != AV_NOPTS_VALUE && p->dts > p->pts) {
                const int64_t c = next_allowed == AV_NOPTS_VALUE ? p->dts : next_allowed;
                p->pts = p->dts =
                    p->pts + p->dts + c - std::min({p->pts, p->dts, c}) - std::max({p->pts, p->dts, c});
                repaired = true;
            }
            if (p->dts != AV_NOPTS_VALUE && next_allowed != AV_NOPTS_VALUE && p->dts < next_allowed) {
                if (p->pts != AV_NOPTS_VALUE && p->pts >= p->dts)
                    p->pts = std::max(p->pts, next_allowed);
                p->dts = next_allowed;
                repaired = true;
            }
            if (p->pts != AV_NOPTS_VALUE && p->dts != AV_NOPTS_VALUE && p->pts < p->dts) {
                p->pts = p->dts;
                repaired = true;
            }
            if (repaired && ost.repaired_timestamps++ == 0)
                ost.first_repair_dts = p->dts;
        }
        if (p->dts != AV_NOPTS_VALUE)
            ost.last_mux_dts = p->dts;
        // Where the stream stands: the end of the latest picture or sound it presents.
        const int64_t at = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (at != AV_NOPTS_VALUE)
            ost.next_dts = std::max(ost.next_dts, at + std::max<int64_t>(p->duration, 0));
        const int ret = av_interleaved_write_frame(oc, p);
        watch_->Check();
        if (ret < 0)
            throw Error("Could not write to " + output_files_[ost.file_index].Shown() + ": " +
                        FfErrorText(ret));
        ++ost.packets_written;
        watch_->Touch();
    };
    ost.bsf.Filter(pkt, mux);
}

void ConversionEngine::ReportTimestampRepairs() {
    for (const OutputStream* ost : output_streams_) {
        if (ost->repaired_timestamps == 0)
            continue;
        const InputStream& ist = *input_streams_[ost->source_index];
        char at[64];
        std::snprintf(at, sizeof at, "%.3f s",
                      static_cast<double>(ost->first_repair_dts) * av_q2d(ost->st->time_base));
        owner_.DoLog(AV_LOG_WARNING, "Stream " + StreamText(ist.file_index, ist.st) + ": " +
                                         std::to_string(ost->repaired_timestamps) +
                                         " packet time stamps went backwards, repeated or came before their "
                                         "decoding time and were moved forward (the first at " +
                                         at + ")\n");
    }
}

void ConversionEngine::FlushOutputs() {
    for (OutputStream* ost : output_streams_) {
        AVFormatContext* oc = output_files_[ost->file_index].ctx.get();
        ost->bsf.Flush([&](AVPacket* p) {
            p->stream_index = ost->stream_index;
            const int ret = av_interleaved_write_frame(oc, p);
            if (ret < 0)
                throw Error("Could not write to " + output_files_[ost->file_index].Shown() + ": " +
                            FfErrorText(ret));
            ++ost->packets_written;
        });
    }
}

} // namespace vc
