/*
 * Works out the geometry of the output picture from the source's. A source turned upright feeds
 * either a fit into a frame of another display aspect, with even black bars, or a shrink into a
 * box that keeps its shape. Disc and DV muxers get their size, rate and aspect flag from the PAL
 * or NTSC system. For containers that take any rate, the profile's rate can act as a ceiling on
 * the source's.
 */
#include "engine/converter/picture_shape.h"

#include "engine/media/display_rotation.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vc {

namespace {

int Even(double value) {
    return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2);
}

// An unset rate (zero numerator or denominator) is never near anything, so an unknown rate never
// counts as PAL.
bool Near(AVRational rate, double value, double tolerance) {
    return rate.num > 0 && rate.den > 0 && std::fabs(av_q2d(rate) - value) < tolerance;
}

} // namespace

SourcePicture UprightSourcePicture(const AVStream* st, int width, int height, AVRational sar) {
    SourcePicture picture{width, height, sar};
    if (picture.sar.num <= 0 || picture.sar.den <= 0)
        picture.sar = AVRational{1, 1}; // a source that does not say has square pixels
    // When the stored rotation swaps the sides, the pixel shape is inverted with them: 1440x1080
    // at 4:3 becomes 1080x1440 at 3:4, so the shown shape goes from 16:9 to 9:16. A null stream
    // skips the turn.
    if (st && TurnSwapsSides(DisplayRotation(st))) {
        std::swap(picture.width, picture.height);
        picture.sar = av_inv_q(picture.sar);
    }
    return picture;
}

PictureFit FitPicture(const SourcePicture& source, int width, int height, double frame_dar,
                      TVideoOptions::TPictureShape shape) {
    PictureFit fit;
    fit.width = width;
    fit.height = height;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return fit;
    // Without a frame aspect, the frame's own side ratio is used. With one, the pixel shape is set
    // so the frame shows that aspect: 720x576 at 16:9 gives 1.7778 x 576 / 720 = 1.4222, which is
    // 64/45.
    const double dar = frame_dar > 0 ? frame_dar : static_cast<double>(width) / height;
    // The output's pixel shape: square unless the frame carries a display aspect of its own.
    fit.sar = frame_dar > 0 ? av_d2q(frame_dar * height / width, 255) : AVRational{1, 1};
    if (shape == TVideoOptions::psAnamorphic) {
        fit.sar = AVRational{0, 1}; // the scaler keeps the source's display aspect in the pixel shape
        return fit;
    }
    if (shape == TVideoOptions::psStretch)
        return fit;
    const double source_dar = static_cast<double>(source.width) * av_q2d(source.sar) / source.height;
    // A shape within 1 % is the same shape: a few lines of black would only frame a rounding.
    if (std::fabs(source_dar / dar - 1.0) < 0.01)
        return fit;
    // A wider source keeps the full width and loses height, with bars above and below; a narrower
    // one loses width instead. A square-pixel 1920x1080 source in a 720x576 frame at 4:3 gets a
    // height of Even(576 x 1.3333 / 1.7778) = 432.
    if (source_dar > dar)
        fit.height = std::min(height, Even(height * dar / source_dar));
    else
        fit.width = std::min(width, Even(width * source_dar / dar));
    // The offsets are half the spare space, rounded down to even: (576 - 432) / 2 = 72 for the
    // example above.
    fit.x = ((width - fit.width) / 2) & ~1;
    fit.y = ((height - fit.height) / 2) & ~1;
    return fit;
}

PictureSize FitInsideBox(const SourcePicture& source, int width, int height) {
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return {width, height};
    const double sar = source.sar.num > 0 && source.sar.den > 0 ? av_q2d(source.sar) : 1.0;
    const double shown_width = source.width * sar;
    // The scale is capped at 1, so the picture is never enlarged. A 1440x1080 source at 4:3 shows
    // 1920 wide, so in a 1280x720 box it gets a scale of 2/3 and comes out 1280x720.
    const double scale = std::min({1.0, width / shown_width, static_cast<double>(height) / source.height});
    // Made smaller: the nearest even sides; as it is: even sides at most the picture's own.
    auto side = [&](double value) {
        return scale < 1.0 ? Even(value * scale) : std::max(2, static_cast<int>(std::lround(value)) & ~1);
    };
    return {std::min(width & ~1, side(shown_width)), std::min(height & ~1, side(source.height))};
}

FrameStandard StandardOfMuxer(const char* muxer) {
    if (!muxer)
        return FrameStandard::kNone;
    if (!std::strcmp(muxer, "dvd") || !std::strcmp(muxer, "vob"))
        return FrameStandard::kDvd;
    if (!std::strcmp(muxer, "svcd"))
        return FrameStandard::kSvcd;
    if (!std::strcmp(muxer, "vcd"))
        return FrameStandard::kVcd;
    if (!std::strcmp(muxer, "dv"))
        return FrameStandard::kDv;
    return FrameStandard::kNone;
}

StandardFrame StandardFrameFor(FrameStandard standard, int width, int height, AVRational rate,
                               AVRational source_rate) {
    StandardFrame frame{width, height, rate};
    if (standard == FrameStandard::kNone)
        return frame;
    const bool has_rate = rate.num > 0 && rate.den > 0;
    const bool has_size = width > 0 && height > 0;
    bool pal = false;
    // PAL is read from the rate given, else from a PAL height, else from the source rate, where
    // 12.5 also counts. Anything else is NTSC.
    if (has_rate)
        pal = Near(rate, 25, 0.5) || Near(rate, 50, 1);
    else if (has_size)
        pal = height == 576 || height == 288;
    else
        pal = Near(source_rate, 25, 0.5) || Near(source_rate, 50, 1) || Near(source_rate, 12.5, 0.3);
    // Without a size, the standard's own size is used; DVD and DV share 720 wide. For SVCD with no
    // size or rate and a 50 fps source, PAL is chosen, giving 480x576 at 25.
    if (!has_size) {
        switch (standard) {
        case FrameStandard::kVcd:
            frame.width = 352;
            frame.height = pal ? 288 : 240;
            break;
        case FrameStandard::kSvcd:
            frame.width = 480;
            frame.height = pal ? 576 : 480;
            break;
        default:
            frame.width = 720;
            frame.height = pal ? 576 : 480;
            break;
        }
    }
    if (!has_rate)
        frame.rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    return frame;
}

double StandardAspect(FrameStandard standard, int width, int height, double source_dar) {
    bool standard_size = false;
    switch (standard) {
    case FrameStandard::kNone: return 0;
    case FrameStandard::kVcd: standard_size = width == 352 && (height == 288 || height == 240); break;
    case FrameStandard::kSvcd: standard_size = width == 480 && (height == 576 || height == 480); break;
    case FrameStandard::kDvd:
        standard_size = (width == 720 || width == 704 || width == 352) &&
                        (height == 576 || height == 480 || height == 288 || height == 240);
        break;
    case FrameStandard::kDv: standard_size = width == 720 && (height == 576 || height == 480); break;
    }
    if (!standard_size)
        return 0;
    // VCD pictures are 4:3 only; the others flag 16:9 for a source nearer to it than to 4:3.
    const bool wide = standard != FrameStandard::kVcd && source_dar > (4.0 / 3.0 + 16.0 / 9.0) / 2;
    return wide ? 16.0 / 9.0 : 4.0 / 3.0;
}

bool TakesAnyFrameRate(const char* muxer) {
    static const char* const kAnyRate[] = {"mp4", "mov", "matroska", "webm", "avi", "flv"};
    if (!muxer)
        return false;
    for (const char* name : kAnyRate)
        if (!std::strcmp(muxer, name))
            return true;
    return false;
}

AVRational BoundFrameRate(AVRational bound, AVRational source_rate) {
    if (bound.num <= 0 || bound.den <= 0 || source_rate.num <= 0 || source_rate.den <= 0)
        return bound;
    // A source of 30 against a bound of 30000/1001: 29.97 x 1.002 = 30.03, so the 30 is kept. A
    // source of 60 against 30 gives 30. An unset bound or source rate returns the bound unchanged.
    return av_q2d(source_rate) <= av_q2d(bound) * 1.002 ? source_rate : bound;
}

AVRational SourceFrameRate(const AVStream* st) {
    AVRational rate = st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = st->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return AVRational{0, 0};
    return rate;
}

} // namespace vc
