#pragma once
// TFormTextFilter: text drawn over the video with a font: an installed one (one that draws Chinese
// at first) or a font file the user browses to.
#include "model/filters/video_filters.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vc::gui {

class TColorBox;

class TFormTextFilter : public QDialog {
    Q_OBJECT
public:
    explicit TFormTextFilter(QWidget* parent = nullptr);
    void Load(const TOverlayTextFilter& filter);
    void Store(TOverlayTextFilter& filter) const;

    // The lines of the text box, each followed by CR LF.
    QString Text() const;
    // The chosen font's file; empty when there is none.
    QString FontFile() const;
    // Selects the font of `path` (letter case ignored); a file that is not listed is added.
    void SelectFontFile(const QString& path);
    // Asks for a font file (what btnFontFile does) and selects it.
    void BrowseFontFile();

    QPlainTextEdit* mmoText;
    QComboBox* cbbFont;       // installed fonts, each item holding its file
    QToolButton* btnFontFile; // another font file
    TColorBox* cbbColor;
    TColorBox* cbbBack;
    QSpinBox* edtX;
    QSpinBox* edtY;
    QSpinBox* edtSize;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void UpdateEnabling();
};

} // namespace vc::gui
