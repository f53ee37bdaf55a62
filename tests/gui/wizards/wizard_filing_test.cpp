// A conversion filed in a category the user made: the wizard opened from the main window, the
// category picked with the mouse, the task run to its end and found in that category's history.
// And a completion alert that leaves an open wizard's buttons free.
#include "wizard_fixture.h"

#include "gui/main/form_main.h"
#include "gui/widgets/desktop_alert.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/form_new_batch.h"
#include "gui/wizards/form_new_conversion.h"
#include "gui/wizards/profile_chooser.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "platform/system_shutdown.h"
#include "platform/thread_sem.h"
#include "support/gui_test.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace vc::test {
namespace {

using WizardFiling = WizardTest;

TEST_F(WizardFiling, ATaskFiledInAUsersCategoryEndsInThatCategorysHistory) {
    const QString films_folder = QString::fromStdString((dir_ / "Films").string());
    QDir().mkpath(films_folder);
    const int films = store_->NewCategory("Films", films_folder, 1);
    const QString source =
        QFileInfo(QString::fromStdString(Media("h264_aac.mp4").string())).canonicalFilePath();

    const std::string pool = "vc-test-filing-" + std::to_string(QCoreApplication::applicationPid());
    qputenv("VCONV_SLOT_POOL", QByteArray::fromStdString(pool));
    qputenv("VCONV_SLOTS", "2");
    RemoveNamedSemaphore(pool);
    AVConfiguration().SetShowAlert(false);
    AVConfiguration().SetFirstRun(false);
    RecordingSystemShutdown shutdown;
    gui::TFormMain window(&shutdown);

    QString target;
    ASSERT_TRUE(AnswerModal<gui::TFormNewConversion>(
        [&] { window.OpenFiles({source}); },
        [&](gui::TFormNewConversion* form) {
            gui::TVirtualTreeEdit* picker = form->FCategoryEdit;
            ASSERT_TRUE(picker->isEnabled());
            QTest::mouseClick(picker, Qt::LeftButton);
            ASSERT_TRUE(picker->PopupVisible());
            const QList<QTreeWidgetItem*> found = picker->PopupTree()->findItems("Films", Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            QTreeWidget* tree = picker->PopupTree();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(found.first()).center());
            EXPECT_FALSE(picker->PopupVisible());
            EXPECT_EQ(picker->CategoryId(), films);
            form->Chooser->cbbCategory->setCurrentIndex(form->Chooser->cbbCategory->findData("音频"));
            form->Chooser->cbbProfile->setCurrentIndex(form->Chooser->cbbProfile->findText("MP3 Audio"));
            target = form->edtSavePath->FileName();
            ASSERT_TRUE(
                RunEventsUntil([&] { return form->btnFinish->isEnabled(); }, std::chrono::seconds(2)));
            form->btnFinish->click();
        }));
    EXPECT_EQ(target, films_folder + "/h264_aac.mp3");

    ASSERT_TRUE(RunEventsUntil([&] { return store_->LoadConvertedTask(films).size() == 1; },
                               std::chrono::seconds(60)));
    TConversionSettings filed;
    TPersistentManager::ReadConvertSettings(filed, store_->LoadConvertedTask(films).front().ConvertSettings);
    EXPECT_EQ(filed.TargetFile(), target);
    EXPECT_EQ(ProbeStreams(target.toStdString()), std::vector<std::string>{"audio:mp3"});
    EXPECT_TRUE(store_->LoadConvertedTask(TPersistentManager::kRootCategoryId).empty());
    RemoveNamedSemaphore(pool);
}

// An alert already open moves off the buttons of a wizard that opens under it.
TEST_F(WizardFiling, AnOpenAlertMovesOffTheButtonsOfAWizardThatOpens) {
    const QString target = QString::fromStdString((dir_ / "done.mp4").string());
    QPointer<gui::TAVDesktopAlert> alert = gui::TAVDesktopAlert::ShowAlert(target);
    ASSERT_TRUE(alert);
    const QRect first_place = alert->geometry();

    gui::TFormNewBatch form(context_);
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.btnCancel->isVisible(); }, std::chrono::seconds(2)));
    // Put the wizard where its cancel button lies under the alert, then open it again.
    const QPoint button_center = form.btnCancel->mapToGlobal(form.btnCancel->rect().center());
    form.hide();
    form.move(form.pos() + (first_place.center() - button_center));
    form.show();
    auto buttons_free = [&] {
        for (QPushButton* b : {form.btnBack, form.btnNext, form.btnFinish, form.btnCancel})
            if (b->isVisible() &&
                alert->geometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                return false;
        return true;
    };
    EXPECT_TRUE(RunEventsUntil(buttons_free, std::chrono::seconds(2)));
    // Once the wizard is gone, the alert goes back to its place.
    form.reject();
    EXPECT_TRUE(RunEventsUntil([&] { return alert->geometry() == first_place; }, std::chrono::seconds(2)));
    alert->close();
}

} // namespace
} // namespace vc::test
