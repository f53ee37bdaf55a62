// The task list's progress cells are drawn as bars, as far as the figure goes.
#include "gui/main/progress_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vc::gui {
namespace {

TEST(ProgressDelegate, DrawsABarAsFarAsTheProgressGoesAndLeavesOtherCellsAlone) {
    // The cases show what ProgressOf accepts: digits followed by '%' give their value, while a
    // dash, a file name or digits mixed with a letter give -1, which marks a cell that is not
    // drawn as a bar.
    for (const auto& [text, value] : std::vector<std::pair<QString, int>>{{"42%", 42},
                                                                          {"0%", 0},
                                                                          {"100%", 100},
                                                                          {QStringLiteral("\u2014"), -1},
                                                                          {"clip.mp4", -1},
                                                                          {"7a%", -1}})
        EXPECT_EQ(TProgressDelegate::ProgressOf(text), value) << text.toStdString();

    // One cell, repainted with each text that bar_columns is given.
    QStandardItemModel model(1, 1);
    TProgressDelegate delegate;
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // Columns of the cell coloured like the bar's chunk, on its middle line.
    auto bar_columns = [&](const QString& text) {
        model.setData(model.index(0, 0), text);
        // The cell rectangle is the whole 200-pixel-wide image, so a bar's length in columns maps
        // straight to the percentage.
        QImage image(200, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.palette = QApplication::palette();
            option.state = QStyle::State_Enabled;
            option.fontMetrics = QFontMetrics(QApplication::font());
            delegate.paint(&painter, option, model.index(0, 0));
        }
        std::vector<bool> on(200, false);
        for (int x = 0; x < 200; ++x) {
            // Row 12 is the middle line of the 24-pixel-high image.
            const QColor c = image.pixelColor(x, 12);
            // A column counts as bar when its colour's summed channel differences from the palette
            // highlight stay under 90, so a pixel off by 30 in each channel is not counted.
            on[x] = std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                        std::abs(c.blue() - highlight.blue()) <
                    90;
        }
        return on;
    };
    const auto sixty = bar_columns("60%");
    int left = 0, right = 0;
    // At 60% of 200 columns the bar reaches about x = 120: columns 10 to 79 lie inside it and 140
    // to 189 beyond it, both kept away from the cell's edges.
    for (int x = 10; x < 80; ++x)
        left += sixty[x];
    for (int x = 140; x < 190; ++x)
        right += sixty[x];
    EXPECT_GT(left, 50) << "no bar where 60% has been done";
    EXPECT_EQ(right, 0) << "bar beyond 60%";
    // A cell whose text gives -1 must have no highlight-coloured column at all.
    const auto name = bar_columns("clip.mp4");
    EXPECT_EQ(std::count(name.begin(), name.end(), true), 0) << "a plain cell drawn as a bar";
}

} // namespace
} // namespace vc::gui
