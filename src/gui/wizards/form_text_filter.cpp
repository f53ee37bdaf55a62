/*
 * A dialog that edits a TOverlayTextFilter: the text, a font file, the font colour, a hidden
 * background colour, the position and the size. The font list comes from TextFonts, each item
 * holding its file path as data and as tooltip; DefaultTextFontFile picks the starting entry, and
 * BrowseFontFile or Load can add a file that is not listed. Text writes every line followed by CR
 * LF, and Load turns that back into the text box's form. OK ("添加") stays enabled only while the
 * text has non-blank characters and the chosen font path is an existing file.
 */
#include "gui/wizards/form_text_filter.h"

#include "gui/wizards/color_box.h"
#include "gui/wizards/file_chooser.h"
#include "gui/wizards/filter_dialog_parts.h"
#include "platform/fonts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <tuple>

namespace vc::gui {

TFormTextFilter::TFormTextFilter(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* layout = SetUpFilterDialog(this, "FormTextFilter", tr("文本水印"));
    auto* form = new QFormLayout;
    mmoText = new QPlainTextEdit(this);
    mmoText->setObjectName("mmoText");
    mmoText->setFixedSize(360, 90);
    form->addRow(tr("文本"), mmoText);
    auto* font_row = new QHBoxLayout;
    cbbFont = new QComboBox(this);
    cbbFont->setObjectName("cbbFont");
    cbbFont->setMinimumWidth(300);
    const std::vector<TextFont> fonts = TextFonts();
    for (const TextFont& font : fonts) {
        const QString file = QString::fromStdString(font.file);
        // Each label reads family, style and the file name in brackets, so fonts of one family in
        // different files can be told apart.
        cbbFont->addItem(QStringLiteral("%1 %2 (%3)")
                             .arg(QString::fromStdString(font.family), QString::fromStdString(font.style),
                                  QFileInfo(file).fileName()),
                         file);
        cbbFont->setItemData(cbbFont->count() - 1, file, Qt::ToolTipRole);
    }
    btnFontFile = new QToolButton(this);
    btnFontFile->setObjectName("btnFontFile");
    btnFontFile->setText(QStringLiteral("..."));
    btnFontFile->setToolTip(tr("选择其他字体文件"));
    font_row->addWidget(cbbFont, 1);
    font_row->addWidget(btnFontFile);
    form->addRow(tr("字体"), font_row);
    // This runs before btnOk exists and before currentIndexChanged is connected, so selecting the
    // default does not reach UpdateEnabling; the UpdateEnabling call at the end of the constructor
    // sets the button. An empty default leaves no font selected.
    SelectFontFile(QString::fromStdString(DefaultTextFontFile(fonts)));
    cbbColor = new TColorBox(this);
    cbbColor->setObjectName("cbbColor");
    cbbColor->SelectColorName("Yellow");
    form->addRow(tr("字体颜色"), cbbColor);
    cbbBack = new TColorBox(this);
    cbbBack->setObjectName("cbbBack");
    cbbBack->SelectColorName("Blue");
    cbbBack->hide(); // the background colour is kept but not offered
    auto* position = new QHBoxLayout;
    edtX = NumberBox(this, "edtX", 0, INT_MAX);
    edtY = NumberBox(this, "edtY", 0, INT_MAX);
    position->addWidget(edtX);
    position->addWidget(edtY);
    position->addStretch();
    form->addRow(tr("X,Y"), position);
    edtSize = NumberBox(this, "edtSize", 1, 72, 16);
    edtSize->setSingleStep(16);
    form->addRow(tr("字体大小"), edtSize);
    layout->addLayout(form);

    std::tie(btnOk, btnCancel) = AddFilterDialogButtons(this, layout, tr("添加"), tr("放弃"), false);
    // Text edits and font changes both recheck OK, since each of the two conditions can change.
    connect(mmoText, &QPlainTextEdit::textChanged, this, &TFormTextFilter::UpdateEnabling);
    connect(cbbFont, &QComboBox::currentIndexChanged, this, &TFormTextFilter::UpdateEnabling);
    connect(btnFontFile, &QToolButton::clicked, this, &TFormTextFilter::BrowseFontFile);
    UpdateEnabling();
}

void TFormTextFilter::UpdateEnabling() {
    // trimmed() makes text of only spaces or line breaks count as empty.
    btnOk->setEnabled(!mmoText->toPlainText().trimmed().isEmpty() && QFileInfo(FontFile()).isFile());
}

QString TFormTextFilter::FontFile() const {
    return cbbFont->currentIndex() < 0 ? QString() : cbbFont->currentData().toString();
}

void TFormTextFilter::SelectFontFile(const QString& path) {
    // An empty path clears the selection instead of adding an empty item.
    if (path.isEmpty()) {
        cbbFont->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < cbbFont->count(); ++i)
        if (cbbFont->itemData(i).toString().compare(path, Qt::CaseInsensitive) == 0) {
            cbbFont->setCurrentIndex(i);
            return;
        }
    // A file of the user's own (or one a filter was made with that is not installed): listed by
    // its path, so "Add" stays off while it is not there.
    cbbFont->addItem(QDir::toNativeSeparators(path), path);
    cbbFont->setItemData(cbbFont->count() - 1, path, Qt::ToolTipRole);
    // The added item is selected, and later calls with the same path find it and add nothing more.
    cbbFont->setCurrentIndex(cbbFont->count() - 1);
}

void TFormTextFilter::BrowseFontFile() {
    TFileQuestion question;
    question.kind = TFileQuestion::Kind::OpenFile;
    question.parent = this;
    question.title = tr("选择字体文件");
    question.remember_as = QStringLiteral("Font");
    question.filters = {tr("字体文件 (*.ttf *.otf *.ttc)")};
    question.start = FontFile(); // in the chosen font's folder, not the working folder
    const QStringList chosen = ChooseFiles(question);
    // A cancelled dialog gives an empty list and leaves the font as it was; of several files only
    // the first is used.
    if (!chosen.isEmpty())
        SelectFontFile(chosen.first());
}

// split() keeps the last piece, so the last line also gets CR LF: "a\nb" becomes "a\r\nb\r\n", and
// an empty box gives "\r\n".
QString TFormTextFilter::Text() const {
    QString text;
    for (const QString& line : mmoText->toPlainText().split('\n'))
        text += line + QStringLiteral("\r\n");
    return text;
}

void TFormTextFilter::Load(const TOverlayTextFilter& f) {
    QString text = f.Text();
    // Undoes Text: "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb". Only one trailing newline is
    // dropped, so a box ending in a blank line keeps it ("a\nb\n" gives "a\r\nb\r\n\r\n", which
    // loads as "a\nb\n").
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith('\n'))
        text.chop(1);
    mmoText->setPlainText(text);
    edtSize->setValue(f.FontSize());
    edtX->setValue(f.X());
    edtY->setValue(f.Y());
    cbbColor->SelectColor(f.FontColor());
    cbbBack->SelectColor(f.BgColor());
    if (!f.FontFile().isEmpty()) // a new filter keeps the default font
        SelectFontFile(f.FontFile());
}

void TFormTextFilter::Store(TOverlayTextFilter& f) const {
    f.SetText(Text());
    f.SetFontSize(edtSize->value());
    f.SetX(edtX->value());
    f.SetY(edtY->value());
    f.SetFontColor(cbbColor->Color());
    f.SetBgColor(cbbBack->Color());
    // With no font selected this writes an empty font file.
    f.SetFontFile(FontFile());
}

} // namespace vc::gui
