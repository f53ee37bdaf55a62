/*
 * Checks the picture-geometry helpers against tables of exact expected figures: fitting a source
 * picture into an output frame with centred bars, shrinking it into a bounding box, the size, rate
 * and aspect a disc standard fills in, and bounding a frame rate. Each row pairs a source with a
 * request and the integers expected, so any change in rounding fails a named case.
 */
#include "engine/converter/picture_shape.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

// Worked rows: 640x480 in 1920x1080 fills the height, so the width is 1080*4/3 = 1440 and the bars
// are (1920-1440)/2 = 240. The upright 360x640 gives 1080*360/640 = 607.5, expected as the even
// 608 with x = (1920-608)/2 = 656.
TEST(FitPicture, FitsInsideWithEvenSizesAndCentredBars) {
    struct Case {
        SourcePicture source;
        int width, height;
        // Zero in most rows; the DVD row gives 16/9, so 720x576 gets the pixel shape 64/45. A 4:3
        // picture then takes (4/3)/(16/9) = 0.75 of 720, which is 540 wide with 90 on each side.
        double frame_dar;
        int fit_w, fit_h, x, y;
        AVRational sar;
    };
    const Case cases[] = {
        {{640, 480, {1, 1}}, 1920, 1080, 0, 1440, 1080, 240, 0, {1, 1}},       // pillarbox
        {{1280, 720, {1, 1}}, 640, 480, 0, 640, 360, 0, 60, {1, 1}},           // letterbox
        {{720, 576, {64, 45}}, 1280, 720, 0, 1280, 720, 0, 0, {1, 1}},         // anamorphic 16:9, same shape
        {{360, 640, {1, 1}}, 1920, 1080, 0, 608, 1080, 656, 0, {1, 1}},        // upright phone
        {{640, 480, {1, 1}}, 720, 576, 16.0 / 9.0, 540, 576, 90, 0, {64, 45}}, // 4:3 in a 16:9 DVD frame
        {{801, 601, {1, 1}}, 320, 240, 0, 320, 240, 0, 0, {1, 1}},             // within 1 %: no bars
    };
    // The last row, 801x601, differs from 320:240 by under 1 %, so the whole frame is expected
    // with no bars.
    for (const Case& c : cases) {
        const PictureFit fit = FitPicture(c.source, c.width, c.height, c.frame_dar, TVideoOptions::psFit);
        EXPECT_EQ(fit.width, c.fit_w) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(fit.height, c.fit_h) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(fit.x, c.x);
        EXPECT_EQ(fit.y, c.y);
        // av_cmp_q compares by value, so an equal but unreduced rational still passes.
        EXPECT_EQ(av_cmp_q(fit.sar, c.sar), 0) << fit.sar.num << "/" << fit.sar.den;
    }
}

// 1440x1080 into 1280x720 is bound by the height, 1440*720/1080 = 960. 1920x800 into 1280x720 is
// bound by the width, 800*1280/1920 = 533.3, expected as the even 534.
TEST(FitInsideBox, ShrinksToTheBoxNeverEnlargesAndKeepsTheShape) {
    struct Case {
        SourcePicture source;
        int box_w, box_h;
        int w, h;
    };
    const Case cases[] = {
        {{3840, 2160, {1, 1}}, 1920, 1080, 1920, 1080}, // 4K into 1080p
        {{1440, 1080, {1, 1}}, 1280, 720, 960, 720},    // 4:3, bound by the height
        {{1920, 800, {1, 1}}, 1280, 720, 1280, 534},    // cinema, bound by the width; even
        {{800, 600, {1, 1}}, 1920, 1080, 800, 600},     // smaller: as it is
        {{1080, 1920, {1, 1}}, 1920, 1080, 608, 1080},  // upright phone
        {{720, 576, {16, 15}}, 1280, 720, 768, 576},    // PAL 4:3 shown with square pixels
        {{721, 481, {1, 1}}, 1280, 720, 720, 480},      // odd sides become even, never larger
    };
    // The PAL row counts the pixel shape: 720*16/15 = 768 wide, which fits the box unchanged in
    // height. The 721x481 row expects 720x480, even and not above the source.
    for (const Case& c : cases) {
        const PictureSize size = FitInsideBox(c.source, c.box_w, c.box_h);
        EXPECT_EQ(size.width, c.w) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(size.height, c.h) << c.source.width << "x" << c.source.height;
    }
}

TEST(StandardFrame, FillsWhatTheRecipeLeavesToTheSource) {
    // The same DVD request yields 576 lines with a 25/1 rate and 480 lines when that rate is 0/0
    // and the other one is 30/1.
    EXPECT_EQ(StandardFrameFor(FrameStandard::kDvd, 0, 0, {25, 1}, {30, 1}).height, 576);
    EXPECT_EQ(StandardFrameFor(FrameStandard::kDvd, 0, 0, {0, 0}, {30, 1}).height, 480);
    const StandardFrame vcd = StandardFrameFor(FrameStandard::kVcd, 0, 0, {0, 0}, {25, 1});
    EXPECT_EQ(vcd.width, 352);
    EXPECT_EQ(vcd.height, 288);
    EXPECT_EQ(av_cmp_q(vcd.rate, AVRational{25, 1}), 0);
    // Given 480 lines, SVCD expects 30000/1001 although the other rate is 25/1.
    const StandardFrame svcd = StandardFrameFor(FrameStandard::kSvcd, 480, 480, {0, 0}, {25, 1});
    EXPECT_EQ(av_cmp_q(svcd.rate, AVRational{30000, 1001}), 0);
    // VCD expects 4/3 even when 16/9 is asked, and a 1920x1080 DVD frame expects 0.0.
    EXPECT_EQ(StandardAspect(FrameStandard::kVcd, 352, 288, 16.0 / 9.0), 4.0 / 3.0);
    EXPECT_EQ(StandardAspect(FrameStandard::kDvd, 720, 576, 16.0 / 9.0), 16.0 / 9.0);
    EXPECT_EQ(StandardAspect(FrameStandard::kDvd, 1920, 1080, 16.0 / 9.0), 0.0);
}

TEST(BoundFrameRate, SlowerSourcesKeepTheirRate) {
    // A 30000/1001 source under a bound of 30 expects 30/1; 25 under 50 keeps 25, and a 0/0 bound
    // leaves the source's rate.
    EXPECT_EQ(av_cmp_q(BoundFrameRate({30000, 1001}, {25, 1}), AVRational{25, 1}), 0);
    EXPECT_EQ(av_cmp_q(BoundFrameRate({30000, 1001}, {30, 1}), AVRational{30, 1}), 0);
    EXPECT_EQ(av_cmp_q(BoundFrameRate({25, 1}, {50, 1}), AVRational{25, 1}), 0);
    EXPECT_EQ(av_cmp_q(BoundFrameRate({25, 1}, {0, 0}), AVRational{25, 1}), 0);
}

} // namespace
} // namespace vc
