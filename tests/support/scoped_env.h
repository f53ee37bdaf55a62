#pragma once
// An environment variable set (or unset) for as long as the object lives, then put back as it
// was: how a test points the application-data folder (XDG_DATA_HOME) at a folder of its own.
// Child processes started meanwhile inherit the value.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vc::test {

class ScopedEnv {
public:
    // `value` empty (std::nullopt) unsets the variable.
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str()))
            previous_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(previous_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the value again; the destructor still restores the one found at construction.
    void Set(const std::optional<std::string>& value) const {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// XDG_DATA_HOME, and with it the application-data folder, at `folder` while the object lives.
class ScopedDataHome : public ScopedEnv {
public:
    explicit ScopedDataHome(const std::filesystem::path& folder)
        : ScopedEnv("XDG_DATA_HOME", folder.string()) {}
};

} // namespace vc::test
