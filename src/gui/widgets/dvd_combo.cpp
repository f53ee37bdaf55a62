/*
 * Keeps three kinds of entries in one QComboBox, told apart by the number in kKindRole: optical
 * drives found by a pool-thread scan at the top, locations the user picked, and a single choose
 * entry kept last. The pool task reaches the combo only through a shared Lookup whose pointer the
 * destructor clears under its mutex, and it posts the results to the combo's thread, where
 * FillDrives replaces the drive entries while keeping the current choice by location. Activating
 * the choose entry runs the chooser; a returned path becomes a picked entry, and a cancel restores
 * last_index_.
 */
#include "gui/widgets/dvd_combo.h"

#include "gui/widgets/recent_folders.h"
#include "platform/optical_drives.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>
#include <QThreadPool>

#include <mutex>

namespace vc::gui {

namespace {

QString PickLocation(QWidget* parent) {
    // One dialog for both: an ISO image, or the VIDEO_TS.IFO of a disc folder. It opens where the
    // last disc was picked.
    const QString picked = QFileDialog::getOpenFileName(
        parent, TDvdCombo::ChooseText(), RecentFolder(QStringLiteral("Disc")),
        TDvdCombo::tr("DVD (*.iso *.ISO VIDEO_TS.IFO video_ts.ifo);;All Files(*.*)"));
    // Only an actual pick moves the remembered folder; a cancelled dialog leaves it as it was.
    if (!picked.isEmpty())
        SetRecentFolder(QStringLiteral("Disc"), QFileInfo(picked).absolutePath());
    return picked;
}

// What a picked path names as a disc: VIDEO_TS.IFO stands for its folder.
QString DiscLocation(const QString& path) {
    const QFileInfo info(path);
    // VIDEO_TS.IFO in any case is replaced by its folder; any other path (an ISO, a folder) names
    // itself. Example: "/m/Disc/VIDEO_TS/VIDEO_TS.IFO" gives "/m/Disc/VIDEO_TS".
    if (info.isFile() && info.fileName().compare("VIDEO_TS.IFO", Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(info.absolutePath());
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

// The pool thread's way back while the combo lives.
struct TDvdCombo::Lookup {
    std::mutex mutex; // guards combo
    TDvdCombo* combo = nullptr;
};

TDvdCombo::TDvdCombo(QWidget* parent) : QComboBox(parent), chooser_(&PickLocation) {
    setObjectName("FCbbDvd");
    setEditable(false);
    // Shared so a pool task that finishes after the combo is gone still holds a valid Lookup whose
    // combo is null.
    lookup_ = std::make_shared<Lookup>();
    lookup_->combo = this;
    EnsureChooseEntry();
    // Nothing is selected at first, so the choose entry is not shown as chosen before the user
    // activates it.
    setCurrentIndex(-1);
    connect(this, qOverload<int>(&QComboBox::activated), this, &TDvdCombo::Activated);
}

TDvdCombo::~TDvdCombo() {
    // Waits for a pool task that holds the lock; once combo is null, no later task posts to this
    // combo.
    std::lock_guard lock(lookup_->mutex);
    lookup_->combo = nullptr;
}

QString TDvdCombo::ChooseText() {
    return tr("选择光盘文件夹或 ISO 映像…");
}

void TDvdCombo::EnsureChooseEntry() {
    for (int i = 0; i < count(); ++i)
        if (itemData(i, kKindRole).toInt() == kChoose)
            return;
    addItem(ChooseText());
    setItemData(count() - 1, kChoose, kKindRole);
}

void TDvdCombo::RefreshDrives() {
    // The task captures the shared Lookup, not this, so it never touches a deleted combo directly.
    QThreadPool::globalInstance()->start([lookup = lookup_] {
        QStringList devices, texts, labels;
        for (const OpticalDrive& d : ListVideoDvdDrives()) {
            devices << QString::fromStdString(d.device);
            texts << QString::fromStdString(d.DisplayName());
            labels << QString::fromStdString(d.volume_label);
        }
        std::lock_guard lock(lookup->mutex);
        // The check and the post happen under the lock, so the destructor cannot run between them;
        // with combo as the context object, Qt drops the queued call if the combo is destroyed
        // before it runs.
        if (TDvdCombo* combo = lookup->combo)
            QMetaObject::invokeMethod(
                combo, [combo, devices, texts, labels] { combo->FillDrives(devices, texts, labels); },
                Qt::QueuedConnection);
    });
}

void TDvdCombo::FillDrives(const QStringList& devices, const QStringList& texts, const QStringList& labels) {
    // The current entry is remembered by location, because removing and inserting shifts the
    // positions.
    const QString current = Drive(currentIndex());
    for (int i = count() - 1; i >= 0; --i)
        if (itemData(i, kKindRole).toInt() == kDrive)
            removeItem(i);
    // Drives go to the top in scan order, ahead of picked entries and the choose entry.
    for (int i = 0; i < devices.size(); ++i) {
        insertItem(i, style()->standardIcon(QStyle::SP_DriveDVDIcon), texts[i]);
        setItemData(i, devices[i], kDriveRole);
        setItemData(i, labels[i], kLabelRole);
        setItemData(i, kDrive, kKindRole);
    }
    // Keep the entry that was chosen chosen, wherever it is now.
    int keep = -1;
    // An empty current location (nothing chosen, or the choose entry) leaves keep at -1, so
    // nothing is selected.
    for (int i = 0; i < count() && !current.isEmpty(); ++i)
        if (Drive(i) == current)
            keep = i;
    setCurrentIndex(keep);
    // A later cancelled pick returns to this entry.
    last_index_ = keep;
    emit DrivesRefreshed();
}

int TDvdCombo::AddLocation(const QString& path) {
    const QString location = DiscLocation(path);
    // A location already listed, drive or picked, is returned as is and not added again.
    for (int i = 0; i < count(); ++i)
        if (Drive(i) == location)
            return i;
    const QString label = QString::fromStdString(vc::VolumeLabel(location.toStdString()));
    // Before the picking entry, which stays last.
    const int at = count() - 1;
    insertItem(at, style()->standardIcon(QStyle::SP_DirIcon),
               QStringLiteral("%1: [%2]").arg(location, label));
    setItemData(at, location, kDriveRole);
    setItemData(at, label, kLabelRole);
    setItemData(at, kPicked, kKindRole);
    return at;
}

QString TDvdCombo::Drive(int index) const {
    if (index < 0 || index >= count())
        return {};
    return itemData(index, kDriveRole).toString();
}

QString TDvdCombo::VolumeLabel(int index) const {
    if (index < 0 || index >= count())
        return {};
    return itemData(index, kLabelRole).toString();
}

bool TDvdCombo::IsChooseEntry(int index) const {
    return index >= 0 && index < count() && itemData(index, kKindRole).toInt() == kChoose;
}

void TDvdCombo::Activated(int index) {
    if (IsChooseEntry(index)) {
        // With no chooser set the pick counts as cancelled.
        const QString path = chooser_ ? chooser_(this) : QString();
        if (path.isEmpty()) {
            setCurrentIndex(last_index_); // cancelled: back to what was chosen
            return;
        }
        index = AddLocation(path);
        setCurrentIndex(index);
    }
    // Reached with -1 when nothing is selected; no signal then.
    if (index < 0)
        return;
    last_index_ = index;
    emit OnSelect(index);
}

void TDvdCombo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < count(); ++i)
            if (IsChooseEntry(i))
                setItemText(i, ChooseText());
    }
    QComboBox::changeEvent(event);
}

} // namespace vc::gui
