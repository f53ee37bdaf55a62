/*
 * Routes every file question through one installed chooser, kept in a function-local static that
 * starts empty. ChooseFiles fills a blank start from the question kind's recent folder and asks
 * the installed chooser, or ChooseWithFileDialog when none is installed. It then stores the folder
 * of the first answer. ChooseWithFileDialog sets up a modal QFileDialog for the question, and
 * AddPicturePreview adds a scaled picture beside a widget-based dialog's list.
 */
#include "gui/wizards/file_chooser.h"

#include "gui/widgets/recent_folders.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <utility>

namespace vc::gui {
namespace {

TFileChooser& InstalledChooser() {
    // Default-constructed and so empty: until SetFileChooser installs one, ChooseFiles opens the
    // file dialog.
    static TFileChooser chooser;
    return chooser;
}

} // namespace

QStringList ChooseFiles(const TFileQuestion& question) {
    TFileQuestion asked = question;
    // A start given by the caller wins; only a blank one is replaced by the remembered folder.
    if (!asked.remember_as.isEmpty() && asked.start.trimmed().isEmpty())
        asked.start = RecentFolder(asked.remember_as);
    const TFileChooser& chooser = InstalledChooser();
    const QStringList chosen = chooser ? chooser(asked) : ChooseWithFileDialog(asked);
    if (!asked.remember_as.isEmpty() && !chosen.isEmpty()) {
        const QFileInfo first(chosen.first());
        // Only the first path counts. A chosen folder is kept as is; for a file its folder is
        // kept, so picking "C:/v/a.mp4" keeps "C:/v".
        SetRecentFolder(asked.remember_as, asked.kind == TFileQuestion::Kind::Folder
                                               ? first.absoluteFilePath()
                                               : first.absolutePath());
    }
    return chosen;
}

TFileChooser SetFileChooser(TFileChooser chooser) {
    // std::exchange hands back the chooser being replaced, so a test can put it back when it is
    // done.
    return std::exchange(InstalledChooser(), std::move(chooser));
}

QStringList ChooseWithFileDialog(const TFileQuestion& question) {
    QFileDialog dialog(question.parent, question.title);
    dialog.setObjectName("FileDialog");
    switch (question.kind) {
    case TFileQuestion::Kind::OpenFile:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case TFileQuestion::Kind::OpenFiles:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case TFileQuestion::Kind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case TFileQuestion::Kind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!question.filters.isEmpty()) {
        // The media filters list a hundred patterns: the captions alone read better.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(question.filters);
    }
    const QString start = question.start.trimmed();
    if (!start.isEmpty()) {
        // A start that names a folder opens the dialog there; otherwise it is split, so
        // "D:/out/movie.mp4" opens "D:/out" with "movie.mp4" preselected.
        if (question.kind == TFileQuestion::Kind::Folder || QFileInfo(start).isDir()) {
            dialog.setDirectory(start);
        } else {
            const QFileInfo info(start);
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    if (question.picture_preview) {
        // The preview needs the widget-based dialog's grid layout, which AddPicturePreview looks
        // for.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        AddPicturePreview(dialog);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void AddPicturePreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr)
        return; // a native dialog has no room for it
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("PicturePreview");
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // Only the size is read first. A 1920x1080 picture is then decoded straight to 160x90 to
        // fit the label; a file with no readable size is not decoded at all and clears the label.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(preview->size(), Qt::KeepAspectRatio));
        const QImage image = size.isValid() ? reader.read() : QImage();
        if (image.isNull())
            preview->clear();
        else
            preview->setPixmap(QPixmap::fromImage(image));
    });
}

} // namespace vc::gui
