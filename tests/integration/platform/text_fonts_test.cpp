// The fonts offered for text drawn over the video, checked against fontconfig's own command line.
#include "platform/fonts.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace vc {
namespace {

// The files fc-list names for a pattern, one per line as "file:".
std::set<std::string> FcListFiles(const std::string& pattern) {
    const test::ProcessResult r = test::RunProcess("fc-list", {pattern, "file"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::set<std::string> files;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (const auto colon = line.rfind(':'); colon != std::string::npos)
            files.insert(line.substr(0, colon));
    return files;
}

TEST(TextFonts, OfferedFilesAndTheDefaultThatDrawsChinese) {
    const std::vector<TextFont> fonts = TextFonts();
    ASSERT_FALSE(fonts.empty());
    const std::set<std::string> chinese = FcListFiles(":charset=4e2d");
    ASSERT_FALSE(chinese.empty()) << "the build installs a font that draws Chinese";
    for (const TextFont& f : fonts) {
        const std::string ext = f.file.substr(f.file.size() - 4);
        EXPECT_TRUE(ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF" || ext == ".OTF" ||
                    ext == ".TTC")
            << f.file;
        EXPECT_EQ(f.draws_chinese, chinese.count(f.file) > 0) << f.file;
    }
    // One entry per file, however many faces a collection holds.
    std::set<std::string> files;
    for (const TextFont& f : fonts)
        EXPECT_TRUE(files.insert(f.file).second) << f.file;

    const std::string chosen = DefaultTextFontFile(fonts);
    EXPECT_EQ(chinese.count(chosen), 1u) << chosen;

    // Without a font that draws Chinese the first is taken; without fonts there is none.
    std::vector<TextFont> latin;
    for (const TextFont& f : fonts)
        if (!f.draws_chinese)
            latin.push_back(f);
    if (!latin.empty()) {
        EXPECT_EQ(DefaultTextFontFile(latin), latin.front().file);
    }
    EXPECT_EQ(DefaultTextFontFile({}), "");
}

} // namespace
} // namespace vc
