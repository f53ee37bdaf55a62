/*
 * Builds the filter page: a toolbar whose add menu creates a filter of one kind, runs its dialog
 * and appends it only on OK, plus edit and delete buttons that act on the first selected item.
 * Each row the page adds is a FilterItem holding its filter by unique_ptr, so removing the row
 * frees the filter. FilterLine turns a filter into its row's text, and VideoFilters passes the
 * filters top to bottom to BuildVideoFilters.
 */
#include "gui/wizards/filter_page.h"

#include "gui/wizards/filter_dialogs.h"
#include "model/filters/video_filters.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace vc::gui {

namespace {

// A list item that owns its filter.
class FilterItem : public QListWidgetItem {
public:
    explicit FilterItem(std::unique_ptr<TAVFilter> filter)
        : QListWidgetItem(FilterLine(*filter)), filter_(std::move(filter)) {
        // The base was already given the line; Refresh sets it again and also copies it into the
        // tooltip.
        Refresh();
    }
    TAVFilter* Filter() const { return filter_.get(); }
    // After an edit: the line says what the filter draws now.
    void Refresh() {
        setText(FilterLine(*filter_));
        setToolTip(text());
    }

private:
    std::unique_ptr<TAVFilter> filter_;
};

QString FileNameOf(const QString& path) {
    // Cuts after the last slash of either kind, so "C:\logos\a.png" gives "a.png"; with neither,
    // lastIndexOf gives -1 and the whole path is kept.
    const int slash = static_cast<int>(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
    return path.mid(slash + 1);
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

QString FilterLine(const TAVFilter& filter) {
    if (const auto* text = qobject_cast<const TOverlayTextFilter*>(&filter)) {
        QString first = text->Text();
        // CRLF becomes LF before the split so no carriage return is left over; empty lines are
        // skipped, so the first non-empty line is shown, trimmed.
        first.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = first.split('\n', Qt::SkipEmptyParts);
        QString shown = lines.isEmpty() ? QString() : lines.first().trimmed();
        // Capped at 40 characters: a 50-character line keeps 39 and gains an ellipsis.
        if (shown.size() > 40)
            shown = shown.left(39) + QChar(0x2026);
        // An ellipsis after a space marks further lines, so "Hello\n\nWorld" shows as "Hello …".
        if (lines.size() > 1)
            shown += QStringLiteral(" ") + QChar(0x2026);
        return TFilterPage::tr("文字水印:“%1”").arg(shown);
    }
    if (const auto* logo = qobject_cast<const TLogoFilter*>(&filter))
        return TFilterPage::tr("图片水印: %1").arg(FileNameOf(logo->LogoFile()));
    if (const auto* subtitles = qobject_cast<const TSubtitleFilter*>(&filter))
        return TFilterPage::tr("字幕: %1").arg(FileNameOf(subtitles->SubtitleFile()));
    if (const auto* std_filter = qobject_cast<const TVideoStdFilter*>(&filter)) {
        QStringList parts;
        if (std_filter->HorizontalFilip())
            parts << TFilterPage::tr("水平翻转");
        if (std_filter->VerticalFilp())
            parts << TFilterPage::tr("垂直翻转");
        if (std_filter->Rotate())
            parts << TFilterPage::tr("旋转 %1°").arg(std_filter->Degree());
        if (std_filter->DrawBox())
            parts << TFilterPage::tr("方框 %1x%2").arg(std_filter->BWidth()).arg(std_filter->BHeight());
        if (std_filter->Negate())
            parts << TFilterPage::tr("负片");
        // The set options joined with commas, e.g. a horizontal flip and a 90° turn read "水平翻转, 旋转
        // 90°"; with none set it shows "无".
        return TFilterPage::tr("标准滤镜: %1")
            .arg(parts.isEmpty() ? TFilterPage::tr("无") : parts.join(", "));
    }
    // Other kinds fall back to the filter's own caption.
    return filter.GetCaption();
}

TFilterPage::TFilterPage(Variant variant, QWidget* parent) : QWidget(parent) {
    setObjectName("FilterPage");
    // The two variants differ only in their captions and hints.
    const bool batch = variant == Variant::Batch;
    auto* layout = new QVBoxLayout(this);
    lblTitle =
        new QLabel(batch ? tr("滤镜设置（LOGO水印文字水印字幕等）") : tr("滤镜设置（图片水印等..）"), this);
    lblTitle->setObjectName("lblFilterTitle");
    QFont title_font = lblTitle->font();
    title_font.setBold(true);
    title_font.setPointSizeF(title_font.pointSizeF() * 1.2);
    lblTitle->setFont(title_font);
    layout->addWidget(lblTitle);

    auto* toolbar = new QHBoxLayout;
    btnAdd = ToolButton(this, "btnAddFilter", batch ? tr("添加新滤镜") : tr("添加滤镜"),
                        batch ? tr("添加新滤镜") : tr("新建滤镜"));
    mnuAdd = new QMenu(btnAdd);
    actAddStd = mnuAdd->addAction(tr("添加标准滤镜"), this, &TFilterPage::AddStdFilter);
    actAddStd->setObjectName("actAddStd");
    actAddLogo = mnuAdd->addAction(tr("添加LOGO水印"), this, &TFilterPage::AddLogoFilter);
    actAddLogo->setObjectName("actAddLogo");
    actAddText = mnuAdd->addAction(tr("添加文字水印"), this, &TFilterPage::AddTextFilter);
    actAddText->setObjectName("actAddText");
    actAddSubtitle = mnuAdd->addAction(tr("添加字幕"), this, &TFilterPage::AddSubtitleFilter);
    actAddSubtitle->setObjectName("actAddSubtitle");
    btnAdd->setMenu(mnuAdd);
    // InstantPopup: a click on the button opens the kind menu rather than adding anything itself.
    btnAdd->setPopupMode(QToolButton::InstantPopup);
    btnEdit = ToolButton(this, "btnEditFilter", tr("修改"), tr("修改滤镜"));
    btnDelete = ToolButton(this, "btnDeleteFilter", tr("删除"), batch ? tr("删除滤镜") : QString());
    toolbar->addWidget(btnAdd);
    toolbar->addWidget(btnEdit);
    toolbar->addWidget(btnDelete);
    toolbar->addStretch();
    chkPreview = new QCheckBox(batch ? tr("滤镜预览") : tr("过滤器预览"), this);
    chkPreview->setObjectName("chkPreview");
    chkPreview->hide();
    toolbar->addWidget(chkPreview);
    layout->addLayout(toolbar);

    lstFilters = new QListWidget(this);
    lstFilters->setObjectName("lstFilters");
    layout->addWidget(lstFilters, 1);

    connect(btnEdit, &QToolButton::clicked, this, &TFilterPage::EditSelected);
    connect(btnDelete, &QToolButton::clicked, this, &TFilterPage::DeleteSelected);
    connect(lstFilters, &QListWidget::itemDoubleClicked, this, &TFilterPage::EditSelected);
    connect(lstFilters, &QListWidget::itemSelectionChanged, this, &TFilterPage::UpdateEnabling);
    // The list starts empty, so edit and delete start disabled.
    UpdateEnabling();
}

void TFilterPage::UpdateEnabling() {
    const bool selected = !lstFilters->selectedItems().isEmpty();
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

void TFilterPage::Add(std::unique_ptr<TAVFilter> filter) {
    // The dialog gets the page's window as parent. On cancel the unique_ptr goes out of scope here
    // and frees the new filter.
    if (!ExecuteFilter(*filter, window()))
        return; // the new filter is dropped
    AppendFilter(std::move(filter));
}

void TFilterPage::AppendFilter(std::unique_ptr<TAVFilter> filter) {
    lstFilters->addItem(new FilterItem(std::move(filter)));
}

void TFilterPage::AddStdFilter() {
    Add(std::make_unique<TVideoStdFilter>());
}
void TFilterPage::AddLogoFilter() {
    Add(std::make_unique<TLogoFilter>());
}
void TFilterPage::AddTextFilter() {
    Add(std::make_unique<TOverlayTextFilter>());
}
void TFilterPage::AddSubtitleFilter() {
    Add(std::make_unique<TSubtitleFilter>());
}

void TFilterPage::EditSelected() {
    const QList<QListWidgetItem*> selected = lstFilters->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is edited; rows come from AppendFilter as FilterItems, which
    // the cast relies on.
    auto* item = static_cast<FilterItem*>(selected.first());
    EditFilter(*item->Filter(), window());
    // Refreshed whether or not the dialog was accepted.
    item->Refresh();
}

void TFilterPage::DeleteSelected() {
    const QList<QListWidgetItem*> selected = lstFilters->selectedItems();
    if (!selected.isEmpty())
        delete selected.first(); // frees its filter
}

int TFilterPage::FilterCount() const {
    return lstFilters->count();
}

TAVFilter* TFilterPage::Filter(int row) const {
    // row must lie in 0 to FilterCount() - 1, where item() returns a FilterItem.
    return static_cast<FilterItem*>(lstFilters->item(row))->Filter();
}

QString TFilterPage::VideoFilters() const {
    // Filled in list order, top to bottom, which is the order BuildVideoFilters receives.
    QList<const TAVFilter*> filters;
    for (int i = 0; i < lstFilters->count(); ++i)
        filters << Filter(i);
    return BuildVideoFilters(filters);
}

} // namespace vc::gui
