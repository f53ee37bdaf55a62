/*
 * Each function wraps one dialog. It fills the dialog from the caller's values and writes the
 * user's answers back only on acceptance, reporting that with its bool result; the about box, the
 * setup wizard and the alert return nothing.
 */
#include "gui/main/dialog_calls.h"

#include "gui/dialogs/form_about.h"
#include "gui/dialogs/form_category.h"
#include "gui/dialogs/form_delete.h"
#include "gui/dialogs/form_move_tasks.h"
#include "gui/dialogs/form_options.h"
#include "gui/dialogs/form_setup_wizard.h"
#include "gui/widgets/desktop_alert.h"

namespace vc::gui {

bool RunDeleteDialog(QWidget* parent, TDeleteChoice& choice) {
    const std::optional<TFormDelete::Choice> chosen = TFormDelete::Ask(parent);
    if (!chosen)
        return false;
    // Copies the dialog's answer into the caller's struct, so the caller does not depend on
    // TFormDelete's type.
    choice.delete_source = chosen->DeleteSource;
    choice.delete_target = chosen->DeleteTarget;
    return true;
}

bool RunMoveTasksDialog(QWidget* parent, TTaskTree& tree, int& category_id, bool& move_files) {
    TFormMoveTasks dialog(tree, category_id, parent);
    // A category id of 0 or below counts as a cancel even when the dialog was accepted, so the
    // caller never moves tasks to no category.
    if (dialog.exec() != QDialog::Accepted || dialog.CategoryId() <= 0)
        return false;
    category_id = dialog.CategoryId();
    move_files = dialog.MoveFiles();
    return true;
}

bool RunCategoryDialog(QWidget* parent, bool properties, QString& name, QString& folder) {
    TFormCategory dialog(properties ? TFormCategory::Mode::Properties : TFormCategory::Mode::New, parent);
    dialog.SetCategory(name);
    dialog.SetFolder(folder);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // name and folder are overwritten only on acceptance; after a cancel they still hold what the
    // caller passed in.
    name = dialog.Category();
    folder = dialog.Folder();
    return true;
}

bool RunOptionsDialog(QWidget* parent) {
    return TFormOptions::Execute(parent);
}

void RunSetupWizard(QWidget* parent) {
    // Whether the wizard ran is not passed on.
    TFormSetupWizard::ExecuteOnFirstRun(parent);
}

void RunAboutBox(QWidget* parent) {
    TFormAbout::Execute(parent);
}

void ShowDesktopAlert(const QString& target_file) {
    TAVDesktopAlert::ShowAlert(target_file);
}

} // namespace vc::gui
