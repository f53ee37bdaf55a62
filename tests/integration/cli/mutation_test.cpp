// Mutated small files (a fixed seed: bit flips, zeroed runs, cuts, moved chunks, header fields set
// to 0 or their maximum) through probe, copy, re-encode and snapshot, each under a time bound: no
// crash, no hang, and no exit 0 whose output does not open.
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace vc::test {
namespace {

namespace fs = std::filesystem;

// Returns a damaged copy of bytes: kind 0 to 4 picks the damage, and every random choice comes
// from the shared engine, so each call's outcome depends on all earlier calls with the same rng.
std::string Mutate(std::string bytes, int kind, std::mt19937& rng) {
    // Draws uniformly from 0 to below-1, e.g. pick(8) gives a bit index 0 to 7.
    auto pick = [&](size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(rng); };
    const size_t n = bytes.size();
    switch (kind) {
    case 0: // bit flips
        // Twelve flips of one random bit in a random byte each; the same bit can be hit twice and
        // cancel out.
        for (int i = 0; i < 12; ++i)
            bytes[pick(n)] ^= static_cast<char>(1 << pick(8));
        break;
    case 1: { // a zeroed run
        const size_t at = pick(n);
        // The run is 64 to 1087 bytes, cut to what remains after at: with n=5000 and at=4900 only
        // 100 bytes are zeroed.
        const size_t length = std::min<size_t>(64 + pick(1024), n - at);
        bytes.replace(at, length, std::string(length, '\0'));
        break;
    }
    case 2: // cut short
        // The new size is 0 to n-1, so at least one byte is always dropped and the file may end up
        // empty.
        bytes.resize(pick(n));
        break;
    case 3: { // a chunk moved elsewhere
        // The chunk is 256 to 2303 bytes but at most a quarter of the file: with n=4000 it is
        // capped at 1000.
        const size_t length = std::min<size_t>(256 + pick(2048), n / 4);
        // The start is chosen so the whole chunk lies inside the file.
        const size_t from = pick(n - length);
        const std::string chunk = bytes.substr(from, length);
        bytes.erase(from, length);
        // The insertion point is drawn from the already shortened string, so the chunk can land at
        // or near its old place.
        bytes.insert(pick(bytes.size()), chunk);
        break;
    }
    default: { // a header field (in the first kilobyte) set to 0 or its maximum
        // The offset stays within the first 1024 bytes and at least 4 bytes before the end, so the
        // 4-byte replace never runs past the file.
        const size_t at = pick(std::min<size_t>(n - 4, 1024));
        bytes.replace(at, 4, std::string(4, pick(2) ? '\xff' : '\0'));
        break;
    }
    }
    return bytes;
}

TEST(Mutation, NoCrashNoHangNoSuccessWithoutAnOutput) {
    TempDir dir;
    // Settings of this test's own: a short progress bound, so a stuck codec ends in seconds.
    const char* before = std::getenv("XDG_DATA_HOME");
    // The earlier value is kept so it can be restored at the end, and the config set below writes
    // under the temporary folder.
    const std::string kept = before ? before : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    const std::string vconv = VconvPath().string();
    // Every later vconv run in this test reads this stall bound from the redirected data folder.
    ASSERT_EQ(RunProcess(vconv, {"config", "set", "PerformanceOptions.StallTimeout=5"}).exit_code, 0);

    // Each call prepends quiet, overwrite and no-stdin flags to the ffmpeg arguments and requires
    // exit 0.
    auto ff = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-nostdin", "-loglevel", "error", "-y"});
        ASSERT_EQ(RunProcess("ffmpeg", args).exit_code, 0);
    };
    const std::string video = "testsrc=size=96x64:rate=10:duration=1";
    const std::string tone = "sine=frequency=440:sample_rate=22050:duration=1";
    // Three one-second seeds: H.264/AAC in MP4, MPEG-4/Vorbis in Matroska, and MP3 audio only.
    ff({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "libx264", "-preset", "ultrafast",
        "-pix_fmt", "yuv420p", "-c:a", "aac", (dir / "seed.mp4").string()});
    ff({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "mpeg4", "-c:a", "libvorbis",
        (dir / "seed.mkv").string()});
    ff({"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", (dir / "seed.mp3").string()});

    // A fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 rng(28);
    int runs = 0;
    for (const char* seed : {"seed.mp4", "seed.mkv", "seed.mp3"}) {
        const std::string bytes = ReadAll(dir / seed);
        const std::string ext = fs::path(seed).extension().string();
        for (int variant = 0; variant < 10; ++variant) {
            // variant % 5 uses each kind twice per seed.
            const int kind = variant % 5;
            const fs::path input = dir / ("v" + std::to_string(variant) + ext);
            WriteAll(input, Mutate(bytes, kind, rng));
            SCOPED_TRACE(std::string(seed) + " variant " + std::to_string(variant) + " kind " +
                         std::to_string(kind));
            const fs::path copy = dir / "copy.mkv";
            const fs::path encoded = dir / "encoded.mp4";
            const fs::path picture = dir / "picture.png";
            const struct {
                std::vector<std::string> args;
                fs::path output;
            } commands[] = {
                {{"probe", input.string()}, {}},
                {{"convert", input.string(), "-o", copy.string(), "--copy", "--no-history", "-q"}, copy},
                {{"convert", input.string(), "-o", encoded.string(), "--no-history", "-q"}, encoded},
                {{"snapshot", input.string(), "-o", picture.string(), "--at", "0.2"}, picture},
            };
            for (const auto& c : commands) {
                SCOPED_TRACE(c.args.front());
                // Probe writes nothing, so it removes an unused name; other commands lose the
                // previous variant's output, so a stale file cannot pass the checks below.
                fs::remove(c.output.empty() ? dir / "none" : c.output);
                const ProcessResult r = RunProcess(vconv, c.args, std::chrono::seconds(30));
                ++runs;
                // -1 is treated as a crash or a run past the 30-second bound.
                ASSERT_NE(r.exit_code, -1) << "crashed or hung: " << r.err;
                EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << " " << r.err;
                // Only runs that exit 0 and name an output are checked further.
                if (r.exit_code != 0 || c.output.empty())
                    continue;
                if (c.output.extension() == ".png")
                    EXPECT_GT(fs::file_size(c.output), 0u);
                else
                    EXPECT_FALSE(ProbeStreams(c.output).empty()) << "exit 0, output does not open: " << r.err;
            }
        }
    }
    // 3 seeds times 10 variants times 4 commands gives 120.
    EXPECT_EQ(runs, 120);
    if (before)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace vc::test
