#pragma once
// Draws the task list's progress cells ("42%") as a progress bar with the figure on it; every
// other cell as usual.
#include <QStyledItemDelegate>

namespace vc::gui {

class TProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The percentage a cell's text shows ("0%" … "100%"), or -1 when it is no progress cell.
    static int ProgressOf(const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace vc::gui
