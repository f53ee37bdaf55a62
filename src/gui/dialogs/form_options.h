#pragma once
// The options dialog "设置": a settings tree on the left ("常规", "性能") choosing a page.
// "常规": the output folder and whether the completion alert shows; "性能": the process priority
// (a slider, 0 idle to 5 realtime) and the encoder threads per conversion (a list: automatic,
// then 1 to 32), the conversions run at once ("同时转换数", 1 to the processors × 2, the
// processors by default), plus a button that runs the setup wizard again. "Ok" writes the values
// back and saves the configuration (which applies the priority); an empty output folder is
// refused. "Cancel" changes nothing.
//
// The main window's options action calls vc::gui::TFormOptions::Execute(this).
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace vc {
class TAVConfiguration;
} // namespace vc

namespace vc::gui {

class TFormOptions : public QDialog {
    Q_OBJECT

public:
    // The highest fixed thread count the list offers.
    static constexpr int kMaxThreadCount = 32;

    // Shows `config`'s values (the process's configuration by default).
    explicit TFormOptions(QWidget* parent = nullptr);
    TFormOptions(TAVConfiguration& config, QWidget* parent);

    // Runs the dialog on the process's configuration; true when the settings were saved.
    static bool Execute(QWidget* parent);

    // The controls, for the tests.
    QTreeWidget* PageTree() const { return tvSettings_; }
    QStackedWidget* Pages() const { return pages_; }
    QLineEdit* OutputFolderEdit() const { return edtOutputFolder_; }
    QCheckBox* ShowAlertBox() const { return chkShowAlert_; }
    QSlider* PrioritySlider() const { return tbPriority_; }
    // Says why a level the system refuses was not taken (empty otherwise).
    QLabel* PriorityNote() const { return lblPriorityNote_; }
    QComboBox* ThreadCountList() const { return cbbThreadCount_; }
    QSpinBox* SimultaneousBox() const { return spnSimultaneous_; }
    QPushButton* SetupWizardButton() const { return btnSetupWizard_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }

    // Whether the system lets the process take a priority level (the platform's answer unless
    // replaced, for tests). A level it refuses is not taken: the slider goes back to the level
    // that applies and the note next to it says why.
    using PriorityCheck = std::function<bool(int level)>;
    void SetPriorityCheck(PriorityCheck check) { priority_check_ = std::move(check); }

private:
    void Build();
    // Controls from the configuration; out-of-range numbers of a hand-edited file are bounded.
    void LoadFromConfig();
    // "同时转换数" of a user who never set it: one conversion per processor.
    static int DefaultSimultaneous();
    static QString LevelName(int level);
    void UpdatePriorityTip();
    void PriorityChosen(int level);
    void SaveAndClose();
    void RunSetupWizard();
    void BrowseOutputFolder();

    TAVConfiguration& config_;
    QTreeWidget* tvSettings_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* edtOutputFolder_ = nullptr;
    QToolButton* btnBrowse_ = nullptr;
    QCheckBox* chkShowAlert_ = nullptr;
    QSlider* tbPriority_ = nullptr;
    QLabel* lblPriorityNote_ = nullptr;
    PriorityCheck priority_check_;
    int priority_applies_ = 0; // the last level taken
    QComboBox* cbbThreadCount_ = nullptr;
    QSpinBox* spnSimultaneous_ = nullptr;
    QPushButton* btnSetupWizard_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

} // namespace vc::gui
