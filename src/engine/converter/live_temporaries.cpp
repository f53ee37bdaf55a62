/*
 * Keeps one process-wide list of temporary output paths behind a single mutex. Runs add a path
 * when they create the output and drop it when they close it. A cleanup call deletes whatever
 * paths remain and then empties the list.
 */
#include "engine/converter/live_temporaries.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace vc {

namespace {

std::mutex& Mutex() {
    static std::mutex mutex; // guards Paths()
    return mutex;
}

std::vector<std::string>& Paths() {
    static std::vector<std::string> paths;
    return paths;
}

} // namespace

void RegisterLiveTemporary(const std::string& path) {
    std::lock_guard lock(Mutex());
    Paths().push_back(path);
}

void ForgetLiveTemporary(const std::string& path) {
    std::lock_guard lock(Mutex());
    auto& paths = Paths();
    if (auto it = std::find(paths.begin(), paths.end(), path); it != paths.end())
        paths.erase(it);
}

void RemoveLiveTemporaries() {
    std::lock_guard lock(Mutex());
    for (const std::string& path : Paths()) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing, so every remaining path is
        // still tried and the list is still cleared.
        std::filesystem::remove_all(path, ec);
    }
    Paths().clear();
}

} // namespace vc
