#pragma once
// The file types the media libraries of this build open, by kind, for file dialogs and for the
// files a folder contributes to a batch.
#include <string>
#include <vector>

namespace vc {

enum class MediaKind { Video, Audio, Pictures, Playlists };

struct MediaFormatGroup {
    MediaKind kind = MediaKind::Video;
    std::vector<std::string> extensions; // lower case, without the dot, no repeats
};

// One group per kind in the order above, each with the extensions of the formats whose demuxer
// this build has: the demuxer's own list where it gives one, and the names the files of that
// format commonly carry (a transport stream's .mts and .m2ts, Ogg's .ogv and .opus) where its list
// leaves them out. A kind without any readable format is left out.
const std::vector<MediaFormatGroup>& ReadableMediaFormats();

// Whether the input format called `name` reads no file: a device or a generator ("lavfi",
// "x11grab", "alsa"), whose input names are no paths. False for a name no demuxer has.
bool InputFormatReadsNoFile(const std::string& name);

// Whether a file named `file_name` is of a readable kind by its extension (any letter case).
bool HasReadableMediaExtension(const std::string& file_name);

} // namespace vc
