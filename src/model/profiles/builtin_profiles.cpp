/*
 * Builds the built-in profile catalogue from two constant tables of Row values: a classic table of
 * device and format recipes and a shorter table of quality- or size-driven encodes with current
 * codecs. The constexpr helpers Audio, Video, ByQuality, FitSize, Target and Image each fill only
 * the columns their kind of row uses and leave the rest at the member defaults. CreateProfile
 * turns one row into an object of the matching profile class, handing it the list as owner, and
 * AddBuiltInProfiles walks the classic table and then the modern one, in table order.
 * CreateBuiltInCatalogue puts the category names on a new list before any profile is added.
 */
#include "model/profiles/builtin_profiles.h"

#include "model/profiles/profile.h"
#include "model/profiles/target_profiles.h"

namespace vc {
namespace {

using A = TAVCustomAudioProfile;
using V = TAVCustomVideoProfile;
using T = TAVTargetProfile;
using I = TAVImageProfile;

// Chooses the class CreateProfile builds: Audio and Video give custom profiles, Vcd, SVcd, Dvd, Dv
// and Dv50 each give their own target profile class, and Image gives an image profile.
enum class Kind { Audio, Video, Vcd, SVcd, Dvd, Dv, Dv50, Image };

// One row of the built-in table. Only the columns of the row's class are used.
struct Row {
    // Read first by CreateProfile; every helper sets it, and Video overwrites the Kind::Audio that
    // its call to Audio left behind.
    Kind kind;
    // Description, extension and category point at string literals in the tables and are converted
    // with fromUtf8 only when a profile is built, so the non-ASCII names keep their characters.
    const char* description;
    const char* extension;
    // The category as stored on the profile; CatalogueCategoryText turns a built-in one into the
    // shown text.
    const char* category;
    // audio and video profiles
    int sample_rate = 0;
    // These defaults are what target and image rows carry; CreateProfile never reads the audio
    // columns for those kinds.
    A::TCustomAudioEncoder audio_encoder = A::AAC;
    A::TCustomAudioChannels channels = A::mono1;
    // A double so that the AMR rows can ask for 12.2 kbit/s; it is 0 on the lossless and
    // stream-copy rows.
    double audio_bitrate = 0; // kbit/s
    A::TCustomAVFormat format = A::F_NONE;
    // video profiles
    int width = 0;
    int height = 0;
    // H263 is only a default that audio rows keep; CreateProfile reads this column only for
    // Kind::Video.
    V::TCustomVideoEncoder video_encoder = V::H263;
    V::TCustomFrameRate frame_rate = V::rOriginal;
    int video_bitrate = 0; // kbit/s
    V::TAVAspectRatio aspect = V::AR_NONE;
    // Split at each '|' into one entry per line before it reaches SetOptions: kIPhoneMpeg4 gives
    // five entries, kBitExact one, and nullptr leaves the profile's options unset.
    const char* options = nullptr; // "|" between lines
    // Any value of 0 or more switches the profile to rate control by quality, so -1 is the only
    // marker of a bitrate-driven row; the modern rows use 22 for H.264, 26 for H.265 and 32 for
    // AV1 and VP9.
    int quality = -1;              // the constant rate factor of a profile that encodes by quality
    // Passed to SetFitInside for every video row; false unless ByQuality was asked for it or
    // FitSize forced it.
    bool fit_inside = false;       // the frame size is a box, not the output's size
    // Zero means no size target; only a value above zero selects rcTargetSize, for example 25 on
    // the 25 MB row.
    int target_mb = 0;             // the megabytes a profile that fits a size fits the output into
    // target and image profiles
    T::TAVTarget target = T::pal;
    // Read only for Kind::Image rows.
    I::TAVImageType image_type = I::bitmap;
};

// Builds an audio row from the three names and the five audio columns, taken in the same order as
// the table's columns.
constexpr Row Audio(const char* d, const char* e, const char* c, int rate, A::TCustomAudioEncoder enc,
                    A::TCustomAudioChannels ch, double kbps, A::TCustomAVFormat fmt) {
    // Aggregate initialisation fills only kind and the three names; every other column keeps its
    // member default.
    Row r{Kind::Audio, d, e, c};
    r.sample_rate = rate;
    r.audio_encoder = enc;
    r.channels = ch;
    r.audio_bitrate = kbps;
    r.format = fmt;
    return r;
}

// A video row starts as the audio row of its first eight arguments, so its audio columns are
// filled by exactly the same code; aspect ratio and options are the only optional columns and
// default to none.
constexpr Row Video(const char* d, const char* e, const char* c, int rate, A::TCustomAudioEncoder enc,
                    A::TCustomAudioChannels ch, double kbps, A::TCustomAVFormat fmt, int w, int h,
                    V::TCustomVideoEncoder venc, V::TCustomFrameRate fr, int vkbps,
                    V::TAVAspectRatio ar = V::AR_NONE, const char* options = nullptr) {
    Row r = Audio(d, e, c, rate, enc, ch, kbps, fmt);
    // Audio left Kind::Audio here; without this the row would build an audio-only profile and its
    // video columns would be ignored.
    r.kind = Kind::Video;
    r.width = w;
    r.height = h;
    r.video_encoder = venc;
    r.frame_rate = fr;
    r.video_bitrate = vkbps;
    r.aspect = ar;
    r.options = options;
    return r;
}

// A video row that encodes by quality; with `fit_inside` its frame size is a box.
constexpr Row ByQuality(Row r, int crf, bool fit_inside = false) {
    // Takes the row by value and returns a changed copy, so it can wrap a Video call directly in
    // the table. A row given both ByQuality and FitSize would end with target-size rate control,
    // because CreateProfile applies target_mb after quality.
    r.quality = crf;
    r.fit_inside = fit_inside;
    return r;
}

// A video row that fits its output into `mb` megabytes, its frame size a box.
constexpr Row FitSize(Row r, int mb) {
    // Leaves quality at -1, so only the size target steers the rate; fit_inside is forced on,
    // making width and height an upper bound, such as 1280x720 on the 25 MB row.
    r.target_mb = mb;
    r.fit_inside = true;
    return r;
}

// Every audio and video column stays at its default and is ignored for these kinds; only the class
// chosen by `kind` and the target standard are read.
constexpr Row Target(Kind kind, const char* d, const char* e, const char* c, T::TAVTarget target = T::pal) {
    Row r{kind, d, e, c};
    r.target = target;
    return r;
}

// Beyond the three names, only the image type is read for this kind.
constexpr Row Image(const char* d, const char* e, const char* c, I::TAVImageType type) {
    Row r{Kind::Image, d, e, c};
    r.image_type = type;
    return r;
}

// Device recipes: the lines of the iPhone MPEG-4 rows and of the 3GPP2 rows.
constexpr const char* kIPhoneMpeg4 = "maxrate=1000000|qmin=3|qmax=5|bufsize=4096k|g=300";
// Used by both 3GPP2 rows; having no '|', it becomes a single option entry.
constexpr const char* kBitExact = "flags=bitexact";

using enum A::TCustomAudioEncoder;
using enum A::TCustomAudioChannels;
using enum A::TCustomAVFormat;
using enum V::TCustomVideoEncoder;
using enum V::TCustomFrameRate;
using enum V::TAVAspectRatio;
using enum T::TAVTarget;
using enum I::TAVImageType;

// clang-format off
// Columns: description, extension, category | sample rate, audio encoder, channels, audio kbit/s,
// container | width, height, video encoder, frame rate, video kbit/s, aspect ratio, options.
const Row kBuiltInTable[] = {
    // Never listed: the plain standard recipes.
    Target(Kind::Vcd,  "VCD",  ".mpg", ""),
    Target(Kind::Dv,   "DV",   ".dv",  ""),
    Target(Kind::Dv50, "DV50", ".dv",  ""),
    Target(Kind::Dvd,  "DVD",  ".vob", ""),
    Target(Kind::SVcd, "SVCD", ".mpg", ""),
    Image("Image Sequence Profile", ".bmp", "", bitmap),

    Audio("AAC Audio", ".mp4", "音频", 48000, AAC, stereo2, 128, F_NONE),
    Audio("MP3 Audio", ".mp3", "音频", 44100, MP3, stereo2, 192, F_NONE),

    Video("Apple TV H264 Video(320x240)",                 ".mp4", "Apple TV", 48000, AAC, stereo2, 128, F_MP4,  320,  240, H264,  r2997,  768),
    Video("Apple TV H264 video(640x480)",                 ".mp4", "Apple TV", 48000, AAC, stereo2, 128, F_MP4,  640,  480, H264,  r2997, 1500),
    Video("Apple TV H264 video(1280x720)",                ".mp4", "Apple TV", 48000, AAC, stereo2, 160, F_MP4, 1280,  720, H264,  r2997, 4000),
    Video("Apple TV MPEG-4 high quality video(640x480)",  ".mp4", "Apple TV", 48000, AAC, stereo2, 160, F_MP4,  640,  480, MPEG4, r2997, 2500),
    Video("Apple TV MPEG-4 video(640x480)",               ".mp4", "Apple TV", 48000, AAC, stereo2, 128, F_MP4,  640,  480, MPEG4, r2997, 1500),
    Video("Apple TV MPEG-4 low quality video(640x480)",   ".mp4", "Apple TV", 48000, AAC, stereo2,  96, F_MP4,  640,  480, MPEG4, r2997,  800),

    Video("Zune MPEG4 Video(320x240)",        ".mp4", "Zune", 44100, AAC,   stereo2, 128, F_MP4, 320, 240, MPEG4, r2997, 768),
    Video("Zune H264 Video(320x240)",         ".mp4", "Zune", 44100, AAC,   stereo2, 128, F_MP4, 320, 240, H264,  r2997, 768),
    Video("Zune Windows Media WMV(320x240)",  ".wmv", "Zune", 44100, WMAV2, stereo2, 128, F_ASF, 320, 240, WMV2,  r2997, 768),

    Video("Dell Axim X51 Video",                  ".wmv", "Windows Mobile", 44100, WMAV2, stereo2, 96, F_ASF, 320, 240, WMV2, r25,   384),
    Video("Dell Axim X51v Video",                 ".wmv", "Windows Mobile", 44100, WMAV2, stereo2, 96, F_ASF, 640, 480, WMV2, r25,   768),
    Video("General Pocket PC Video",              ".wmv", "Windows Mobile", 44100, WMAV2, stereo2, 96, F_ASF, 320, 240, WMV2, r20,   384),
    Video("General Pocket PC Video(Low Quality)", ".wmv", "Windows Mobile", 22050, WMAV2, mono1,   32, F_ASF, 176, 144, WMV2, r1499, 128),
    Video("HP iPAQ hw6500",                       ".wmv", "Windows Mobile", 22050, WMAV2, stereo2, 64, F_ASF, 240, 240, WMV2, r1499, 256),
    Video("HP iPAQ hx2000/rx3000/rx1900",         ".wmv", "Windows Mobile", 44100, WMAV2, stereo2, 96, F_ASF, 320, 240, WMV2, r20,   384),
    Video("HP iPAQ hx4700",                       ".wmv", "Windows Mobile", 44100, WMAV2, stereo2, 96, F_ASF, 640, 480, WMV2, r25,   768),

    Video("PS3 1080 HD Video", ".mp4", "PS3", 48000, AAC, stereo2, 128, F_NONE, 1920, 1080, H264, r2997, 35000),
    Video("PS3 720p Video",    ".mp4", "PS3", 48000, AAC, stereo2, 128, F_NONE, 1280,  720, H264, r2997, 15000),
    Video("PS3 480p Video",    ".mp4", "PS3", 48000, AAC, stereo2, 128, F_NONE,  720,  480, H264, r2997,  3000),

    Video("PSP MPEG4 Video", ".mp4", "PSP", 48000, AAC, stereo2, 128, F_PSP, 368, 208, MPEG4, r2997,  768),
    Video("PSP AVC Video",   ".mp4", "PSP", 48000, AAC, stereo2, 128, F_PSP, 368, 208, H264,  r2997,  768),
    Video("PSP 480p Video",  ".mp4", "PSP", 48000, AAC, stereo2, 128, F_PSP, 720, 480, H264,  r2997, 1500),

    Video("IPhone H264 Video",               ".mp4", "IPhone", 44100, AAC, stereo2, 128, F_MP4, 480, 320, H264,  r2997, 1000, AR4_3),
    Video("IPhone H264 Television Video",    ".mp4", "IPhone", 44100, AAC, stereo2, 128, F_MP4, 640, 480, H264,  r2997, 1500),
    Video("IPhone MPEG4 Video",              ".mp4", "IPhone", 48000, AAC, stereo2, 128, F_MP4, 480, 320, MPEG4, r2997, 1000, AR4_3, kIPhoneMpeg4),
    Video("IPhone MPEG4 Television Video",   ".mp4", "IPhone", 48000, AAC, stereo2, 128, F_MP4, 640, 480, MPEG4, r2997, 1000, AR_NONE, kIPhoneMpeg4),
    Video("IPhone MPEG4 Wide Screen Video",  ".mp4", "IPhone", 48000, AAC, stereo2, 128, F_MP4, 480, 272, MPEG4, r2997, 1000, AR_NONE, kIPhoneMpeg4),

    Video("IPod 320x240 Video",              ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4, 320, 240, MPEG4, r2997,  768, AR4_3),
    Video("IPod 320x240 High Quality Video", ".mp4", "IPod", 48000, AAC, stereo2, 160, F_MP4, 320, 240, MPEG4, r2997, 1500, AR4_3),
    Video("IPod 320x240 Low Quality Video",  ".mp4", "IPod", 48000, AAC, stereo2,  96, F_MP4, 320, 240, MPEG4, r2997,  384, AR4_3),

    Video("3GPP",                ".3gp", "Mobile",  8000, AMR_NB, mono1,   12.2, F_3GP,  176, 144, H263,  rOriginal, 128),
    Audio("AC3 Dolby Audio",     ".ac3", "音频",    48000, AC3,    stereo2, 192,  F_AC3),
    Video("3GPP2",               ".3g2", "Mobile", 16000, AAC,    stereo2, 32,   F_3GP2, 176, 144, MPEG4, r1499,     192, AR_NONE, kBitExact),
    Video("3GPP2 High Quality",  ".3g2", "Mobile", 22050, AAC,    stereo2, 64,   F_3GP2, 352, 288, MPEG4, r1499,     384, AR_NONE, kBitExact),

    Video("IPad H264 Video",        ".mp4", "IPad", 48000, AAC, stereo2, 160, F_MP4, 1024, 768, H264, r2997, 2500),
    Video("IPad H264 Hiqh Quality", ".mp4", "IPad", 48000, AAC, stereo2, 192, F_MP4, 1280, 720, H264, r2997, 4000),

    Video("Xbox360 HD H264 Video",      ".mp4", "XBox", 48000, AAC, stereo2, 160, F_MP4,  1280,  720, H264,       r2997,  5000),
    Video("Xbox360 MCE HD MPEG2 Video", ".mpg", "Xbox", 48000, AC3, stereo2, 384, F_NONE, 1440, 1080, MPEG2VIDEO, r2997, 15000),

    Video("DVD MPEG TS(PAL) (*.vob)",    ".vob", "视频", 48000, AC3, stereo2, 448, F_DVD, 0, 0, MPEG2VIDEO, r25,   6000),
    Video("DVD MPEG2 PS(NTSC)(*.vob) ",  ".vob", "视频", 48000, AC3, stereo2, 448, F_DVD, 0, 0, MPEG2VIDEO, r2997, 6000),

    Image("JPEG Sequence", "1.jpg", "Images", jpeg),
    Image("GIF Sequence",  "1.gif", "Images", gif),
    Image("PNG Sequence",  "1.png", "Images", png),
    Image("BMP Sequence",  "1.bmp", "Images", bitmap),
    Image("TIFF Sequence", "1.tif", "Images", tiff),

    Video("iPod Video MPEG-4(*.mp4)",            ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  320, 240, MPEG4, r2997,  768, AR4_3),
    Video("iPod Video H.264((*.mp4)",            ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  320, 240, H264,  r2997,  768),
    Video("iPod Touch MPEG-4(*.mp4)",            ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  480, 320, MPEG4, r2997, 1000),
    Video("iPod Touch  H.264 640x480(*.mp4)",    ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  640, 480, H264,  r2997, 1500),
    Video("iPod Touch MPEG-4 640x480(*.mp4)",    ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  640, 480, MPEG4, r2997, 1500),
    Video("iPod Touch 640x480(*.mov)",           ".mov", "IPod", 48000, AAC, stereo2, 128, F_MOV,  640, 480, H264,  r2997, 1500),
    Video("iPod Touch 640x480(*.m4v)",           ".m4v", "IPod", 48000, AAC, stereo2, 128, F_IPOD, 640, 480, H264,  r2997, 1500),
    Video("iPod Touch (640x480) for TV(*.mp4)",  ".mp4", "IPod", 48000, AAC, stereo2, 160, F_MP4,  640, 480, H264,  r2997, 2000),
    Video("iPod Touch(768x576) for TV(*.mp4)",   ".mp4", "IPod", 48000, AAC, stereo2, 160, F_MP4,  768, 576, H264,  r25,   2500),
    Video("iPod Nano MPEG-4(*.mp4)",             ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  320, 240, MPEG4, r2997,  600),
    Video("iPod Nano 4 H.264 640x480(*.mp4)",    ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  640, 480, H264,  r2997, 1500),
    Video("iPod Nano 4 MPEG-4 640x480(*.mp4)",   ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  640, 480, MPEG4, r2997, 1500),
    Video("iPod Nano 4 640x480(*.mov)",          ".mov", "IPod", 48000, AAC, stereo2, 128, F_MOV,  640, 480, H264,  r2997, 1500),
    Video("iPod Nano 4 640x480(*.m4v)",          ".m4v", "IPod", 48000, AAC, stereo2, 128, F_IPOD, 640, 480, H264,  r2997, 1500),
    Video("iPod Classic MPEG-4(*.mp4)",          ".mp4", "IPod", 48000, AAC, stereo2, 128, F_MP4,  320, 240, MPEG4, r2997,  768),

    Audio("WMA- Windows Media Audio(*.wma)",    ".wma", "音频", 44100, WMAV2,  stereo2, 128,  F_ASF),
    Audio("AMR - Adaptive Multi-Rate (*.amr)",  ".amr", "音频",  8000, AMR_NB, mono1,   12.2, F_NONE),
    Audio("M4A - MPEG-4 Audio (*.m4a)",         ".m4a", "音频", 44100, AAC,    stereo2, 128,  F_NONE),
    Audio("MP2-MPEG Layer-2 Audio(*.mp2)",      ".mp2", "音频", 44100, MP2,    stereo2, 192,  F_NONE),
    Audio("MKA-Matroska Audio(*.mka)",          ".mka", "音频", 44100, MP3,    stereo2, 192,  F_MKV),

    Video("DVD Video - SECAM (*.vob) ", ".vob", "视频", 48000, AC3, stereo2, 448, F_DVD, 0, 0, MPEG2VIDEO, r25, 6000),
    Video(" Matroska Video (*.MKV)",    ".mkv", "视频", 48000, AAC, stereo2, 128, F_MKV, 0, 0, H264,       r25, 2000),

    Video("VOB MPEG2 PS Format (*.vob)", ".vob", "VCD", 48000, AC3, stereo2, 448, F_VOB, 720, 576, MPEG2VIDEO, r25, 6000),
    Target(Kind::SVcd, "SVCD PAL (*.mpg)",  ".mpg", "VCD", pal),
    Target(Kind::SVcd, "SVCD NTSC (*.mpg)", ".mpg", "VCD", ntsc),
    Target(Kind::SVcd, "SVCD Film (*.mpg)", ".mpg", "VCD", film),
    Target(Kind::Vcd,  "VCD PAL (*.mpg)",   ".mpg", "VCD", pal),
    Target(Kind::Vcd,  "VCD NTSC (*.mpg)",  ".mpg", "VCD", ntsc),
    Target(Kind::Vcd,  "VCD Film (*.mpg)",  ".mpg", "VCD", film),
    Target(Kind::Dv,   "DV PAL (*.dv)",     ".dv",  "DV",  pal),
    Target(Kind::Dv,   "DV NTSC (*.dv)",    ".dv",  "DV",  ntsc),
    Target(Kind::Dv,   "DV  Film (*.dv)",   ".dv",  "DV",  film),

    Video("Gphone MPEG4 Video(*.mp4)",                 ".mp4", "Android Phone", 44100, AAC,   stereo2, 128, F_NONE, 480, 320, MPEG4, r2997, 768),
    Video("Gphone H.264/MPEG4 AVC Video (*.mp4)",      ".mp4", "Android Phone", 32000, AAC,   stereo2,  96, F_NONE, 320,   0, H264,  r2397, 768),
    Video("Gphone WMV - Windows Media Video (*.wmv)",  ".wmv", "Android Phone", 44100, WMAV2, stereo2, 128, F_ASF,  480, 320, WMV2,  r2997, 768),
    Video("Gphone H.263 3GP Video (*.3gp)",            ".3gp", "Android Phone", 22050, AAC,   mono1,    32, F_3GP,  176, 144, H263,  r1499, 128),

    Video("PS3 H.264 HD Video(720p)(*.mp4)",    ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1280,  720, H264,       r2997,     6000),
    Video("PS3 H.264 HD Video(1080p)(*.mp4)",   ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1920, 1080, H264,       r2997,    10000),
    Video("PS3 DivX HD Video (*.avi)",          ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, MPEG4,      r2997,     5000),
    Video("PS3 MPEG2-PS HD Video (*.mpg)",      ".mpg", "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1920, 1080, MPEG2VIDEO, r2997,    15000),
    Video("PS3 MPEG2-TS HD Video (*.ts)",       ".ts",  "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1920, 1080, MPEG2VIDEO, r2997,    15000),
    Video("Xbox360 WMV HD Video (*.wmv)",       ".wmv", "HD Video", 48000, WMAV2, stereo2, 192, F_ASF,  1280,  720, WMV2,       rOriginal, 6000),
    Video("Xbox360 HD MPEG4 Video (*.mp4)",     ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1280,  720, MPEG4,      rOriginal, 5000),
    Video("Xbox360 H.264 HD Video (*.mp4)",     ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1280,  720, H264,       r2997,     6000),
    Video("Xbox360 DivX HD Video (*.avi)",      ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, MPEG4,      r2997,     5000),
    Video("Xbox360 MPEG2-PS HD Video (*.mpg)",  ".mpg", "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1280,  720, MPEG2VIDEO, r2997,    12000),
    Video("Xbox360 MPEG2-TS HD Video (*.ts)",   ".ts",  "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1280,  720, MPEG2VIDEO, r2997,    12000),
    Video("Xbox360 XviD HD Video (*.avi)",      ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, XVID,       r2997,     5000),
    Video("HD MPEG-4 Video (*.mp4)",            ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1280,  720, MPEG4,      r2997,     5000),
    Video("HD MPEG-4 TS HD Video (*.ts)",       ".ts",  "HD Video", 48000, AAC,   stereo2, 160, F_NONE,    0,    0, MPEG4,      r2997,     5000),
    Video("HD H.264/MPEG-4 AVC Video (*.mp4)",  ".mp4", "HD Video", 48000, AAC,   stereo2, 160, F_MP4,  1920, 1080, H264,       r2997,     8000),
    Video("HD MOV Video (*.mov)",               ".mov", "HD Video", 48000, AAC,   stereo2, 160, F_MOV,  1280,  720, H264,       r2997,     6000),
    Video("HD AVI Video (*.avi)",               ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, MPEG4,      r2997,     5000),
    Video("DivX HD Video (*.avi)",              ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, MPEG4,      r2997,     5000),
    Video("XviD HD Video (*.avi)",              ".avi", "HD Video", 48000, MP3,   stereo2, 192, F_AVI,  1280,  720, XVID,       r2997,     5000),
    Video("HD ASF Video (*.asf)",               ".asf", "HD Video", 48000, WMAV2, stereo2, 192, F_ASF,  1280,  720, WMV2,       r2997,     6000),
    Video("HD WMV Video (*.wmv)",               ".wmv", "HD Video", 48000, WMAV2, stereo2, 192, F_ASF,  1280,  720, WMV2,       r2997,     6000),
    Video("MPEG2-PS HD Video (*.mpg)",          ".mpg", "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1920, 1080, MPEG2VIDEO, r2997,    15000),
    Video("MPEG2-TS HD Video (*.ts)",           ".ts",  "HD Video", 48000, AC3,   stereo2, 384, F_NONE, 1920, 1080, MPEG2VIDEO, r2997,    15000),
    Video("HD VOB Video (*.vob)",               ".vob", "HD Video", 48000, AC3,   stereo2, 384, F_VOB,  1920, 1080, MPEG2VIDEO, r2997,    15000),
    Video("HD MKV Video Format (*.mkv)",        ".mkv", "HD Video", 48000, AAC,   stereo2, 160, F_MKV,  1920, 1080, H264,       r2997,     8000),

    Video("FLV - Flash Video Format (*.flv)",  ".flv", "Flash Video", 44100, MP3, stereo2, 128, F_FLV,  320, 240, FLV,  r25,    500),
    Video("Flash H264 Video (*.flv)",          ".flv", "Flash Video", 44100, AAC, stereo2, 128, F_FLV,  640, 480, H264, r25,    800),
    Video("SWF - SWF Format (*.swf)",          ".swf", "Flash Video", 44100, MP3, stereo2, 128, F_NONE, 320, 240, FLV,  r25,    500),
    Video("YouTube Video (*.flv)",             ".flv", "Flash Video", 44100, MP3, stereo2, 128, F_FLV,  640, 360, FLV,  r2997,  800),
    Video("MTS-MPEG-2 Transport Stream (*.m2ts)", ".m2ts", "HD Video", 48000, AC3, stereo2, 384, F_NONE, 1920, 1080, MPEG2VIDEO, r2997, 15000),
    Video("F4V - Flash Video (*.f4v)",         ".f4v", "Flash Video", 44100, AAC, stereo2, 128, F_MP4,  640, 480, H264, r25,    800),

    Audio("MP3 192 (*.mp3)", ".mp3", "MP3", 44100, MP3, stereo2, 192, F_NONE),
    Audio("MP3 256 (*.mp3)", ".mp3", "MP3", 44100, MP3, stereo2, 256, F_NONE),

    Video("H.264 AVI (*.avi)",   ".avi", "AVI", 44100, MP3, stereo2, 128, F_AVI, 640, 480, H264,  r25, 1200),
    Video("DivX Video (*.avi)",  ".avi", "AVI", 44100, MP3, stereo2, 128, F_AVI, 640, 480, MPEG4, r25, 1200),
    Video("XviD Video (*.avi)",  ".avi", "AVI", 44100, MP3, stereo2, 128, F_AVI, 640, 480, XVID,  r25, 1200),

    Audio("MP3 128 (*.mp3)", ".mp3", "MP3", 44100, MP3, stereo2, 128, F_NONE),

    Video("MPEG-4 Video (*.mp4)",            ".mp4", "MP4", 44100, AAC, stereo2, 128, F_MP4, 640, 480, MPEG4, r25, 1200),
    Video("H.264/MPEG-4 AVC Video (*.mp4)",  ".mp4", "MP4", 44100, AAC, stereo2, 128, F_MP4, 640, 480, H264,  r25, 1200),

    Video(" Flash Video (*.flv)",                          ".flv", "视频", 44100, MP3,   stereo2, 128, F_FLV,  0,   0,   FLV,        r25,    800),
    Video("Apple Quicktime Video(*.mov) ",                 ".mov", "视频", 48000, AAC,   stereo2, 128, F_MOV,  0,   0,   H264,       r25,   2000),
    Video("MPEG-4 Video (*.mp4)",                          ".mp4", "视频", 48000, AAC,   stereo2, 128, F_MP4,  0,   0,   MPEG4,      r25,   2000),
    Video("H.264/MPEG-4 AVC Video (*.mp4)",                ".mp4", "视频", 48000, AAC,   stereo2, 128, F_MP4,  0,   0,   H264,       r25,   2000),
    Video("M4V MPEG-4 Video (*.m4v)",                      ".m4v", "视频", 48000, AAC,   stereo2, 128, F_NONE, 0,   0,   MPEG4,      r25,   2000),
    Video("H.264 AVI - Audio Video Interleaved (*.avi)",   ".avi", "视频", 44100, MP3,   stereo2, 128, F_AVI,  0,   0,   H264,       r25,   2000),
    Video("DivX Video (*.avi)",                            ".avi", "视频", 44100, MP3,   stereo2, 128, F_AVI,  0,   0,   MPEG4,      r25,   2000),
    Video("XviD Video (*.avi)",                            ".avi", "视频", 44100, MP3,   stereo2, 128, F_AVI,  0,   0,   XVID,       r25,   2000),
    Video("ASF - Advanced Streaming Format (*.asf)",       ".asf", "视频", 44100, WMAV2, stereo2, 128, F_ASF,  0,   0,   WMV2,       r25,   2000),
    Video("WMV - Windows Media Video (*.wmv)",             ".wmv", "视频", 44100, WMAV2, stereo2, 128, F_ASF,  0,   0,   WMV2,       r25,   2000),
    Video("MPEG-2 Video (*.mpg)",                          ".mpg", "视频", 48000, MP2,   stereo2, 224, F_NONE, 0,   0,   MPEG2VIDEO, r25,   4000),
    Video("手机3GP- 单声道Mono (*.3gp)",                   ".3gp", "视频", 22050, AAC,   mono1,    32, F_3GP,  176, 144, H263,       r1499,  128),
    Video("手机3GP - 双声道Stereo(*.3gp)",                 ".3gp", "视频", 22050, AAC,   stereo2,  64, F_3GP,  176, 144, H263,       r1499,  192),
    Video("手机3GP - 单声道Mono (*.3g2)",                  ".3g2", "视频", 22050, AAC,   mono1,    32, F_3GP2, 0,   0,   MPEG4,      r1499,  192),
    Video("手机3GP - 双声道Stereo (*.3g2)",                ".3g2", "视频", 22050, AAC,   stereo2,  64, F_3GP2, 0,   0,   MPEG4,      r1499,  192),
    Video("FLV - Flash Video Format (*.flv)",              ".flv", "视频", 44100, MP3,   stereo2, 128, F_FLV,  0,   0,   FLV,        r25,    800),
    Video("Flash H264 Video (*.flv)",                      ".flv", "视频", 44100, AAC,   stereo2, 128, F_FLV,  0,   0,   H264,       r25,   1000),
    Video("SWF - SWF Format (*.swf)",                      ".swf", "视频", 44100, MP3,   stereo2, 128, F_NONE, 0,   0,   FLV,        r25,    800),

    Video("MTS-H264 Transport Stream (*.mts)", ".mts", "HD Video", 48000, AC3, stereo2, 256, F_NONE, 0, 0, H264, r25, 8000),
};

// Encoder speeds for today's codecs: the libraries' defaults of AV1 and VP9 are slow enough to
// take minutes for a minute of HD video.
constexpr const char* kAv1Speed = "preset=8";
// Split at '|' into three option entries like the other recipes; kAv1Speed and kX265Quiet each
// give one, the latter keeping the '=' inside its value.
constexpr const char* kVp9Speed = "deadline=good|cpu-used=4|row-mt=1";
// x265 prints its settings and statistics on the terminal unless told otherwise; the log has them.
constexpr const char* kX265Quiet = "x265-params=log-level=warning";

// Today's codecs, encoded by quality or fitted to a size; appended after the table above, in categories of their own.
const Row kModernTable[] = {
    ByQuality(Video("H.264 MP4 - Quality, Source Size (*.mp4)",         ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4,    0,    0, H264, rOriginal, 8000), 22),
    ByQuality(Video("H.264 MP4 - Quality, up to 1080p (*.mp4)",         ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4, 1920, 1080, H264, rOriginal, 8000), 22, true),
    ByQuality(Video("H.264 MP4 - Quality, up to 720p (*.mp4)",          ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4, 1280,  720, H264, rOriginal, 5000), 22, true),
    ByQuality(Video("H.265/HEVC MP4 - Quality, Source Size (*.mp4)",    ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4,    0,    0, H265, rOriginal, 5000, AR_NONE, kX265Quiet), 26),
    ByQuality(Video("H.265/HEVC MP4 - Quality, up to 1080p (*.mp4)",    ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4, 1920, 1080, H265, rOriginal, 5000, AR_NONE, kX265Quiet), 26, true),
    ByQuality(Video("H.265/HEVC MP4 - Quality, up to 720p (*.mp4)",     ".mp4", "高画质MP4", 48000, AAC, stereo2, 160, F_MP4, 1280,  720, H265, rOriginal, 3000, AR_NONE, kX265Quiet), 26, true),
    FitSize(Video("H.264 MP4 - Fit 25 MB, up to 720p (*.mp4)",         ".mp4", "高画质MP4", 48000, AAC, stereo2, 128, F_MP4, 1280,  720, H264, rOriginal, 2000), 25),
    FitSize(Video("H.264 MP4 - Fit 10 MB, up to 480p (*.mp4)",         ".mp4", "高画质MP4", 48000, AAC, stereo2,  96, F_MP4,  854,  480, H264, rOriginal, 1000), 10),
    ByQuality(Video("AV1 Matroska Video (*.mkv)",                       ".mkv", "新一代视频", 48000, OPUS, stereo2, 128, F_MKV,  0, 0, AV1, rOriginal, 4000, AR_NONE, kAv1Speed), 32),
    ByQuality(Video("AV1 MP4 Video (*.mp4)",                            ".mp4", "新一代视频", 48000, AAC,  stereo2, 160, F_MP4,  0, 0, AV1, rOriginal, 4000, AR_NONE, kAv1Speed), 32),
    ByQuality(Video("VP9 + Opus WebM Video (*.webm)",                   ".webm", "新一代视频", 48000, OPUS, stereo2, 128, F_WEBM, 0, 0, VP9, rOriginal, 4000, AR_NONE, kVp9Speed), 32),
    Video("Same as Source - Streams Copied (*.mkv)",                    ".mkv", "新一代视频", 0, AUDIO_COPY, stereo2, 0, F_MKV, 0, 0, VIDEO_COPY, rOriginal, 0),
    Audio("Opus Audio (*.opus)",                  ".opus", "新一代音频", 48000, OPUS, stereo2, 128, F_NONE),
    Audio("FLAC Lossless Audio (*.flac)",         ".flac", "新一代音频",     0, FLAC, stereo2,   0, F_NONE),
    Audio("ALAC Apple Lossless Audio (*.m4a)",    ".m4a",  "新一代音频",     0, ALAC, stereo2,   0, F_IPOD),
    Audio("AAC Audio (*.m4a)",                    ".m4a",  "新一代音频", 48000, AAC,  stereo2, 192, F_IPOD),
};
// clang-format on

TAVProfile* CreateProfile(const Row& row, QObject* owner) {
    // Every Kind value has a case below, so profile is set before the common setters at the end
    // run.
    TAVProfile* profile = nullptr;
    switch (row.kind) {
    case Kind::Audio:
    case Kind::Video: {
        TAVCustomAudioProfile* audio = nullptr;
        // A video profile is stored in the audio pointer, so the audio settings after this branch
        // apply to video rows as well.
        if (row.kind == Kind::Video) {
            auto* video = new TAVCustomVideoProfile(owner);
            video->SetFrameWidth(row.width);
            video->SetFrameHeight(row.height);
            video->SetVideoEncoder(row.video_encoder);
            video->SetFrameRate(row.frame_rate);
            video->SetVideoBitrate(row.video_bitrate);
            video->SetFrameAspectRatio(row.aspect);
            // Classic rows keep quality -1 and skip this, leaving whatever rate control the class
            // starts with; the "H.264 MP4 - Quality" rows get rcQuality and 22.
            if (row.quality >= 0) {
                video->SetRateControl(V::rcQuality);
                video->SetQuality(row.quality);
            }
            // Checked after quality so that, should a row set both, the size target is what stays;
            // the two FitSize rows give 25 and 10.
            if (row.target_mb > 0) {
                video->SetRateControl(V::rcTargetSize);
                video->SetTargetSize(row.target_mb);
            }
            // Called on every video row, so classic rows get an explicit false.
            video->SetFitInside(row.fit_inside);
            audio = video;
        } else {
            audio = new TAVCustomAudioProfile(owner);
        }
        // Common to audio and video rows; the stream-copy and lossless rows pass 0 for both sample
        // rate and bitrate.
        audio->SetSampleRate(row.sample_rate);
        audio->SetAudioEncoder(row.audio_encoder);
        audio->SetAudioChannels(row.channels);
        audio->SetAudioBitrate(row.audio_bitrate);
        audio->SetFormat(row.format);
        // A row without options never calls SetOptions; "deadline=good|cpu-used=4|row-mt=1"
        // becomes three entries.
        if (row.options != nullptr)
            audio->SetOptions(QString::fromUtf8(row.options).split(QLatin1Char('|')));
        profile = audio;
        break;
    }
    case Kind::Vcd:
    case Kind::SVcd:
    case Kind::Dvd:
    case Kind::Dv:
    case Kind::Dv50: {
        TAVTargetProfile* target = nullptr;
        // The outer case limits kind to the five target kinds, so the default branch is reached
        // only by Kind::Dv50.
        switch (row.kind) {
        case Kind::Vcd: target = new TAVVcdProfile(owner); break;
        case Kind::SVcd: target = new TAVSVcdProfile(owner); break;
        case Kind::Dvd: target = new TAVDvdProfile(owner); break;
        case Kind::Dv: target = new TAVDvProfile(owner); break;
        default: target = new TAVDv50Profile(owner); break;
        }
        // The unlisted standard recipes reach here with pal from Target's default argument.
        target->SetTarget(row.target);
        profile = target;
        break;
    }
    case Kind::Image: {
        auto* image = new TAVImageProfile(owner);
        image->SetImageType(row.image_type);
        profile = image;
        break;
    }
    }
    // Set through the base class for every kind; fromUtf8 keeps category names such as "视频"
    // intact.
    profile->SetDescription(QString::fromUtf8(row.description));
    profile->SetExtension(QString::fromUtf8(row.extension));
    profile->SetCategory(QString::fromUtf8(row.category));
    return profile;
}

} // namespace

// The stored names of the built-in categories, 24 of them, in this order; a chooser shows them
// translated through CatalogueCategoryText, while each profile carries its row's own category
// string.
QStringList BuiltInCategories() {
    return {QStringLiteral("视频"),          QStringLiteral("HD Video"),    QStringLiteral("音频"),
            QStringLiteral("Mobile"),        QStringLiteral("MP4"),         QStringLiteral("MP3"),
            QStringLiteral("AVI"),           QStringLiteral("Flash Video"), QStringLiteral("Images"),
            QStringLiteral("IPad"),          QStringLiteral("IPhone"),      QStringLiteral("IPod"),
            QStringLiteral("Zune"),          QStringLiteral("Xbox"),        QStringLiteral("Windows Mobile"),
            QStringLiteral("Android Phone"), QStringLiteral("PS3"),         QStringLiteral("PSP"),
            QStringLiteral("Apple TV"),      QStringLiteral("VCD"),         QStringLiteral("DV"),
            QStringLiteral("高画质MP4"),     QStringLiteral("新一代视频"),  QStringLiteral("新一代音频")};
}

// Each created profile is handed &list as owner and then linked to it with SetProfileList, one row
// at a time in table order; the modern rows follow the classic ones through AddModernProfiles.
void AddBuiltInProfiles(TAVProfileList& list) {
    for (const Row& row : kBuiltInTable)
        CreateProfile(row, &list)->SetProfileList(&list);
    AddModernProfiles(list);
}

// Adds only the modern table and checks nothing already on the list, so calling it twice on one
// list adds every modern profile twice.
void AddModernProfiles(TAVProfileList& list) {
    // Today's profiles copy a source stream that already is what they ask for; the classic table
    // re-encodes everything, as it always did.
    for (const Row& row : kModernTable) {
        TAVProfile* profile = CreateProfile(row, &list);
        // The cast picks out custom audio profiles, and a video profile is one as well; every row
        // of the modern table is an audio or a video row.
        if (auto* custom = qobject_cast<TAVCustomAudioProfile*>(profile))
            custom->SetSmartCopy(true);
        profile->SetProfileList(&list);
    }
}

// Categories are set first, then the classic and the modern profiles are added; the caller owns
// the list through the returned unique_ptr.
std::unique_ptr<TAVProfileList> CreateBuiltInCatalogue() {
    auto list = std::make_unique<TAVProfileList>();
    list->SetCategories(BuiltInCategories());
    AddBuiltInProfiles(*list);
    return list;
}

} // namespace vc
