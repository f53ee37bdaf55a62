#pragma once
// The temporary outputs of the runs of this process that are still being written, so that a
// program ending on a signal can remove them before it goes (vconv on SIGTERM or a second
// Ctrl+C). Runs register a temporary output when they create it and forget it when they close it.
#include <string>

namespace vc {

void RegisterLiveTemporary(const std::string& path);
void ForgetLiveTemporary(const std::string& path);
// Removes every registered temporary output (a file, or a picture sequence's folder). Any thread.
void RemoveLiveTemporaries();

} // namespace vc
