// Pictures keep their shape through profiles of a fixed frame size. Each source shows a white
// circle on grey; it goes through a 16:9 and a 4:3 catalogue profile with `vconv convert`, and the
// decoded output is measured: the circle's bounding box, counted in display pixels (the output's
// pixel aspect applied), must stay round, the grey picture must keep the source's display aspect,
// and what the picture does not cover must be black bars.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vc {
namespace {

struct ShapeSource {
    const char* name;
    int width, height;  // stored size
    const char* sar;    // as setsar takes it; "0" leaves the shape unstated
    int rotate;         // display matrix, degrees
    double display_dar; // how it shows
};

// The circle is drawn so that it is round as the source shows: narrower in storage when the
// pixels are wide.
const ShapeSource kSources[] = {
    {"4x3", 640, 480, "1", 0, 4.0 / 3.0},
    {"16x9", 1280, 720, "1", 0, 16.0 / 9.0},
    {"phone_9x16", 640, 360, "1", 90, 9.0 / 16.0},
    {"anamorphic_16x9", 720, 576, "64/45", 0, 16.0 / 9.0},
    {"shapeless_800x600", 800, 600, "0", 0, 4.0 / 3.0},
};

std::filesystem::path MakeSource(const std::filesystem::path& dir, const ShapeSource& s) {
    const auto path = dir / (std::string(s.name) + ".mp4");
    if (std::filesystem::exists(path))
        return path;
    double sar = 1;
    if (std::string(s.sar) == "64/45")
        sar = 64.0 / 45.0;
    const int radius = std::min(s.width, s.height) / 3;
    char vf[512];
    std::snprintf(
        vf, sizeof vf,
        "format=yuv420p,geq=lum='if(lt(hypot((X-W/2)*%f,Y-H/2),%d),235,100)':cb=128:cr=128,setsar=%s", sar,
        radius, s.sar);
    char size[96];
    std::snprintf(size, sizeof size, "color=c=gray:s=%dx%d:r=25:d=0.4", s.width, s.height);
    // A turned clip gets its display matrix when copied (the ffmpeg program drops it on encoding).
    const auto encoded = s.rotate != 0 ? dir / (std::string(s.name) + "_stored.mp4") : path;
    const auto run = test::RunProcess("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", size, "-vf", vf,
                                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                 "yuv420p", encoded.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (s.rotate != 0) {
        const auto turn = test::RunProcess("ffmpeg", {"-v", "error", "-y", "-i", encoded.string(), "-c",
                                                      "copy", "-metadata:s:v",
                                                      "rotate=" + std::to_string(s.rotate), path.string()});
        EXPECT_EQ(turn.exit_code, 0) << turn.err;
    }
    return path;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

struct Measured {
    int width = 0, height = 0;
    double sar = 1;
    Box picture, circle;
    bool bars_black = true; // every pixel outside the picture's box is black
};

Measured Measure(const std::filesystem::path& file) {
    Measured m;
    const std::string info = test::Ffprobe(
        file, {"-select_streams", "v:0", "-show_entries", "stream=width,height,sample_aspect_ratio"});
    int sn = 0, sd = 0;
    if (std::sscanf(info.c_str(), "%d,%d,%d:%d", &m.width, &m.height, &sn, &sd) >= 2 && sn > 0 && sd > 0)
        m.sar = double(sn) / sd;
    const auto run =
        test::RunProcess("ffmpeg", {"-v", "error", "-ss", "0.2", "-i", file.string(), "-frames:v", "1", "-f",
                                    "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (run.out.size() != size_t(m.width) * m.height) {
        ADD_FAILURE() << "decoded " << run.out.size() << " bytes for " << m.width << "x" << m.height;
        return m;
    }
    auto at = [&](int x, int y) { return static_cast<unsigned char>(run.out[size_t(y) * m.width + x]); };
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (at(x, y) > 60)
                m.picture.Add(x, y);
            if (at(x, y) > 170)
                m.circle.Add(x, y);
        }
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const bool inside =
                x >= m.picture.left && x <= m.picture.right && y >= m.picture.top && y <= m.picture.bottom;
            if (!inside && at(x, y) > 24)
                m.bars_black = false;
        }
    return m;
}

struct Target {
    const char* profile;
    const char* category;
    int width, height;
};
const Target kTargets[] = {
    {"HD H.264/MPEG-4 AVC Video (*.mp4)", "HD Video", 1920, 1080},
    {"H.264/MPEG-4 AVC Video (*.mp4)", "MP4", 640, 480},
};

class PictureShape : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    static void SetUpTestSuite() { dir_ = new test::TempDir; }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static test::TempDir* dir_;
};
test::TempDir* PictureShape::dir_ = nullptr;

std::filesystem::path Convert(const std::filesystem::path& source, const Target& target,
                              const std::filesystem::path& out, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"convert",
                                     source.string(),
                                     "-o",
                                     out.string(),
                                     "--profile",
                                     target.profile,
                                     "--profile-category",
                                     target.category,
                                     "-q",
                                     "--overwrite"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = test::RunProcess(test::VconvPath().string(), args, std::chrono::seconds(180));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return out;
}

TEST_P(PictureShape, CircleStaysRoundInsideBlackBars) {
    const ShapeSource& source = kSources[std::get<0>(GetParam())];
    const Target& target = kTargets[std::get<1>(GetParam())];
    const auto input = MakeSource(dir_->path(), source);
    const auto out =
        Convert(input, target,
                dir_->path() / (std::string(source.name) + "_" + std::to_string(target.height) + ".mp4"));
    const Measured m = Measure(out);
    ASSERT_EQ(m.width, target.width);
    ASSERT_EQ(m.height, target.height);
    EXPECT_DOUBLE_EQ(m.sar, 1.0) << "a fitted picture has square pixels";
    const double circle = m.circle.width() * m.sar / m.circle.height();
    EXPECT_NEAR(circle, 1.0, 0.04) << "circle " << m.circle.width() << "x" << m.circle.height();
    const double picture = m.picture.width() * m.sar / m.picture.height();
    EXPECT_NEAR(picture / source.display_dar, 1.0, 0.03)
        << "picture " << m.picture.width() << "x" << m.picture.height();
    const double frame_dar = double(target.width) / target.height;
    const bool same_shape = std::fabs(source.display_dar / frame_dar - 1) < 0.01;
    if (same_shape) {
        EXPECT_EQ(m.picture.width(), m.width);
        EXPECT_EQ(m.picture.height(), m.height);
    } else {
        EXPECT_TRUE(m.picture.width() < m.width - 8 || m.picture.height() < m.height - 8) << "no bars";
        // Centred: the bars on both sides differ by at most a couple of pixels.
        EXPECT_LE(std::abs(m.picture.left - (m.width - 1 - m.picture.right)), 3);
        EXPECT_LE(std::abs(m.picture.top - (m.height - 1 - m.picture.bottom)), 3);
    }
    EXPECT_TRUE(m.bars_black);
}

INSTANTIATE_TEST_SUITE_P(SourcesAndFrames, PictureShape,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 2)));

// The other two choices, from a 4:3 source into a 16:9 frame: "anamorphic" fills the frame and
// says the picture's shape in the pixel aspect, "stretch" fills it with square pixels.
TEST(PictureShapeChoice, AnamorphicAndStretchFillTheFrame) {
    test::TempDir dir;
    const auto input = MakeSource(dir.path(), kSources[0]);
    struct Case {
        const char* shape;
        double sar;
        double circle; // its width over height as shown
    };
    for (const Case& c : {Case{"psAnamorphic", 3.0 / 4.0, 1.0}, Case{"psStretch", 1.0, 4.0 / 3.0}}) {
        SCOPED_TRACE(c.shape);
        const auto out = Convert(input, kTargets[0], dir / (std::string(c.shape) + ".mp4"),
                                 {"--set", std::string("VideoOptions.PictureShape=") + c.shape});
        const Measured m = Measure(out);
        EXPECT_NEAR(m.sar, c.sar, 0.01);
        EXPECT_EQ(m.picture.width(), m.width);
        EXPECT_EQ(m.picture.height(), m.height);
        EXPECT_NEAR(m.circle.width() * m.sar / m.circle.height(), c.circle, 0.05);
    }
}

} // namespace
} // namespace vc
