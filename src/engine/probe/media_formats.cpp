#include "engine/probe/media_formats.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>

namespace vc {

namespace {

// Devices and generators are input formats only once registered (idempotent, as the converter
// does it too).
void RegisterDevicesOnce() {
    static std::once_flag devices;
    std::call_once(devices, [] { avdevice_register_all(); });
}

struct KnownFormat {
    const char* demuxer;    // the name av_find_input_format knows it by
    MediaKind kind;         // what its files usually hold
    bool own_extensions;    // take the demuxer's own list too
    const char* extensions; // the names its files carry, comma separated
};

// The demuxers' lists are the libraries' own, but some are empty (a transport stream is found by
// probing) and some mix kinds (the MP4 demuxer lists .m4a): the kind of an extension is the first
// row that names it, and the rows of a kind come before the demuxer lists that would claim it.
constexpr KnownFormat kKnown[] = {
    // Sound first, so .m4a, .mka, .wma, .oga are not filed under video by their containers.
    {"wav", MediaKind::Audio, false, "wav,wave"},
    {"mp3", MediaKind::Audio, true, "mp3,mp2"},
    {"aac", MediaKind::Audio, true, "aac"},
    {"ac3", MediaKind::Audio, true, "ac3"},
    {"eac3", MediaKind::Audio, true, "eac3"},
    {"dts", MediaKind::Audio, true, "dts"},
    {"flac", MediaKind::Audio, true, "flac"},
    {"ogg", MediaKind::Audio, false, "ogg,oga,opus,spx"},
    {"mov,mp4,m4a,3gp,3g2,mj2", MediaKind::Audio, false, "m4a,m4b"},
    {"matroska,webm", MediaKind::Audio, false, "mka"},
    {"asf", MediaKind::Audio, false, "wma"},
    {"amr", MediaKind::Audio, false, "amr"},
    {"ape", MediaKind::Audio, true, "ape"},
    {"wv", MediaKind::Audio, false, "wv"},
    {"tta", MediaKind::Audio, true, "tta"},
    {"aiff", MediaKind::Audio, false, "aif,aiff,aifc"},
    {"au", MediaKind::Audio, false, "au,snd"},
    {"caf", MediaKind::Audio, false, "caf"},
    {"w64", MediaKind::Audio, false, "w64"},
    {"mpc", MediaKind::Audio, true, "mpc"},
    {"truehd", MediaKind::Audio, true, "thd"},
    {"tak", MediaKind::Audio, true, "tak"},
    {"rm", MediaKind::Audio, false, "ra"},
    // Pictures.
    {"mov,mp4,m4a,3gp,3g2,mj2", MediaKind::Video, true, "mp4,mov,m4v,3gp,3gpp,3g2,f4v"},
    {"matroska,webm", MediaKind::Video, true, "mkv,webm"},
    {"avi", MediaKind::Video, true, "avi,divx"},
    {"asf", MediaKind::Video, false, "wmv,asf"},
    {"flv", MediaKind::Video, true, "flv"},
    {"mpegts", MediaKind::Video, false, "ts,mts,m2ts,m2t,tsv,trp"},
    {"mpeg", MediaKind::Video, false, "mpg,mpeg,vob,mpe,dat"},
    {"mpegvideo", MediaKind::Video, false, "m2v,mpv"},
    {"ogg", MediaKind::Video, false, "ogv"},
    {"dv", MediaKind::Video, true, "dv"},
    {"rm", MediaKind::Video, false, "rm,rmvb"},
    {"nut", MediaKind::Video, true, "nut"},
    {"mxf", MediaKind::Video, false, "mxf"},
    {"gxf", MediaKind::Video, false, "gxf"},
    {"ivf", MediaKind::Video, false, "ivf"},
    {"h264", MediaKind::Video, false, "h264,264"},
    {"hevc", MediaKind::Video, false, "hevc,h265,265"},
    {"m4v", MediaKind::Video, true, "m4v"},
    {"yuv4mpegpipe", MediaKind::Video, true, "y4m"},
    {"swf", MediaKind::Video, false, "swf"},
    {"wtv", MediaKind::Video, false, "wtv"},
    {"mjpeg", MediaKind::Video, false, "mjpeg,mjpg"},
    {"gif", MediaKind::Video, false, "gif"},
    // Still pictures, read one by one or as a numbered sequence.
    {"image2", MediaKind::Pictures, false,
     "bmp,jpg,jpeg,png,tif,tiff,webp,tga,ppm,pgm,pbm,pnm,dpx,exr,jp2,j2k,pcx,sgi,xbm,xwd,qoi"},
    // What plays a disc's or a broadcast's parts in order.
    {"hls", MediaKind::Playlists, false, "m3u8"},
    {"concat", MediaKind::Playlists, false, "ffconcat"},
    {"mpeg", MediaKind::Playlists, false, "vob"},
    {"mpegts", MediaKind::Playlists, false, "m2ts,mts"},
};

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> parts;
    std::stringstream in(list ? list : "");
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::vector<MediaFormatGroup> Build() {
    const MediaKind kinds[] = {MediaKind::Video, MediaKind::Audio, MediaKind::Pictures, MediaKind::Playlists};
    std::vector<MediaFormatGroup> groups;
    std::vector<std::string> claimed; // extensions already filed under video or audio
    std::vector<MediaFormatGroup> by_kind(std::size(kinds));
    for (size_t k = 0; k < std::size(kinds); ++k)
        by_kind[k].kind = kinds[k];
    auto add = [&](MediaKind kind, const std::string& extension) {
        std::vector<std::string>& list = by_kind[static_cast<size_t>(kind)].extensions;
        const bool exclusive = kind == MediaKind::Video || kind == MediaKind::Audio;
        if (exclusive && std::find(claimed.begin(), claimed.end(), extension) != claimed.end())
            return;
        if (std::find(list.begin(), list.end(), extension) != list.end())
            return;
        list.push_back(extension);
        if (exclusive)
            claimed.push_back(extension);
    };
    for (const KnownFormat& known : kKnown) {
        const AVInputFormat* format = av_find_input_format(known.demuxer);
        if (!format)
            continue; // this build cannot read it: it is not offered
        for (const std::string& e : Split(known.extensions))
            add(known.kind, e);
        if (known.own_extensions)
            for (const std::string& e : Split(format->extensions))
                add(known.kind, e);
    }
    for (MediaFormatGroup& group : by_kind)
        if (!group.extensions.empty())
            groups.push_back(std::move(group));
    return groups;
}

} // namespace

const std::vector<MediaFormatGroup>& ReadableMediaFormats() {
    static const std::vector<MediaFormatGroup> groups = Build();
    return groups;
}

bool HasReadableMediaExtension(const std::string& file_name) {
    const auto dot = file_name.find_last_of('.');
    const auto slash = file_name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = file_name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const MediaFormatGroup& group : ReadableMediaFormats())
        if (std::find(group.extensions.begin(), group.extensions.end(), extension) != group.extensions.end())
            return true;
    return false;
}

bool InputFormatReadsNoFile(const std::string& name) {
    if (name.empty())
        return false;
    RegisterDevicesOnce();
    const AVInputFormat* format = av_find_input_format(name.c_str());
    return format && (format->flags & AVFMT_NOFILE) != 0;
}

} // namespace vc
