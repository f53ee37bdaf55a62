/*
 * An editor panel for one TAVCustomAudioProfile, or a TAVCustomVideoProfile that adds the video
 * group. LoadProfile copies the profile into the controls while loading_ is set, so the signals
 * those writes fire change nothing; after that every user change goes through Changed, which
 * writes all controls back with ApplyToProfile, updates the rate-control enabling and emits
 * Edited. Combo indexes are cast straight to the profile's enum values, so those lists must keep
 * the enum order, while value lists such as bit rates are matched by text. With no profile, every
 * control is cleared and disabled. A frame size that is not in FrameSizeTable is kept as the
 * profile's own until the user picks one from the list.
 */
#include "gui/wizards/frame_profile.h"

#include "engine/options/audio_options.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

namespace vc::gui {

namespace {

// Starts with no choice (-1): ApplyToProfile skips a box at -1, so the profile's value stays until
// something is picked.
QComboBox* PickList(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

// Keeps the array order, which is the index order the enum casts rely on.
template <size_t N> QStringList Names(const std::array<const char*, N>& names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

// The loudness targets of cbbLoudness, in its order.
constexpr int kLoudnessChoices[] = {0, TAudioOptions::kLoudnessSharing, TAudioOptions::kLoudnessBroadcast};

// Item i of cbbFrameSize is FrameSizeTable[i]; ApplyToProfile looks the size up by that index.
QStringList FrameSizeCaptions() {
    QStringList list;
    for (const TFrameSize& size : FrameSizeTable)
        list << QString::fromLatin1(size.Caption);
    return list;
}

} // namespace

QString TFrameProfile::SideText(int pixels) {
    // Example: a 720 by 0 size shows as "720x自动"; a negative side also shows as 自动.
    return pixels > 0 ? QString::number(pixels) : tr("自动"); // 0 follows the picture's proportions
}

TFrameProfile::TFrameProfile(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameProfile");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    edtDescript = new QLineEdit(this);
    edtDescript->setObjectName("edtDescript");
    cbbFormat = PickList(this, "cbbFormat", Names(FormatNames));
    edtExtension = new QLineEdit(this);
    edtExtension->setObjectName("edtExtension");
    top->addRow(tr("格式描述"), edtDescript);
    top->addRow(tr("文件格式"), cbbFormat);
    top->addRow(tr("格式后缀"), edtExtension);
    layout->addLayout(top);

    auto* groups = new QHBoxLayout;
    grpAudio = new QGroupBox(tr("音频设置"), this);
    auto* audio = new QFormLayout(grpAudio);
    // Matched to the profile by text, so a rate that is not listed leaves the box at -1 and the
    // profile keeps its rate.
    cbbSampleRate =
        PickList(grpAudio, "cbbSampleRate", {"8000", "16000", "22050", "32000", "41000", "44100", "48000"});
    cbbAudioEncoder = PickList(grpAudio, "cbbAudioEncoder", Names(AudioEncoderNames));
    cbbChannels = PickList(grpAudio, "cbbChannels", Names(ChannelNames));
    cbbAudioBitrate = PickList(grpAudio, "cbbAudioBitrate",
                               {"12.2", "32", "64", "80", "96", "112", "128", "160", "192", "224", "448"});
    audio->addRow(tr("采样率"), cbbSampleRate);
    audio->addRow(tr("音频编码器"), cbbAudioEncoder);
    audio->addRow(tr("声道"), cbbChannels);
    audio->addRow(tr("音频码率(kbps)"), cbbAudioBitrate);
    cbbLoudness =
        PickList(grpAudio, "cbbLoudness", {tr("保持原样"), tr("分享 (-16 LUFS)"), tr("广播 (-23 LUFS)")});
    cbbLoudness->setToolTip(tr("先测量整段声音的响度(EBU R128),再调整到目标响度"));
    audio->addRow(tr("响度标准化"), cbbLoudness);

    grpVideo = new QGroupBox(tr("视频设置"), this);
    auto* video = new QFormLayout(grpVideo);
    cbbFrameSize = PickList(grpVideo, "cbbFrameSize", FrameSizeCaptions());
    cbbVideoEncoder = PickList(grpVideo, "cbbVideoEncoder", Names(VideoEncoderNames));
    cbbFrameRate = PickList(grpVideo, "cbbFrameRate", Names(FrameRateNames));
    cbbVideoBitrate =
        PickList(grpVideo, "cbbVideoBitrate",
                 {"128",  "192",  "256",  "384",  "512",  "640",  "768",  "900",  "1000",  "1200",  "1500",
                  "1800", "2000", "2500", "3000", "4000", "5000", "6000", "8000", "12000", "15000", "35000"});
    video->addRow(tr("画面尺寸"), cbbFrameSize);
    lblFrameSizeNote = new QLabel(grpVideo);
    lblFrameSizeNote->setObjectName("lblFrameSizeNote");
    lblFrameSizeNote->setWordWrap(true);
    lblFrameSizeNote->setVisible(false);
    video->addRow(lblFrameSizeNote);
    video->addRow(tr("视频编码器"), cbbVideoEncoder);
    video->addRow(tr("帧率"), cbbFrameRate);
    video->addRow(tr("视频码率(kbps)"), cbbVideoBitrate);
    // Index 0 is by bit rate, 1 by quality and 2 by target size; LoadProfile and ApplyToProfile
    // use the same numbers.
    cbbRateControl = PickList(grpVideo, "cbbRateControl", {tr("按码率"), tr("按质量"), tr("按目标大小")});
    cbbRateControl->setToolTip(tr("按质量时编码器以恒定质量因子(CRF)编码,文件大小随画面内容而定;"
                                  "按目标大小时由时长算出码率,分两遍编码"));
    spnQuality = new QSpinBox(grpVideo);
    spnQuality->setObjectName("spnQuality");
    spnQuality->setRange(0, TAVCustomVideoProfile::kMaxQuality);
    spnQuality->setToolTip(tr("数值越小画质越好、文件越大(H.264/H.265 常用 18–28,AV1/VP9 常用 24–40)"));
    spnTargetSize = new QDoubleSpinBox(grpVideo);
    spnTargetSize->setObjectName("spnTargetSize");
    // Megabytes with one decimal place, from 0.1 to 100000.
    spnTargetSize->setRange(0.1, 100000);
    spnTargetSize->setDecimals(1);
    spnTargetSize->setToolTip(tr("输出文件的大小上限(1 MB = 1,000,000 字节)"));
    chkFitInside = new QCheckBox(tr("画面尺寸为上限(只缩小,保持比例)"), grpVideo);
    chkFitInside->setObjectName("chkFitInside");
    video->addRow(tr("码率控制"), cbbRateControl);
    video->addRow(tr("质量(CRF)"), spnQuality);
    video->addRow(tr("目标大小(MB)"), spnTargetSize);
    video->addRow(chkFitInside);
    cbbPictureShape = PickList(grpVideo, "cbbPictureShape",
                               {tr("保持比例,加黑边"), tr("保持比例,非方形像素"), tr("拉伸填满")});
    cbbPictureShape->setToolTip(tr("画面与输出画面尺寸的宽高比不同时:缩放到画面内并以黑边补足;"
                                   "填满画面并以像素宽高比保持原比例;或拉伸填满"));
    video->addRow(tr("画面比例"), cbbPictureShape);
    chkFixedFrameRate = new QCheckBox(tr("固定帧率(较低帧率的源也按此帧率输出)"), grpVideo);
    chkFixedFrameRate->setObjectName("chkFixedFrameRate");
    chkFixedFrameRate->setToolTip(tr("不勾选时帧率为上限,帧率较低的源保持自己的帧率"));
    video->addRow(chkFixedFrameRate);
    groups->addWidget(grpAudio, 1);
    groups->addWidget(grpVideo, 1);
    layout->addLayout(groups);
    chkSmartCopy = new QCheckBox(tr("已符合要求的流直接复制,不重新编码"), this);
    chkSmartCopy->setObjectName("chkSmartCopy");
    chkSmartCopy->setToolTip(tr("源文件的视频或音频流已是此格式的编码、画面尺寸和帧率(或采样率和声道),"
                                "且码率不高于此格式时,原样复制该流"));
    layout->addWidget(chkSmartCopy);
    layout->addStretch();

    // Picking a size from the list replaces a size of the profile's own; connected first, so the
    // write that follows takes the picked size.
    connect(cbbFrameSize, &QComboBox::currentIndexChanged, this, [this] {
        // loading_ keeps LoadProfile's own setCurrentIndex from clearing the flag it has just set.
        if (!loading_ && own_frame_size_) {
            own_frame_size_ = false;
            lblFrameSizeNote->setVisible(false);
        }
    });
    // Changed ignores these while loading_ is set or no profile is loaded.
    for (QComboBox* box : {cbbFormat, cbbSampleRate, cbbAudioEncoder, cbbChannels, cbbAudioBitrate,
                           cbbLoudness, cbbFrameSize, cbbVideoEncoder, cbbFrameRate, cbbVideoBitrate})
        connect(box, &QComboBox::currentIndexChanged, this, &TFrameProfile::Changed);
    connect(cbbRateControl, &QComboBox::currentIndexChanged, this, &TFrameProfile::Changed);
    connect(spnQuality, &QSpinBox::valueChanged, this, &TFrameProfile::Changed);
    connect(spnTargetSize, &QDoubleSpinBox::valueChanged, this, &TFrameProfile::Changed);
    connect(chkFitInside, &QCheckBox::toggled, this, &TFrameProfile::Changed);
    connect(cbbPictureShape, &QComboBox::currentIndexChanged, this, &TFrameProfile::Changed);
    connect(chkFixedFrameRate, &QCheckBox::toggled, this, &TFrameProfile::Changed);
    connect(chkSmartCopy, &QCheckBox::toggled, this, &TFrameProfile::Changed);
    connect(edtExtension, &QLineEdit::textChanged, this, &TFrameProfile::Changed);
    // Kept apart from Changed so DescriptionChanged carries the text as typed (untrimmed), before
    // Edited; the description has no bearing on the rate controls, so they are not updated here.
    connect(edtDescript, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (loading_ || profile_ == nullptr)
            return;
        ApplyToProfile();
        emit DescriptionChanged(text);
        emit Edited();
    });
    // Starts empty and disabled until a profile is loaded.
    LoadProfile(nullptr);
}

// ApplyToProfile writes every control, not only the one that changed; UpdateRateControls follows
// because a new encoder or mode changes which rate controls are open.
void TFrameProfile::Changed() {
    if (!loading_ && profile_ != nullptr) {
        ApplyToProfile();
        UpdateRateControls();
        emit Edited();
    }
}

// Example: an encoder that takes quality with rcTargetSize enables the mode box and the target
// size, disabling the bit rate box; an encoder without quality disables the mode box and the
// target size. by_quality does not check can, so it follows EncodesByQuality alone.
void TFrameProfile::UpdateRateControls() {
    const auto* v = qobject_cast<const TAVCustomVideoProfile*>(profile_);
    const bool can = v != nullptr && TAVCustomVideoProfile::EncoderTakesQuality(v->VideoEncoder());
    const bool by_quality = v != nullptr && v->EncodesByQuality();
    const bool by_size = can && v->RateControl() == TAVCustomVideoProfile::rcTargetSize;
    cbbRateControl->setEnabled(can);
    spnQuality->setEnabled(by_quality);
    spnTargetSize->setEnabled(by_size);
    cbbVideoBitrate->setEnabled(v != nullptr && !by_quality && !by_size);
    chkFitInside->setEnabled(v != nullptr);
    // Picture shape is closed while fit inside is ticked.
    cbbPictureShape->setEnabled(v != nullptr && !v->FitInside());
    // A rate to hold to: "as the source" has none.
    chkFixedFrameRate->setEnabled(v != nullptr && v->FrameRate() != TAVCustomVideoProfile::rOriginal);
}

// loading_ is set first and cleared only on the last line, with no return in between, so signals
// fired during the load are ignored and the flag is always reset.
void TFrameProfile::LoadProfile(TAVCustomAudioProfile* profile) {
    loading_ = true;
    profile_ = profile;
    auto* video_profile = qobject_cast<TAVCustomVideoProfile*>(profile);
    // The video boxes go to -1 first so a video profile's values do not linger when an audio-only
    // profile is loaded.
    for (QComboBox* box : {cbbFrameSize, cbbVideoEncoder, cbbFrameRate, cbbVideoBitrate}) {
        box->setCurrentIndex(-1);
        box->setEnabled(video_profile != nullptr);
    }
    // Example: fsOriginal with 720 by 0 is a size of the profile's own and the note reads "720x自动
    // 不在列表中，保持不变"; fsOriginal with 0 by 0 is the list's plain Original entry. The placeholder
    // shows that size while the box is at -1.
    own_frame_size_ = video_profile != nullptr &&
                      video_profile->FrameSize() == TAVCustomVideoProfile::fsOriginal &&
                      (video_profile->FrameWidth() != 0 || video_profile->FrameHeight() != 0);
    lblFrameSizeNote->setVisible(own_frame_size_);
    {
        const QString size = own_frame_size_
                                 ? QStringLiteral("%1x%2").arg(SideText(video_profile->FrameWidth()),
                                                               SideText(video_profile->FrameHeight()))
                                 : QString();
        lblFrameSizeNote->setText(own_frame_size_ ? tr("%1 不在列表中，保持不变").arg(size) : QString());
        lblFrameSizeNote->setToolTip(
            own_frame_size_ ? tr("此格式的画面尺寸 %1 不在列表中，保持不变；在列表中选择尺寸会替换它"
                                 "（选“Original”则保持源的尺寸）。")
                                  .arg(size)
                            : QString());
        cbbFrameSize->setPlaceholderText(size);
    }
    if (video_profile != nullptr) {
        // A size of the profile's own shows as no choice rather than as "Original", which it is not.
        cbbFrameSize->setCurrentIndex(own_frame_size_ ? -1 : static_cast<int>(video_profile->FrameSize()));
        cbbVideoEncoder->setCurrentIndex(static_cast<int>(video_profile->VideoEncoder()));
        cbbFrameRate->setCurrentIndex(static_cast<int>(video_profile->FrameRate()));
        // Matched by text; a rate that is not listed leaves the box at -1 and ApplyToProfile keeps
        // it.
        cbbVideoBitrate->setCurrentIndex(
            cbbVideoBitrate->findText(QString::number(video_profile->VideoBitrate())));
    }
    // 1 when encoding by quality; 2 only for rcTargetSize on an encoder that takes quality;
    // otherwise 0. So a target size on an encoder without quality shows as by bit rate, and -1
    // means no video profile.
    int rate_control = -1;
    if (video_profile != nullptr)
        rate_control = video_profile->EncodesByQuality() ? 1
                       : video_profile->RateControl() == TAVCustomVideoProfile::rcTargetSize &&
                               TAVCustomVideoProfile::EncoderTakesQuality(video_profile->VideoEncoder())
                           ? 2
                           : 0;
    cbbRateControl->setCurrentIndex(rate_control);
    spnQuality->setValue(video_profile == nullptr ? 0 : video_profile->Quality());
    spnTargetSize->setValue(
        video_profile == nullptr || video_profile->TargetSize() <= 0 ? 25 : video_profile->TargetSize());
    chkFitInside->setChecked(video_profile != nullptr && video_profile->FitInside());
    cbbPictureShape->setCurrentIndex(
        video_profile == nullptr ? -1 : static_cast<int>(video_profile->PictureShape()));
    chkFixedFrameRate->setChecked(video_profile != nullptr && video_profile->FixedFrameRate());
    // Runs before the audio fields are filled, since it reads only the video profile.
    UpdateRateControls();
    if (profile != nullptr) {
        cbbAudioEncoder->setCurrentIndex(static_cast<int>(profile->AudioEncoder()));
        cbbChannels->setCurrentIndex(static_cast<int>(profile->AudioChannels()));
        cbbAudioBitrate->setCurrentIndex(cbbAudioBitrate->findText(QString::number(profile->AudioBitrate())));
        cbbSampleRate->setCurrentIndex(cbbSampleRate->findText(QString::number(profile->SampleRate())));
        edtDescript->setText(profile->Description());
        edtExtension->setText(profile->Extension());
        cbbFormat->setCurrentIndex(static_cast<int>(profile->Format()));
        // A level of the user's own (written into the file by hand) shows no choice and is kept.
        cbbLoudness->setCurrentIndex(-1);
        // There is no break, but the values are distinct, so at most one index matches.
        for (int i = 0; i < static_cast<int>(std::size(kLoudnessChoices)); ++i)
            if (kLoudnessChoices[i] == profile->LoudnessTarget())
                cbbLoudness->setCurrentIndex(i);
        chkSmartCopy->setChecked(profile->SmartCopy());
    } else {
        for (QComboBox* box :
             {cbbAudioEncoder, cbbChannels, cbbAudioBitrate, cbbSampleRate, cbbFormat, cbbLoudness})
            box->setCurrentIndex(-1);
        edtDescript->clear();
        edtExtension->clear();
        chkSmartCopy->setChecked(false);
    }
    // The video boxes were enabled by type at the start of the load and the rate controls by
    // UpdateRateControls; this covers the rest.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtDescript, edtExtension, cbbFormat, cbbAudioEncoder, cbbChannels,
                                         cbbAudioBitrate, cbbSampleRate, cbbLoudness, chkSmartCopy})
        w->setEnabled(profile != nullptr);
    loading_ = false;
}

// Every control is written back: a combo at -1 leaves its field as it was, while the texts
// (trimmed) and check boxes are always written.
void TFrameProfile::ApplyToProfile() {
    TAVCustomAudioProfile* p = profile_;
    if (p == nullptr)
        return;
    if (cbbSampleRate->currentIndex() >= 0)
        p->SetSampleRate(cbbSampleRate->currentText().toInt());
    if (cbbAudioEncoder->currentIndex() >= 0)
        p->SetAudioEncoder(static_cast<TCustomAudioEncoder>(cbbAudioEncoder->currentIndex()));
    if (cbbChannels->currentIndex() >= 0)
        p->SetAudioChannels(static_cast<TCustomAudioChannels>(cbbChannels->currentIndex()));
    if (cbbAudioBitrate->currentIndex() >= 0)
        p->SetAudioBitrate(cbbAudioBitrate->currentText().toDouble());
    if (cbbFormat->currentIndex() >= 0)
        p->SetFormat(static_cast<TCustomAVFormat>(cbbFormat->currentIndex()));
    if (cbbLoudness->currentIndex() >= 0)
        p->SetLoudnessTarget(kLoudnessChoices[cbbLoudness->currentIndex()]);
    p->SetExtension(edtExtension->text().trimmed());
    p->SetDescription(edtDescript->text().trimmed());
    p->SetSmartCopy(chkSmartCopy->isChecked());
    if (auto* v = qobject_cast<TAVCustomVideoProfile*>(p)) {
        // own_frame_size_ keeps the profile's own size from being replaced; picking from the list
        // clears the flag first, through the connection made before Changed's.
        if (cbbFrameSize->currentIndex() >= 0 && !own_frame_size_) {
            const TFrameSize& size = FrameSizeTable.at(static_cast<size_t>(cbbFrameSize->currentIndex()));
            v->SetFrameWidth(size.Width);
            v->SetFrameHeight(size.Height);
        }
        if (cbbVideoEncoder->currentIndex() >= 0)
            v->SetVideoEncoder(static_cast<TCustomVideoEncoder>(cbbVideoEncoder->currentIndex()));
        if (cbbFrameRate->currentIndex() >= 0)
            v->SetFrameRate(static_cast<TCustomFrameRate>(cbbFrameRate->currentIndex()));
        if (cbbVideoBitrate->currentIndex() >= 0)
            v->SetVideoBitrate(cbbVideoBitrate->currentText().toInt());
        // The choice counts only where it is open: an encoder without quality keeps the mode
        // stored, which it encodes at a bit rate anyway.
        if (TAVCustomVideoProfile::EncoderTakesQuality(v->VideoEncoder()) &&
            cbbRateControl->currentIndex() >= 0)
            v->SetRateControl(cbbRateControl->currentIndex() == 1   ? TAVCustomVideoProfile::rcQuality
                              : cbbRateControl->currentIndex() == 2 ? TAVCustomVideoProfile::rcTargetSize
                                                                    : TAVCustomVideoProfile::rcBitrate);
        // Always stored, so the quality survives a switch to another mode and back.
        v->SetQuality(spnQuality->value());
        // Reads the mode just written, so the target size is stored only in target-size mode and
        // other modes keep the profile's earlier target.
        if (v->RateControl() == TAVCustomVideoProfile::rcTargetSize)
            v->SetTargetSize(spnTargetSize->value());
        v->SetFitInside(chkFitInside->isChecked());
        if (cbbPictureShape->currentIndex() >= 0)
            v->SetPictureShape(
                static_cast<TAVCustomVideoProfile::TPictureShape>(cbbPictureShape->currentIndex()));
        v->SetFixedFrameRate(chkFixedFrameRate->isChecked());
    }
}

} // namespace vc::gui
