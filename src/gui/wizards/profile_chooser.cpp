#include "gui/wizards/profile_chooser.h"

#include "gui/wizards/form_edit_profile.h"
#include "model/profiles/profile.h"
#include "model/profiles/profile_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSettings>
#include <QToolButton>

#include <algorithm>

namespace vc::gui {

namespace {
constexpr int kProfileRole = Qt::UserRole;
constexpr int kCategoryRole = Qt::UserRole; // the stored name; the text is the shown one

// A user who never chose gets an everyday MP4: H.264 and AAC at the source's picture size.
const char* const kEverydayCategory = "视频";
const char* const kEverydayProfile = "H.264/MPEG-4 AVC Video (*.mp4)";

// The built-in categories with Chinese names, for the translation tools; the context is the one
// lupdate gives the desktop's classes (see i18n/update_ts.sh).
[[maybe_unused]] const char* const kBuiltInCategories[] = {
    QT_TRANSLATE_NOOP("CatalogueCategories", "视频"), QT_TRANSLATE_NOOP("CatalogueCategories", "音频"),
    QT_TRANSLATE_NOOP("CatalogueCategories", "高画质MP4"),
    QT_TRANSLATE_NOOP("CatalogueCategories", "新一代视频"),
    QT_TRANSLATE_NOOP("CatalogueCategories", "新一代音频")};
} // namespace

QString CatalogueCategoryText(const QString& stored_name) {
    // A user's own category is shown as typed: only the built-in names have translations.
    return QCoreApplication::translate("vc::gui::CatalogueCategories", stored_name.toUtf8().constData());
}

TProfileChooser::TProfileChooser(TAVProfileList& catalogue, const QString& settings_group, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), settings_group_(settings_group) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cbbCategory = new QComboBox(this);
    cbbCategory->setObjectName("cbbCategory");
    cbbCategory->setMinimumWidth(120);
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName("cbbProfile");
    cbbProfile->setMinimumWidth(260);
    cbbProfile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnEditProfile = new QToolButton(this);
    btnEditProfile->setObjectName("btnEditProfile");
    btnEditProfile->setText(tr("编辑"));
    btnEditProfile->setToolTip(tr("输出配置高级设置"));
    layout->addWidget(cbbCategory);
    layout->addWidget(cbbProfile, 1);
    layout->addWidget(btnEditProfile);
    connect(cbbCategory, &QComboBox::currentIndexChanged, this, &TProfileChooser::CategoryChange);
    connect(cbbProfile, &QComboBox::currentIndexChanged, this, &TProfileChooser::ProfileChange);
    connect(btnEditProfile, &QToolButton::clicked, this, &TProfileChooser::EditCurrentProfile);

    QSettings settings(SettingsOrganisation(), SettingsApplication());
    settings.beginGroup(settings_group_);
    remembered_category_ = settings.value("Category", -1).toInt();
    remembered_profile_ = settings.value("Profile", 0).toInt();
    UpdateEditButton();
}

void TProfileChooser::Open() {
    {
        const QSignalBlocker block_profiles(cbbProfile);
        cbbProfile->clear();
        for (int i = 0; i < catalogue_.Count(); ++i)
            cbbProfile->addItem(catalogue_.Profiles(i)->Description(),
                                QVariant::fromValue<void*>(catalogue_.Profiles(i)));
    }
    const QSignalBlocker block_categories(cbbCategory);
    cbbCategory->clear();
    for (const QString& category : catalogue_.Categories())
        cbbCategory->addItem(CatalogueCategoryText(category), category);
    if (remembered_category_ < 0) {
        // Nothing remembered: the everyday profile, else the first of the first category.
        remembered_category_ = std::max(0, cbbCategory->findData(QString::fromUtf8(kEverydayCategory)));
        const std::vector<TAVProfile*> in_category =
            catalogue_.ProfilesInCategory(CategoryName(remembered_category_));
        for (int i = 0; i < static_cast<int>(in_category.size()); ++i)
            if (in_category[i]->Description() == QLatin1String(kEverydayProfile)) {
                remembered_profile_ = i;
                break;
            }
    }
    // A remembered position past the end selects nothing (an empty category text).
    cbbCategory->setCurrentIndex(remembered_category_ < cbbCategory->count() ? remembered_category_ : -1);
    CategoryChange();
}

QString TProfileChooser::CategoryName(int index) const {
    return index < 0 ? QString() : cbbCategory->itemData(index, kCategoryRole).toString();
}

QString TProfileChooser::CurrentCategory() const {
    return CategoryName(cbbCategory->currentIndex());
}

TAVProfile* TProfileChooser::CurrentProfile() const {
    return cbbProfile->currentIndex() < 0
               ? nullptr
               : static_cast<TAVProfile*>(cbbProfile->currentData(kProfileRole).value<void*>());
}

void TProfileChooser::CategoryChange() {
    {
        const QSignalBlocker block(cbbProfile);
        cbbProfile->clear();
        for (TAVProfile* profile : catalogue_.ProfilesInCategory(CurrentCategory()))
            cbbProfile->addItem(profile->Description(), QVariant::fromValue<void*>(profile));
        int position = 0;
        if (!restored_) {
            position = remembered_profile_;
            restored_ = true;
        }
        // A category without profiles, or a remembered position past its end: nothing selected.
        cbbProfile->setCurrentIndex(position >= 0 && position < cbbProfile->count() ? position : -1);
    }
    ProfileChange();
}

void TProfileChooser::ProfileChange() {
    UpdateEditButton();
    emit ProfileChanged(CurrentProfile());
}

void TProfileChooser::UpdateEditButton() {
    btnEditProfile->setEnabled(qobject_cast<TAVCustomAudioProfile*>(CurrentProfile()) != nullptr);
}

void TProfileChooser::StorePositions() const {
    QSettings settings(SettingsOrganisation(), SettingsApplication());
    settings.beginGroup(settings_group_);
    settings.setValue("Category", cbbCategory->currentIndex());
    settings.setValue("Profile", cbbProfile->currentIndex());
}

void TProfileChooser::EditCurrentProfile() {
    TAVProfile* profile = CurrentProfile();
    if (qobject_cast<TAVCustomAudioProfile*>(profile) == nullptr)
        return;
    ShowEditedProfile(EditProfile(catalogue_, profile, window()));
}

void TProfileChooser::ShowEditedProfile(TAVProfile* profile) {
    if (profile == nullptr) {
        // The editor ended on no profile (the category lost its last one): the lists are rebuilt
        // for the category still selected, so no deleted profile stays on offer.
        const QSignalBlocker block(cbbCategory);
        CategoryChange();
        return;
    }
    {
        const QSignalBlocker block(cbbCategory);
        cbbCategory->setCurrentIndex(cbbCategory->findData(catalogue_.FindCategory(profile->Category())));
    }
    CategoryChange();
    {
        const QSignalBlocker block(cbbProfile);
        cbbProfile->setCurrentIndex(cbbProfile->findData(QVariant::fromValue<void*>(profile)));
    }
    ProfileChange();
}

bool TProfileChooser::SelectProfile(const QString& description) {
    TAVProfile* profile = catalogue_.FindProfile(description);
    if (profile == nullptr)
        return false;
    ShowEditedProfile(profile);
    return CurrentProfile() == profile;
}

} // namespace vc::gui
