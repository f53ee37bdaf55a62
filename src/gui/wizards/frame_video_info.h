#pragma once
// TFrameVideoInfo: the chosen profile's video and audio settings (the target side), embedded in
// both conversion wizards; beside them what the source is, and the output's estimated size.
#include "model/profiles/profile.h"
#include "model/profiles/size_estimate.h"

#include <QWidget>

class QGroupBox;
class QLabel;

namespace vc::gui {

struct TSourceFacts;

// "12.3 MB" (1 MB = 1,000,000 bytes), "1.25 GB", "800 KB".
QString SizeText(int64_t bytes);

class TFrameVideoInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameVideoInfo(QWidget* parent = nullptr);

    void ShowVideoInfo(const QString& encoder, int width, int height, double frame_rate, int bitrate);
    void ShowAudioInfo(const QString& encoder, int sample_rate, double bitrate,
                       TCustomAudioChannels channels);
    void ClearVideoInfo();
    void ClearAudioInfo();
    // Clears both groups, then shows what a custom audio or video profile sets; other profiles
    // (targets, images, presets) leave the groups empty.
    void ShowProfile(const TAVProfile* profile);

    // The source's column and line: shown by the new-conversion wizard, hidden by the batch wizard
    // (many sources). Null clears them.
    void ShowSource(const TSourceFacts* facts);
    void SetSourceShown(bool shown);
    // "about" for a guess; no estimate shows a dash.
    void ShowEstimate(const TSizeEstimate& estimate);

    // The wizards give the groups their own captions.
    void SetCaptions(const QString& video_group, const QStringList& video_captions,
                     const QString& audio_group, const QStringList& audio_captions);

    QGroupBox* grpVideo = nullptr;
    QGroupBox* grpAudio = nullptr;
    QLabel* lblVEncoder = nullptr;
    QLabel* lblFrameRate = nullptr;
    QLabel* lblFrameSize = nullptr;
    QLabel* lblVideoBitrate = nullptr;
    QLabel* lblAudioEncoder = nullptr;
    QLabel* lblChannels = nullptr;
    QLabel* lblSampleRate = nullptr;
    QLabel* lblAudioBitrate = nullptr;
    // The source's values, in the same order as the profile's.
    QLabel* lblSrcVEncoder = nullptr;
    QLabel* lblSrcFrameRate = nullptr;
    QLabel* lblSrcFrameSize = nullptr;
    QLabel* lblSrcVideoBitrate = nullptr;
    QLabel* lblSrcAudioEncoder = nullptr;
    QLabel* lblSrcChannels = nullptr;
    QLabel* lblSrcSampleRate = nullptr;
    QLabel* lblSrcAudioBitrate = nullptr;
    QLabel* lblSource = nullptr;   // duration, size and container of the source
    QLabel* lblEstimate = nullptr; // the estimated output size

private:
    QList<QLabel*> source_column_;  // the source's values and the column headers
    QList<QLabel*> video_captions_; // encoder, frame rate, frame size, bitrate
    QList<QLabel*> audio_captions_; // encoder, channels, sample rate, bitrate
};

} // namespace vc::gui
