// Damaged and unusual inputs as people meet them: each file ends either converted, with media in
// every stream (judged by ffprobe and a full decode), or refused with words that name the cause;
// never exit 0 with an empty stream. Plus the progress watchdog and the signals that end vconv.
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vc::test {
namespace {

namespace fs = std::filesystem;

void Ff(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess("ffmpeg", all);
    ASSERT_EQ(r.exit_code, 0) << r.err;
}

// Each fixture shows one trait; made once for the suite.
class DamagedInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string video = "testsrc=size=160x120:rate=25:duration=2";
        const std::string tone = "sine=frequency=440:duration=2";
        auto at = [](const char* name) { return (dir_->path() / name).string(); };

        // An MP4 whose video track has time scale 0 (its mdhd field zeroed).
        Ff({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", at("plain.mp4")});
        std::string mp4 = ReadAll(at("plain.mp4"));
        const size_t mdhd = mp4.find("mdhd");
        ASSERT_NE(mdhd, std::string::npos);
        const size_t scale = mdhd + 4 + 4 + (mp4[mdhd + 4] == 1 ? 16 : 8);
        mp4.replace(scale, 4, std::string(4, '\0'));
        WriteAll(at("timescale0.mp4"), mp4);

        // A WebM whose Vorbis setup header is broken.
        Ff({"-f", "lavfi", "-i", tone, "-c:a", "libvorbis", at("vorbis.webm")});
        std::string webm = ReadAll(at("vorbis.webm"));
        const size_t setup = webm.find("\x05vorbis");
        ASSERT_NE(setup, std::string::npos);
        webm.replace(setup + 7, 40, std::string(40, '\0'));
        WriteAll(at("bad_vorbis.webm"), webm);

        // A WAV that says it has 0 channels.
        Ff({"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le", at("plain.wav")});
        std::string wav = ReadAll(at("plain.wav"));
        const size_t fmt = wav.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        wav.replace(fmt + 10, 2, std::string(2, '\0'));
        WriteAll(at("channels0.wav"), wav);

        // MPEG program and transport streams, as DVDs and TV recordings hold them.
        for (const char* format : {"vob", "mpegts"})
            Ff({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone, "-c:v", "mpeg2video", "-g", "12",
                "-c:a", "mp2", "-f", format,
                at(std::string(format) == "vob" ? "program.mpg" : "transport.ts")});

        // Text subtitles in the MP4 kind and in the SubRip kind.
        std::ofstream(at("lines.srt")) << "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                                          "2\n00:00:01,200 --> 00:00:01,800\nAgain\n\n";
        Ff({"-f", "lavfi", "-i", video, "-i", at("lines.srt"), "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-c:s", "mov_text", at("mov_text.mp4")});
        Ff({"-f", "lavfi", "-i", video, "-i", at("lines.srt"), "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-c:s", "srt", at("subrip.mkv")});

        // Sound only.
        Ff({"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", at("sound.mp3")});

        // Motion JPEG whose pictures are all damaged: no picture format can be found.
        Ff({"-f", "lavfi", "-i", video, "-c:v", "mjpeg", "-bsf:v", "noise=amount=3", "-f", "matroska",
            at("no_pixel_format.mkv")});

        // Float samples 4e8 times full scale (an AAC encoder never finishes on them).
        Ff({"-f", "lavfi", "-i", "aevalsrc=4e8*sin(440*2*PI*t):s=44100:d=2", "-c:a", "pcm_f32le",
            at("loud.wav")});

        // Pictures 10 to 30 all stamped 400 ms.
        Ff({"-f", "lavfi", "-i", video, "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0",
            at("even.mkv")});
        Ff({"-i", at("even.mkv"), "-c", "copy", "-bsf:v", "setts=ts=if(between(N\\,10\\,30)\\,400\\,TS)",
            at("repeated_ts.mkv")});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path Fixture(const std::string& name) { return dir_->path() / name; }

    static TempDir* dir_;
};

TempDir* DamagedInput::dir_ = nullptr;

ProcessResult Vconv(const std::vector<std::string>& args) {
    return RunProcess(VconvPath().string(), args, std::chrono::seconds(60));
}

int PacketsOf(const fs::path& file, int stream) {
    const std::string n = Ffprobe(file, {"-count_packets", "-select_streams", std::to_string(stream),
                                         "-show_entries", "stream=nb_read_packets"});
    return std::atoi(n.c_str());
}

bool HiddenTemporaryLeft(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().ends_with(".vconv-part"))
            return true;
    return false;
}

struct Row {
    const char* what;
    const char* input;
    std::vector<std::string> options; // after INPUT -o OUTPUT
    const char* output;               // empty: a refusal
    std::vector<std::string> streams; // ffprobe's "type:codec" of a converted output
    const char* words;                // on stderr (refusals) or in the log (-v)
    bool full_decode = true;
};

TEST_F(DamagedInput, EachFileConvertsWithMediaInEveryStreamOrIsRefusedInWords) {
    const Row rows[] = {
        {"time scale 0, re-encoded",
         "timescale0.mp4",
         {},
         "out.mp4",
         {"video:h264", "audio:aac"},
         "the frame rate 1/512 cannot be right; using 25/1"},
        {"time scale 0, copied",
         "timescale0.mp4",
         {"--copy"},
         "out.mkv",
         {"video:h264", "audio:aac"},
         "cannot be right"},
        {"broken Vorbis set-up, copied",
         "bad_vorbis.webm",
         {"--copy"},
         "",
         {},
         "Error while opening codec (vorbis) for input stream 0"},
        {"0 channels, copied",
         "channels0.wav",
         {"--copy"},
         "",
         {},
         "Error while opening codec (pcm_s16le) for input stream 0"},
        {"0 channels, re-encoded", "channels0.wav", {}, "", {}, "audio stream #0.0 has no channels"},
        {"program stream to Matroska",
         "program.mpg",
         {"--copy"},
         "out.mkv",
         {"video:mpeg2video", "audio:mp2"},
         ""},
        {"program stream to MP4",
         "program.mpg",
         {"--copy"},
         "out.mp4",
         {"video:mpeg2video", "audio:mp3"},
         ""},
        {"transport stream to Matroska",
         "transport.ts",
         {"--copy"},
         "out.mkv",
         {"video:mpeg2video", "audio:mp2"},
         ""},
        {"transport stream to MP4",
         "transport.ts",
         {"--copy"},
         "out.mp4",
         {"video:mpeg2video", "audio:mp3"},
         ""},
        {"mov_text to Matroska",
         "mov_text.mp4",
         {"--copy"},
         "out.mkv",
         {"video:h264", "subtitle:subrip"},
         "Matroska cannot hold mov_text subtitles; converted to subrip"},
        {"SubRip to MP4",
         "subrip.mkv",
         {"--copy"},
         "out.mp4",
         {"video:h264", "subtitle:mov_text"},
         "converted to mov_text"},
        {"unknown picture format",
         "no_pixel_format.mkv",
         {},
         "",
         {},
         "The picture format of video stream #0:0 (video, mjpeg) is unknown"},
        {"samples far beyond full scale",
         "loud.wav",
         {},
         "out.m4a",
         {"audio:aac"},
         "decoded samples beyond full scale were clipped"},
        // The copy keeps every picture with a time of its own; the checking decoder's null muxer
        // complains of pictures 1 ms apart at its 25 fps, so the oracle here is the order.
        {"repeated time stamps, copied",
         "repeated_ts.mkv",
         {"--copy"},
         "out.mkv",
         {"video:h264"},
         "20 packet time stamps went backwards, repeated",
         false},
        {"repeated time stamps, re-encoded", "repeated_ts.mkv", {}, "out.mp4", {"video:h264"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir out;
        const fs::path target = out / (*r.output ? r.output : "refused.mkv");
        std::vector<std::string> args{
            "convert", Fixture(r.input).string(), "-o", target.string(), "--no-history", "-v"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        const ProcessResult p = Vconv(args);
        EXPECT_NE(p.err.find(r.words), std::string::npos) << p.err;
        EXPECT_FALSE(HiddenTemporaryLeft(out.path()));
        if (!*r.output) {
            EXPECT_EQ(p.exit_code, 1) << p.err;
            EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(p.err.find("codec 9"), std::string::npos) << "a raw codec number: " << p.err;
            continue;
        }
        ASSERT_EQ(p.exit_code, 0) << p.err;
        std::vector<std::string> streams = ProbeStreams(target);
        for (std::string& text : streams) // ffprobe may print an empty field ("video,:...")
            std::erase(text, ',');
        EXPECT_EQ(streams, r.streams);
        for (size_t s = 0; s < r.streams.size(); ++s)
            EXPECT_GT(PacketsOf(target, static_cast<int>(s)), 0) << "stream " << s;
        std::string errors;
        if (r.full_decode) {
            EXPECT_TRUE(DecodesCleanly(target, &errors)) << errors;
        }
    }
}

// What probe refuses, copy refuses in the same words.
TEST_F(DamagedInput, CopyRefusesWhatProbeRefusesInItsWords) {
    for (const char* input : {"bad_vorbis.webm", "channels0.wav"}) {
        SCOPED_TRACE(input);
        TempDir out;
        const ProcessResult probe = Vconv({"probe", Fixture(input).string()});
        ASSERT_EQ(probe.exit_code, 1);
        const std::string words = probe.err.substr(0, probe.err.find('\n'));
        ASSERT_FALSE(words.empty());
        const ProcessResult copy = Vconv(
            {"convert", Fixture(input).string(), "-o", (out / "x.mkv").string(), "--copy", "--no-history"});
        EXPECT_EQ(copy.exit_code, 1);
        EXPECT_NE(copy.err.find(words), std::string::npos) << copy.err;
    }
}

TEST_F(DamagedInput, TimeScaleZeroKeepsEveryPictureAndTheLength) {
    TempDir out;
    const ProcessResult p = Vconv({"convert", Fixture("timescale0.mp4").string(), "-o",
                                   (out / "x.mp4").string(), "--no-history", "-q"});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    EXPECT_EQ(PacketsOf(out / "x.mp4", 0), 50);
    EXPECT_NEAR(ProbeDuration(out / "x.mp4"), 2.0, 0.1);
}

TEST_F(DamagedInput, CopiedTimeStampsComeOutInOrder) {
    TempDir out;
    ASSERT_EQ(Vconv({"convert", Fixture("repeated_ts.mkv").string(), "-o", (out / "x.mkv").string(), "--copy",
                     "--no-history", "-q"})
                  .exit_code,
              0);
    std::istringstream dts(Ffprobe(out / "x.mkv", {"-select_streams", "0", "-show_entries", "packet=dts"}));
    long long last = -1;
    int count = 0;
    for (std::string line; std::getline(dts, line); ++count) {
        const long long v = std::atoll(line.c_str());
        EXPECT_GT(v, last) << "packet " << count;
        last = v;
    }
    EXPECT_EQ(count, 50);
}

TEST_F(DamagedInput, SnapshotOfSoundOnlySaysItHoldsNoPictures) {
    TempDir out;
    const ProcessResult p =
        Vconv({"snapshot", Fixture("sound.mp3").string(), "-o", (out / "x.png").string()});
    EXPECT_EQ(p.exit_code, 1);
    EXPECT_NE(p.err.find("holds no pictures"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("not a media file"), std::string::npos) << p.err;
}

// A source that stops sending: a pipe that gives the start of a WAV and then nothing.
class StalledSource {
public:
    explicit StalledSource(const fs::path& fifo) : fifo_(fifo) {
        if (mkfifo(fifo.c_str(), 0600) != 0)
            ADD_FAILURE() << "mkfifo";
        writer_ = std::thread([this] {
            const int fd = ::open(fifo_.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            // The first half of the sound: enough for the probe, then nothing more. Written
            // without blocking, so that the source ends whenever the test does.
            fcntl(fd, F_SETFL, O_NONBLOCK);
            const std::string wav = ReadAll(fifo_.parent_path() / "source.wav");
            size_t sent = 0;
            while (!done_.load()) {
                if (sent < wav.size() / 2) {
                    const ssize_t n = ::write(fd, wav.data() + sent, wav.size() / 2 - sent);
                    if (n > 0) {
                        sent += static_cast<size_t>(n);
                        continue;
                    }
                    if (n < 0 && errno != EAGAIN)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(fd);
        });
    }
    ~StalledSource() {
        done_ = true;
        signal(SIGPIPE, SIG_IGN);
        // A reader that never came: open the pipe ourselves so the writer's open returns.
        const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    fs::path fifo_;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

// Settings of the runs below in a folder of their own, so the short bound touches no other test.
class OwnSettings {
public:
    explicit OwnSettings(const fs::path& folder) {
        const char* before = std::getenv("XDG_DATA_HOME");
        had_ = before != nullptr;
        if (had_)
            before_ = before;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~OwnSettings() {
        if (had_)
            setenv("XDG_DATA_HOME", before_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    bool had_ = false;
    std::string before_;
};

TEST_F(DamagedInput, WatchdogEndsARunThatMakesNoProgress) {
    TempDir dir;
    OwnSettings settings(dir / "data");
    ASSERT_EQ(Vconv({"config", "set", "PerformanceOptions.StallTimeout=2"}).exit_code, 0);
    Ff({"-f", "lavfi", "-i", "sine=duration=20:sample_rate=8000", "-c:a", "pcm_s16le",
        (dir / "source.wav").string()});
    // Through the task list (the default) and without it.
    for (const bool task : {true, false}) {
        SCOPED_TRACE(task ? "task" : "--no-history");
        StalledSource source(dir / "stalled.wav");
        std::vector<std::string> args{"convert", (dir / "stalled.wav").string(), "-o",
                                      (dir / "out.mp3").string(), "-q"};
        if (!task)
            args.push_back("--no-history");
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult p = Vconv(args);
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_EQ(p.exit_code, 1) << p.err;
        EXPECT_NE(p.err.find("No progress for 2 s at stream #0:0 (audio, pcm_s16le), "), std::string::npos)
            << p.err;
        EXPECT_LT(seconds, 30);
        EXPECT_FALSE(fs::exists(dir / "out.mp3"));
        EXPECT_FALSE(HiddenTemporaryLeft(dir.path()));
        fs::remove(dir / "stalled.wav");
    }
}

// SIGTERM, and Ctrl+C twice, end vconv at once; the hidden output being written goes with it.
TEST_F(DamagedInput, SignalsThatEndTheProgramRemoveItsTemporaryOutput) {
    TempDir dir;
    OwnSettings settings(dir / "data");
    ASSERT_EQ(Vconv({"config", "set", "PerformanceOptions.StallTimeout=0"}).exit_code, 0);
    Ff({"-f", "lavfi", "-i", "sine=duration=20:sample_rate=8000", "-c:a", "pcm_s16le",
        (dir / "source.wav").string()});
    struct Case {
        const char* what;
        std::vector<int> signals;
        int ended_by;
    } cases[] = {{"SIGTERM", {SIGTERM}, SIGTERM}, {"Ctrl+C twice", {SIGINT, SIGINT}, SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StalledSource source(dir / "stalled.wav");
        const std::string program = VconvPath().string();
        std::vector<std::string> storage{
            program, "convert", (dir / "stalled.wav").string(), "-o", (dir / "out.mp3").string(), "-q"};
        std::vector<char*> argv;
        for (auto& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        // Wait until the run writes its hidden output.
        bool writing = false;
        for (int i = 0; i < 200 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            writing = HiddenTemporaryLeft(dir.path());
        }
        EXPECT_TRUE(writing);
        // By now the run has read all there is and waits in vain: a first Ctrl+C cannot stop it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int sig : c.signals) {
            kill(pid, sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 100 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ended_by) << status;
        EXPECT_FALSE(HiddenTemporaryLeft(dir.path()));
        EXPECT_FALSE(fs::exists(dir / "out.mp3"));
        fs::remove(dir / "stalled.wav");
    }
}

} // namespace
} // namespace vc::test
