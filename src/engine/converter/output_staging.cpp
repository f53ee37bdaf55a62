// Where an output is written until it is complete. A file goes under a hidden temporary name
// beside its target, a picture sequence into a hidden temporary folder; CommitOutputs writes the
// trailers, checks every write and only then moves the result over the target. Until then an
// earlier file of the target's name is left as it was, and a failed run leaves nothing behind.
#include "engine/converter/output_staging.h"

#include "engine/converter/conversion_engine.h"
#include "engine/converter/live_temporaries.h"
#include "engine/converter/run_watch.h"
#include "engine/media/ff_error.h"
#include "engine/options/convert_options.h"
#include "platform/error.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

namespace vc {

namespace fs = std::filesystem;

namespace {

const std::string kTemporarySuffix = ".vconv-part";

std::string TemporaryPrefix(const fs::path& target) {
    std::string name = target.filename().string();
    std::replace(name.begin(), name.end(), '%', '_');
    return "." + name + ".";
}

fs::path FolderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

void CreateFolderOf(const fs::path& target) {
    std::error_code ec;
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec); // a failure shows when opening
}

void SetUrl(AVFormatContext* ctx, const std::string& url) {
    av_freep(&ctx->url);
    ctx->url = av_strdup(url.c_str());
}

// Runs of this process, so two runs to one target never share a temporary name.
std::atomic<unsigned> runs_started{0};

// The process that wrote a temporary name's "<pid>" or "<pid>-<run>" part, or 0 when the name is
// not one of ours.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + kTemporarySuffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) != 0)
        return 0;
    std::string tag = name.substr(prefix.size(), name.size() - prefix.size() - kTemporarySuffix.size());
    const size_t dash = tag.find('-');
    std::string run;
    if (dash != std::string::npos) {
        run = tag.substr(dash + 1);
        tag.resize(dash);
        if (run.empty() || run.size() > 9 || !std::all_of(run.begin(), run.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return 0;
    }
    if (tag.empty() || tag.size() > 9 || !std::all_of(tag.begin(), tag.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return 0;
    return static_cast<pid_t>(std::stol(tag));
}

// Only a run whose process is gone: a live one (or a process that took its number over) keeps
// what it has, and so does every run of this process.
bool WriterIsGone(pid_t pid) {
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

int RemoveAbandoned(const fs::path& folder, const std::function<pid_t(const std::string&)>& writer_of) {
    int removed_count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = writer_of(it->path().filename().string());
        if (!WriterIsGone(pid))
            continue;
        std::error_code removed;
        if (fs::remove_all(it->path(), removed) > 0 && !removed)
            ++removed_count;
    }
    return removed_count;
}

} // namespace

std::string TemporaryOutputName(const std::string& target) {
    const fs::path path(target);
    const unsigned run = ++runs_started;
    return (path.parent_path() / (TemporaryPrefix(path) + std::to_string(::getpid()) + "-" +
                                  std::to_string(run) + kTemporarySuffix))
        .string();
}

int RemoveAbandonedTemporaries(const std::string& target) {
    const fs::path path(target);
    const std::string prefix = TemporaryPrefix(path);
    return RemoveAbandoned(FolderOf(path), [&](const std::string& name) { return WriterOf(name, prefix); });
}

int SweepAbandonedTemporaries(const std::string& folder) {
    return RemoveAbandoned(fs::path(folder.empty() ? std::string(".") : folder),
                           [](const std::string& name) -> pid_t {
                               // ".<target name>.<tag>.vconv-part": the tag is the last dot-separated part.
                               if (name.size() <= kTemporarySuffix.size() + 2 || name[0] != '.')
                                   return 0;
                               const size_t dot = name.rfind('.', name.size() - kTemporarySuffix.size() - 1);
                               if (dot == std::string::npos || dot == 0)
                                   return 0;
                               return WriterOf(name, name.substr(0, dot + 1));
                           });
}

// Opens the output for writing once the run has its slot. The format was chosen from the
// target's name; only the place written to differs.
void ConversionEngine::OpenOutputFile(OutputFile& of) {
    if (of.sequence) {
        const fs::path pattern(of.path);
        CreateFolderOf(pattern);
        RemoveAbandonedTemporaries(pattern.string());
        of.temp_name = TemporaryOutputName(pattern.string());
        std::error_code ec;
        fs::create_directory(of.temp_name, ec);
        if (ec)
            throw OutputOpenError("Could not open file: " + of.path + ": " + ec.message());
        of.created_file = true;
        SetUrl(of.ctx.get(), (fs::path(of.temp_name) / pattern.filename()).string());
        return;
    }
    if (of.ctx->oformat->flags & AVFMT_NOFILE)
        return;
    std::string target = of.name;
    if (of.local) {
        CreateFolderOf(of.path);
        RemoveAbandonedTemporaries(of.path);
        of.temp_name = TemporaryOutputName(of.path);
        target = of.temp_name;
        // Muxers that reopen their file (a moved index) must find the temporary one.
        SetUrl(of.ctx.get(), target);
    }
    const int ret = avio_open2(&of.ctx->pb, target.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (ret < 0)
        throw OutputOpenError("Could not open file: " + of.Shown() + ": " + FfErrorText(ret));
    of.created_file = true;
}

namespace {

// Containers that store only presentation times (Matroska) give the first pictures of a stream
// with reordered pictures no decode time; the muxer would guess one of its own that later
// packets contradict. Filled in as the ffmpeg program's stream copy does: the first ones step up
// to the first known time by the stream's reorder delay, later ones follow by a picture's
// length; a decode time never goes back and never passes its presentation time.
void FillDecodeTime(const AVStream& st, AVPacket& pkt, int64_t& last_dts) {
    int64_t step = pkt.duration;
    if (step <= 0 && st.avg_frame_rate.num > 0 && st.avg_frame_rate.den > 0)
        step = av_rescale_q(1, av_inv_q(st.avg_frame_rate), st.time_base);
    step = std::max<int64_t>(step, 1);
    if (pkt.dts == AV_NOPTS_VALUE && pkt.pts != AV_NOPTS_VALUE) {
        int64_t dts =
            last_dts == AV_NOPTS_VALUE ? pkt.pts - st.codecpar->video_delay * step : last_dts + step;
        dts = std::min(dts, pkt.pts);
        if (last_dts != AV_NOPTS_VALUE)
            dts = std::max(dts, last_dts + 1);
        pkt.dts = dts;
    }
    if (pkt.dts != AV_NOPTS_VALUE)
        last_dts = pkt.dts;
}

} // namespace

// A muxer cannot take a stream back out of a header it has written, so the complete temporary
// output is copied, packet by packet, into a second temporary file without the dropped streams,
// which then takes the first one's place. Muxers that leave a stream without packets out by
// themselves (MP4) leave nothing to do.
void ConversionEngine::LeaveOutDroppedStreams(OutputFile& of) {
    const std::string& shown = of.Shown();
    const std::string why = "Could not leave the empty streams out of " + shown + ": ";
    AVFormatContext* opened = nullptr;
    int ret = avformat_open_input(&opened, of.temp_name.c_str(), nullptr, nullptr);
    InputFormatContextPtr in(opened);
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    // Streams found by reading, a start measured from the packets, and the decoding times of
    // containers that store only presentation times (reordered pictures in Matroska) need the
    // probe.
    const bool discontinuous = (in->iformat->flags & AVFMT_TS_DISCONT) != 0;
    if ((ret = avformat_find_stream_info(in.get(), nullptr)) < 0)
        throw Error(why + FfErrorText(ret));
    const auto kept =
        std::count_if(of.streams.begin(), of.streams.end(), [](const auto& ost) { return !ost->dropped; });
    if (in->nb_streams == static_cast<unsigned>(kept))
        return;
    if (in->nb_streams != of.streams.size())
        throw Error(why + "it holds " + std::to_string(in->nb_streams) + " streams where " +
                    std::to_string(of.streams.size()) + " were written");

    const std::string slim = TemporaryOutputName(of.path);
    RegisterLiveTemporary(slim);
    watch_->AddTemporary(slim);
    struct RemoveUnlessMoved {
        std::string path;
        bool moved = false;
        ~RemoveUnlessMoved() {
            std::error_code ec;
            if (!moved)
                fs::remove(path, ec);
            ForgetLiveTemporary(path);
        }
    } slim_file{slim};

    AVFormatContext* allocated = nullptr;
    ret = avformat_alloc_output_context2(&allocated, of.ctx->oformat, nullptr, slim.c_str());
    OutputFormatContextPtr out(allocated);
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    std::vector<int> target(in->nb_streams, -1);
    for (unsigned k = 0; k < in->nb_streams; ++k) {
        const OutputStream& ost = *of.streams[k];
        if (ost.dropped)
            continue;
        AVStream* st = avformat_new_stream(out.get(), nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, ost.st->codecpar) < 0)
            throw Error(why + "no memory");
        // The packets come back in the form the first writing stored them (an H.264 encoder's
        // start codes become length prefixes in Matroska); with the encoder's set-up data the
        // muxer would convert them once more and write empty blocks. The stored set-up data
        // describes the packets as they are now.
        const AVCodecParameters* stored = in->streams[k]->codecpar;
        if (stored->extradata_size > 0) {
            av_freep(&st->codecpar->extradata);
            st->codecpar->extradata_size = 0;
            st->codecpar->extradata =
                static_cast<uint8_t*>(av_mallocz(stored->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!st->codecpar->extradata)
                throw Error(why + "no memory");
            std::memcpy(st->codecpar->extradata, stored->extradata, stored->extradata_size);
            st->codecpar->extradata_size = stored->extradata_size;
        }
        st->time_base = ost.st->time_base;
        st->disposition = ost.st->disposition;
        av_dict_copy(&st->metadata, ost.st->metadata, 0);
        target[k] = st->index;
    }
    av_dict_copy(&out->metadata, of.ctx->metadata, 0);
    for (unsigned i = 0; i < of.ctx->nb_chapters; ++i) {
        const AVChapter& c = *of.ctx->chapters[i];
        if (!AppendChapter(out.get(), c, c.start, c.end))
            throw Error(why + "no memory");
    }
    out->max_delay = of.ctx->max_delay;
    ret = avio_open2(&out->pb, slim.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    Dictionary options = library_options_.format_options().Copy();
    ret = avformat_write_header(out.get(), options.address());
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    // Formats whose time stamps start anywhere (the muxer of a transport stream adds a delay of
    // its own) are read back from their start, so the copy starts where the first writing did.
    const int64_t start =
        discontinuous && in->start_time != AV_NOPTS_VALUE && in->start_time > 0 ? in->start_time : 0;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        throw Error(why + "no memory");
    std::vector<int64_t> copied(in->nb_streams, 0);
    std::vector<int64_t> last_dts(in->nb_streams, AV_NOPTS_VALUE); // in the read stream's time base
    while ((ret = av_read_frame(in.get(), pkt.get())) >= 0) {
        const int to = pkt->stream_index >= 0 && pkt->stream_index < static_cast<int>(target.size())
                           ? target[pkt->stream_index]
                           : -1;
        if (to < 0) {
            av_packet_unref(pkt.get());
            continue;
        }
        const AVRational from_tb = in->streams[pkt->stream_index]->time_base;
        const int64_t shift = av_rescale_q(start, AVRational{1, AV_TIME_BASE}, from_tb);
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts -= shift;
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts -= shift;
        FillDecodeTime(*in->streams[pkt->stream_index], *pkt, last_dts[pkt->stream_index]);
        av_packet_rescale_ts(pkt.get(), from_tb, out->streams[to]->time_base);
        ++copied[pkt->stream_index];
        pkt->stream_index = to;
        pkt->pos = -1;
        ret = av_interleaved_write_frame(out.get(), pkt.get());
        if (ret < 0)
            throw Error(why + FfErrorText(ret));
        watch_->Touch();
    }
    if (ret != AVERROR_EOF)
        throw Error(why + FfErrorText(ret));
    // Every packet of the kept streams must have come through; a copy short of them is no output.
    for (unsigned k = 0; k < in->nb_streams; ++k)
        if (target[k] >= 0 && copied[k] != of.streams[k]->packets_written)
            throw Error(why + "read back " + std::to_string(copied[k]) + " of the " +
                        std::to_string(of.streams[k]->packets_written) + " packets of stream #" +
                        std::to_string(k));
    ret = av_write_trailer(out.get());
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    avio_flush(out->pb);
    ret = out->pb->error;
    const int closed = avio_closep(&out->pb);
    if (ret >= 0)
        ret = closed;
    if (ret < 0)
        throw Error(why + FfErrorText(ret));
    std::error_code ec;
    fs::rename(slim, of.temp_name, ec);
    if (ec)
        throw Error(why + ec.message());
    slim_file.moved = true;
}

void ConversionEngine::CommitOutputs() {
    for (auto& of : output_files_) {
        if (!of.header_written)
            continue;
        const std::string& shown = of.Shown();
        int ret = av_write_trailer(of.ctx.get());
        if (ret < 0)
            throw Error("Could not finish " + shown + ": " + FfErrorText(ret));
        if (!(of.ctx->oformat->flags & AVFMT_NOFILE) && of.ctx->pb) {
            avio_flush(of.ctx->pb);
            ret = of.ctx->pb->error;
            const int closed = avio_closep(&of.ctx->pb);
            if (ret >= 0)
                ret = closed;
            if (ret < 0)
                throw Error("Could not write to " + shown + ": " + FfErrorText(ret));
        }
        bool any_media = of.streams.empty();
        for (const auto& ost : of.streams)
            any_media = any_media || ost->packets_written > 0;
        // A first pass of libvpx gives its statistics only, no packets; its output is not kept.
        if (!any_media && !options_.FirstPass)
            throw Error("Nothing was written to " + shown + ": the selection holds no media");
        if (std::any_of(of.streams.begin(), of.streams.end(), [](const auto& ost) { return ost->dropped; }))
            LeaveOutDroppedStreams(of);
        if (of.sequence) {
            // Picture by picture: each replaces an earlier picture of its name.
            const fs::path folder = FolderOf(of.path);
            std::error_code ec;
            for (fs::directory_iterator it(of.temp_name, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code moved;
                fs::rename(it->path(), folder / it->path().filename(), moved);
                if (moved)
                    throw Error("Could not move " + it->path().string() + " to " + folder.string() + ": " +
                                moved.message());
            }
            if (ec)
                throw Error("Could not read " + of.temp_name + ": " + ec.message());
            fs::remove(of.temp_name, ec);
        } else if (!of.temp_name.empty()) {
            std::error_code ec;
            fs::rename(of.temp_name, of.path, ec);
            if (ec)
                throw Error("Could not move " + of.temp_name + " to " + of.path + ": " + ec.message());
        }
        of.committed = true;
    }
}

} // namespace vc
