#include "platform/user_folders.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <string>

namespace vc {

namespace {

// Sets XDG_DATA_HOME for one test (null unsets it) and restores it.
class DataHome : public test::ScopedEnv {
public:
    explicit DataHome(const char* value)
        : ScopedEnv("XDG_DATA_HOME", value ? std::optional<std::string>(value) : std::nullopt) {}
};

} // namespace

TEST(SpecialFolders, AppDataFollowsXdgDataHome) {
    {
        DataHome env("/tmp/vc-data");
        EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "/tmp/vc-data/");
        EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA | 0x8000), "/tmp/vc-data/"); // creation flag masked off
        EXPECT_EQ(GetAppDataFolder(), "/tmp/vc-data/Quorvane/VideoConverterCHS/");
    }
    const QString fallback = QDir::homePath() + "/.local/share/";
    {
        DataHome env(nullptr);
        EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), fallback);
    }
    {
        DataHome env("relative/path"); // not absolute: ignored
        EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), fallback);
    }
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROFILE), QDir::homePath() + "/");
    EXPECT_EQ(GetSpecialFolder(0x2b), ""); // a folder this desktop does not have
}

} // namespace vc
