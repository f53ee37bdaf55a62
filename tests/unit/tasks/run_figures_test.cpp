// The figures a converting copy shows the others: what one writes, another reads back; a damaged
// or foreign file never shows figures out of range.
#include "support/test_env.h"
#include "tasks/run_figures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace vc::test {
namespace {

TEST(RunFigures, WhatOneCopyWritesAnotherReadsBack) {
    TempDir dir;
    const QString path = QString::fromStdString((dir / "7.figures").string());
    RunFigures f;
    f.state = RunFigures::State::Paused;
    f.progress = 42;
    f.duration = 12.5;
    f.input_size = 3'000'000'000;
    f.output_size = 1'234'567;
    f.bitrate_kbps = 1319.8;
    f.remaining_s = 61;
    f.elapsed_s = 9;
    f.pid = 4321;
    ASSERT_TRUE(WriteRunFigures(path, f));
    EXPECT_EQ(ReadRunFigures(path), f);
    // Replaced, not appended, in place: no other file beside it.
    f.state = RunFigures::State::Running;
    f.progress = 43;
    ASSERT_TRUE(WriteRunFigures(path, f));
    EXPECT_EQ(ReadRunFigures(path), f);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files),
              QStringList{"7.figures"});

    EXPECT_FALSE(ReadRunFigures(path + ".missing"));
    EXPECT_FALSE(WriteRunFigures(QString::fromStdString((dir / "no-such-folder" / "7.figures").string()), f));
}

TEST(RunFigures, DamagedTextReadsAsNothingOrWithinRange) {
    struct Case {
        const char* text;
        bool reads;
        int progress;
        std::int64_t output_size;
    };
    const Case cases[] = {
        {"", false, 0, -1},
        {"progress=50\n", false, 0, -1},                  // no state
        {"state=exploded\nprogress=50\n", false, 0, -1},  // a state nobody knows
        {"state=running\nprogress=250\n", true, 100, -1}, // beyond the whole
        {"state=waiting\nprogress=-3\n", true, 0, -1},    // below nothing
        {"state=running\nprogress=x\noutput_size=12ab\n", true, 0, -1},
        {"state=running\r\noutput_size=2048\r\nlater_key=1\n", true, 0, 2048}, // CR LF, a newer key
        {"state=running\nnonsense line\n=5\noutput_size=7\n", true, 0, 7},
    };
    for (const Case& c : cases) {
        const auto f = ParseRunFigures(QString::fromUtf8(c.text));
        ASSERT_EQ(f.has_value(), c.reads) << c.text;
        if (!f)
            continue;
        EXPECT_EQ(f->progress, c.progress) << c.text;
        EXPECT_EQ(f->output_size, c.output_size) << c.text;
        EXPECT_GE(f->duration, 0) << c.text;
    }
}

} // namespace
} // namespace vc::test
