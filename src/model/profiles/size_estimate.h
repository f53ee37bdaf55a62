#pragma once
// How large a conversion's output will be, from the chosen profile's bit rates and the length of
// the source that is kept. An estimate the wizard shows before the run; nothing depends on it.
#include <cstdint>

namespace vc {

class TAVProfile;

// The rates an output is written at, in kbit/s (0: the output has no such stream, or its rate is
// unknown), or the size a profile aims at in megabytes (1 MB = 1,000,000 bytes).
struct TOutputRates {
    double video_kbps = 0;
    double audio_kbps = 0;
    double target_mb = 0;
    // The rates are a guess: encoding by quality, or a stream copied at the source's own rate.
    bool about = false;
};

struct TSizeEstimate {
    int64_t bytes = 0; // 0: no estimate
    bool about = false;
};

// The rates of a custom audio or video profile. A copied stream takes the source's rate (known or
// 0); a profile that encodes by quality or may copy a fitting stream gives its rates as a guess.
// Other profiles (targets, picture sequences, presets) give none.
TOutputRates ProfileOutputRates(const TAVProfile* profile, double source_video_kbps,
                                double source_audio_kbps);

// Rates times length: nothing for a length of 0 or less or no rates at all; a target size is the
// size whatever the length.
TSizeEstimate EstimateOutputSize(const TOutputRates& rates, int64_t length_us);

} // namespace vc
