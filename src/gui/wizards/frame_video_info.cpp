/*
 * Shows, side by side, what a source file holds and what the chosen profile will write, in a video
 * group and an audio group, plus a source line and an estimated output size. The constructor
 * builds both groups through one lambda that fills the public label pointers, and every Show and
 * Clear method only sets or clears those labels' texts. ShowProfile and ShowSource clear their
 * cells first, so an earlier profile or source never leaves values behind.
 */
#include "gui/wizards/frame_video_info.h"

#include "gui/wizards/source_probe.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vc::gui {

namespace {

// Values are selectable so they can be copied; the output column keeps the bold default, while the
// source column and the source line pass false.
QLabel* ValueLabel(QWidget* parent, bool bold = true) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Only 1 and 2 get a fixed name; a larger count becomes a translated count text, and zero or a
// negative count an empty string, so an unknown channel count leaves the cell blank.
QString ChannelsText(int channels) {
    if (channels == 1)
        return QStringLiteral("mono");
    if (channels == 2)
        return QStringLiteral("stereo");
    return channels > 0 ? TFrameVideoInfo::tr("%1 声道").arg(channels) : QString();
}

QString DurationText(int64_t duration_us) {
    // Rounds to the nearest second before splitting: 3,725,600,000 µs becomes 3726 s, shown as
    // 1:02:06. Hours are not wrapped, so 100 hours shows 100:00:00.
    const int64_t seconds = (duration_us + 500000) / 1000000;
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

} // namespace

QString SizeText(int64_t bytes) {
    // 1 MB = 1,000,000 bytes, as the profile editor's target size counts.
    if (bytes >= 1'000'000'000)
        return TFrameVideoInfo::tr("%1 GB").arg(static_cast<double>(bytes) / 1e9, 0, 'f', 2);
    if (bytes >= 1'000'000)
        return TFrameVideoInfo::tr("%1 MB").arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
    // Kilobytes are rounded up, so 1 byte shows 1 KB and 1,001 bytes 2 KB; zero or a negative
    // count also lands here.
    return TFrameVideoInfo::tr("%1 KB").arg((bytes + 999) / 1000);
}

TFrameVideoInfo::TFrameVideoInfo(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameVideoInfo");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* columns = new QHBoxLayout; // pnlProfile: two columns of equal width
    outer->addLayout(columns);

    // One group: a caption, the source's value and the profile's value per row.
    auto make_group = [this](const QString& title, const QStringList& texts, const QList<QLabel**>& source,
                             const QList<QLabel**>& target, QList<QLabel*>& captions) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        auto* source_head = new QLabel(tr("源文件"), group);
        auto* target_head = new QLabel(tr("输出"), group);
        for (QLabel* head : {source_head, target_head})
            head->setEnabled(false);                  // a quiet header
        source_column_ << source_head << target_head; // without a source column no header is needed
        grid->addWidget(source_head, 0, 1);
        grid->addWidget(target_head, 0, 2);
        // source and target are indexed by the rows of texts, so each must hold at least as many
        // pointers as there are captions; writing through them is how the class's label members
        // get set.
        for (int i = 0; i < texts.size(); ++i) {
            captions << new QLabel(texts[i], group);
            *source[i] = ValueLabel(group, false);
            *target[i] = ValueLabel(group);
            // Only the source value joins source_column_; the caption and the output value stay
            // visible when the source is hidden.
            source_column_ << *source[i];
            grid->addWidget(captions.back(), i + 1, 0);
            grid->addWidget(*source[i], i + 1, 1);
            grid->addWidget(*target[i], i + 1, 2);
        }
        return group;
    };
    // The captions list receives its labels in the order of the texts, and SetCaptions replaces
    // them by that position.
    grpVideo = make_group(tr("Video Information"),
                          {tr("Video Encoder"), tr("Frame Rate"), tr("Frame Size"), tr("Bitrate(kbps)")},
                          {&lblSrcVEncoder, &lblSrcFrameRate, &lblSrcFrameSize, &lblSrcVideoBitrate},
                          {&lblVEncoder, &lblFrameRate, &lblFrameSize, &lblVideoBitrate}, video_captions_);
    grpAudio =
        make_group(tr("Audio Information"),
                   {tr("Audio Encoder"), tr("Channels"), tr("Sample Rate"), tr("Bitrate(kbps)")},
                   {&lblSrcAudioEncoder, &lblSrcChannels, &lblSrcSampleRate, &lblSrcAudioBitrate},
                   {&lblAudioEncoder, &lblChannels, &lblSampleRate, &lblAudioBitrate}, audio_captions_);
    columns->addWidget(grpVideo, 1);
    columns->addWidget(grpAudio, 1);

    auto* summary = new QHBoxLayout;
    lblSource = ValueLabel(this, false);
    lblSource->setObjectName("lblSource");
    lblSource->setWordWrap(true);
    lblEstimate = ValueLabel(this);
    lblEstimate->setObjectName("lblEstimate");
    summary->addWidget(lblSource, 1);
    summary->addWidget(lblEstimate);
    outer->addLayout(summary);
    // lblEstimate is not in source_column_: SetSourceShown toggles it separately, with the same
    // flag.
    source_column_ << lblSource;

    // Starts with empty profile values and the source line on its dash, the same state that a null
    // source gives later.
    ClearVideoInfo();
    ClearAudioInfo();
    ShowSource(nullptr);
    ShowEstimate({});
}

void TFrameVideoInfo::SetCaptions(const QString& video_group, const QStringList& video_captions,
                                  const QString& audio_group, const QStringList& audio_captions) {
    grpVideo->setTitle(video_group);
    grpAudio->setTitle(audio_group);
    // Stops at the shorter list: extra captions are ignored, and labels without a new caption keep
    // their text.
    for (int i = 0; i < video_captions_.size() && i < video_captions.size(); ++i)
        video_captions_[i]->setText(video_captions[i]);
    for (int i = 0; i < audio_captions_.size() && i < audio_captions.size(); ++i)
        audio_captions_[i]->setText(audio_captions[i]);
}

void TFrameVideoInfo::SetSourceShown(bool shown) {
    for (QLabel* label : source_column_)
        label->setVisible(shown);
    lblEstimate->setVisible(shown);
}

void TFrameVideoInfo::ShowSource(const TSourceFacts* facts) {
    // Cleared first so that a source without video or audio does not keep the previous source's
    // values in that group.
    for (QLabel* label : {lblSrcVEncoder, lblSrcFrameRate, lblSrcFrameSize, lblSrcVideoBitrate,
                          lblSrcAudioEncoder, lblSrcChannels, lblSrcSampleRate, lblSrcAudioBitrate})
        label->clear();
    if (facts == nullptr) {
        lblSource->setText(tr("源文件: -"));
        return;
    }
    if (facts->has_video) {
        lblSrcVEncoder->setText(facts->video_codec);
        // Rates and bit rates of zero or less become blank cells; the frame size is written even
        // when it is 0x0.
        lblSrcFrameRate->setText(facts->frame_rate > 0 ? QString::asprintf("%.2f", facts->frame_rate)
                                                       : QString());
        lblSrcFrameSize->setText(QString::asprintf("%dx%d", facts->width, facts->height));
        lblSrcVideoBitrate->setText(facts->video_kbps > 0 ? QString::number(facts->video_kbps) : QString());
    } else {
        lblSrcVEncoder->setText(tr("(无视频)"));
    }
    if (facts->has_audio) {
        lblSrcAudioEncoder->setText(facts->audio_codec);
        lblSrcChannels->setText(ChannelsText(facts->channels));
        lblSrcSampleRate->setText(facts->sample_rate > 0 ? QString::number(facts->sample_rate) : QString());
        lblSrcAudioBitrate->setText(facts->audio_kbps > 0 ? QString::number(facts->audio_kbps) : QString());
    } else {
        lblSrcAudioEncoder->setText(tr("(无声音)"));
    }
    lblSource->setText(tr("源文件: 时长 %1，大小 %2，格式 %3")
                           .arg(facts->duration_us > 0 ? DurationText(facts->duration_us) : tr("未知"),
                                SizeText(facts->size_bytes), facts->container));
}

void TFrameVideoInfo::ShowEstimate(const TSizeEstimate& estimate) {
    // A size of zero or less means no estimate; otherwise the about flag puts a prefix before the
    // same SizeText form.
    if (estimate.bytes <= 0)
        lblEstimate->setText(tr("估计输出大小: -"));
    else if (estimate.about)
        lblEstimate->setText(tr("估计输出大小: 约 %1").arg(SizeText(estimate.bytes)));
    else
        lblEstimate->setText(tr("估计输出大小: %1").arg(SizeText(estimate.bytes)));
}

void TFrameVideoInfo::ShowVideoInfo(const QString& encoder, int width, int height, double frame_rate,
                                    int bitrate) {
    lblVEncoder->setText(encoder);
    lblFrameSize->setText(QString::asprintf("%dx%d", width, height));
    lblFrameRate->setText(QString::asprintf("%.2f", frame_rate));
    lblVideoBitrate->setText(QString::number(bitrate));
}

void TFrameVideoInfo::ShowAudioInfo(const QString& encoder, int sample_rate, double bitrate,
                                    TCustomAudioChannels channels) {
    lblAudioEncoder->setText(encoder);
    // Only mono1 is named mono; every other channel value is shown as stereo.
    lblChannels->setText(channels == TAVCustomAudioProfile::mono1 ? QStringLiteral("mono")
                                                                  : QStringLiteral("stereo"));
    lblSampleRate->setText(QString::number(sample_rate));
    // The double is printed without a fixed precision, so 128 shows 128 and 96.5 shows 96.5.
    lblAudioBitrate->setText(QString::number(bitrate));
}

void TFrameVideoInfo::ClearVideoInfo() {
    for (QLabel* label : {lblVEncoder, lblFrameRate, lblFrameSize, lblVideoBitrate})
        label->clear();
}

void TFrameVideoInfo::ClearAudioInfo() {
    for (QLabel* label : {lblAudioEncoder, lblChannels, lblSampleRate, lblAudioBitrate})
        label->clear();
}

void TFrameVideoInfo::ShowProfile(const TAVProfile* profile) {
    // Both groups: a target or image profile must not keep showing the audio of the profile before.
    ClearVideoInfo();
    ClearAudioInfo();
    // The two casts are independent: a profile that is both kinds fills both groups, and one that
    // is neither leaves both cleared.
    if (const auto* audio = qobject_cast<const TAVCustomAudioProfile*>(profile))
        ShowAudioInfo(audio->AudioEncoderName(), audio->SampleRate(), audio->AudioBitrate(),
                      audio->AudioChannels());
    if (const auto* video = qobject_cast<const TAVCustomVideoProfile*>(profile)) {
        // ShowVideoInfo runs first so that, when encoding by quality or to a target size, the
        // bit-rate cell it wrote is then replaced by the quality factor or the target size.
        ShowVideoInfo(video->VideoEncoderName(), video->FrameWidth(), video->FrameHeight(),
                      video->FrameRateValue(), video->VideoBitrate());
        // By quality the file's bit rate follows the pictures: the factor is what the profile says.
        if (video->EncodesByQuality())
            lblVideoBitrate->setText(tr("质量 CRF %1").arg(video->Quality()));
        else if (video->FitsTargetSize())
            lblVideoBitrate->setText(tr("目标大小 %1 MB").arg(video->TargetSize()));
    }
}

} // namespace vc::gui
