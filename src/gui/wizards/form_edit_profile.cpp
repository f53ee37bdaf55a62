/*
 * Runs the profile editor: a category list, the editable profiles of the selected category, and a
 * TFrameProfile that edits the current one. Selecting a category refills the profile list with
 * that category's TAVCustomAudioProfile entries. Selecting a profile loads it into the frame and
 * makes it current_. Adding, deleting or editing sets unsaved_, which SaveAndExit clears after
 * writing the user profiles and which reject turns into a save question. The list items hold raw
 * profile pointers in their data and never delete them.
 */
#include "gui/wizards/form_edit_profile.h"

#include "gui/wizards/frame_profile.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_list.h"
#include "model/profiles/user_profiles.h"
#include "platform/error.h"
#include "platform/message_boxes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace vc::gui {

namespace {
// Item data roles: the profile's pointer on profile rows, the stored category name on category
// rows.
constexpr int kProfileRole = Qt::UserRole;
constexpr int kCategoryRole = Qt::UserRole + 1;

TAVCustomAudioProfile* ProfileOf(const QListWidgetItem* item) {
    // Null for a null item; otherwise the pointer that CategoryClick or AddNew stored there.
    return item ? static_cast<TAVCustomAudioProfile*>(item->data(kProfileRole).value<void*>()) : nullptr;
}
} // namespace

TFormEditProfile::TFormEditProfile(TAVProfileList& catalogue, const QString& profiles_path, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), profiles_path_(profiles_path) {
    setObjectName("FormEditProfile");
    setWindowTitle(tr("输出配置高级设置"));
    auto* layout = new QVBoxLayout(this);
    tbrMain = new QToolBar(this);
    tbrMain->setObjectName("tbrMain");
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actNewAudio = tbrMain->addAction(tr("添加音频输出"), this, &TFormEditProfile::NewAudioProfile);
    actNewAudio->setObjectName("actNewAudio");
    actNewAudio->setToolTip(tr("New Audio Profile"));
    actNewVideo = tbrMain->addAction(tr("添加视频输出"), this, &TFormEditProfile::NewVideoProfile);
    actNewVideo->setObjectName("actNewVideo");
    actNewVideo->setToolTip(tr("New Video Profile"));
    actDelete = tbrMain->addAction(tr("删除"), this, &TFormEditProfile::DeleteProfile);
    actDelete->setObjectName("actDelete");
    actDelete->setToolTip(tr("Delete Profile"));
    actSave = tbrMain->addAction(tr("保存退出"), this, &TFormEditProfile::SaveAndExit);
    actSave->setObjectName("actSave");
    actSave->setToolTip(tr("Save and Exit"));
    layout->addWidget(tbrMain);

    auto* body = new QHBoxLayout;
    lstCategory = new QListWidget(this);
    lstCategory->setObjectName("lstCategory");
    lstCategory->setFixedWidth(140);
    lstProfile = new QListWidget(this);
    lstProfile->setObjectName("lstProfile");
    lstProfile->setMinimumWidth(260);
    FrameProfile = new TFrameProfile(this);
    body->addWidget(lstCategory);
    body->addWidget(lstProfile);
    body->addWidget(FrameProfile, 1);
    layout->addLayout(body, 1);
    resize(1000, 460);

    // Opening: every category but the image sequences.
    for (const QString& category : catalogue_.Categories())
        if (category != QLatin1String("Images")) {
            // Shown as the wizards show it (built-in names translated), kept by its stored name.
            auto* item = new QListWidgetItem(CatalogueCategoryText(category), lstCategory);
            item->setData(kCategoryRole, category);
        }

    // A click or the arrow keys.
    connect(lstCategory, &QListWidget::currentItemChanged, this, &TFormEditProfile::CategoryClick);
    connect(lstProfile, &QListWidget::currentItemChanged, this, &TFormEditProfile::ProfileClick);
    connect(lstProfile, &QListWidget::itemSelectionChanged, this, &TFormEditProfile::UpdateEnabling);
    // Any edit in the frame marks the catalogue unsaved.
    connect(FrameProfile, &TFrameProfile::Edited, this, [this] { unsaved_ = true; });
    // Renaming a profile in the frame renames its row at once.
    connect(FrameProfile, &TFrameProfile::DescriptionChanged, this, [this](const QString& text) {
        if (QListWidgetItem* item = lstProfile->currentItem())
            item->setText(text);
    });
    UpdateEnabling();
}

void TFormEditProfile::UpdateEnabling() {
    // The current item can be unselected after a ctrl-click, and then nothing is offered for
    // deletion.
    actDelete->setEnabled(lstProfile->currentItem() != nullptr && lstProfile->currentItem()->isSelected());
}

void TFormEditProfile::OpenOnProfile(TAVProfile* profile) {
    if (profile == nullptr)
        return;
    for (int i = 0; i < lstCategory->count(); ++i)
        if (lstCategory->item(i)
                ->data(kCategoryRole)
                .toString()
                .compare(profile->Category(), Qt::CaseInsensitive) == 0) {
            lstCategory->setCurrentRow(i);
            break;
        }
    // Called directly because setCurrentRow emits no change when the row is already current or no
    // category matched, and the list must be filled before it is searched.
    CategoryClick();
    // Set only after the refill, because CategoryClick moves current_ to the first row whenever
    // current_ is set. A profile that is not a TAVCustomAudioProfile casts to null and matches no
    // row.
    current_ = qobject_cast<TAVCustomAudioProfile*>(profile);
    for (int i = 0; i < lstProfile->count(); ++i)
        if (ProfileOf(lstProfile->item(i)) == current_) {
            lstProfile->setCurrentRow(i);
            break;
        }
    ProfileClick();
}

void TFormEditProfile::CategoryClick() {
    lstProfile->clear();
    const QListWidgetItem* category = lstCategory->currentItem();
    if (category == nullptr)
        return;
    for (TAVProfile* profile : catalogue_.ProfilesInCategory(category->data(kCategoryRole).toString()))
        if (auto* editable = qobject_cast<TAVCustomAudioProfile*>(profile)) {
            auto* item = new QListWidgetItem(editable->Description(), lstProfile);
            item->setData(kProfileRole, QVariant::fromValue<void*>(editable));
        }
    // A first row is chosen only once some profile has been current, so on opening nothing is
    // loaded until OpenOnProfile or a click sets one.
    if (lstProfile->count() > 0 && current_ != nullptr) {
        lstProfile->setCurrentRow(0);
        ProfileClick();
    }
    UpdateEnabling();
}

void TFormEditProfile::ProfileClick() {
    QListWidgetItem* item = lstProfile->currentItem();
    if (item == nullptr)
        return;
    FrameProfile->LoadProfile(ProfileOf(item));
    current_ = ProfileOf(item);
}

void TFormEditProfile::AddNew(TAVCustomAudioProfile* profile, const QString& description) {
    profile->SetDescription(description);
    // The new profile is linked to the catalogue and filed under the selected category's stored
    // name, or under an empty category when none is selected.
    profile->SetProfileList(&catalogue_);
    const QListWidgetItem* category = lstCategory->currentItem();
    profile->SetCategory(category ? category->data(kCategoryRole).toString().trimmed() : QString());
    auto* item = new QListWidgetItem(profile->Description(), lstProfile);
    item->setData(kProfileRole, QVariant::fromValue<void*>(profile));
    // Made current and loaded so the user edits it straight away.
    lstProfile->setCurrentItem(item);
    ProfileClick();
    unsaved_ = true;
}

void TFormEditProfile::NewAudioProfile() {
    AddNew(new TAVCustomAudioProfile(&catalogue_), QStringLiteral("New Audio Profile"));
}

void TFormEditProfile::NewVideoProfile() {
    AddNew(new TAVCustomVideoProfile(&catalogue_), QStringLiteral("New Video Profile"));
}

void TFormEditProfile::DeleteProfile() {
    QListWidgetItem* item = lstProfile->currentItem();
    if (item == nullptr || !ConfirmWarning(tr("Are you sure to delete the profile?").toStdString()))
        return;
    const int row = lstProfile->row(item);
    TAVCustomAudioProfile* profile = ProfileOf(item);
    // The frame and current_ let go of the profile before it is deleted, so neither keeps its
    // pointer.
    if (FrameProfile->Profile() == profile)
        FrameProfile->LoadProfile(nullptr);
    if (current_ == profile)
        current_ = nullptr;
    delete item;
    delete profile; // leaves the catalogue
    unsaved_ = true;
    if (lstProfile->count() == 0) {
        current_ = nullptr;
        FrameProfile->LoadProfile(nullptr);
    } else {
        // The row above the deleted one becomes current: deleting row 3 selects row 2, and
        // deleting row 0 selects the new row 0.
        lstProfile->setCurrentRow(std::max(0, row - 1));
        ProfileClick();
    }
    UpdateEnabling();
}

void TFormEditProfile::SaveAndExit() {
    try {
        // Writes the catalogue's user profiles to profiles_path_.
        SaveUserProfiles(catalogue_, profiles_path_);
    } catch (const Error& e) {
        ShowErrorMessage(e.what());
        return; // the editor stays open
    }
    unsaved_ = false;
    accept();
}

// Esc and the close button land here; with no unsaved change the dialog just closes.
void TFormEditProfile::reject() {
    if (!unsaved_)
        return QDialog::reject();
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    tr("输出配置已修改，但还没有保存到配置文件。\n不保存时，修改只在本次运行中有效。"),
                    QMessageBox::NoButton, this);
    box.setObjectName("AskSave");
    QPushButton* save = box.addButton(tr("保存退出"), QMessageBox::AcceptRole);
    save->setObjectName("btnSave");
    QPushButton* leave = box.addButton(tr("不保存"), QMessageBox::DestructiveRole);
    leave->setObjectName("btnDontSave");
    QPushButton* stay = box.addButton(tr("继续编辑"), QMessageBox::RejectRole);
    stay->setObjectName("btnKeepEditing");
    box.setDefaultButton(save);
    // Escape in the question keeps editing, and Enter saves.
    box.setEscapeButton(stay);
    box.exec();
    // A failed save in SaveAndExit leaves the editor open.
    if (box.clickedButton() == save)
        SaveAndExit();
    else if (box.clickedButton() == leave)
        QDialog::reject();
}

// Runs the editor modally on the given profile and returns whichever profile was current when it
// closed, whether saved or not.
TAVProfile* EditProfile(TAVProfileList& catalogue, TAVProfile* profile, QWidget* parent) {
    TFormEditProfile editor(catalogue, UserProfilesPath(), parent);
    editor.OpenOnProfile(profile);
    editor.exec();
    return editor.CurrentProfile();
}

} // namespace vc::gui
