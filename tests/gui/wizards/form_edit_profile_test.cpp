// The profile editor: what it lists, how edits reach the profiles, and Profiles.ini.
#include "wizard_fixture.h"

#include "engine/converter/converter.h"
#include "engine/options/convert_options.h"
#include "gui/wizards/form_edit_profile.h"
#include "gui/wizards/form_new_conversion.h"
#include "gui/wizards/frame_profile.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/profile.h"
#include "model/profiles/user_profiles.h"
#include "model/settings/conversion_settings.h"
#include "platform/translations.h"
#include "support/recording_message_sink.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace vc::test {
namespace {

using gui::TFormEditProfile;

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

using ProfileEditor = WizardTest;

TEST_F(ProfileEditor, ListsEditableProfilesByCategoryWithoutImages) {
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    EXPECT_FALSE(Texts(editor.lstCategory).contains("Images"));
    EXPECT_EQ(editor.lstCategory->count(), catalogue_->Categories().size() - 1);

    editor.OpenOnProfile(catalogue_->FindProfile("AAC Audio"));
    EXPECT_EQ(editor.lstCategory->currentItem()->text(), "音频");
    EXPECT_EQ(editor.lstProfile->count(), 8);
    EXPECT_EQ(editor.lstProfile->currentItem()->text(), "AAC Audio");
    for (QComboBox* video : {editor.FrameProfile->cbbFrameSize, editor.FrameProfile->cbbVideoEncoder,
                             editor.FrameProfile->cbbFrameRate, editor.FrameProfile->cbbVideoBitrate}) {
        EXPECT_FALSE(video->isEnabled());
        EXPECT_EQ(video->currentIndex(), -1);
    }
    EXPECT_EQ(editor.FrameProfile->cbbAudioBitrate->currentText(), "128");

    // Target profiles are not editable: "VCD" lists one profile, "DV" none.
    editor.lstCategory->setCurrentItem(editor.lstCategory->findItems("VCD", Qt::MatchExactly).first());
    EXPECT_EQ(Texts(editor.lstProfile), QStringList{"VOB MPEG2 PS Format (*.vob)"});
    editor.lstCategory->setCurrentItem(editor.lstCategory->findItems("DV", Qt::MatchExactly).first());
    EXPECT_EQ(editor.lstProfile->count(), 0);
}

// The editor names the built-in categories as the wizards do, and files a new profile under the
// stored name, whatever the interface's language.
TEST_F(ProfileEditor, BuiltInCategoriesAreShownTranslatedAndFiledByTheirStoredNames) {
    ASSERT_TRUE(i18n::InstallTranslations(*QCoreApplication::instance(), "en"));
    {
        TFormEditProfile editor(*catalogue_, UserProfilesPath());
        EXPECT_TRUE(Texts(editor.lstCategory).contains("Audio"));
        EXPECT_FALSE(Texts(editor.lstCategory).contains("音频"));
        editor.OpenOnProfile(catalogue_->FindProfile("AAC Audio"));
        ASSERT_NE(editor.lstCategory->currentItem(), nullptr);
        EXPECT_EQ(editor.lstCategory->currentItem()->text(), "Audio");
        EXPECT_EQ(editor.lstProfile->count(), 8);
        editor.actNewAudio->trigger();
        ASSERT_NE(editor.CurrentProfile(), nullptr);
        EXPECT_EQ(editor.CurrentProfile()->Category(), "音频");
    }
    ASSERT_TRUE(i18n::InstallTranslations(*QCoreApplication::instance(), "zh"));
}

// Gphone's stored size is 320 wide with a height of 0, and no item in the frame-size list matches
// it. The test checks that the editor keeps this size through other edits and shows it in a note.
// The size is dropped only when the user picks a list item.
TEST_F(ProfileEditor, ASizeOutsideTheListIsKeptAndSaidUntilASizeIsPicked) {
    auto* gphone =
        qobject_cast<TAVCustomVideoProfile*>(catalogue_->FindProfile("Gphone H.264/MPEG4 AVC Video (*.mp4)"));
    ASSERT_NE(gphone, nullptr);
    ASSERT_EQ(gphone->FrameWidth(), 320);
    ASSERT_EQ(gphone->FrameHeight(), 0);
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    // The note label's isVisible() can only be true once the window itself is shown, so the dialog
    // is shown before any visibility checks.
    editor.show();
    editor.OpenOnProfile(gphone);
    gui::TFrameProfile* frame = editor.FrameProfile;
    // Because no list item matches 320x0, no item is selected. The note label spells out the kept
    // size instead.
    EXPECT_EQ(frame->cbbFrameSize->currentIndex(), -1);
    EXPECT_TRUE(frame->lblFrameSizeNote->isVisible());
    EXPECT_TRUE(frame->lblFrameSizeNote->text().contains("320x自动"))
        << frame->lblFrameSizeNote->text().toStdString();
    // Another change keeps the size.
    frame->cbbAudioEncoder->setCurrentText("MP3");
    // Changing the audio encoder writes only that field. The unlisted frame size survives
    // untouched.
    EXPECT_EQ(gphone->AudioEncoder(), TAVCustomAudioProfile::MP3);
    EXPECT_EQ(gphone->FrameWidth(), 320);
    EXPECT_EQ(gphone->FrameHeight(), 0);
    // A size from the list replaces it, "Original" too.
    frame->cbbFrameSize->setCurrentText("Original");
    // Picking "Original" stores 0 by 0, which replaces the 320 by 0 that was kept before.
    EXPECT_EQ(gphone->FrameWidth(), 0);
    EXPECT_EQ(gphone->FrameHeight(), 0);
    EXPECT_FALSE(frame->lblFrameSizeNote->isVisible());
    // A profile of a listed size shows it and no note.
    editor.OpenOnProfile(gphone);
    EXPECT_EQ(frame->cbbFrameSize->currentText(), "Original");
    EXPECT_FALSE(frame->lblFrameSizeNote->isVisible());

    // The description as typed names the list item; the profile keeps it trimmed.
    editor.FrameProfile->edtDescript->setText(" Gphone MP3 ");
    EXPECT_EQ(editor.lstProfile->currentItem()->text(), " Gphone MP3 ");
    EXPECT_EQ(gphone->Description(), "Gphone MP3");
}

// VCD holds one editable profile, the VOB one. Deleting it first asks for confirmation, then
// empties the list and removes the profile from the shared catalogue that the wizards read.
TEST_F(ProfileEditor, DeletingTheLastProfileOfACategoryLeavesNoneAndTheWizardCopes) {
    TAVProfile* vob = catalogue_->FindProfile("VOB MPEG2 PS Format (*.vob)");
    ASSERT_NE(vob, nullptr);
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    editor.OpenOnProfile(vob);
    {
        // This sink answers the confirmation with false. The deletion is declined, and the one
        // profile stays listed.
        RecordingMessageSink no(false);
        // The sink goes out of scope at the closing brace, so the later sink is the only one
        // answering the next question.
        editor.DeleteProfile();
        EXPECT_TRUE(no.Contains("Are you sure to delete the profile?"));
        EXPECT_EQ(editor.lstProfile->count(), 1);
    }
    // This sink answers yes and stays in scope to the end of the test.
    RecordingMessageSink yes(true);
    editor.DeleteProfile();
    EXPECT_EQ(editor.lstProfile->count(), 0);
    // With the category empty, the editor has no current profile. Edits to the frame afterwards
    // have nowhere to land.
    EXPECT_EQ(editor.CurrentProfile(), nullptr);
    EXPECT_EQ(catalogue_->FindProfile("VOB MPEG2 PS Format (*.vob)"), nullptr);
    editor.FrameProfile->cbbAudioEncoder->setCurrentIndex(1); // writes into nothing

    // The wizard shows what the editor handed back: nothing, so its list is rebuilt without it.
    gui::TFormNewConversion form(context_);
    form.Chooser->cbbCategory->setCurrentIndex(form.Chooser->cbbCategory->findText("VCD"));
    // A null edited profile makes the chooser rebuild its VCD list from the catalogue. The deleted
    // entry is gone, and the selection falls back to the first row.
    form.Chooser->ShowEditedProfile(nullptr);
    EXPECT_EQ(form.Chooser->cbbProfile->findText("VOB MPEG2 PS Format (*.vob)"), -1);
    EXPECT_EQ(form.Chooser->cbbProfile->currentIndex(), 0);
}

// Bit rate or quality: the choice is open for encoders with a constant rate factor, and the
// controls of the mode not chosen are closed.
TEST_F(ProfileEditor, QualityModeChoosesTheFactorInsteadOfTheBitRate) {
    // This profile opens in quality mode, and its fit-inside box is ticked. Both facts are checked
    // below before the test edits them.
    auto* hevc = qobject_cast<TAVCustomVideoProfile*>(
        catalogue_->FindProfile("H.265/HEVC MP4 - Quality, up to 720p (*.mp4)"));
    ASSERT_NE(hevc, nullptr);
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    editor.OpenOnProfile(hevc);
    gui::TFrameProfile& frame = *editor.FrameProfile;
    // In the rate-control combo, index 0 is bit rate and index 1 is quality, as the rcBitrate
    // check below shows. Index 2 is the fit-a-size mode of the next test.
    EXPECT_EQ(frame.cbbRateControl->currentIndex(), 1);
    EXPECT_EQ(frame.spnQuality->value(), 26);
    EXPECT_TRUE(frame.spnQuality->isEnabled());
    EXPECT_FALSE(frame.cbbVideoBitrate->isEnabled());
    EXPECT_TRUE(frame.chkFitInside->isChecked());

    frame.spnQuality->setValue(30);
    EXPECT_EQ(hevc->Quality(), 30);
    frame.chkFitInside->setChecked(false);
    EXPECT_FALSE(hevc->FitInside());
    // Switching to bit rate writes rcBitrate into the profile. It also swaps which control is
    // enabled: the bit-rate combo opens and the quality spin box closes.
    frame.cbbRateControl->setCurrentIndex(0);
    EXPECT_EQ(hevc->RateControl(), TAVCustomVideoProfile::rcBitrate);
    EXPECT_FALSE(frame.spnQuality->isEnabled());
    EXPECT_TRUE(frame.cbbVideoBitrate->isEnabled());
    // Quality is chosen again first. This shows that the encoder change below closes the choice
    // even while quality mode is selected.
    frame.cbbRateControl->setCurrentIndex(1);
    // An encoder without a factor encodes at the bit rate: the choice closes.
    frame.cbbVideoEncoder->setCurrentText("MPEG4");
    EXPECT_FALSE(frame.cbbRateControl->isEnabled());
    EXPECT_FALSE(frame.spnQuality->isEnabled());
    EXPECT_TRUE(frame.cbbVideoBitrate->isEnabled());
    // After switching to MPEG4, the profile reports that it no longer encodes by quality.
    EXPECT_FALSE(hevc->EncodesByQuality());

    // Smart copy is the profile's, audio or video; on for today's profiles, off for the classic.
    EXPECT_TRUE(frame.chkSmartCopy->isChecked());
    frame.chkSmartCopy->setChecked(false);
    EXPECT_FALSE(hevc->SmartCopy());
    auto* classic = qobject_cast<TAVCustomAudioProfile*>(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
    ASSERT_NE(classic, nullptr);
    // The same frame widgets are refilled for each profile opened. This is why the frame reference
    // taken earlier still works here.
    editor.OpenOnProfile(classic);
    EXPECT_FALSE(frame.chkSmartCopy->isChecked());
    frame.chkSmartCopy->setChecked(true);
    EXPECT_TRUE(classic->SmartCopy());

    // For an audio-only profile, smart copy stays open. The three video-only controls are
    // disabled.
    editor.OpenOnProfile(catalogue_->FindProfile("Opus Audio (*.opus)"));
    EXPECT_TRUE(frame.chkSmartCopy->isEnabled());
    for (QWidget* video :
         std::initializer_list<QWidget*>{frame.cbbRateControl, frame.spnQuality, frame.chkFitInside})
        EXPECT_FALSE(video->isEnabled());
}

// A size to fit and the loudness: the editor shows and writes both, and opens the size only in
// that mode.
TEST_F(ProfileEditor, TargetSizeModeAndLoudnessAreEdited) {
    // The profile's name says 25 MB, and it opens in mode index 2, with 25 in the target-size box.
    auto* fit = qobject_cast<TAVCustomVideoProfile*>(
        catalogue_->FindProfile("H.264 MP4 - Fit 25 MB, up to 720p (*.mp4)"));
    ASSERT_NE(fit, nullptr);
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    editor.OpenOnProfile(fit);
    gui::TFrameProfile& frame = *editor.FrameProfile;
    EXPECT_EQ(frame.cbbRateControl->currentIndex(), 2);
    EXPECT_EQ(frame.spnTargetSize->value(), 25);
    EXPECT_TRUE(frame.spnTargetSize->isEnabled());
    EXPECT_FALSE(frame.cbbVideoBitrate->isEnabled());
    // Loudness index 0 is this profile's setting. Index 2 below writes -23 as the loudness target.
    EXPECT_EQ(frame.cbbLoudness->currentIndex(), 0);

    frame.spnTargetSize->setValue(8);
    EXPECT_EQ(fit->TargetSize(), 8);
    frame.cbbLoudness->setCurrentIndex(2);
    EXPECT_EQ(fit->LoudnessTarget(), -23);
    // Leaving the size mode closes the target-size box and opens the bit-rate combo. The 8 written
    // before is not checked after this.
    frame.cbbRateControl->setCurrentIndex(0);
    EXPECT_EQ(fit->RateControl(), TAVCustomVideoProfile::rcBitrate);
    EXPECT_FALSE(frame.spnTargetSize->isEnabled());
    EXPECT_TRUE(frame.cbbVideoBitrate->isEnabled());

    editor.OpenOnProfile(catalogue_->FindProfile("Opus Audio (*.opus)"));
    EXPECT_TRUE(frame.cbbLoudness->isEnabled()); // sound only: still normalised
    EXPECT_FALSE(frame.spnTargetSize->isEnabled());
}

// Closing with changes that are not in the file asks: go on editing, close without saving, or
// save and close. Closing without changes asks nothing.
TEST_F(ProfileEditor, ClosingWithUnsavedChangesAsksFirst) {
    const QString path = UserProfilesPath();
    // The file is removed first, so QFile::exists tells whether the editor itself wrote it.
    QFile::remove(path);
    // The editor's reject() is made to raise the question box, and the named button is clicked by
    // its object name. When no changes are pending, no box comes up and the helper returns false,
    // as the first block shows.
    auto answer = [](TFormEditProfile& editor, const char* button) {
        return AnswerModal<QMessageBox>([&] { editor.reject(); },
                                        [&](QMessageBox* box) {
                                            auto* b = box->findChild<QPushButton*>(button);
                                            ASSERT_NE(b, nullptr) << button;
                                            b->click();
                                        });
    };
    {
        // The first block has no edits, so the editor closes at once without asking.
        TFormEditProfile editor(*catalogue_, path);
        editor.show();
        editor.OpenOnProfile(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
        EXPECT_FALSE(editor.Unsaved()); // showing a profile changes nothing
        EXPECT_FALSE(answer(editor, "btnKeepEditing"));
        EXPECT_FALSE(editor.isVisible());
    }
    {
        TFormEditProfile editor(*catalogue_, path);
        editor.show();
        editor.OpenOnProfile(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
        // Changing the audio bit rate from the profile's value is enough to mark the editor
        // unsaved.
        editor.FrameProfile->cbbAudioBitrate->setCurrentText("96");
        ASSERT_TRUE(editor.Unsaved());
        EXPECT_TRUE(answer(editor, "btnKeepEditing"));
        EXPECT_TRUE(editor.isVisible());
        // "Don't save" closes the dialog as rejected. Profiles.ini is never written, so the file
        // stays absent.
        EXPECT_TRUE(answer(editor, "btnDontSave"));
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(editor.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        TFormEditProfile editor(*catalogue_, path);
        editor.show();
        editor.OpenOnProfile(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
        // Creating a profile counts as an unsaved change, just like editing a field.
        editor.actNewAudio->trigger();
        ASSERT_TRUE(editor.Unsaved());
        // "Save" writes the file, accepts the dialog and clears the unsaved state.
        EXPECT_TRUE(answer(editor, "btnSave"));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_FALSE(editor.Unsaved());
    }
}

// The picture's shape is the profile's choice unless the frame size is a box, and a rate is held
// to only where the profile has one; both reach the conversion's options.
TEST_F(ProfileEditor, PictureShapeAndFixedFrameRateAreEditedWhereTheyApply) {
    // This is the same quality profile as before, with fit-inside ticked. While fit-inside is on,
    // the shape combo stays closed.
    auto* hevc = qobject_cast<TAVCustomVideoProfile*>(
        catalogue_->FindProfile("H.265/HEVC MP4 - Quality, up to 720p (*.mp4)"));
    ASSERT_NE(hevc, nullptr);
    TFormEditProfile editor(*catalogue_, UserProfilesPath());
    editor.OpenOnProfile(hevc);
    gui::TFrameProfile& frame = *editor.FrameProfile;
    EXPECT_EQ(frame.cbbPictureShape->currentIndex(), 0);
    EXPECT_FALSE(frame.cbbPictureShape->isEnabled());   // a box: the shape is kept, no bars
    EXPECT_FALSE(frame.chkFixedFrameRate->isEnabled()); // the source's own rate

    // Unticking fit-inside is what opens the shape choice.
    frame.chkFitInside->setChecked(false);
    ASSERT_TRUE(frame.cbbPictureShape->isEnabled());
    frame.cbbPictureShape->setCurrentIndex(1);
    EXPECT_EQ(hevc->PictureShape(), TAVCustomVideoProfile::shapeAnamorphic);
    // A rate of 25 gives the profile a rate of its own. Only then can "fixed frame rate" be
    // ticked.
    frame.cbbFrameRate->setCurrentText("25");
    ASSERT_TRUE(frame.chkFixedFrameRate->isEnabled());
    frame.chkFixedFrameRate->setChecked(true);
    EXPECT_TRUE(hevc->FixedFrameRate());

    TAVConvertOptions options;
    // Apply copies the profile's choices into the conversion options. Index 1 arrives there as
    // psAnamorphic.
    ASSERT_TRUE(hevc->Apply(&options));
    EXPECT_EQ(options.VideoOptions()->PictureShape(), TVideoOptions::psAnamorphic);
    EXPECT_TRUE(options.VideoOptions()->FixedFrameRate());
    // Shape index 2 maps to psStretch, as the round-trip test shows. Here fit-inside is ticked
    // again, so Apply yields psFitInside instead.
    frame.cbbPictureShape->setCurrentIndex(2);
    frame.chkFitInside->setChecked(true); // the box wins over the shape chosen
    ASSERT_TRUE(hevc->Apply(&options));
    EXPECT_EQ(options.VideoOptions()->PictureShape(), TVideoOptions::psFitInside);

    // Another profile shows its own choices.
    editor.OpenOnProfile(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
    // The MPEG-4 profile shows its own shape, index 0, and an unticked fixed rate. Nothing carries
    // over from the HEVC profile's settings.
    EXPECT_EQ(frame.cbbPictureShape->currentIndex(), 0);
    EXPECT_FALSE(frame.chkFixedFrameRate->isChecked());
    editor.OpenOnProfile(catalogue_->FindProfile("Opus Audio (*.opus)"));
    EXPECT_FALSE(frame.cbbPictureShape->isEnabled());
    EXPECT_FALSE(frame.chkFixedFrameRate->isEnabled());
}

// A new video profile is created in MP4 and edited. The test then saves it to Profiles.ini, reads
// it back into a fresh catalogue, and converts a real file with it through the conversion wizard.
TEST_F(ProfileEditor, NewVideoProfileRoundTripsThroughTheFileAndConverts) {
    const QString path = UserProfilesPath();
    // The file is removed first, so its existence proves that actSave wrote it.
    QFile::remove(path);
    TFormEditProfile editor(*catalogue_, path);
    editor.OpenOnProfile(catalogue_->FindProfile("MPEG-4 Video (*.mp4)"));
    // The count is taken before creation. Adding the new profile must raise it by exactly one.
    const int before = static_cast<int>(catalogue_->ProfilesInCategory("MP4").size());
    // The new profile goes into the category on show, MP4, under the default description checked
    // below.
    editor.actNewVideo->trigger();
    auto* created = qobject_cast<TAVCustomVideoProfile*>(editor.CurrentProfile());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Description(), "New Video Profile");
    EXPECT_EQ(created->Category(), "MP4");
    EXPECT_EQ(editor.lstProfile->currentItem()->text(), "New Video Profile");

    gui::TFrameProfile& frame = *editor.FrameProfile;
    frame.edtDescript->setText("Wizard Test MP4");
    frame.cbbFormat->setCurrentText("MP4");
    frame.edtExtension->setText(".mp4");
    frame.cbbSampleRate->setCurrentText("44100");
    frame.cbbAudioEncoder->setCurrentText("AAC");
    frame.cbbChannels->setCurrentText("stereo");
    frame.cbbAudioBitrate->setCurrentText("96");
    // The frame-size item is found by its "qvga" prefix, because the full item text carries more.
    // It gives 320 by 240, as the width check and the ffprobe check at the end show.
    frame.cbbFrameSize->setCurrentIndex(frame.cbbFrameSize->findText("qvga", Qt::MatchStartsWith));
    frame.cbbVideoEncoder->setCurrentText("H264");
    frame.cbbFrameRate->setCurrentText("25");
    frame.cbbVideoBitrate->setCurrentText("512");
    frame.cbbPictureShape->setCurrentIndex(2);
    frame.chkFixedFrameRate->setChecked(true);
    EXPECT_EQ(created->FrameWidth(), 320);
    EXPECT_EQ(created->VideoBitrate(), 512);
    // At the end of its category in the wizards at once; in the file only after "保存退出".
    EXPECT_EQ(catalogue_->ProfilesInCategory("MP4").back(), created);
    EXPECT_EQ(static_cast<int>(catalogue_->ProfilesInCategory("MP4").size()), before + 1);
    EXPECT_FALSE(QFile::exists(path));
    editor.actSave->trigger();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_TRUE(QFile::exists(path));

    // The file read into a fresh catalogue gives the same profile.
    const std::unique_ptr<TAVProfileList> reread = LoadCatalogue(path);
    auto* loaded = qobject_cast<TAVCustomVideoProfile*>(reread->FindProfile("Wizard Test MP4"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(DiffProperties(*created, *loaded), QStringList());

    // Chosen in the wizard (the last of its category) it converts.
    gui::TFormNewConversion form(context_);
    form.show();
    form.SetSource(QFileInfo(QString::fromStdString(Media("h264_aac.mp4").string())).canonicalFilePath());
    form.Chooser->cbbCategory->setCurrentIndex(form.Chooser->cbbCategory->findText("MP4"));
    // The new profile is the last of its category, so the last row selects it.
    form.Chooser->cbbProfile->setCurrentIndex(form.Chooser->cbbProfile->count() - 1);
    ASSERT_EQ(form.CurrentProfile(), created);
    EXPECT_TRUE(form.Chooser->btnEditProfile->isEnabled());
    // This makes Finish's enabled state current before the click. Clicking a disabled button does
    // nothing.
    form.UpdateEnabling();
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const std::unique_ptr<TConversionSettings> request = form.GetConversionSettings();
    EXPECT_EQ(request->Profile(), "Wizard Test MP4");
    // Shape index 2 set in the editor arrives in the request as psStretch, and the fixed rate
    // arrives ticked.
    EXPECT_EQ(request->ConvertOptions()->VideoOptions()->PictureShape(), TVideoOptions::psStretch);
    EXPECT_TRUE(request->ConvertOptions()->VideoOptions()->FixedFrameRate());
    TAVConverter converter;
    converter.SetInputFiles(request->SourceFiles());
    converter.SetOutputFiles({request->TargetFile()});
    converter.SetConvertOptions(request->ConvertOptions());
    converter.Start(nullptr);
    // The converter gets up to 120000 ms, two minutes, to finish.
    ASSERT_TRUE(converter.WaitForIdle(120000));
    EXPECT_EQ(converter.LastError(), "");
    const std::string out = request->TargetFile().toStdString();
    EXPECT_EQ(ProbeStreams(out), (std::vector<std::string>{"video:h264", "audio:aac"}));
    // The probe reports the first video stream as 320 by 240, the qvga size chosen in the editor.
    EXPECT_EQ(Ffprobe(out, {"-select_streams", "v:0", "-show_entries", "stream=width,height"}), "320,240\n");
}

} // namespace
} // namespace vc::test
