#pragma once
// How the C library's heap serves a process that converts: set once, before the first run.
namespace vc {

// Conversions come and go on threads of their own (the run, its decode and encode stages, the
// codecs' threads). Left alone, the heap gives many of those threads an arena of their own and
// raises its threshold for mapping large blocks each time one is freed, so the pictures of a
// finished run stay in arenas the next runs do not reuse, and a long batch grows run by run. A
// few arenas, large blocks always mapped (and so returned when freed) and free memory above 1 MB
// at the top of a heap given back keep a batch at what its running conversions hold.
void TuneHeapForConversions();

} // namespace vc
