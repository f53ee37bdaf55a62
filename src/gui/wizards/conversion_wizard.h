#pragma once
// What the new-conversion and the batch wizard share: the two pages (settings and filters), the
// page buttons, the profile lists with the target information, the category picker, the options
// being built and the finishing steps.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace vc {
class TAVConvertOptions;
class TAVProfile;
class TAVProfileList;
class TConversionSettings;
class TPersistentManager;
} // namespace vc

namespace vc::gui {

class TFileEdit;
class TFilterPage;
class TFrameVideoInfo;
class TProfileChooser;
class TVirtualTreeEdit;

// What a wizard works with: the profile catalogue and the task store (for the category picker).
struct TWizardContext {
    TAVProfileList* catalogue = nullptr;
    TPersistentManager* store = nullptr;
};

class TConversionWizard : public QDialog {
    Q_OBJECT
public:
    ~TConversionWizard() override;

    TAVProfile* CurrentProfile() const;
    // The options as finishing left them.
    const TAVConvertOptions& ConvertOptions() const { return *options_; }
    // The settings page's conditions for next and finish (checked every 300 ms).
    virtual bool CanFinish() const;
    // Runs the timer's check now.
    void UpdateEnabling();
    // The finish button: on the filter page the filters go into the options first; then the
    // common steps and OK. Nothing happens while finishing is not possible.
    void Finish();
    void GoToFilterPage();
    void GoToSettingsPage();
    bool OnFilterPage() const;

    QStackedWidget* pages;
    QWidget* pageSettings;
    QLabel* lblTitle;
    TProfileChooser* Chooser;
    TVirtualTreeEdit* FCategoryEdit;
    TFileEdit* edtSavePath;
    TFrameVideoInfo* FrameVideoInfoDst;
    TFilterPage* FilterPage;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnFinish;
    QPushButton* btnCancel;

protected:
    TConversionWizard(const TWizardContext& context, const QString& settings_group, bool batch,
                      QWidget* parent);
    // Runs the opening steps the two wizards share, after the subclass has built its page.
    void OpenCommon();

    virtual bool SourcesValid() const = 0;
    // Asks before existing files are replaced; false keeps the wizard open.
    virtual bool ConfirmTargets() = 0;
    // True when files can be written in `folder` (or in the nearest folder above it that is there,
    // where the run makes it); otherwise says so and returns false, so the wizard stays open.
    bool FolderIsWritable(const QString& folder) const;
    virtual int FinishThreadCount() const = 0;
    // The filter-graph text of the conversion: the filter page's filters unless a wizard adds more.
    virtual QString FinishVideoFilters() const;
    virtual void ProfileChanged(TAVProfile* profile);
    virtual void PickerChanged() = 0;
    // The folder the target goes to, as the save-path field names it now.
    virtual QString TargetFolder() const = 0;
    // The folder the user typed or browsed to when it is not the picked category's folder; empty
    // while the target follows the category (a category picked then files the task without
    // moving its output).
    QString ChosenFolder() const { return chosen_folder_; }

    void done(int result) override;
    // Completion alerts open now move off the wizard's buttons.
    void showEvent(QShowEvent* event) override;

    TWizardContext context_;
    std::unique_ptr<TAVConvertOptions> options_; // cnvAV's options: built when finishing
    QTimer* enabling_timer_;
    qint64 max_recording_time_;

private:
    QString chosen_folder_;
};

// Configured decoder and encoder threads; 0 (automatic) lets the libraries choose.
int ConfiguredThreadCount();

} // namespace vc::gui
