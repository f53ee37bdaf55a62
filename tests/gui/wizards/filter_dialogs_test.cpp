// The filter dialogs and the filter page: what a confirmed dialog puts into its filter.
#include "wizard_fixture.h"

#include "support/gui_test.h"

#include "gui/wizards/color_box.h"
#include "gui/wizards/file_chooser.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/filter_dialogs.h"
#include "gui/wizards/filter_page.h"
#include "gui/wizards/form_logo_filter.h"
#include "gui/wizards/form_std_filter.h"
#include "gui/wizards/form_subtitle_filter.h"
#include "gui/wizards/form_text_filter.h"
#include "model/filters/video_filters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace vc::test {
namespace {

using namespace vc::gui;

// A font file the tests expect to be installed: selecting it must enable the text dialog's OK
// button and come back unchanged from FontFile.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Whether fontconfig's own command line counts `file` among the fonts with a glyph for 中.
bool FontDrawsChinese(const QString& file) {
    // fc-list prints one line per font matching the pattern, in the form "path: ". The file counts
    // only if one whole line is exactly its path followed by ": ", and an empty name never counts.
    const ProcessResult r = RunProcess("fc-list", {":charset=4e2d", "file"});
    return r.exit_code == 0 && !file.isEmpty() &&
           QString::fromStdString(r.out).split('\n').contains(file + QStringLiteral(": "));
}

// The events a widget receives for a double click at `at`: press, release, double click, release.
// (QTest::mouseDClick goes through the offscreen window, which does not make a double click of it.)
void DoubleClick(QWidget* widget, const QPoint& at) {
    // The position is given in the widget's own coordinates and, through mapToGlobal, in screen
    // coordinates, as a real mouse event carries both.
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // The button state after each event: left held during the press and the double click, no
    // button after each release.
    for (const auto& [type, buttons] :
         {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)},
          std::pair{QEvent::MouseButtonDblClick, Qt::MouseButtons(Qt::LeftButton)},
          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers each event straight to the widget, at once and in this order, without
        // passing through the window.
        QApplication::sendEvent(widget, &event);
    }
}

// The first lambda opens the dialog; the second works on it while it is shown. In a new standard
// filter, OK, the angle and the box panel stay disabled until "draw box" is checked. The box
// values then come out in the order x:y:width:height:colour.
TEST(FilterDialogs, StandardDialogEnablingAndTheBoxFragment) {
    TVideoStdFilter filter;
    ASSERT_TRUE(AnswerModal<TFormStdFilter>([&] { ExecuteFilter(filter, nullptr); },
                                            [](TFormStdFilter* d) {
                                                EXPECT_FALSE(d->btnOk->isEnabled());
                                                EXPECT_FALSE(d->edtDegree->isEnabled());
                                                EXPECT_EQ(d->edtDegree->value(), 45);
                                                EXPECT_FALSE(d->pnlBox->isEnabled());
                                                EXPECT_EQ(d->cbColor->ColorName(), "Black");
                                                d->chkDrawBox->click();
                                                EXPECT_TRUE(d->pnlBox->isEnabled());
                                                EXPECT_TRUE(d->btnOk->isEnabled());
                                                d->edtX->setValue(10);
                                                d->edtY->setValue(20);
                                                d->edtWidth->setValue(100);
                                                d->edtHeight->setValue(50);
                                                d->cbColor->SelectColorName("Red");
                                                d->btnOk->click();
                                            }));
    EXPECT_EQ(filter.GetFilterString(), "drawbox=10:20:100:50:Red");

    // Editing opens on the filter's values, the colour by its name.
    filter.SetBColor("Navy");
    // Editing opens the dialog on the filter's own values, with the colour found by its name.
    // Cancel leaves the filter as it was, so its colour is still Navy.
    ASSERT_TRUE(AnswerModal<TFormStdFilter>([&] { EditFilter(filter, nullptr); },
                                            [](TFormStdFilter* d) {
                                                EXPECT_EQ(d->cbColor->ColorName(), "Navy");
                                                EXPECT_TRUE(d->chkDrawBox->isChecked());
                                                EXPECT_EQ(d->edtWidth->value(), 100);
                                                d->btnCancel->click();
                                            }));
    EXPECT_EQ(filter.BColor(), "Navy");
}

TEST(FilterDialogs, TextLinesEndInCrLfAndConfirmWantsTextAndAnExistingFont) {
    TOverlayTextFilter filter;
    ASSERT_TRUE(AnswerModal<TFormTextFilter>([&] { ExecuteFilter(filter, nullptr); },
                                             [](TFormTextFilter* d) {
                                                 EXPECT_EQ(d->edtSize->value(), 16);
                                                 EXPECT_EQ(d->cbbColor->ColorName(), "Yellow");
                                                 // An installed font that draws Chinese is chosen
                                                 // at first: text is all "Add" waits for.
                                                 EXPECT_FALSE(d->btnOk->isEnabled());
                                                 EXPECT_TRUE(FontDrawsChinese(d->FontFile()))
                                                     << d->FontFile().toStdString();
                                                 // OK needs text containing something other than
                                                 // white space, and a font file that exists. Each
                                                 // change of text or font is checked on its own.
                                                 d->mmoText->setPlainText("A\nB");
                                                 EXPECT_TRUE(d->btnOk->isEnabled());
                                                 d->SelectFontFile("/no/such/font.ttf");
                                                 EXPECT_FALSE(d->btnOk->isEnabled());
                                                 d->SelectFontFile(kFont);
                                                 EXPECT_EQ(d->FontFile(), kFont);
                                                 EXPECT_TRUE(d->btnOk->isEnabled());
                                                 d->mmoText->setPlainText("  \n ");
                                                 EXPECT_FALSE(d->btnOk->isEnabled());
                                                 d->mmoText->setPlainText("A\nB");
                                                 d->btnOk->click();
                                             }));
    // Every line is stored ending in CR LF, the last one as well: "A\nB" becomes "A\r\nB\r\n". The
    // background colour keeps its Blue default although the test never touched it.
    EXPECT_EQ(filter.Text(), "A\r\nB\r\n");
    EXPECT_EQ(filter.FontColor(), TColorBox::StandardColor("Yellow"));
    EXPECT_EQ(filter.BgColor(), TColorBox::StandardColor("Blue"));
    // Edit shows the two lines again.
    ASSERT_TRUE(AnswerModal<TFormTextFilter>([&] { EditFilter(filter, nullptr); },
                                             [](TFormTextFilter* d) {
                                                 // Editing turns the stored CR LF lines back into
                                                 // plain lines with no newline after the last.
                                                 // Confirming without a change stores the same text.
                                                 EXPECT_EQ(d->mmoText->toPlainText(), "A\nB");
                                                 d->btnOk->click();
                                             }));
    EXPECT_EQ(filter.Text(), "A\r\nB\r\n");
}

TEST(FilterDialogs, SubtitleFontListCodePagesAndAnEmptyCodePage) {
    TSubtitleFilter filter;
    const QString subtitles = QString::fromStdString(Media("subs.srt").string());
    ASSERT_TRUE(AnswerModal<TFormSubtitleFilter>([&] { ExecuteFilter(filter, nullptr); },
                                                 [&](TFormSubtitleFilter* d) {
                                                     // Installed fonts with their files; the first one
                                                     // chosen.
                                                     ASSERT_GT(d->cbbFont->count(), 0);
                                                     EXPECT_EQ(d->cbbFont->currentIndex(), 0);
                                                     EXPECT_TRUE(QFileInfo(d->FontFile()).isAbsolute());
                                                     // The code-page box offers 67 entries but starts
                                                     // empty. An empty code page adds no codepage option
                                                     // to the filter string.
                                                     EXPECT_EQ(d->cbbCodePage->currentText(), "");
                                                     EXPECT_EQ(d->cbbCodePage->count(), 67);
                                                     EXPECT_GE(d->cbbCodePage->findText("GB18030"), 0);
                                                     EXPECT_FALSE(d->btnOk->isEnabled());
                                                     d->edtSubtitle->Edit()->setText(subtitles);
                                                     EXPECT_TRUE(d->btnOk->isEnabled());
                                                     // The font is found in the list even when the path's
                                                     // letter case differs. FontFile then gives the
                                                     // list's own spelling.
                                                     d->SelectFontFile(QString(kFont).toUpper());
                                                     EXPECT_EQ(d->FontFile(), kFont); // letter case ignored
                                                     d->btnOk->click();
                                                 }));
    EXPECT_EQ(filter.SubtitleFile(), subtitles);
    EXPECT_EQ(filter.FontFile(), kFont);
    EXPECT_EQ(filter.CodePage(), "");
    EXPECT_FALSE(filter.GetFilterString().contains("codepage")) << filter.GetFilterString().toStdString();
}

TEST(FilterDialogs, LogoPreviewAndConfirmOnlyForAnExistingFile) {
    TempDir dir;
    const QString logo = QString::fromStdString((dir / "logo.png").string());
    // A 400x200 picture, so a preview that keeps the 2:1 shape and is 160 wide must be 80 high.
    QImage picture(400, 200, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(logo));
    // The chooser answers each Browse click with the next queued file: first a path that does not
    // exist, which must keep OK disabled, then the real logo.
    ScriptedFileChooser chooser;
    chooser.Queue({QString::fromStdString((dir / "missing.png").string())});
    chooser.Queue({logo});
    TLogoFilter filter;
    ASSERT_TRUE(AnswerModal<TFormLogoFilter>([&] { ExecuteFilter(filter, nullptr); },
                                             [&](TFormLogoFilter* d) {
                                                 EXPECT_FALSE(d->btnOk->isEnabled());
                                                 d->edtLogo->BrowseButton()->click();
                                                 EXPECT_FALSE(d->btnOk->isEnabled()); // no such file
                                                 d->edtLogo->BrowseButton()->click();
                                                 EXPECT_EQ(d->edtLogo->FileName(), logo);
                                                 EXPECT_TRUE(d->btnOk->isEnabled());
                                                 // A negative value set in edtX2 reaches the filter
                                                 // unchanged as X().
                                                 d->edtX2->setValue(-5);
                                                 d->btnOk->click();
                                             }));
    EXPECT_EQ(filter.LogoFile(), logo);
    EXPECT_EQ(filter.X(), -5);
    // The dialog asks for PNG pictures, with the picture preview.
    ASSERT_EQ(chooser.Questions().size(), 2u);
    // Only the first question is checked: it asks for PNG files only and has the picture preview
    // turned on.
    EXPECT_EQ(chooser.Questions()[0].filters, QStringList{"PNG files (*.png)"});
    EXPECT_TRUE(chooser.Questions()[0].picture_preview);

    // The preview shows the highlighted picture scaled into its box, and nothing for a non-picture.
    QFileDialog file_dialog;
    // A non-native dialog is built from Qt widgets, so findChild can reach the preview label that
    // AddPicturePreview adds.
    file_dialog.setOption(QFileDialog::DontUseNativeDialog);
    AddPicturePreview(file_dialog);
    auto* preview = file_dialog.findChild<QLabel*>("PicturePreview");
    ASSERT_NE(preview, nullptr);
    // Emitting currentChanged stands for the user highlighting a file in the dialog.
    emit file_dialog.currentChanged(logo);
    ASSERT_FALSE(preview->pixmap().isNull());
    EXPECT_EQ(preview->pixmap().size(), QSize(160, 80));
    // A file that is not a picture clears the preview.
    emit file_dialog.currentChanged(QString::fromStdString(Media("subs.srt").string()));
    EXPECT_TRUE(preview->pixmap().isNull());
}

// The font-file button asks exactly once, starting at the font currently chosen and filtering for
// font files including *.ttc. Whatever file is answered becomes the font, even a subtitle file.
TEST(FilterDialogs, AnotherFontFileIsAskedForInTheChosenFontsFolder) {
    ScriptedFileChooser chooser;
    const QString own = QString::fromStdString(Media("subs.srt").string()); // any file will do
    chooser.Queue({own});
    TOverlayTextFilter filter;
    QString default_font;
    ASSERT_TRUE(AnswerModal<TFormTextFilter>([&] { ExecuteFilter(filter, nullptr); },
                                             [&](TFormTextFilter* d) {
                                                 default_font = d->FontFile();
                                                 d->btnFontFile->click();
                                                 EXPECT_EQ(d->FontFile(), own);
                                                 d->btnCancel->click();
                                             }));
    ASSERT_EQ(chooser.Questions().size(), 1u);
    const TFileQuestion& asked = chooser.Questions().front();
    EXPECT_EQ(asked.start, default_font);
    ASSERT_EQ(asked.filters.size(), 1);
    EXPECT_TRUE(asked.filters.first().contains("*.ttc")) << asked.filters.first().toStdString();
}

// FilterLine summarises a filter on one line. Text shows its first line, with " …" added when more
// lines follow; a 50-character line is cut to 39 characters plus an ellipsis. Logos and subtitles
// show only the file name, and a standard filter with nothing set shows a fixed line.
TEST(FilterPage, ALineSaysWhatItsFilterDraws) {
    TOverlayTextFilter text;
    text.SetText("假期 2026\r\nsecond line\r\n");
    TOverlayTextFilter long_text;
    long_text.SetText(QString(50, 'x') + "\r\n");
    TLogoFilter logo;
    logo.SetLogoFile("/pictures/brand/logo.png");
    TSubtitleFilter subtitles;
    subtitles.SetSubtitleFile("/films/holiday.srt");
    TVideoStdFilter plain;
    const std::pair<const TAVFilter*, QString> cases[] = {
        {&text, "文字水印:“假期 2026 …”"},
        {&long_text, "文字水印:“" + QString(39, 'x') + QChar(0x2026) + "”"},
        {&logo, "图片水印: logo.png"},
        {&subtitles, "字幕: holiday.srt"},
        {&plain, "标准滤镜: 无"},
    };
    for (const auto& [filter, line] : cases)
        EXPECT_EQ(FilterLine(*filter), line);
}

TEST(FilterPage, CancelAddsNothingAndEditDeleteFollowTheSelection) {
    TFilterPage page(TFilterPage::Variant::Batch);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Edit and Delete stay disabled until a row is selected. Cancelling the add dialog leaves the
    // list empty.
    EXPECT_FALSE(page.btnEdit->isEnabled());
    EXPECT_FALSE(page.btnDelete->isEnabled());
    ASSERT_TRUE(AnswerModal<TFormLogoFilter>([&] { page.actAddLogo->trigger(); },
                                             [](TFormLogoFilter* d) { d->btnCancel->click(); }));
    EXPECT_EQ(page.FilterCount(), 0);

    // Two standard filters, one flipping vertically and one horizontally. VideoFilters joins their
    // strings with commas in list order: "vflip,hflip".
    for (const char* flip : {"v", "h"})
        ASSERT_TRUE(AnswerModal<TFormStdFilter>([&] { page.actAddStd->trigger(); },
                                                [flip](TFormStdFilter* d) {
                                                    (flip[0] == 'v' ? d->chkVFlip : d->chkHFlip)->click();
                                                    d->btnOk->click();
                                                }));
    ASSERT_EQ(page.FilterCount(), 2);
    EXPECT_EQ(page.lstFilters->item(0)->text(), "标准滤镜: 垂直翻转");
    EXPECT_EQ(page.VideoFilters(), "vflip,hflip");

    // A double click edits the item's own filter.
    page.lstFilters->setCurrentRow(1);
    // Selecting a row enables Edit.
    EXPECT_TRUE(page.btnEdit->isEnabled());
    // The item's rectangle is in viewport coordinates, so the double click is sent to the
    // viewport.
    const QRect rect = page.lstFilters->visualItemRect(page.lstFilters->item(1));
    ASSERT_TRUE(AnswerModal<TFormStdFilter>([&] { DoubleClick(page.lstFilters->viewport(), rect.center()); },
                                            [](TFormStdFilter* d) {
                                                EXPECT_TRUE(d->chkHFlip->isChecked());
                                                d->chkVFlip->click();
                                                d->btnOk->click();
                                            }));
    // The edited filter must be the same object, changed in place, that was listed in row 1, and
    // its line must be rebuilt to name both flips.
    const auto* edited = qobject_cast<TVideoStdFilter*>(page.Filter(1));
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(edited->VerticalFilp() && edited->HorizontalFilip());
    EXPECT_EQ(page.lstFilters->item(1)->text(), "标准滤镜: 水平翻转, 垂直翻转"); // the line follows the edit

    // Deleting row 0 leaves the edited filter, the same pointer, as the only one, now at index 0.
    page.lstFilters->setCurrentRow(0);
    page.btnDelete->click();
    ASSERT_EQ(page.FilterCount(), 1);
    EXPECT_EQ(page.Filter(0), edited);
}

} // namespace
} // namespace vc::test
