// The batch wizard driven as a user drives it, and the tasks its request becomes.
#include "wizard_fixture.h"

#include "engine/options/convert_options.h"
#include "gui/main/form_main.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/form_new_batch.h"
#include "gui/wizards/form_new_conversion.h"
#include "gui/wizards/media_file_filters.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/profile.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "model/settings/thread_counts.h"
#include "platform/system_shutdown.h"
#include "platform/thread_sem.h"
#include "support/gui_test.h"
#include "support/recording_message_sink.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/task_events.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>

namespace vc::test {
namespace {

using gui::TFormNewBatch;

// The canonical path is used so that paths compare equal with those the form reports. For a file
// that does not exist, canonicalFilePath returns an empty string.
QString MediaPath(const char* name) {
    return QFileInfo(QString::fromStdString(Media(name).string())).canonicalFilePath();
}

// The item is matched by exact text. If no item matches, the test fails with the missing text, and
// an index of -1 is never set.
void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
}

using NewBatchWizard = WizardTest;

// The file list grows through the file dialog and shrinks through removal. Finish opens only once
// there is at least one file. The output folder follows the category picker, not the profile.
TEST_F(NewBatchWizard, FileListFolderAndEnabling) {
    const QString films_folder = QString::fromStdString((dir_ / "Films").string());
    store_->NewCategory("Films", films_folder, 1);
    ScriptedFileChooser chooser;
    TFormNewBatch form(context_);
    form.show();
    // Before any category is picked, the save path is the configured root folder.
    EXPECT_EQ(form.edtSavePath->FileName(), root_folder_); // the configured output folder at first
    Choose(form.Chooser->cbbCategory, "MP4");
    // The form gets 400 ms of events to update its enabling before the button is checked.
    QTest::qWait(400);
    EXPECT_FALSE(form.btnFinish->isEnabled()); // a folder and a profile, but no file

    // Several files at once through the dialog, then one of them again: duplicates stay.
    const QString a = MediaPath("h264_aac.mp4"), b = MediaPath("odd_size.mp4");
    chooser.Queue({a, b});
    chooser.Queue({a});
    form.btnAddFiles->click();
    form.btnAddFiles->click();
    // The chooser has only two queued answers. The third click finds nothing queued, counts as a
    // cancel, and adds no file.
    form.btnAddFiles->click(); // cancelled: adds nothing
    // The cancelled dialog is still recorded as a question. This gives three questions in all.
    ASSERT_EQ(chooser.Questions().size(), 3u);
    EXPECT_EQ(chooser.Questions()[0].kind, gui::TFileQuestion::Kind::OpenFiles);
    EXPECT_EQ(chooser.Questions()[0].filters, gui::MediaFileFilters());
    // Adding a again keeps both copies of it. The list is {a, b, a}, with no de-duplication.
    EXPECT_EQ(form.Files(), (QStringList{a, b, a}));
    QTest::qWait(400);
    EXPECT_TRUE(form.btnFinish->isEnabled());

    // Removing takes every selected file.
    form.lstFiles->item(0)->setSelected(true);
    form.lstFiles->item(2)->setSelected(true);
    // Rows 0 and 2 are selected together. The Select flag keeps row 0 selected while row 2 becomes
    // current, so removal takes both and leaves only b.
    form.lstFiles->setCurrentRow(2, QItemSelectionModel::Select);
    ASSERT_TRUE(form.btnRemoveFiles->isEnabled());
    form.btnRemoveFiles->click();
    EXPECT_EQ(form.Files(), QStringList{b});

    // The picker replaces the folder text; the profile leaves it alone.
    PickCategory(form.FCategoryEdit, "Films");
    EXPECT_EQ(form.edtSavePath->FileName(), films_folder);
    Choose(form.Chooser->cbbProfile, "H.264/MPEG-4 AVC Video (*.mp4)");
    EXPECT_EQ(form.edtSavePath->FileName(), films_folder);
}

// "Add folder…" takes the media files of the chosen folder, its sub-folders' only when asked.
// Each kind of file dialog opens where it was last left, also in the other wizard; a folder
// dialog keeps its own.
TEST_F(NewBatchWizard, FileDialogsOpenInTheirKindsLastFolder) {
    // The folder need not exist. The chooser returns the given path, and only the remembered start
    // folders are checked.
    const QString films = QString::fromStdString((dir_ / "films").string());
    ScriptedFileChooser chooser;
    chooser.Queue({films + "/a.mp4"});
    chooser.Queue({});
    {
        // The batch form lives only inside this block. The conversion wizard below still sees the
        // folder it left behind.
        TFormNewBatch form(context_);
        form.btnAddFiles->click();
        form.btnAddFolder->click();
    }
    chooser.Queue({});
    gui::TFormNewConversion conversion(context_);
    conversion.edtSource->BrowseButton()->click();
    ASSERT_EQ(chooser.Questions().size(), 3u);
    EXPECT_EQ(chooser.Questions()[0].start, ""); // nothing kept yet
    EXPECT_EQ(chooser.Questions()[1].start, ""); // the folder dialog is another kind
    // The conversion wizard's file dialog starts in films. That is the folder of the file picked
    // in the batch wizard, because both wizards share one memory per dialog kind.
    EXPECT_EQ(chooser.Questions()[2].start, films);
    // A cancelled dialog keeps the folder before it.
    chooser.Queue({});
    conversion.edtSource->BrowseButton()->click();
    EXPECT_EQ(chooser.Questions().back().start, films);
}

TEST_F(NewBatchWizard, AFolderAddsItsMediaFilesWithSubFoldersWhenTicked) {
    const std::filesystem::path folder = dir_ / "shoot";
    std::filesystem::create_directories(folder / "day2" / "cam");
    // These files are created empty. notes.txt and e.part must not be added, while the media
    // extensions are matched whatever their case (a.MTS).
    for (const char* name : {"b.webm", "a.MTS", "notes.txt", "day2/c.m2ts", "day2/cam/d.opus", "day2/e.part"})
        QFile(QString::fromStdString((folder / name).string())).open(QIODevice::WriteOnly);
    const QString f = QString::fromStdString(folder.string());
    ScriptedFileChooser chooser;
    TFormNewBatch form(context_);
    form.show();
    EXPECT_TRUE(form.chkSubFolders->isChecked());
    chooser.Queue({f});
    form.btnAddFolder->click();
    ASSERT_EQ(chooser.Questions().size(), 1u);
    EXPECT_EQ(chooser.Questions()[0].kind, gui::TFileQuestion::Kind::Folder);
    // The folder's own files come first in name order, then those of day2 and of day2/cam.
    EXPECT_EQ(form.Files(),
              (QStringList{f + "/a.MTS", f + "/b.webm", f + "/day2/c.m2ts", f + "/day2/cam/d.opus"}));

    // The list is cleared, so the second add shows alone what the unticked box adds.
    form.lstFiles->clear();
    form.chkSubFolders->setChecked(false);
    chooser.Queue({f});
    form.btnAddFolder->click();
    EXPECT_EQ(form.Files(), (QStringList{f + "/a.MTS", f + "/b.webm"}));
    chooser.Queue({}); // cancelled: adds nothing
    form.btnAddFolder->click();
    EXPECT_EQ(form.Files().size(), 2);
}

TEST_F(NewBatchWizard, DroppedFilesAndFoldersAreAdded) {
    const std::filesystem::path folder = dir_ / "drop";
    std::filesystem::create_directories(folder / "inner");
    for (const char* name : {"b.mp4", "a.MKV", "notes.txt", "inner/c.mp3"})
        QFile(QString::fromStdString((folder / name).string())).open(QIODevice::WriteOnly);
    TFormNewBatch form(context_);
    form.show();
    QMimeData mime;
    // A media file and a folder are dropped together. The folder is expanded just as "Add folder"
    // expands it, and notes.txt is left out.
    mime.setUrls({QUrl::fromLocalFile(MediaPath("audio.wav")),
                  QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    // As a drag does it: the drop only reaches a widget that took the drag when it entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drag-enter must be accepted, or the drop event never reaches the list.
    QApplication::sendEvent(form.lstFiles->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.lstFiles->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    const QString f = QString::fromStdString(folder.string());
    // The dropped file keeps its place first, followed by the folder's media files in name order,
    // including the one in inner.
    EXPECT_EQ(form.Files(),
              (QStringList{MediaPath("audio.wav"), f + "/a.MKV", f + "/b.mp4", f + "/inner/c.mp3"}));
}

TEST_F(NewBatchWizard, RequestMatchesTheCommandLineAndThreeFilesMakeThreeTasks) {
    const QString films_folder = QString::fromStdString((dir_ / "Films").string());
    // The folder is created up front, because both the command-line run and the main window write
    // their MP3s into it.
    QDir().mkpath(films_folder);
    // NewCategory returns the category's id. The command line passes it with --category, and the
    // stored tasks are looked up by it.
    const int films = store_->NewCategory("Films", films_folder, 1);
    const QStringList files = {MediaPath("h264_aac.mp4"), MediaPath("odd_size.mp4"), MediaPath("audio.wav")};

    ScriptedFileChooser chooser;
    chooser.Queue(files);
    TFormNewBatch form(context_);
    form.show();
    form.btnAddFiles->click();
    Choose(form.Chooser->cbbCategory, "音频");
    Choose(form.Chooser->cbbProfile, "MP3 Audio");
    PickCategory(form.FCategoryEdit, "Films");
    ASSERT_TRUE(RunEventsUntil([&] { return form.btnFinish->isEnabled(); }, std::chrono::seconds(2)));
    form.btnFinish->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const std::unique_ptr<TConversionSettings> request = form.GetConversionSettings();
    EXPECT_EQ(request->SourceFiles(), files);
    EXPECT_EQ(request->TargetFolder(), films_folder);
    // In a batch, the target file holds only the extension. Each task builds its own name from its
    // source.
    EXPECT_EQ(request->TargetFile(), ".mp3");
    // The processors shared among the conversions that run at once (the configuration says automatic).
    EXPECT_EQ(request->ConvertOptions()->ThreadCount(),
              BatchThreadCount(0, QThread::idealThreadCount(), 3,
                               SlotsAtOnce(qEnvironmentVariableIntValue("VCONV_SLOTS"))));

    // `vconv batch` with the same choices stores the same request with its first task.
    std::vector<std::string> args = {"batch",      "-q",
                                     "--profile",  "MP3 Audio",
                                     "-o",         films_folder.toStdString(),
                                     "--category", std::to_string(films)};
    for (const QString& f : files)
        args.push_back(f.toStdString());
    const ProcessResult cli = RunProcess(VconvPath().string(), args);
    ASSERT_EQ(cli.exit_code, 0) << cli.err;
    std::vector<TStoredTask> stored = store_->LoadConvertedTask(films);
    ASSERT_EQ(stored.size(), 3u);
    // Tasks are sorted by ID, so stored[0] is the first task, the one for h264_aac.mp4.
    std::sort(stored.begin(), stored.end(), [](const auto& x, const auto& y) { return x.ID < y.ID; });
    TConversionSettings from_cli;
    TPersistentManager::ReadConvertSettings(from_cli, stored[0].ConvertSettings);
    // The runner stores each task with its own output path in place of the folder.
    TConversionSettings expected;
    expected.Assign(request.get());
    // The expected settings take the first task's own output path, with the folder emptied. This
    // matches how the runner stores each task.
    expected.SetTargetFile(films_folder + "/h264_aac.mp3");
    expected.SetTargetFolder(QString());
    EXPECT_EQ(DiffProperties(expected, from_cli,
                             {"ConvertOptions.VideoOptions.TopFieldFirst", "Duration", "SourceFileSize"})
                  .join("\n")
                  .toStdString(),
              "");
    // The command-line outputs are deleted, so the probes below check the files the main window
    // makes.
    for (const char* name : {"h264_aac.mp3", "odd_size.mp3", "audio.mp3"})
        QFile::remove(films_folder + "/" + name);

    // The main window makes one task per line, the first keeping every line.
    const std::string pool = "vc-test-wizards-" + std::to_string(QCoreApplication::applicationPid());
    qputenv("VCONV_SLOT_POOL", QByteArray::fromStdString(pool));
    qputenv("VCONV_SLOTS", "4");
    RemoveNamedSemaphore(pool);
    // Alerts and first-run handling are switched off for the main window created below.
    AVConfiguration().SetShowAlert(false);
    AVConfiguration().SetFirstRun(false);
    RecordingSystemShutdown shutdown;
    // The window is given a recording shutdown object instead of a real one.
    gui::TFormMain window(&shutdown);
    window.AddBatch(*request);
    const std::vector<TStoredTask> added = store_->LoadConvertingTask();
    ASSERT_EQ(added.size(), 3u);
    QStringList first_lines, last_lines;
    {
        TConversionSettings first, last;
        TPersistentManager::ReadConvertSettings(first, added.front().ConvertSettings);
        TPersistentManager::ReadConvertSettings(last, added.back().ConvertSettings);
        first_lines = first.SourceFiles();
        last_lines = last.SourceFiles();
    }
    EXPECT_EQ(first_lines, files);
    // The first task keeps all three source lines, and the last keeps only its own, audio.wav.
    EXPECT_EQ(last_lines, QStringList{files[2]});
    // Six converted tasks means the 3 stored by the command line plus the 3 run by the window. The
    // wait allows up to 120 seconds.
    ASSERT_TRUE(RunEventsUntil([&] { return store_->LoadConvertedTask(films).size() == 6; },
                               std::chrono::seconds(120)));
    for (const char* name : {"h264_aac.mp3", "odd_size.mp3", "audio.mp3"}) {
        const std::string out = (films_folder + "/" + name).toStdString();
        EXPECT_EQ(ProbeStreams(out), std::vector<std::string>{"audio:mp3"}) << name;
    }
    RemoveNamedSemaphore(pool);
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

// Three sources that share one name, a twice plus a copy of it elsewhere, would write to the same
// output. Finish must list the numbered names and go on only if the user agrees.
TEST_F(NewBatchWizard, AFileListedTwiceOrTwoFilesOfOneNameAreNumberedOnlyWhenTheUserAgrees) {
    const std::filesystem::path other = dir_ / "other";
    std::filesystem::create_directories(other);
    // The copy gives a second, distinct file with the same name as a.
    std::filesystem::copy_file(Media("h264_aac.mp4"), other / "h264_aac.mp4");
    const QString a = MediaPath("h264_aac.mp4");
    const QString b = QString::fromStdString((other / "h264_aac.mp4").string());
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "numbered" : "kept open");
        RecordingMessageSink sink(agree);
        ScriptedFileChooser chooser;
        // Outputs go to the root folder. The first source becomes h264_aac.mp4, and the next two
        // become "h264_aac (2).mp4" and "h264_aac (3).mp4".
        chooser.Queue({a, a, b});
        TFormNewBatch form(context_);
        form.show();
        form.btnAddFiles->click();
        Choose(form.Chooser->cbbCategory, "MP4");
        ASSERT_TRUE(RunEventsUntil([&] { return form.btnFinish->isEnabled(); }, std::chrono::seconds(2)));
        form.btnFinish->click();
        // Exactly one question is asked, whether the user agrees or not.
        ASSERT_EQ(sink.Texts().size(), 1U);
        const QString asked = QString::fromStdString(sink.Texts().front());
        // The question shows paths with native separators, so the expected paths are converted the
        // same way.
        EXPECT_TRUE(asked.contains(QDir::toNativeSeparators(root_folder_ + "/h264_aac (2).mp4")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QDir::toNativeSeparators(root_folder_ + "/h264_aac (3).mp4")))
            << asked.toStdString();
        // When the user agrees, the form is accepted and closes. When the user declines, it stays
        // open, not accepted.
        EXPECT_EQ(form.result() == QDialog::Accepted, agree);
        EXPECT_EQ(form.isVisible(), !agree);
    }
}

} // namespace
} // namespace vc::test
