// The new-conversion wizard driven as a user drives it.
#include "wizard_fixture.h"

#include "engine/converter/converter.h"
#include "engine/options/convert_options.h"
#include "gui/preview/frame_preview.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/color_box.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/filter_page.h"
#include "gui/wizards/form_logo_filter.h"
#include "gui/wizards/form_new_conversion.h"
#include "gui/wizards/form_std_filter.h"
#include "gui/wizards/form_subtitle_filter.h"
#include "gui/wizards/form_text_filter.h"
#include "gui/wizards/frame_video_info.h"
#include "gui/wizards/media_file_filters.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/image_sequence.h"
#include "model/profiles/profile.h"
#include "model/settings/conversion_settings.h"
#include "platform/translations.h"
#include "support/gui_test.h"
#include "support/recording_message_sink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <limits>

namespace vc::test {
namespace {

using gui::TFormNewConversion;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QString MediaPath(const char* name) {
    return QFileInfo(QString::fromStdString(Media(name).string())).canonicalFilePath();
}

void SelectCategory(TFormNewConversion& form, const QString& category) {
    const int index = form.Chooser->cbbCategory->findText(category);
    ASSERT_GE(index, 0) << category.toStdString();
    form.Chooser->cbbCategory->setCurrentIndex(index);
}

void SelectProfile(TFormNewConversion& form, const QString& description) {
    const int index = form.Chooser->cbbProfile->findText(description);
    ASSERT_GE(index, 0) << description.toStdString();
    form.Chooser->cbbProfile->setCurrentIndex(index);
}

bool FinishEnabledSoon(TFormNewConversion& form) {
    QTest::qWait(400); // the enabling check runs every 300 ms
    return form.btnFinish->isEnabled();
}

using NewConversionWizard = WizardTest;

TEST_F(NewConversionWizard, FinishStaysDisabledUntilASourceIsChosenAndADroppedFileIsNotProbed) {
    TFormNewConversion form(context_);
    form.show();
    SelectCategory(form, "MP4");
    SelectProfile(form, "MPEG-4 Video (*.mp4)");
    EXPECT_FALSE(FinishEnabledSoon(form));
    EXPECT_FALSE(form.btnNext->isEnabled());

    // A handed-in file is taken as it is, even one the probe would refuse.
    const QString garbage = MediaPath("garbage.mp4");
    form.SetSource(garbage);
    EXPECT_EQ(form.edtSource->FileName(), garbage);
    EXPECT_EQ(form.edtSavePath->FileName(), root_folder_ + "/garbage.mp4");
    EXPECT_TRUE(FinishEnabledSoon(form));
    EXPECT_TRUE(form.btnNext->isEnabled());
}

// The file dialogs offer every common media file: "all media files" first, then each kind with
// the names its files carry in any letter case, and a file that is no media under none of them.
TEST(MediaFileFilters, OfferEveryCommonMediaFileUnderAllMediaAndItsKind) {
    const QStringList filters = gui::MediaFileFilters();
    ASSERT_GE(filters.size(), 6);
    EXPECT_TRUE(filters.first().startsWith("所有媒体文件 (")) << filters.first().toStdString();
    EXPECT_EQ(filters.last(), "所有文件 (*)");
    auto matches = [](const QString& filter, const QString& name) {
        const QString patterns = filter.section('(', 1).chopped(1);
        for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    auto kind_filter = [&](const QString& caption) {
        for (const QString& f : filters)
            if (f.startsWith(caption + " ("))
                return f;
        return QString();
    };
    struct Case {
        const char* name;
        const char* kind;
    };
    for (const Case c : {Case{"clip.webm", "视频文件"},
                         Case{"clip.mkv", "视频文件"},
                         Case{"clip.mts", "视频文件"},
                         Case{"CLIP.MTS", "视频文件"},
                         Case{"clip.m2ts", "视频文件"},
                         Case{"clip.ts", "视频文件"},
                         Case{"clip.ogv", "视频文件"},
                         Case{"clip.flv", "视频文件"},
                         Case{"clip.3gp", "视频文件"},
                         Case{"clip.mov", "视频文件"},
                         Case{"clip.mp4", "视频文件"},
                         Case{"clip.avi", "视频文件"},
                         Case{"clip.wmv", "视频文件"},
                         Case{"clip.mpg", "视频文件"},
                         Case{"clip.vob", "视频文件"},
                         Case{"clip.m4v", "视频文件"},
                         Case{"sound.wav", "音频文件"},
                         Case{"sound.flac", "音频文件"},
                         Case{"sound.opus", "音频文件"},
                         Case{"sound.m4a", "音频文件"},
                         Case{"sound.mp3", "音频文件"},
                         Case{"sound.ogg", "音频文件"},
                         Case{"sound.aac", "音频文件"},
                         Case{"sound.wma", "音频文件"},
                         Case{"sound.ac3", "音频文件"},
                         Case{"sound.mka", "音频文件"},
                         Case{"frame0001.png", "图片序列"},
                         Case{"IMG_0001.JPG", "图片序列"},
                         Case{"index.m3u8", "光盘文件与播放列表"},
                         Case{"00001.m2ts", "光盘文件与播放列表"}}) {
        EXPECT_TRUE(matches(filters.first(), c.name)) << c.name;
        const QString filter = kind_filter(c.kind);
        ASSERT_FALSE(filter.isEmpty()) << c.kind;
        EXPECT_TRUE(matches(filter, c.name)) << c.name << " under " << c.kind;
    }
    // A sound container's extension is not offered as a film, nor a film's as sound.
    EXPECT_FALSE(matches(kind_filter("视频文件"), "sound.m4a"));
    EXPECT_FALSE(matches(kind_filter("音频文件"), "clip.mp4"));
    for (const char* other : {"notes.txt", "clip.mp4.part", "setup.exe"})
        for (int i = 0; i + 1 < filters.size(); ++i)
            EXPECT_FALSE(matches(filters[i], other))
                << other << " under " << filters[i].left(20).toStdString();
}

TEST_F(NewConversionWizard, APickedFileThatIsNoMediaIsRefusedAndTheSourceStays) {
    RecordingMessageSink sink;
    ScriptedFileChooser chooser;
    TFormNewConversion form(context_);
    form.show();
    const QString good = MediaPath("h264_aac.mp4");
    chooser.Queue({good});
    form.edtSource->BrowseButton()->click();
    ASSERT_EQ(chooser.Questions().size(), 1u);
    // One file to open, offered under the media filters.
    EXPECT_EQ(chooser.Questions()[0].kind, gui::TFileQuestion::Kind::OpenFile);
    EXPECT_EQ(chooser.Questions()[0].filters, gui::MediaFileFilters());
    EXPECT_EQ(form.edtSource->FileName(), good);
    EXPECT_EQ(form.edtSavePath->FileName().isEmpty(), form.CurrentProfile() == nullptr);
    EXPECT_TRUE(sink.Messages().empty());

    for (const char* bad : {"garbage.mp4", "empty.mp4"}) {
        chooser.Queue({MediaPath(bad)});
        form.edtSource->BrowseButton()->click();
        EXPECT_EQ(form.edtSource->FileName(), good) << bad;
        // The message names the file and says what the media library found wrong with it.
        ASSERT_EQ(sink.Texts().size(), 1u) << bad;
        const std::string text = sink.Texts()[0];
        EXPECT_EQ(text.rfind("Invalid Video/Audio File\n", 0), 0u) << text;
        EXPECT_NE(text.find(MediaPath(bad).toStdString() + ": "), std::string::npos) << text;
        EXPECT_GT(text.size(), std::string("Invalid Video/Audio File\n").size() + MediaPath(bad).size() + 4)
            << text;
        sink.Clear();
    }
    // Cancelling changes nothing; the dialog opens at the current source.
    form.edtSource->BrowseButton()->click();
    EXPECT_EQ(chooser.Questions().back().start, good);
    EXPECT_EQ(form.edtSource->FileName(), good);
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_TRUE(form.isEnabled()); // the window takes input again after the probe
}

TEST_F(NewConversionWizard, NamingRetargetingAndCategoryChanges) {
    const int films = store_->NewCategory("Films", QString::fromStdString((dir_ / "Films").string()), 1);
    ASSERT_GT(films, 1);
    TFormNewConversion form(context_);
    form.show();
    // Nothing picked yet: the field names the root category, which receives such a task.
    // It is open to the user and shows the name in its normal colour, not as a greyed hint.
    EXPECT_EQ(form.FCategoryEdit->CategoryId(), 0);
    EXPECT_EQ(form.FCategoryEdit->CategoryName(), "");
    EXPECT_EQ(form.FCategoryEdit->currentText(), "默认分类");
    EXPECT_TRUE(form.FCategoryEdit->isEnabled());
    EXPECT_EQ(form.FCategoryEdit->CategoryPath(), root_folder_);

    // A profile change with an empty save path leaves it empty.
    SelectCategory(form, "AVI");
    SelectProfile(form, "DivX Video (*.avi)");
    EXPECT_EQ(form.edtSavePath->FileName(), "");

    form.SetSource(MediaPath("h264_aac.mp4"));
    EXPECT_EQ(form.edtSavePath->FileName(), root_folder_ + "/h264_aac.avi");

    // The second category change selects the first profile, and the extension follows it.
    SelectCategory(form, "MP4");
    EXPECT_EQ(form.Chooser->cbbProfile->currentIndex(), 0);
    EXPECT_EQ(form.edtSavePath->FileName(), root_folder_ + "/h264_aac.mp4");
    SelectCategory(form, "AVI");
    EXPECT_EQ(form.Chooser->cbbProfile->currentIndex(), 0);
    EXPECT_EQ(form.edtSavePath->FileName(), root_folder_ + "/h264_aac.avi");

    // The picker moves the target into the picked category's folder, keeping its name.
    PickCategory(form.FCategoryEdit, "Films");
    EXPECT_EQ(form.FCategoryEdit->CategoryId(), films);
    EXPECT_EQ(form.FCategoryEdit->CategoryName(), "Films");
    EXPECT_EQ(form.edtSavePath->FileName(),
              QString::fromStdString((dir_ / "Films").string()) + "/h264_aac.avi");

    // A folder the user typed stays when a category is picked and when the source changes; the
    // category still files the task. Typing the category's own folder again follows it once more.
    const QString own = QString::fromStdString((dir_ / "Mine").string());
    form.edtSavePath->Edit()->clear();
    QTest::keyClicks(form.edtSavePath->Edit(), own + "/clip.avi");
    PickCategory(form.FCategoryEdit, "默认分类");
    EXPECT_EQ(form.FCategoryEdit->CategoryId(), 1);
    EXPECT_EQ(form.edtSavePath->FileName(), own + "/clip.avi");
    form.SetSource(MediaPath("odd_size.mp4"));
    EXPECT_EQ(form.edtSavePath->FileName(), own + "/odd_size.avi");
    form.edtSavePath->Edit()->clear();
    QTest::keyClicks(form.edtSavePath->Edit(), root_folder_ + "/odd_size.avi");
    PickCategory(form.FCategoryEdit, "Films");
    EXPECT_EQ(form.edtSavePath->FileName(),
              QString::fromStdString((dir_ / "Films").string()) + "/odd_size.avi");

    // "XBox" profiles are listed under "Xbox"; the target frame shows the chosen profile.
    SelectCategory(form, "Xbox");
    EXPECT_GE(form.Chooser->cbbProfile->findText("Xbox360 HD H264 Video"), 0);
    SelectProfile(form, "Xbox360 HD H264 Video");
    EXPECT_EQ(form.FrameVideoInfoDst->lblFrameSize->text(), "1280x720");
    EXPECT_EQ(form.FrameVideoInfoDst->lblFrameRate->text(), "29.97");
    EXPECT_EQ(form.FrameVideoInfoDst->lblChannels->text(), "stereo");
    EXPECT_EQ(form.FrameVideoInfoDst->lblAudioBitrate->text(), "160");
    EXPECT_EQ(form.FrameVideoInfoDst->lblVideoBitrate->text(), "5000");
    // A profile that encodes by quality shows its factor where a bit rate would be.
    SelectCategory(form, "高画质MP4");
    SelectProfile(form, "H.265/HEVC MP4 - Quality, up to 720p (*.mp4)");
    EXPECT_EQ(form.FrameVideoInfoDst->lblVideoBitrate->text(), "质量 CRF 26");
    // A target profile shows nothing, neither video nor the audio of the profile before.
    SelectCategory(form, "VCD");
    SelectProfile(form, "VCD PAL (*.mpg)");
    EXPECT_EQ(form.FrameVideoInfoDst->lblFrameSize->text(), "");
    EXPECT_EQ(form.FrameVideoInfoDst->lblAudioEncoder->text(), "");
    EXPECT_FALSE(form.Chooser->btnEditProfile->isEnabled());
}

// What the source is stands beside the profile's values (probed off the GUI thread for a dropped
// file), with the output's size estimated from the profile's rates and the length the trim keeps.
TEST_F(NewConversionWizard, TheSourceIsDescribedBesideTheProfileWithTheEstimatedSize) {
    TFormNewConversion form(context_);
    form.show();
    const gui::TFrameVideoInfo* info = form.FrameVideoInfoDst;
    EXPECT_EQ(info->lblEstimate->text(), "估计输出大小: -");
    SelectCategory(form, "音频");
    SelectProfile(form, "MP3 Audio");          // 192 kbit/s
    form.SetSource(MediaPath("h264_aac.mp4")); // 5 s, 320x240 at 25 frames, AAC stereo 44.1 kHz
    ASSERT_TRUE(
        RunEventsUntil([&] { return info->lblSrcVEncoder->text() == "h264"; }, std::chrono::seconds(5)));
    EXPECT_EQ(info->lblSrcFrameSize->text(), "320x240");
    EXPECT_EQ(info->lblSrcFrameRate->text(), "25.00");
    EXPECT_EQ(info->lblSrcAudioEncoder->text(), "aac");
    EXPECT_EQ(info->lblSrcChannels->text(), "stereo");
    EXPECT_EQ(info->lblSrcSampleRate->text(), "44100");
    EXPECT_TRUE(info->lblSource->text().contains("0:00:05")) << info->lblSource->text().toStdString();
    EXPECT_TRUE(info->lblSource->text().contains("QuickTime / MOV")) << info->lblSource->text().toStdString();
    EXPECT_EQ(info->lblEstimate->text(), "估计输出大小: 120 KB");
    // A profile that encodes by quality is estimated from its rates, as a guess.
    SelectCategory(form, "高画质MP4");
    SelectProfile(form, "H.265/HEVC MP4 - Quality, up to 720p (*.mp4)"); // 3000 + 160 kbit/s
    EXPECT_EQ(info->lblEstimate->text(), "估计输出大小: 约 2.0 MB");

    // A request loaded again keeps its trim: 2 of the 5 seconds.
    TConversionSettings request;
    request.SetSourceFiles({MediaPath("h264_aac.mp4")});
    request.SetProfile("MP3 Audio");
    request.ConvertOptions()->SetStartTime(1'000'000);
    request.ConvertOptions()->SetRecordingTime(2'000'000);
    TFormNewConversion again(context_);
    again.LoadRequest(request);
    ASSERT_TRUE(RunEventsUntil([&] { return again.FrameVideoInfoDst->lblSrcVEncoder->text() == "h264"; },
                               std::chrono::seconds(5)));
    EXPECT_EQ(again.FrameVideoInfoDst->lblEstimate->text(), "估计输出大小: 48 KB");

    // No source, no description and no estimate.
    again.SetSource(QString());
    EXPECT_EQ(again.FrameVideoInfoDst->lblSrcVEncoder->text(), "");
    EXPECT_EQ(again.FrameVideoInfoDst->lblEstimate->text(), "估计输出大小: -");
}

// The built-in catalogue categories read in the interface's language; the stored names and a
// user's own names stay as they are.
TEST_F(NewConversionWizard, BuiltInCategoriesAreShownTranslatedAndKeepTheirStoredNames) {
    ASSERT_TRUE(i18n::InstallTranslations(*QCoreApplication::instance(), "en"));
    {
        TFormNewConversion form(context_);
        QComboBox* categories = form.Chooser->cbbCategory;
        struct Case {
            const char* stored;
            const char* shown;
        };
        for (const Case c : {Case{"视频", "Video"}, Case{"音频", "Audio"}, Case{"MP4", "MP4"}}) {
            const int index = categories->findData(QString::fromUtf8(c.stored));
            ASSERT_GE(index, 0) << c.stored;
            EXPECT_EQ(categories->itemText(index), QString::fromUtf8(c.shown)) << c.stored;
        }
        categories->setCurrentIndex(categories->findData(QStringLiteral("音频")));
        EXPECT_EQ(form.Chooser->CurrentCategory(), "音频");
        ASSERT_NE(form.CurrentProfile(), nullptr);
        EXPECT_EQ(form.CurrentProfile()->Category(), "音频");
    }
    ASSERT_TRUE(i18n::InstallTranslations(*QCoreApplication::instance(), "zh"));
}

TEST_F(NewConversionWizard, RememberedPositionsAndTheirSafeEnds) {
    {
        // A user who never chose gets an everyday MP4: H.264 and AAC.
        TFormNewConversion form(context_);
        EXPECT_EQ(form.Chooser->CurrentCategory(), "视频");
        ASSERT_NE(form.CurrentProfile(), nullptr);
        EXPECT_EQ(form.CurrentProfile()->Description(), "H.264/MPEG-4 AVC Video (*.mp4)");
        EXPECT_EQ(form.CurrentProfile()->Extension(), ".mp4");
        form.reject();
    }
    {
        TFormNewConversion form(context_);
        SelectCategory(form, "MP4");
        SelectProfile(form, "H.264/MPEG-4 AVC Video (*.mp4)");
        form.reject();
    }
    {
        TFormNewConversion form(context_);
        EXPECT_EQ(form.Chooser->cbbCategory->currentText(), "MP4");
        ASSERT_NE(form.CurrentProfile(), nullptr);
        EXPECT_EQ(form.CurrentProfile()->Description(), "H.264/MPEG-4 AVC Video (*.mp4)");
    }
    // A remembered profile position past the end of its category: nothing selected, no finish.
    QSettings("Velvox", "VideoConverter").setValue("Conversion/Profile", 99);
    {
        TFormNewConversion form(context_);
        form.show();
        form.SetSource(MediaPath("h264_aac.mp4"));
        EXPECT_EQ(form.CurrentProfile(), nullptr);
        EXPECT_FALSE(FinishEnabledSoon(form));
    }
    // A remembered category past the end: no category text, so the uncategorised profiles.
    QSettings("Velvox", "VideoConverter").setValue("Conversion/Category", 999);
    QSettings("Velvox", "VideoConverter").setValue("Conversion/Profile", 0);
    {
        TFormNewConversion form(context_);
        EXPECT_EQ(form.Chooser->cbbCategory->currentText(), "");
        EXPECT_EQ(form.Chooser->cbbProfile->count(), 6);
        ASSERT_NE(form.CurrentProfile(), nullptr);
        EXPECT_TRUE(form.CurrentProfile()->Category().isEmpty());
    }
}

TEST_F(NewConversionWizard, FinishingFromTheSettingsPageKeepsTheFilters) {
    TFormNewConversion form(context_);
    form.show();
    form.SetSource(MediaPath("h264_aac.mp4"));
    SelectCategory(form, "MP4");
    SelectProfile(form, "MPEG-4 Video (*.mp4)");
    ASSERT_TRUE(FinishEnabledSoon(form));
    form.btnNext->click();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(AnswerModal<gui::TFormStdFilter>([&] { form.FilterPage->actAddStd->trigger(); },
                                                     [](gui::TFormStdFilter* d) {
                                                         d->chkVFlip->click();
                                                         d->btnOk->click();
                                                     }));
    ASSERT_EQ(form.FilterPage->FilterCount(), 2);
    const QString added = form.FilterPage->VideoFilters();
    EXPECT_TRUE(added.contains("vflip")) << added.toStdString();
    // Back on the settings page, Start takes the filters all the same.
    form.btnBack->click();
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetConversionSettings()->ConvertOptions()->FilterOptions()->VideoFilters(), added);
}

// "再次转换": the wizard filled from an earlier request gives the same request back (source,
// profile, category, target, trim, filters); unticking "保留原来的滤镜" drops the old filters.
TEST_F(NewConversionWizard, ARequestLoadedForConvertingAgainComesBackAsItWas) {
    const int films = store_->NewCategory("Films", QString::fromStdString((dir_ / "Films").string()), 1);
    const QString target = QString::fromStdString((dir_ / "Films").string()) + "/earlier.avi";
    TConversionSettings earlier;
    earlier.SetSourceFiles({MediaPath("h264_aac.mp4")});
    earlier.SetProfile("DivX Video (*.avi)");
    earlier.SetCategoryId(films);
    earlier.SetTargetFile(target);
    earlier.ConvertOptions()->SetStartTime(2'000'000);
    earlier.ConvertOptions()->SetRecordingTime(3'000'000);
    earlier.ConvertOptions()->FilterOptions()->SetVideoFilters("vflip");

    for (const bool keep_filters : {true, false}) {
        SCOPED_TRACE(keep_filters);
        TFormNewConversion form(context_);
        form.show();
        // Another profile remembered from before must not win over the request's.
        SelectCategory(form, "MP4");
        form.LoadRequest(earlier);
        EXPECT_EQ(form.edtSource->FileName(), MediaPath("h264_aac.mp4"));
        ASSERT_NE(form.CurrentProfile(), nullptr);
        EXPECT_EQ(form.CurrentProfile()->Description(), "DivX Video (*.avi)");
        EXPECT_EQ(form.FCategoryEdit->CategoryId(), films);
        EXPECT_EQ(form.edtSavePath->FileName(), target);
        EXPECT_TRUE(form.chkKeepFilters->isVisibleTo(&form));
        EXPECT_TRUE(form.chkKeepFilters->isChecked());
        EXPECT_EQ(form.FramePreview->StartLabel()->text(), gui::TFramePreview::MarkText(2'000'000));
        EXPECT_EQ(form.FramePreview->EndLabel()->text(), gui::TFramePreview::MarkText(5'000'000));
        form.chkKeepFilters->setChecked(keep_filters);
        ASSERT_TRUE(FinishEnabledSoon(form));
        form.btnFinish->click();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        const auto again = form.GetConversionSettings();
        EXPECT_EQ(again->SourceFiles(), earlier.SourceFiles());
        EXPECT_EQ(again->Profile(), earlier.Profile());
        EXPECT_EQ(again->CategoryId(), films);
        EXPECT_EQ(again->TargetFile(), target);
        EXPECT_EQ(again->ConvertOptions()->StartTime(), 2'000'000);
        EXPECT_EQ(again->ConvertOptions()->RecordingTime(), 3'000'000);
        EXPECT_EQ(again->ConvertOptions()->FilterOptions()->VideoFilters(), keep_filters ? "vflip" : "");
    }

    // A request without trim or filters: no carried trim, no filter box.
    TConversionSettings plain;
    plain.SetSourceFiles({MediaPath("h264_aac.mp4")});
    plain.SetProfile("DivX Video (*.avi)");
    plain.SetTargetFile(target);
    TFormNewConversion form(context_);
    form.LoadRequest(plain);
    EXPECT_FALSE(form.chkKeepFilters->isVisibleTo(&form));
    ASSERT_TRUE(FinishEnabledSoon(form));
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetConversionSettings()->ConvertOptions()->StartTime(), 0);
    EXPECT_EQ(form.GetConversionSettings()->ConvertOptions()->RecordingTime(),
              std::numeric_limits<qint64>::max());
}

// A target that is the source itself, or in a folder that cannot be written, is refused with a
// word while the wizard stays open: no question offers to replace the source.
TEST_F(NewConversionWizard, ATargetThatIsTheSourceOrCannotBeWrittenIsRefusedBeforeClosing) {
    const QString source = QString::fromStdString((dir_ / "clip.mp4").string());
    ASSERT_TRUE(QFile::copy(MediaPath("h264_aac.mp4"), source));
    // A folder nobody can make: its parent is a file (permissions would not stop root).
    const QString blocked = QString::fromStdString((dir_ / "notes.txt").string());
    QFile(blocked).open(QIODevice::WriteOnly);
    struct Case {
        QString target;
        const char* said;
    };
    for (const Case& c : {Case{source, "目标文件就是源文件，不能覆盖它:\n"},
                          Case{blocked + "/out/clip.mp4", "无法写入文件夹:\n"}}) {
        RecordingMessageSink sink(true); // would say yes to a replace question
        TFormNewConversion form(context_);
        form.show();
        form.SetSource(source);
        SelectCategory(form, "MP4");
        SelectProfile(form, "MPEG-4 Video (*.mp4)");
        ASSERT_TRUE(FinishEnabledSoon(form));
        form.edtSavePath->SetFileName(c.target);
        form.btnFinish->click();
        EXPECT_NE(form.result(), QDialog::Accepted) << c.said;
        EXPECT_TRUE(form.isVisible()) << c.said;
        ASSERT_EQ(sink.Texts().size(), 1u) << c.said;
        EXPECT_EQ(sink.Texts()[0].rfind(c.said, 0), 0u) << sink.Texts()[0];
    }
    EXPECT_TRUE(test::DecodesCleanly(source.toStdString())); // the source is as it was
}

TEST_F(NewConversionWizard, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo) {
    TFormNewConversion form(context_);
    form.show();
    form.SetSource(MediaPath("h264_aac.mp4"));
    SelectCategory(form, "MP4");
    SelectProfile(form, "MPEG-4 Video (*.mp4)");
    QFile(form.edtSavePath->FileName()).open(QIODevice::WriteOnly);
    ASSERT_TRUE(FinishEnabledSoon(form));
    {
        RecordingMessageSink no(false);
        form.btnFinish->click();
        EXPECT_EQ(no.Messages().size(), 1u);
        EXPECT_TRUE(form.isVisible());
    }
    RecordingMessageSink yes(true);
    form.btnFinish->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The wizard filled as a user fills it gives the request `vconv convert` builds for the same
// choices, and that request converts.
TEST_F(NewConversionWizard, RequestMatchesTheCommandLineAndConverts) {
    const QString films_folder = QString::fromStdString((dir_ / "Films").string());
    const int films = store_->NewCategory("Films", films_folder, 1);
    const QString logo = QString::fromStdString((dir_ / "logo.png").string());
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));
    const QString subtitles = MediaPath("subs.srt");
    const QString source = MediaPath("h264_aac.mp4");

    ScriptedFileChooser chooser;
    TFormNewConversion form(context_);
    form.show();
    chooser.Queue({source});
    form.edtSource->BrowseButton()->click();
    ASSERT_EQ(form.edtSource->FileName(), source);
    SelectCategory(form, "MP4");
    SelectCategory(form, "AVI");
    SelectProfile(form, "H.264 AVI (*.avi)");
    PickCategory(form.FCategoryEdit, "Films");
    const QString target = films_folder + "/h264_aac.avi";
    ASSERT_EQ(form.edtSavePath->FileName(), target);
    ASSERT_TRUE(FinishEnabledSoon(form));
    form.btnNext->click();

    // The filters in the order the command line adds them: logo, text, subtitles, standard.
    ASSERT_TRUE(AnswerModal<gui::TFormLogoFilter>([&] { form.FilterPage->actAddLogo->trigger(); },
                                                  [&](gui::TFormLogoFilter* d) {
                                                      d->edtX2->setValue(16);
                                                      d->edtY2->setValue(8);
                                                      d->edtLogo->Edit()->setText(logo);
                                                      d->btnOk->click();
                                                  }));
    ASSERT_TRUE(AnswerModal<gui::TFormTextFilter>([&] { form.FilterPage->actAddText->trigger(); },
                                                  [&](gui::TFormTextFilter* d) {
                                                      d->mmoText->setPlainText("Wizard");
                                                      d->SelectFontFile(kFont);
                                                      d->edtSize->setValue(24);
                                                      d->cbbColor->SelectColorName("White");
                                                      // The command line has no background colour;
                                                      // the dialog keeps a hidden one (blue).
                                                      d->cbbBack->SelectColorName("Black");
                                                      d->edtX->setValue(10);
                                                      d->edtY->setValue(10);
                                                      d->btnOk->click();
                                                  }));
    QString subtitle_font;
    ASSERT_TRUE(AnswerModal<gui::TFormSubtitleFilter>([&] { form.FilterPage->actAddSubtitle->trigger(); },
                                                      [&](gui::TFormSubtitleFilter* d) {
                                                          d->edtSubtitle->Edit()->setText(subtitles);
                                                          d->SelectFontFile(kFont);
                                                          subtitle_font = d->FontFile();
                                                          d->cbColor->SelectColorName("White");
                                                          d->btnOk->click();
                                                      }));
    ASSERT_EQ(subtitle_font, kFont);
    ASSERT_TRUE(AnswerModal<gui::TFormStdFilter>([&] { form.FilterPage->actAddStd->trigger(); },
                                                 [](gui::TFormStdFilter* d) {
                                                     d->chkHFlip->click();
                                                     d->chkDrawBox->click();
                                                     d->edtX->setValue(10);
                                                     d->edtY->setValue(20);
                                                     d->edtWidth->setValue(100);
                                                     d->edtHeight->setValue(50);
                                                     d->cbColor->SelectColorName("Red");
                                                     d->btnOk->click();
                                                 }));
    ASSERT_EQ(form.FilterPage->FilterCount(), 4);
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const std::unique_ptr<TConversionSettings> request = form.GetConversionSettings();
    EXPECT_EQ(request->SourceFiles(), QStringList{source});
    EXPECT_EQ(request->CategoryId(), films);
    EXPECT_EQ(request->ConvertOptions()->VideoOptions()->TopFieldFirst(), 0);

    // The same choices on the command line.
    const ProcessResult cli = RunProcess(VconvPath().string(), {"convert",
                                                                source.toStdString(),
                                                                "-o",
                                                                target.toStdString(),
                                                                "-q",
                                                                "--category",
                                                                std::to_string(films),
                                                                "--profile",
                                                                "H.264 AVI (*.avi)",
                                                                "--logo",
                                                                logo.toStdString(),
                                                                "--logo-pos",
                                                                "16,8",
                                                                "--text",
                                                                "Wizard\\n",
                                                                "--font",
                                                                kFont,
                                                                "--font-size",
                                                                "24",
                                                                "--font-color",
                                                                "white",
                                                                "--text-pos",
                                                                "10,10",
                                                                "--subtitles",
                                                                subtitles.toStdString(),
                                                                "--subtitle-font",
                                                                kFont,
                                                                "--subtitle-color",
                                                                "white",
                                                                "--hflip",
                                                                "--drawbox",
                                                                "10,20,100,50,Red"});
    ASSERT_EQ(cli.exit_code, 0) << cli.err;
    const std::vector<TStoredTask> stored = store_->LoadConvertedTask(films);
    ASSERT_EQ(stored.size(), 1u);
    TConversionSettings from_cli;
    TPersistentManager::ReadConvertSettings(from_cli, stored[0].ConvertSettings);
    // The wizard starts its options with TopFieldFirst 0; the run fills in the duration.
    EXPECT_EQ(DiffProperties(*request, from_cli,
                             {"ConvertOptions.VideoOptions.TopFieldFirst", "Duration", "SourceFileSize"})
                  .join("\n")
                  .toStdString(),
              "");
    EXPECT_FALSE(request->ConvertOptions()->FilterOptions()->VideoFilters().isEmpty());

    // The wizard's own request converts.
    QFile::remove(target);
    TAVConverter converter;
    converter.SetInputFiles(request->SourceFiles());
    converter.SetOutputFiles({request->TargetFile()});
    converter.SetConvertOptions(request->ConvertOptions());
    converter.Start(nullptr);
    ASSERT_TRUE(converter.WaitForIdle(120000));
    EXPECT_EQ(converter.LastError(), "");
    EXPECT_EQ(ProbeStreams(target.toStdString()), (std::vector<std::string>{"video:h264", "audio:mp3"}));
    EXPECT_EQ(
        Ffprobe(target.toStdString(), {"-select_streams", "v:0", "-show_entries", "stream=width,height"}),
        "640,480\n");
    EXPECT_TRUE(DecodesCleanly(target.toStdString()));
}

// A picture-sequence profile chosen in the wizard writes numbered pictures through the image muxer,
// as `vconv convert --profile "JPEG Sequence"` does.
TEST_F(NewConversionWizard, AnImageSequenceProfileWritesNumberedPicturesLikeTheCommandLine) {
    const QString pictures_folder = QString::fromStdString((dir_ / "Pictures").string());
    QDir().mkpath(pictures_folder);
    const int pictures = store_->NewCategory("Pictures", pictures_folder, 1);
    const QString source = MediaPath("h264_aac.mp4");
    ScriptedFileChooser chooser;
    chooser.Queue({source});
    TFormNewConversion form(context_);
    form.show();
    form.edtSource->BrowseButton()->click();
    SelectCategory(form, "Images");
    SelectProfile(form, "JPEG Sequence");
    PickCategory(form.FCategoryEdit, "Pictures");
    const QString target = pictures_folder + "/h264_aac1.jpg";
    ASSERT_EQ(form.edtSavePath->FileName(), target);
    ASSERT_TRUE(FinishEnabledSoon(form));
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const std::unique_ptr<TConversionSettings> request = form.GetConversionSettings();
    EXPECT_TRUE(WritesImageSequence(*request->ConvertOptions()));

    const ProcessResult cli = RunProcess(
        VconvPath().string(), {"convert", source.toStdString(), "-o", target.toStdString(), "-q",
                               "--category", std::to_string(pictures), "--profile", "JPEG Sequence"});
    ASSERT_EQ(cli.exit_code, 0) << cli.err;
    const std::vector<TStoredTask> stored = store_->LoadConvertedTask(pictures);
    ASSERT_EQ(stored.size(), 1u);
    TConversionSettings from_cli;
    TPersistentManager::ReadConvertSettings(from_cli, stored[0].ConvertSettings);
    // The command line keeps the numbered pattern as its target, the wizard the first picture's
    // name; a task writes both to the same pattern.
    EXPECT_EQ(DiffProperties(
                  *request, from_cli,
                  {"ConvertOptions.VideoOptions.TopFieldFirst", "Duration", "SourceFileSize", "TargetFile"})
                  .join("\n")
                  .toStdString(),
              "");
    TAVConvertOptions scratch;
    scratch.Assign(request->ConvertOptions());
    EXPECT_EQ(ImageSequenceOutputName(request->TargetFile(), &scratch),
              ImageSequenceOutputName(from_cli.TargetFile(), &scratch));

    // The wizard's request, run as a task runs it, writes "h264_aac1.jpg", "h264_aac2.jpg", ...
    for (const QString& name : QDir(pictures_folder).entryList(QDir::Files))
        QFile::remove(pictures_folder + "/" + name);
    TAVConverter converter;
    converter.SetInputFiles(request->SourceFiles());
    converter.SetConvertOptions(request->ConvertOptions());
    converter.SetOutputFiles({ImageSequenceOutputName(request->TargetFile(), converter.ConvertOptions())});
    converter.Start(nullptr);
    ASSERT_TRUE(converter.WaitForIdle(120000));
    EXPECT_EQ(converter.LastError(), "");
    EXPECT_GE(QDir(pictures_folder).entryList({"h264_aac*.jpg"}, QDir::Files).size(), 2);
    EXPECT_FALSE(QFile::exists(pictures_folder + "/h264_aac%d.jpg"));
    for (const char* name : {"h264_aac1.jpg", "h264_aac2.jpg"})
        EXPECT_EQ(ProbeStreams((pictures_folder + "/" + name).toStdString()),
                  std::vector<std::string>{"video:mjpeg"})
            << name;
}

} // namespace
} // namespace vc::test
