/*
 * Paints a cell whose display text is a whole percentage as a style-drawn progress bar, with the
 * figure on it, over the item's usual background. Every other cell is left to the base delegate.
 * ProgressOf decides on each paint which cells qualify.
 */
#include "gui/main/progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

namespace vc::gui {

// "42%" gives 42. "42", "abc%", "-5%" and "101%" all give -1, so only the whole numbers 0 to 100
// followed by a percent sign become bars.
int TProgressDelegate::ProgressOf(const QString& text) {
    if (!text.endsWith(QLatin1Char('%')))
        return -1;
    bool ok = false;
    const int value = text.chopped(1).toInt(&ok);
    return ok && value >= 0 && value <= 100 ? value : -1;
}

void TProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const int progress = ProgressOf(index.data(Qt::DisplayRole).toString());
    if (progress < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's selection behind, the bar over it.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text is cleared so the figure is drawn once, by the bar, and not also underneath it.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionProgressBar bar;
    // A 2-pixel inset on each side keeps the row's selection visible around the bar.
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress;
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    bar.state = option.state | QStyle::State_Horizontal;
    bar.palette = option.palette;
    bar.fontMetrics = option.fontMetrics;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

} // namespace vc::gui
