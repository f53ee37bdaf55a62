#pragma once
// TFrameProfile: the editing panel of the profile editor. Every change of a control writes all
// controls that have a selection back into the shown profile at once.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vc {
class TAVCustomAudioProfile;
}

namespace vc::gui {

class TFrameProfile : public QWidget {
    Q_OBJECT
public:
    explicit TFrameProfile(QWidget* parent = nullptr);

    // Fills the controls from `profile` and shows it from now on; nullptr shows nothing and
    // writes nothing.
    void LoadProfile(TAVCustomAudioProfile* profile);
    TAVCustomAudioProfile* Profile() const { return profile_; }
    void ApplyToProfile();

    QLineEdit* edtDescript;
    QComboBox* cbbFormat;
    QLineEdit* edtExtension;
    QGroupBox* grpAudio;
    QComboBox* cbbSampleRate;
    QComboBox* cbbAudioEncoder;
    QComboBox* cbbChannels;
    QComboBox* cbbAudioBitrate;
    // The loudness the sound is normalised to: as it is, for sharing, for broadcast.
    QComboBox* cbbLoudness;
    QGroupBox* grpVideo;
    QComboBox* cbbFrameSize;
    QComboBox* cbbVideoEncoder;
    QComboBox* cbbFrameRate;
    QComboBox* cbbVideoBitrate;
    // Bit rate, quality or a target size: the choice is open for encoders that can encode by
    // quality.
    QComboBox* cbbRateControl;
    QSpinBox* spnQuality;
    QDoubleSpinBox* spnTargetSize; // megabytes
    QCheckBox* chkFitInside;
    // How the picture meets a frame of another shape; closed while the frame size is a box.
    QComboBox* cbbPictureShape;
    QCheckBox* chkFixedFrameRate;
    QCheckBox* chkSmartCopy;
    // Shown while the profile's own frame size, which the list does not hold, is kept.
    QLabel* lblFrameSizeNote;

signals:
    // The description as typed, after it was written into the profile.
    void DescriptionChanged(const QString& text);
    // The user changed a value of the shown profile (it was written into the profile).
    void Edited();

private:
    static QString SideText(int pixels);
    void Changed();
    // Opens the rate controls that apply to the shown profile.
    void UpdateRateControls();
    TAVCustomAudioProfile* profile_ = nullptr;
    bool loading_ = false;
    // The shown profile's frame size is not in the list: it stays until a size is picked.
    bool own_frame_size_ = false;
};

} // namespace vc::gui
