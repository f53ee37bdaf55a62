// The small dialogs, the category picker and the completion alert.
#include "gui/dialogs/form_about.h"
#include "gui/dialogs/form_category.h"
#include "gui/dialogs/form_delete.h"
#include "gui/dialogs/form_move_tasks.h"
#include "gui/dialogs/form_options.h"
#include "gui/dialogs/form_setup_wizard.h"
#include "gui/main/form_shutdown.h"
#include "gui/widgets/desktop_alert.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "model/settings/configuration.h"
#include "store/persistent_manager.h"
#include "tasks/task_events.h"
#include "tasks/task_tree.h"
#include "tools/screenshots/scene.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using namespace vc;
using namespace vc::gui;
using vc::shots::SceneContext;

// Each scene lambda builds a parentless widget and hands ownership back in the unique_ptr; this
// one ignores the context and shows the form in its New mode with no fields set.
VC_SCREENSHOT_SCENE("dialog-category-new", [](SceneContext&) -> std::unique_ptr<QWidget> {
    return std::make_unique<TFormCategory>(TFormCategory::Mode::New, nullptr);
});

VC_SCREENSHOT_SCENE("dialog-category-properties", [](SceneContext&) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormCategory>(TFormCategory::Mode::Properties, nullptr);
    // Properties mode is filled in so the form shows an existing category name and a folder under
    // the home directory.
    form->SetCategory(QStringLiteral("旅行视频"));
    form->SetFolder(QDir::homePath() + "/Conversion/旅行视频");
    return form;
});

VC_SCREENSHOT_SCENE("dialog-delete", [](SceneContext&) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormDelete>(nullptr);
    QStringList sources, targets;
    // Seven sources but only the first two (i <= 2) get a target, so SetFiles receives lists of 7
    // and 2 entries.
    for (int i = 1; i <= 7; ++i) {
        sources << QStringLiteral("/home/user/Videos/holiday-%1.mov").arg(i);
        if (i <= 2)
            targets << QStringLiteral("/home/user/Conversion/holiday-%1.mp4").arg(i);
    }
    form->SetFiles(sources, targets);
    return form;
});

VC_SCREENSHOT_SCENE("dialog-options-general", [](SceneContext&) -> std::unique_ptr<QWidget> {
    return std::make_unique<TFormOptions>(nullptr);
});

VC_SCREENSHOT_SCENE("dialog-options-performance", [](SceneContext&) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormOptions>(nullptr);
    // Index 1 selects the second top-level entry of the page tree instead of the first page that
    // opens by default.
    form->PageTree()->setCurrentItem(form->PageTree()->topLevelItem(1));
    return form;
});

VC_SCREENSHOT_SCENE("dialog-options-priority-refused", [](SceneContext&) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TFormOptions>(nullptr);
    // The check accepts any level up to 2 and is installed before the slider is moved, so the
    // value 5 set below lies above what it accepts.
    form->SetPriorityCheck([](int level) { return level <= 2; }); // as for a user without privileges
    form->PageTree()->setCurrentItem(form->PageTree()->topLevelItem(1));
    form->PrioritySlider()->setValue(5);
    return form;
});

VC_SCREENSHOT_SCENE("dialog-shutdown-countdown", [](SceneContext&) -> std::unique_ptr<QWidget> {
    return std::make_unique<TFormShutdown>(TShutdownCountdown::kDefaultSeconds, nullptr);
});

VC_SCREENSHOT_SCENE("dialog-setup-wizard", [](SceneContext&) -> std::unique_ptr<QWidget> {
    // The scratch configuration of this run; a wizard that is never closed saves nothing.
    return std::make_unique<TFormSetupWizard>(AVConfiguration(), nullptr);
});

VC_SCREENSHOT_SCENE("dialog-about", [](SceneContext&) -> std::unique_ptr<QWidget> {
    return std::make_unique<TFormAbout>(nullptr);
});

VC_SCREENSHOT_SCENE("alert", [](SceneContext& ctx) -> std::unique_ptr<QWidget> {
    // QDir::filePath joins the relative path onto the run's work directory, giving a target with
    // non-ASCII characters, spaces and parentheses.
    const QString target = QDir(ctx.work_dir).filePath("旅行视频/海边的一天 (1080p).mp4");
    auto alert = std::make_unique<TAVDesktopAlert>(target);
    alert->setAttribute(Qt::WA_DeleteOnClose, false); // the scene owns it
    // The settle time is the alert's own fade constant plus a 400 ms margin.
    ctx.settle = std::chrono::milliseconds(TAVDesktopAlert::kFadeMs + 400);
    return alert;
});

// A wizard-like form with the category picker dropped down.
class PickerScene : public QWidget {
public:
    // The store is built before the picker, which is handed only a pointer to it and reads its
    // categories from there.
    explicit PickerScene(const QString& folder) : store_(folder, QDir::homePath() + "/Conversion") {
        // Three categories: 电影 under the root id, 动画片 nested under 电影, and Music under the
        // separate top-level parent constant.
        const int films = store_.NewCategory(QStringLiteral("电影"), folder + "/films",
                                             TPersistentManager::kRootCategoryId);
        store_.NewCategory(QStringLiteral("动画片"), folder + "/cartoons", films);
        store_.NewCategory(QStringLiteral("Music"), folder + "/music", TPersistentManager::kTopLevelParent);
        auto* layout = new QVBoxLayout(this);
        edit_ = new TVirtualTreeEdit(this);
        edit_->SetStore(&store_);
        // The picker starts with 电影 chosen.
        edit_->SetCategoryId(films);
        layout->addWidget(edit_);
        layout->addStretch();
        resize(320, 200);
    }
    TVirtualTreeEdit* Edit() const { return edit_; }

private:
    // Owned by the scene, so the categories stay available to the picker for the scene's lifetime.
    TPersistentManager store_;
    TVirtualTreeEdit* edit_ = nullptr;
};

VC_SCREENSHOT_SCENE("widget-category-picker", [](SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto scene = std::make_unique<PickerScene>(ctx.work_dir);
    // The scene is shown and events run for 100 ms before the popup opens.
    scene->show();
    vc::shots::RunEventsFor(std::chrono::milliseconds(100));
    scene->Edit()->showPopup();
    // The popup tree lives in its own window, so that window is captured rather than the scene.
    ctx.grab = scene->Edit()->PopupTree()->window();
    return scene;
});

// The move dialog over a small tree of categories, one of them chosen.
class MoveScene : public QWidget {
public:
    explicit MoveScene(const QString& folder)
        : store_(folder, QDir::homePath() + "/Conversion"), tree_(store_, events_) {
        const int films = store_.NewCategory(QStringLiteral("电影"), folder + "/films",
                                             TPersistentManager::kRootCategoryId);
        const int cartoons = store_.NewCategory(QStringLiteral("动画片"), folder + "/cartoons", films);
        store_.NewCategory(QStringLiteral("Music"), folder + "/music", TPersistentManager::kTopLevelParent);
        // Called only after the three categories are in the store.
        tree_.LoadCategories();
        // The dialog opens with 动画片 as the chosen category.
        dialog_ = new TFormMoveTasks(tree_, cartoons, this);
    }
    TFormMoveTasks* Dialog() const { return dialog_; }

private:
    TPersistentManager store_;
    TTaskEvents events_;
    TTaskTree tree_;
    TFormMoveTasks* dialog_ = nullptr;
};

VC_SCREENSHOT_SCENE("dialog-move-tasks", [](SceneContext& ctx) -> std::unique_ptr<QWidget> {
    auto scene = std::make_unique<MoveScene>(ctx.work_dir);
    // Only the dialog is shown and captured; the scene widget itself is never shown.
    scene->Dialog()->show();
    vc::shots::RunEventsFor(std::chrono::milliseconds(100));
    ctx.grab = scene->Dialog();
    return scene;
});

} // namespace
