#pragma once
// Ctrl+C and SIGTERM for vconv. The signals go to a thread of their own (InstallInterruptHandling,
// first thing in main, before any other thread exists). A command that follows conversions asks
// for the first Ctrl+C (FollowInterrupts): it only sets Interrupted(), and the command stops its
// conversions. A second Ctrl+C, a Ctrl+C where no command follows them, and SIGTERM end the
// program at once with the signal, after the temporary outputs of the runs still going are
// removed: a killed conversion leaves nothing half-written beside its target.

namespace vc::cli {

void InstallInterruptHandling();
// Clears Interrupted() and lets the next Ctrl+C only set it (true), or end the program (false).
void FollowInterrupts(bool follow);
bool Interrupted();

} // namespace vc::cli
