/*
 * The options dialog. Build creates the controls and LoadFromConfig fills them from config_.
 * SaveAndClose writes them back and saves when OK is pressed. A tree of pages switches a stacked
 * widget. The priority slider passes each new level through priority_check_: a refused level snaps
 * the slider back to priority_applies_ and shows a note. The setup wizard works on the same
 * config_, and some controls are refreshed after it runs.
 */
#include "gui/dialogs/form_options.h"

#include "gui/dialogs/folder_field.h"
#include "gui/dialogs/form_setup_wizard.h"
#include "model/settings/configuration.h"
#include "model/settings/thread_counts.h"
#include "platform/message_boxes.h"
#include "platform/process_priority.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vc::gui {

namespace {
constexpr int kMaxPriorityLevel = 5;
} // namespace

// Delegates with the configuration returned by AVConfiguration().
TFormOptions::TFormOptions(QWidget* parent) : TFormOptions(AVConfiguration(), parent) {}

TFormOptions::TFormOptions(TAVConfiguration& config, QWidget* parent)
    : QDialog(parent), config_(config), priority_check_(PriorityLevelAllowed) {
    setWindowTitle(tr("设置"));
    // Build must come first, since LoadFromConfig writes into the controls it creates.
    Build();
    LoadFromConfig();
}

void TFormOptions::Build() {
    tvSettings_ = new QTreeWidget(this);
    tvSettings_->setObjectName("tvSettings");
    tvSettings_->setHeaderHidden(true);
    tvSettings_->setRootIsDecorated(false);
    tvSettings_->addTopLevelItem(new QTreeWidgetItem(QStringList{tr("常规")}));
    tvSettings_->addTopLevelItem(new QTreeWidgetItem(QStringList{tr("性能") + tr("（默认就好不建议更改）")}));
    // The tree is at least 150 px wide, or wide enough for its longest item plus 32. A 210 px item
    // gives 242.
    int tree_width = 150;
    for (int i = 0; i < tvSettings_->topLevelItemCount(); ++i)
        tree_width = std::max(
            tree_width,
            tvSettings_->fontMetrics().horizontalAdvance(tvSettings_->topLevelItem(i)->text(0)) + 32);
    tvSettings_->setFixedWidth(tree_width);

    // "常规"
    auto* general = new QWidget(this);
    edtOutputFolder_ = new QLineEdit(general);
    edtOutputFolder_->setObjectName("edtOutputFolder");
    btnBrowse_ = new QToolButton(general);
    btnBrowse_->setText(QStringLiteral("..."));
    btnBrowse_->setToolTip(tr("选择文件夹"));
    chkShowAlert_ = new QCheckBox(tr("转换完弹出提醒框"), general);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(edtOutputFolder_, 1);
    folder_row->addWidget(btnBrowse_);
    auto* folder_label = new QLabel(tr("输出路径"), general);
    folder_label->setBuddy(edtOutputFolder_);
    auto* general_layout = new QVBoxLayout(general);
    general_layout->addWidget(folder_label);
    general_layout->addLayout(folder_row);
    general_layout->addSpacing(8);
    general_layout->addWidget(chkShowAlert_);
    general_layout->addStretch();

    // "性能"
    auto* performance = new QWidget(this);
    tbPriority_ = new QSlider(Qt::Horizontal, performance);
    tbPriority_->setObjectName("tbPriority");
    // Six positions, 0..5, one for each name in LevelName.
    tbPriority_->setRange(0, kMaxPriorityLevel);
    tbPriority_->setPageStep(1);
    tbPriority_->setTickInterval(1);
    tbPriority_->setTickPosition(QSlider::TicksBelow);
    connect(tbPriority_, &QSlider::valueChanged, this, &TFormOptions::PriorityChosen);
    auto* priority_box = new QGroupBox(tr("Thread Priority"), performance);
    auto* priority_grid = new QGridLayout(priority_box);
    priority_grid->addWidget(tbPriority_, 0, 0, 1, 2);
    priority_grid->addWidget(new QLabel(tr("Low"), priority_box), 1, 0, Qt::AlignLeft);
    priority_grid->addWidget(new QLabel(tr("High"), priority_box), 1, 1, Qt::AlignRight);
    lblPriorityNote_ = new QLabel(priority_box);
    lblPriorityNote_->setObjectName("lblPriorityNote");
    lblPriorityNote_->setWordWrap(true);
    lblPriorityNote_->setVisible(false);
    priority_grid->addWidget(lblPriorityNote_, 2, 0, 1, 2);

    cbbThreadCount_ = new QComboBox(performance);
    cbbThreadCount_->setObjectName("cbbThreadCount");
    // Index 0 is automatic and index i means i threads, so the index itself is stored as the
    // thread count.
    cbbThreadCount_->addItem(tr("Automatic(use all CPU(s))"));
    for (int i = 1; i <= kMaxThreadCount; ++i)
        cbbThreadCount_->addItem(QString::number(i));
    cbbThreadCount_->setCurrentIndex(0);
    auto* count_label = new QLabel(tr("Thread Count"), performance);
    count_label->setBuddy(cbbThreadCount_);
    auto* count_row = new QHBoxLayout;
    count_row->addWidget(count_label);
    count_row->addWidget(cbbThreadCount_, 1);

    spnSimultaneous_ = new QSpinBox(performance);
    spnSimultaneous_->setObjectName("spnSimultaneous");
    spnSimultaneous_->setRange(1, MaxSimultaneousConversions());
    spnSimultaneous_->setToolTip(tr("同时运行的转换个数, 立即生效"));
    auto* simultaneous_label = new QLabel(tr("同时转换数"), performance);
    simultaneous_label->setBuddy(spnSimultaneous_);
    auto* simultaneous_row = new QHBoxLayout;
    simultaneous_row->addWidget(simultaneous_label);
    simultaneous_row->addWidget(spnSimultaneous_, 1);

    btnSetupWizard_ = new QPushButton(tr("设置向导..."), performance);
    btnSetupWizard_->setToolTip(tr("再次运行首次启动时的设置向导"));
    auto* wizard_row = new QHBoxLayout;
    wizard_row->addWidget(btnSetupWizard_);
    wizard_row->addStretch();

    auto* performance_layout = new QVBoxLayout(performance);
    performance_layout->addWidget(priority_box);
    performance_layout->addSpacing(8);
    performance_layout->addLayout(count_row);
    performance_layout->addLayout(simultaneous_row);
    performance_layout->addSpacing(8);
    performance_layout->addLayout(wizard_row);
    performance_layout->addStretch();

    pages_ = new QStackedWidget(this);
    pages_->addWidget(general);
    pages_->addWidget(performance);

    // The standard buttons: their texts come from Qt's own translations, in either language.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk_ = buttons->button(QDialogButtonBox::Ok);
    btnOk_->setDefault(true);
    btnCancel_ = buttons->button(QDialogButtonBox::Cancel);

    auto* body = new QHBoxLayout;
    body->addWidget(tvSettings_);
    body->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(560, 320);

    // The page index equals the item's index because the pages were added in the same order as the
    // items.
    connect(tvSettings_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            pages_->setCurrentIndex(tvSettings_->indexOfTopLevelItem(item));
    });
    connect(btnBrowse_, &QToolButton::clicked, this, &TFormOptions::BrowseOutputFolder);
    connect(btnSetupWizard_, &QPushButton::clicked, this, &TFormOptions::RunSetupWizard);
    connect(btnOk_, &QPushButton::clicked, this, &TFormOptions::SaveAndClose);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Set after the connection, so the "常规" page is shown at start.
    tvSettings_->setCurrentItem(tvSettings_->topLevelItem(0));
    tvSettings_->setFocus();
}

QString TFormOptions::LevelName(int level) {
    static const char* const kLevelNames[] = {QT_TR_NOOP("空闲"), QT_TR_NOOP("低于标准"),
                                              QT_TR_NOOP("标准"), QT_TR_NOOP("高于标准"),
                                              QT_TR_NOOP("高"),   QT_TR_NOOP("实时")};
    // QT_TR_NOOP only marks the names for translation, and tr translates them here. The clamp
    // keeps any level inside the table, so 9 gives the name at 5.
    return tr(kLevelNames[std::clamp(level, 0, kMaxPriorityLevel)]);
}

void TFormOptions::UpdatePriorityTip() {
    tbPriority_->setToolTip(LevelName(tbPriority_->value()));
}

void TFormOptions::PriorityChosen(int level) {
    // A level is taken when it is unchanged, when no check is set, or when the check allows it.
    // For example, with 2 applying, a drag to 5 that the check refuses shows the note and returns
    // the slider to 2.
    if (level == priority_applies_ || !priority_check_ || priority_check_(level)) {
        priority_applies_ = level;
        lblPriorityNote_->clear();
        lblPriorityNote_->setVisible(false);
        UpdatePriorityTip();
        return;
    }
    // Raising the priority needs privileges this user lacks: the level stays as it was.
    lblPriorityNote_->setText(tr("系统不允许“%1”：提高优先级需要管理员权限。仍为“%2”。")
                                  .arg(LevelName(level), LevelName(priority_applies_)));
    lblPriorityNote_->setVisible(true);
    // Without blocking, setValue would re-enter PriorityChosen.
    const QSignalBlocker blocker(tbPriority_);
    tbPriority_->setValue(priority_applies_);
    UpdatePriorityTip();
}

void TFormOptions::LoadFromConfig() {
    edtOutputFolder_->setText(config_.OutputFolder());
    chkShowAlert_->setChecked(config_.ShowAlert());
    const TPerformanceOptions* performance = config_.PerformanceOptions();
    // The configured level is the one that applies, whatever the system would allow now.
    priority_applies_ = std::clamp(performance->ThreadPrority(), 0, kMaxPriorityLevel);
    {
        // Blocked so loading the configured level never runs the privilege check.
        const QSignalBlocker blocker(tbPriority_);
        tbPriority_->setValue(priority_applies_);
    }
    // For example, -1 shows automatic and 40 shows 32.
    cbbThreadCount_->setCurrentIndex(std::clamp(performance->ThreadCount(), 0, kMaxThreadCount));
    const int simultaneous = performance->SimultaneousConversions();
    // 0 or less means never set, so the per-processor default is shown.
    spnSimultaneous_->setValue(simultaneous > 0 ? simultaneous : DefaultSimultaneous());
    UpdatePriorityTip();
}

int TFormOptions::DefaultSimultaneous() {
    // Kept at 1 or more even if Qt reports no processor count.
    return std::max(1, QThread::idealThreadCount());
}

void TFormOptions::SaveAndClose() {
    if (edtOutputFolder_->text().trimmed().isEmpty()) {
        // Conversions need a folder to write to; an empty one would fail every later run.
        ShowErrorMessage(tr("请填写输出路径").toStdString());
        tvSettings_->setCurrentItem(tvSettings_->topLevelItem(0));
        edtOutputFolder_->setFocus();
        return;
    }
    // Left at the default, the setting stays unset and follows the machine.
    TPerformanceOptions* performance = config_.PerformanceOptions();
    // With a default of 8: if unset and left at 8, nothing is written; if changed to 4, 4 is
    // written. Once set, it is always rewritten, even back to 8.
    if (performance->SimultaneousConversions() > 0 || spnSimultaneous_->value() != DefaultSimultaneous())
        performance->SetSimultaneousConversions(spnSimultaneous_->value());
    config_.PerformanceOptions()->SetThreadCount(cbbThreadCount_->currentIndex());
    // The slider's value here is the last level the check accepted.
    config_.PerformanceOptions()->SetThreadPrority(tbPriority_->value());
    config_.SetOutputFolder(edtOutputFolder_->text().trimmed());
    config_.SetShowAlert(chkShowAlert_->isChecked());
    try {
        config_.Save();
    } catch (const std::exception& e) {
        // The values stay in the configuration (saved again at exit); the dialog stays open.
        ShowErrorMessage(e.what());
        return;
    }
    // Accepted only after the save succeeded, so Execute returns true only for saved settings.
    accept();
}

void TFormOptions::RunSetupWizard() {
    TFormSetupWizard wizard(config_, this);
    // The wizard's result is ignored. The refresh below runs whether it finished or was cancelled.
    wizard.exec();
    // The wizard saved what it changed; show it here.
    chkShowAlert_->setChecked(config_.ShowAlert());
    cbbThreadCount_->setCurrentIndex(
        std::clamp(config_.PerformanceOptions()->ThreadCount(), 0, kMaxThreadCount));
}

void TFormOptions::BrowseOutputFolder() {
    // Falls back to the home folder when the field names no existing folder.
    BrowseFolderInto(this, edtOutputFolder_, tr("选择文件夹"), QDir::homePath());
}

bool TFormOptions::Execute(QWidget* parent) {
    TFormOptions form(parent);
    // Cancel, or closing the window, returns false.
    return form.exec() == QDialog::Accepted;
}

} // namespace vc::gui
