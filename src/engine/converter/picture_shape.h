#pragma once
// The shape and rate of the output picture: how a source picture meets a frame of another display
// aspect, what standard-bound formats (DVD, SVCD, VCD, DV) fill in where a recipe says "as the
// source", and the frame rate as an upper bound in containers that take any rate.
#include "engine/options/video_options.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVStream;

namespace vc {

// How the scaled picture sits in the output frame.
struct PictureFit {
    int width = 0;  // the picture inside the frame
    int height = 0; //
    int x = 0;      // where it sits (0, 0 when it fills the frame)
    int y = 0;
    AVRational sar{0, 1}; // the output's pixel shape; 0/1 leaves the scaler's own
    bool padded() const { return x > 0 || y > 0; }
};

// A source picture after it was turned upright: its size and pixel shape (0/1 when unstated).
struct SourcePicture {
    int width = 0;
    int height = 0;
    AVRational sar{0, 1};
};

// The source picture of `st` as it shows: turned upright, an unstated pixel shape taken as square.
SourcePicture UprightSourcePicture(const AVStream* st, int width, int height, AVRational sar);

// Fits `source` into a `width` x `height` frame whose display aspect is `frame_dar` (0: square
// pixels). Sizes and offsets are even so every 4:2:0 encoder takes them.
PictureFit FitPicture(const SourcePicture& source, int width, int height, double frame_dar,
                      TVideoOptions::TPictureShape shape);

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size of `source` shown with square pixels and made smaller, never larger, to fit inside a
// `width` x `height` box, its shape kept; even sides.
PictureSize FitInsideBox(const SourcePicture& source, int width, int height);

enum class FrameStandard { kNone, kDvd, kSvcd, kVcd, kDv };

// The standard a muxer writes, by its name ("dvd", "vob", "svcd", "vcd", "dv").
FrameStandard StandardOfMuxer(const char* muxer);

struct StandardFrame {
    int width = 0;
    int height = 0;
    AVRational rate{0, 0};
};

// What a standard-bound output uses: the size and rate given (0 and 0/0 for "as the source") with
// the standard's filled in. The system (PAL or NTSC) follows the rate given, else the height given,
// else the source's rate.
StandardFrame StandardFrameFor(FrameStandard standard, int width, int height, AVRational rate,
                               AVRational source_rate);

// The display aspect flag a standard-bound output of this size carries for a source of display
// aspect `source_dar`: 16:9 for wide sources where the standard has it, else 4:3; 0 when the size
// is none of the standard's (the output is not one of its streams).
double StandardAspect(FrameStandard standard, int width, int height, double source_dar);

// Whether the container takes pictures at any rate (the profile's rate is then an upper bound).
bool TakesAnyFrameRate(const char* muxer);

// The rate of an output whose profile rate is an upper bound: the source's when it is at or below
// `bound` (a rate within 0.2 % above counts as the same, 30 against 30000/1001), else `bound`.
AVRational BoundFrameRate(AVRational bound, AVRational source_rate);

// The stream's frame rate: its base rate, else its average one, else 0/0.
AVRational SourceFrameRate(const AVStream* st);

} // namespace vc
