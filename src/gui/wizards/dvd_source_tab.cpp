/*
 * A source tab that reads a DVD drive's titles and lets the user pick a title, an angle and a
 * chapter range. Picking a drive calls DiscChange, which opens the disc information and fills the
 * title list. TitleChange then refills the angle and chapter lists; the FScanning flag and signal
 * blockers keep these fills from firing the per-box handlers. A finished change ends in
 * SourceChanged. The reading methods turn the current selection into a stream URL, a target name,
 * settings or a preview, and each returns empty or false while no title is selected.
 */
#include "gui/wizards/dvd_source_tab.h"

#include "engine/dvd/dvd_info.h"
#include "engine/dvd/dvd_stream.h"
#include "engine/streams/stream_source.h"
#include "gui/preview/frame_preview.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/dvd_combo.h"
#include "model/settings/conversion_settings.h"
#include "platform/message_boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <optional>

namespace vc::gui {

namespace {

// Each list is read-only and sized to its contents, and carries an object name so it can be looked
// up by name.
QComboBox* PickList(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

TDvdSourceTab::TDvdSourceTab(QWidget* parent) : QWidget(parent) {
    setObjectName("tabDvd");
    FCbbDvd = new TDvdCombo(this);
    cbbTitle = PickList("cbbTitle", this);
    cbbAngle = PickList("cbbAngle", this);
    cbbChapter = PickList("cbbChapter", this);
    cbbThrough = PickList("cbbThrough", this);
    // Room for "99(99:99:99)" before the list is filled, so the layout does not squeeze it.
    cbbTitle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbTitle->setMinimumContentsLength(12);
    lbl_drive_ = new QLabel(this);
    lbl_title_ = new QLabel(this);
    lbl_angle_ = new QLabel(this);
    lbl_chapter_ = new QLabel(this);
    lbl_through_ = new QLabel(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lbl_drive_, 0, 0);
    // The drive combo spans columns 1 to 7 above the title row.
    grid->addWidget(FCbbDvd, 0, 1, 1, 7);
    grid->addWidget(lbl_title_, 1, 0);
    grid->addWidget(cbbTitle, 1, 1);
    grid->addWidget(lbl_angle_, 1, 2);
    grid->addWidget(cbbAngle, 1, 3);
    grid->addWidget(lbl_chapter_, 1, 4);
    grid->addWidget(cbbChapter, 1, 5);
    grid->addWidget(lbl_through_, 1, 6);
    grid->addWidget(cbbThrough, 1, 7);
    // Only the angle and chapter combo columns stretch; the labels keep their width.
    for (int column : {3, 5, 7})
        grid->setColumnStretch(column, 1);
    RetranslateUi();

    connect(FCbbDvd, &TDvdCombo::OnSelect, this, &TDvdSourceTab::DiscChange);
    connect(cbbTitle, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!FScanning)
            TitleChange();
    });
    // One handler serves all three boxes. A new start chapter reshapes the end list before
    // SourceChanged goes out.
    for (QComboBox* box : {cbbAngle, cbbChapter, cbbThrough})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, box] {
            if (FScanning)
                return;
            if (box == cbbChapter)
                OfferChaptersFromStart();
            emit SourceChanged();
        });
    FCbbDvd->RefreshDrives();
}

TDvdSourceTab::~TDvdSourceTab() = default;

QString TDvdSourceTab::Title() const {
    return tr("DVD");
}

void TDvdSourceTab::RetranslateUi() {
    lbl_drive_->setText(tr("光驱:"));
    lbl_title_->setText(tr("标题:"));
    lbl_angle_->setText(tr("视角:"));
    lbl_chapter_->setText(tr("开始节:"));
    lbl_through_->setText(tr("终了节:"));
}

void TDvdSourceTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QWidget::changeEvent(event);
}

const TDvdTitle* TDvdSourceTab::CurrentTitle() const {
    if (!FDvdInfo || cbbTitle->currentIndex() < 0)
        return nullptr;
    // Each item's data is the zero-based position stored in DiscChange, not the shown number. The
    // range check rejects a position the current disc information does not have.
    const int position = cbbTitle->currentData().toInt();
    if (position < 0 || position >= FDvdInfo->TitleCount())
        return nullptr;
    return FDvdInfo->Titles(position);
}

int TDvdSourceTab::Number(const QComboBox* box) const {
    // Parses the shown text; with no selection, or text that is not a number, the result is 0.
    return box->currentIndex() < 0 ? 0 : box->currentText().toInt();
}

bool TDvdSourceTab::SourceValid() const {
    // A start chapter after the end chapter would leave nothing to convert.
    return CurrentTitle() != nullptr && Number(cbbChapter) <= Number(cbbThrough);
}

void TDvdSourceTab::DiscChange(int index) {
    const QString drive = FCbbDvd->Drive(index);
    // The same entry (also where a refresh of the drives moved it) is not read again.
    if (index < 0 || drive.isEmpty() || drive == dvd_drive_)
        return;
    FDvdIndex = index;
    dvd_drive_ = drive;
    // Any running preview is stopped before the disc is reopened.
    if (preview_)
        preview_->StopVideo();
    setEnabled(false);
    // The busy cursor is held in an optional, so the error path can drop it before showing the
    // message box.
    std::optional<BusyCursor> busy(std::in_place);

    FDvdInfo.reset();
    dvd_volume_.clear();
    {
        // Only the title box is blocked. Clearing the other three can still reach their shared
        // handler, which finds no title because FDvdInfo was reset above.
        const QSignalBlocker block_title(cbbTitle);
        cbbTitle->clear();
        cbbAngle->clear();
        cbbChapter->clear();
        cbbThrough->clear();
    }
    try {
        // On failure FDvdInfo stays null, so CurrentTitle returns null and the source is invalid.
        // SourceChanged is emitted so listeners see that.
        FDvdInfo = std::make_unique<TDvdInfo>(drive.toStdString());
    } catch (const std::exception&) {
        setEnabled(true);
        busy.reset();
        ShowErrorMessage("Can not open DVD");
        emit SourceChanged();
        return;
    }
    dvd_volume_ = FCbbDvd->VolumeLabel(index);
    {
        const QSignalBlocker block_title(cbbTitle);
        for (int i = 0; i < FDvdInfo->TitleCount(); ++i) {
            const TDvdTitle* title = FDvdInfo->Titles(i);
            // Example: the first title, running 1 h 2 min 5 s, is listed as "1(01:02:05)" with
            // item data 0.
            cbbTitle->addItem(QString::asprintf("%d(%.2d:%.2d:%.2d)", i + 1, title->Hours(), title->Minutes(),
                                                title->Seconds()),
                              i);
        }
        // Selecting with signals blocked avoids a TitleChange here; it is called once, explicitly,
        // after the tab is enabled again.
        if (cbbTitle->count() > 0)
            cbbTitle->setCurrentIndex(0);
    }
    setEnabled(true);
    if (cbbTitle->count() > 0)
        TitleChange();
    else
        emit SourceChanged();
}

void TDvdSourceTab::TitleChange() {
    {
        // The Reset guard clears FScanning when the block ends, even if a fill throws, so the
        // boxes' handlers work again afterwards.
        FScanning = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{FScanning};
        cbbAngle->clear();
        cbbChapter->clear();
        cbbThrough->clear();
        if (const TDvdTitle* title = CurrentTitle()) {
            for (int i = 1; i <= title->AngleCount(); ++i)
                cbbAngle->addItem(QString::number(i));
            if (cbbAngle->count() > 0)
                cbbAngle->setCurrentIndex(0);
            for (int i = 1; i <= title->ChapterCount(); ++i) {
                cbbChapter->addItem(QString::number(i));
                cbbThrough->addItem(QString::number(i));
            }
            if (title->ChapterCount() > 0) {
                cbbChapter->setCurrentIndex(0);
                // The default range spans the whole title, from the first chapter through the
                // last.
                cbbThrough->setCurrentIndex(cbbThrough->count() - 1);
            }
        }
    }
    // Sent once, after all the lists have been filled.
    emit SourceChanged();
}

void TDvdSourceTab::OfferChaptersFromStart() {
    // "To chapter" offers no chapter before "From chapter"; its choice stays when it still can.
    const TDvdTitle* title = CurrentTitle();
    if (!title)
        return;
    // Example: a title with 10 chapters, a start of 4 and an end of 2 gives first 4 and through 4.
    // The end list becomes 4 to 10 with 4 selected; an end of 7 would have stayed 7.
    const int first = std::max(1, Number(cbbChapter));
    const int through = std::max(first, Number(cbbThrough));
    // Blocked so that refilling the end list emits nothing by itself; the calling handler sends
    // SourceChanged once.
    const QSignalBlocker block(cbbThrough);
    cbbThrough->clear();
    for (int i = first; i <= title->ChapterCount(); ++i)
        cbbThrough->addItem(QString::number(i));
    cbbThrough->setCurrentIndex(cbbThrough->findText(QString::number(through)));
}

QString TDvdSourceTab::SourceName() const {
    const TDvdTitle* title = CurrentTitle();
    if (!title)
        return {};
    try {
        // Boxes with no selection count as angle or chapter 1. The registration is kept in
        // FDvdStream, replacing the previous one, and the returned URL comes from it.
        auto stream = std::make_shared<TDvdStream>(
            dvd_drive_.toStdString(), title->TitleNumber(), std::max(1, Number(cbbAngle)),
            std::max(1, Number(cbbChapter)), std::max(1, Number(cbbThrough)), TDvdStream::Edges::RangeSound);
        FDvdStream = std::make_unique<TStreamRegistration>(std::move(stream));
    } catch (const std::exception&) {
        return {}; // the task opens its own stream and reports what it finds
    }
    return QString::fromStdString(FDvdStream->Url());
}

QString TDvdSourceTab::TargetName(const QString& extension) const {
    const TDvdTitle* title = CurrentTitle();
    if (!title)
        return {};
    // Joins the volume label and the title number; for volume MOVIE and title 2 this is "MOVIE_2",
    // which is then passed through ReplaceExtension with the given extension.
    return ReplaceExtension(QStringLiteral("%1_%2").arg(dvd_volume_).arg(title->TitleNumber()), extension);
}

void TDvdSourceTab::FillSettings(TConversionSettings& settings) const {
    settings.SetSourceType(TConversionSettings::stDvd);
    const TDvdTitle* title = CurrentTitle();
    settings.SetDvdDriver(dvd_drive_);
    // With no title selected, the title number is stored as 0.
    settings.SetDvdTitle(title ? title->TitleNumber() : 0);
    settings.SetDvdChapter(Number(cbbChapter));
    settings.SetDvdThrough(Number(cbbThrough));
    settings.SetDvdAngle(Number(cbbAngle));
    settings.SetDvdVolume(dvd_volume_);
}

QString TDvdSourceTab::PreviewKey() const {
    const TDvdTitle* title = CurrentTitle();
    if (!title)
        return {};
    // The key differs whenever the drive, title, angle, start chapter or end chapter differs.
    return QStringLiteral("dvd:%1|%2|%3|%4|%5")
        .arg(dvd_drive_)
        .arg(title->TitleNumber())
        .arg(Number(cbbAngle))
        .arg(Number(cbbChapter))
        .arg(Number(cbbThrough));
}

bool TDvdSourceTab::OpenPreview(TFramePreview& preview) {
    const TDvdTitle* title = CurrentTitle();
    if (!title || !SourceValid())
        return false;
    // preview_ is kept so that DiscChange can stop its video when another disc is chosen.
    preview_ = &preview;
    const std::string drive = dvd_drive_.toStdString();
    const int number = title->TitleNumber();
    const int angle = std::max(1, Number(cbbAngle));
    const int first = std::max(1, Number(cbbChapter));
    const int last = std::max(1, Number(cbbThrough));
    // The factory captures plain values, so a stream it opens later uses this selection even if
    // the combos change. Unlike SourceName, it gives no Edges argument.
    preview.OpenVideoStream(
        [drive, number, angle, first, last] {
            return std::make_shared<TDvdStream>(drive, number, angle, first, last);
        },
        QStringLiteral("%1 (%2)").arg(dvd_drive_).arg(number));
    return true;
}

} // namespace vc::gui
