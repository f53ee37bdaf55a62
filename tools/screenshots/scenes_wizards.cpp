// The conversion wizards, their filter pages and dialogs and the profile editor.
#include "engine/options/convert_options.h"
#include "gui/preview/frame_preview.h"
#include "gui/widgets/dvd_combo.h"
#include "gui/wizards/color_box.h"
#include "gui/wizards/dvd_source_tab.h"
#include "gui/wizards/file_chooser.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/filter_page.h"
#include "gui/wizards/form_edit_profile.h"
#include "gui/wizards/form_logo_filter.h"
#include "gui/wizards/form_new_batch.h"
#include "gui/wizards/form_new_conversion.h"
#include "gui/wizards/form_std_filter.h"
#include "gui/wizards/form_subtitle_filter.h"
#include "gui/wizards/form_text_filter.h"
#include "gui/wizards/profile_chooser.h"
#include "model/filters/video_filters.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_list.h"
#include "model/profiles/user_profiles.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "platform/fonts.h"
#include "store/persistent_manager.h"
#include "tools/screenshots/scene.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using namespace vc;
using namespace vc::gui;

// One catalogue and one store for every wizard scene of the run.
TWizardContext Context(shots::SceneContext& ctx) {
    // Both pointers are function-local statics, so the profile catalogue is loaded once, on the
    // first call, and the returned pointers stay valid until the program exits.
    static std::unique_ptr<TAVProfileList> catalogue = LoadCatalogue(QString());
    static std::unique_ptr<TPersistentManager> store;
    // The store is built only on the first call, so the work_dir of that first scene picks the
    // output root; later scenes with another work_dir still get the same store and folder.
    if (!store) {
        const QString root = QDir(ctx.work_dir).filePath("Conversion");
        QDir().mkpath(root);
        // The configured output folder and the store's second argument are the same root, created
        // just above, so the wizards and the store look in one place.
        AVConfiguration().SetOutputFolder(root);
        store = std::make_unique<TPersistentManager>(QDir(ctx.work_dir).filePath("wizard-store"), root);
    }
    return {catalogue.get(), store.get()};
}

// Draws a 96×64 blue picture with centred white "LOGO" and saves it as logo.png in the work dir,
// only when that file is not there yet, so later scenes reuse the same file. The path is returned
// even if saving failed.
QString Logo(shots::SceneContext& ctx) {
    const QString path = QDir(ctx.work_dir).filePath("logo.png");
    if (!QFile::exists(path)) {
        QImage image(96, 64, QImage::Format_ARGB32);
        image.fill(QColor(30, 110, 200));
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
        painter.drawText(image.rect(), Qt::AlignCenter, "LOGO");
        painter.end();
        image.save(path);
    }
    return path;
}

// findText gives -1 when no item matches, and an index of -1 leaves the combo box with no current
// item instead of keeping the old one.
void Select(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
}

// A catalogue category by its stored name: the box shows built-in names translated.
void SelectCategory(QComboBox* box, const QString& stored_name) {
    // Searching by item data, not shown text, lets one stored name such as "MP4" or "音频" match
    // whatever translation the box displays; a missing name clears the selection as in Select.
    box->setCurrentIndex(box->findData(stored_name));
}

// The category is chosen before the profile, the same order every scene here uses.
std::unique_ptr<TFormNewConversion> NewConversion(shots::SceneContext& ctx) {
    auto form = std::make_unique<TFormNewConversion>(Context(ctx));
    form->SetSource(ctx.media_file);
    SelectCategory(form->Chooser->cbbCategory, "MP4");
    Select(form->Chooser->cbbProfile, "H.264/MPEG-4 AVC Video (*.mp4)");
    return form;
}

// Runs the event loop until `done` holds or `limit` passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The condition is checked before each 20 ms slice of event processing, so the wait can
    // overrun the limit by about one slice. The final done() call makes the result reflect the
    // state at return, not the state at the last loop check.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count())
        shots::RunEventsFor(std::chrono::milliseconds(20));
    return done();
}

// Returns true only when the program finishes within 120000 ms and exits with code 0; a program
// that cannot start or times out makes waitForFinished return false.
bool Run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // The child gets a copy of the full system environment plus one added variable; the tool runs
    // in `folder`, so relative names such as t1.mpg and dvd.xml resolve there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDEO_FORMAT", "PAL"); // dvdauthor's default picture format
    process.setProcessEnvironment(environment);
    process.start(program, args);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// A 30 s one-title disc folder with chapters every 10 s, made once per run; empty when the
// tools are missing.
QString DiscFolder() {
    // Both statics outlive a single call. A successful build is cached in disc, and the temporary
    // dir with its files is removed at program exit. A failed build leaves disc empty, so the next
    // call tries again.
    static QTemporaryDir scratch;
    static QString disc;
    if (!disc.isEmpty() || !scratch.isValid())
        return disc;
    const QString folder = scratch.path();
    QFile xml(QDir(folder).filePath("dvd.xml"));
    if (!xml.open(QIODevice::WriteOnly))
        return disc;
    // The chapter list 0, 0:10, 0:20 splits the 30 s title into three chapters. The dest name must
    // match the HOLIDAY folder read back below.
    xml.write("<dvdauthor dest=\"HOLIDAY\"><vmgm/><titleset><titles><pgc>"
              "<vob file=\"t1.mpg\" chapters=\"0,0:10,0:20\"/></pgc></titles></titleset></dvdauthor>\n");
    xml.close();
    // The && short-circuits, so dvdauthor runs only after ffmpeg has written t1.mpg. Either tool
    // failing leaves `made` false.
    const bool made =
        Run("ffmpeg",
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=30", "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30", "-target", "pal-dvd",
             "-aspect", "4:3", "t1.mpg"},
            folder) &&
        Run("dvdauthor", {"-x", "dvd.xml"}, folder);
    if (made)
        disc = QDir(folder).filePath("HOLIDAY");
    return disc;
}

// Plays the preview for a moment and sets the marks at `start_s` and `end_s`, paused at the end.
void PlayAndMark(TFramePreview& preview, int start_s, int end_s) {
    // Marked without playing: an opened source rests on its first picture.
    preview.SeekTo(static_cast<RefTime>(start_s) * kUnitsPerSecond + kUnitsPerSecond * 12 / 25);
    // Processing events for 300 ms before triggering lets the seek act on the preview before the
    // mark is set.
    shots::RunEventsFor(std::chrono::milliseconds(300));
    preview.SetStartAction()->trigger();
    // The end mark lands on the whole second, with no fraction added.
    preview.SeekTo(static_cast<RefTime>(end_s) * kUnitsPerSecond);
    shots::RunEventsFor(std::chrono::milliseconds(300));
    preview.SetEndAction()->trigger();
}

// Appends a logo, a text overlay and a horizontal flip filter in that order, then selects row 1 of
// the filter list.
void AddSampleFilters(TFilterPage& page, shots::SceneContext& ctx) {
    auto logo = std::make_unique<TLogoFilter>();
    logo->SetLogoFile(Logo(ctx));
    page.AppendFilter(std::move(logo));
    auto text = std::make_unique<TOverlayTextFilter>();
    text->SetText("Holiday 2026\r\n");
    page.AppendFilter(std::move(text));
    auto flip = std::make_unique<TVideoStdFilter>();
    flip->SetHorizontalFilip(true);
    page.AppendFilter(std::move(flip));
    page.lstFilters->setCurrentRow(1);
}

// Each VC_SCREENSHOT_SCENE registers a name with a factory lambda that builds and returns the
// widget to capture.
VC_SCREENSHOT_SCENE("wizard-new-conversion", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto form = NewConversion(ctx);
    form->UpdateEnabling();
    return form;
});

VC_SCREENSHOT_SCENE("wizard-convert-again", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    // A finished conversion's request, as a history row keeps it: trimmed, with a filter.
    TConversionSettings earlier;
    earlier.SetSourceFiles({ctx.media_file});
    earlier.SetProfile("DivX Video (*.avi)");
    earlier.SetTargetFile(QDir(ctx.work_dir).filePath("Conversion/clip.avi"));
    earlier.ConvertOptions()->SetStartTime(12'000'000);
    earlier.ConvertOptions()->SetRecordingTime(29'000'000);
    earlier.ConvertOptions()->FilterOptions()->SetVideoFilters("hflip");
    // Unlike NewConversion, this form gets no source or profile set by hand; everything comes from
    // the request loaded next.
    auto form = std::make_unique<TFormNewConversion>(Context(ctx));
    form->LoadRequest(earlier);
    form->UpdateEnabling();
    return form;
});

VC_SCREENSHOT_SCENE("wizard-new-conversion-preview",
                    [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
                        auto form = NewConversion(ctx);
                        // The form is shown before waiting, and WaitFor pumps events so the
                        // preview can open the source. The wait result is ignored, so the scene
                        // goes on even after the 20 s limit.
                        form->show();
                        TFramePreview& preview = *form->FramePreview;
                        WaitFor([&] { return preview.Graph().Active() && !preview.IsOpening(); },
                                std::chrono::seconds(20));
                        // Marks at 12 s and 41 s, the start offset by 12/25 s as in PlayAndMark.
                        PlayAndMark(preview, 12, 41);
                        form->UpdateEnabling();
                        return form;
                    });

VC_SCREENSHOT_SCENE("wizard-new-conversion-dvd", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormNewConversion>(Context(ctx));
    SelectCategory(form->Chooser->cbbCategory, "MP4");
    Select(form->Chooser->cbbProfile, "H.264/MPEG-4 AVC Video (*.mp4)");
    form->show();
    // disc is empty when ffmpeg or dvdauthor failed or is absent, and the chooser below then hands
    // back that empty string.
    const QString disc = DiscFolder();
    form->tabSource->setCurrentWidget(form->tabDvd);
    TDvdCombo* combo = form->tabDvd->FCbbDvd;
    // Replacing the location chooser with a lambda that returns disc means no folder dialog opens
    // when the combo asks for a location.
    combo->SetLocationChooser([disc](QWidget*) { return disc; });
    // Emitting activated for the last entry acts as if the user picked it, so the combo's own
    // handler runs with the chooser set above.
    emit combo->activated(combo->count() - 1);
    TFramePreview& preview = *form->FramePreview;
    WaitFor([&] { return preview.Graph().Active() && !preview.IsOpening(); }, std::chrono::seconds(20));
    // Marks at 5 s and 25 s fall inside the 30 s title that DiscFolder builds.
    PlayAndMark(preview, 5, 25);
    form->UpdateEnabling();
    return form;
});

VC_SCREENSHOT_SCENE("wizard-new-conversion-filters",
                    [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
                        auto form = NewConversion(ctx);
                        form->UpdateEnabling();
                        form->GoToFilterPage();
                        AddSampleFilters(*form->FilterPage, ctx);
                        return form;
                    });

VC_SCREENSHOT_SCENE("wizard-batch", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormNewBatch>(Context(ctx));
    // The same media file is added twice, giving the batch list two rows.
    form->AddFiles({ctx.media_file, ctx.media_file});
    // Matched by stored data through SelectCategory, whatever language the box shows.
    SelectCategory(form->Chooser->cbbCategory, "音频");
    Select(form->Chooser->cbbProfile, "MP3 Audio");
    form->UpdateEnabling();
    return form;
});

VC_SCREENSHOT_SCENE("wizard-batch-filters", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormNewBatch>(Context(ctx));
    form->AddFiles({ctx.media_file});
    form->UpdateEnabling();
    form->GoToFilterPage();
    AddSampleFilters(*form->FilterPage, ctx);
    return form;
});

VC_SCREENSHOT_SCENE("filter-standard", [](shots::SceneContext&) -> std::unique_ptr<QWidget> {
    auto dialog = std::make_unique<TFormStdFilter>();
    TVideoStdFilter filter;
    filter.SetRotate(true);
    filter.SetDegree(90);
    filter.SetDrawBox(true);
    filter.SetBX(10);
    filter.SetBY(20);
    filter.SetBWidth(100);
    filter.SetBHeight(50);
    // The box colour is passed as a colour name string.
    filter.SetBColor("Red");
    dialog->Load(filter);
    return dialog;
});

VC_SCREENSHOT_SCENE("filter-logo", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto dialog = std::make_unique<TFormLogoFilter>();
    TLogoFilter filter;
    filter.SetX(16);
    filter.SetY(8);
    filter.SetLogoFile(Logo(ctx));
    dialog->Load(filter);
    return dialog;
});

VC_SCREENSHOT_SCENE("filter-logo-file-dialog", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), ctx.work_dir);
    // Without the native dialog, QFileDialog is built from Qt widgets, which gives
    // AddPicturePreview widgets to work with and lets the scene capture it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Translating in the vc::gui::TFormLogoFilter context uses the same filter label wording as
    // the logo form.
    dialog->setNameFilters({QCoreApplication::translate("vc::gui::TFormLogoFilter", "PNG files (*.png)")});
    AddPicturePreview(*dialog);
    dialog->resize(760, 420);
    dialog->selectFile(Logo(ctx));
    // Emitting currentChanged directly makes the slots connected to it run for the logo file
    // without any user click.
    emit dialog->currentChanged(Logo(ctx));
    return dialog;
});

VC_SCREENSHOT_SCENE("filter-text", [](shots::SceneContext&) -> std::unique_ptr<QWidget> {
    auto dialog = std::make_unique<TFormTextFilter>();
    dialog->mmoText->setPlainText("Holiday 2026\n假期 2026");
    return dialog;
});

VC_SCREENSHOT_SCENE("filter-subtitle", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto dialog = std::make_unique<TFormSubtitleFilter>();
    dialog->edtSubtitle->SetFileName(QDir(ctx.work_dir).filePath("holiday.srt"));
    // setEditText puts "GBK" into the box's edit field whether or not the list holds that entry.
    dialog->cbbCodePage->setEditText("GBK");
    return dialog;
});

VC_SCREENSHOT_SCENE("profile-editor", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    const TWizardContext context = Context(ctx);
    auto editor =
        std::make_unique<TFormEditProfile>(*context.catalogue, QDir(ctx.work_dir).filePath("Profiles.ini"));
    // The editor opens on a profile looked up by its display name in the shared catalogue from
    // Context.
    editor->OpenOnProfile(context.catalogue->FindProfile("H.264/MPEG-4 AVC Video (*.mp4)"));
    return editor;
});

// A profile whose frame size the list lacks: kept, and the editor says so.
VC_SCREENSHOT_SCENE("profile-editor-own-size", [](shots::SceneContext& ctx) -> std::unique_ptr<QWidget> {
    const TWizardContext context = Context(ctx);
    auto editor =
        std::make_unique<TFormEditProfile>(*context.catalogue, QDir(ctx.work_dir).filePath("Profiles.ini"));
    // Same setup as profile-editor, opened on a different named profile.
    editor->OpenOnProfile(context.catalogue->FindProfile("Gphone H.264/MPEG4 AVC Video (*.mp4)"));
    return editor;
});

} // namespace
