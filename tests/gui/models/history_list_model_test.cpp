// The history model under Qt's model checker: pages as the view asks for them, one insert each,
// orders from the store, and rows that come and go by task ID.
#include "gui/models/history_list_model.h"
#include "model/settings/conversion_settings.h"
#include "store/persistent_manager.h"
#include "support/test_env.h"
#include "tasks/cell_text.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>

namespace vc::gui {
namespace {

using Tester = QAbstractItemModelTester;

class HistoryModelTest : public ::testing::Test {
protected:
    HistoryModelTest() : store_(QString::fromStdString((dir_ / "app").string()), "/v/out") {}

    // Finished tasks "clip<i>.mp4", a second apart (the last is the newest), source sizes
    // descending: the orders of the date and of the size are each other's reverse.
    void Fill(int category, int count) {
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < count; ++i)
            ids_.push_back(Finish(category, QString("clip%1.mp4").arg(i), count - i, start.addSecs(i)));
    }
    std::int64_t Finish(int category, const QString& name, std::int64_t size, const QDateTime& when) {
        TConversionSettings s;
        s.SetSourceFiles({"/v/in/" + name});
        s.SetTargetFile("/v/out/" + name + ".mkv");
        s.SetSourceFileSize(size);
        s.SetProfile("MKV");
        const QString xml = TPersistentManager::GetConvertSettings(s);
        const auto id = store_.NewDbTask(xml);
        store_.FinishDbTask(id, xml, category, "", when);
        return id;
    }
    std::vector<std::int64_t> Ids(const THistoryListModel& model) const {
        std::vector<std::int64_t> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.push_back(model.IdAt(row));
        return ids;
    }

    test::TempDir dir_;
    TPersistentManager store_;
    std::vector<std::int64_t> ids_; // oldest first
};

TEST_F(HistoryModelTest, PagesComeAsTheViewAsksOneInsertEachNewestFirst) {
    const int films = store_.NewCategory("Films", "/films", 1);
    const int count = THistoryListModel::kPageRows * 2 + 7;
    Fill(films, count);
    Finish(1, "elsewhere.mp4", 1, QDateTime::currentDateTime()); // another category

    THistoryListModel model;
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.ShowCategory(store_, films);
    EXPECT_EQ(model.rowCount(), THistoryListModel::kPageRows);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.IdAt(0), ids_.back());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("clip%1.mp4").arg(count - 1));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString("clip%1.mp4.mkv").arg(count - 1));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), kUnknownText); // no output on disk
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.canFetchMore({}));
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(inserted.count(), 2); // one per page
    std::vector<std::int64_t> newest_first(ids_.rbegin(), ids_.rend());
    EXPECT_EQ(Ids(model), newest_first);
    EXPECT_EQ(model.RowOfId(ids_.front()), count - 1);

    // By source size, smallest first: the newest has the smallest size. A column without an order
    // (the output's size on disk) changes nothing.
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model.SortColumn(), 1);
    EXPECT_EQ(model.rowCount(), THistoryListModel::kPageRows);
    EXPECT_EQ(model.IdAt(0), ids_.back());
    model.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(model.SortColumn(), 1);
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.IdAt(0), ids_.front());

    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(HistoryModelTest, AFiledTaskTakesItsPlaceAndADeletedOneLeaves) {
    const int films = store_.NewCategory("Films", "/films", 1);
    Fill(films, THistoryListModel::kPageRows + 3);
    THistoryListModel model;
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    model.ShowCategory(store_, films);

    // Newest first: a task finishing now comes at the top.
    const auto now = Finish(films, "new.mp4", 1000000, QDateTime::currentDateTime());
    model.TaskFiled(now);
    model.TaskFiled(now); // once only
    EXPECT_EQ(model.IdAt(0), now);
    EXPECT_EQ(model.RowOfId(ids_.back()), 1);
    // Older than every row read so far: the next page brings it, not the filing.
    const auto old = Finish(films, "old.mp4", 1, QDateTime::currentDateTime().addDays(-30));
    const int rows = model.rowCount();
    model.TaskFiled(old);
    EXPECT_EQ(model.rowCount(), rows);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.IdAt(model.rowCount() - 1), old);
    EXPECT_EQ(model.rowCount(), static_cast<int>(ids_.size()) + 2);

    // By source size, largest first: the new task's size puts it at the top again.
    model.sort(1, Qt::DescendingOrder);
    const auto large = Finish(films, "large.mp4", 2000000, QDateTime::currentDateTime());
    model.TaskFiled(large);
    EXPECT_EQ(model.IdAt(0), large);
    EXPECT_EQ(model.IdAt(1), now);

    model.TaskRemoved(now);
    EXPECT_EQ(model.RowOfId(now), -1);
    EXPECT_EQ(model.RowOfId(large), 0);
    EXPECT_EQ(model.IdAt(1), ids_.front());
    EXPECT_EQ(model.RowOfId(ids_.front()), 1);
}

// A row whose run warned (its source ended early) says so: another picture and the warning as its
// tip; the others keep the finished picture and no tip.
TEST_F(HistoryModelTest, ARowWhoseRunWarnedSaysSo) {
    const QDateTime when = QDateTime::currentDateTime();
    const auto plain = Finish(1, "plain.mp4", 1, when.addSecs(-1));
    TConversionSettings s;
    s.SetSourceFiles({"/v/in/cut.mp4"});
    const QString xml = TPersistentManager::GetConvertSettings(s);
    const auto warned = store_.NewDbTask(xml);
    store_.FinishDbTask(warned, xml, 1, "", when,
                        QStringLiteral("the source ended at 0:00:00.840 of 0:00:08.300"));

    THistoryListModel model;
    model.ShowCategory(store_, 1);
    const QModelIndex w = model.index(model.RowOfId(warned), 0);
    const QModelIndex p = model.index(model.RowOfId(plain), 0);
    EXPECT_TRUE(
        w.data(Qt::ToolTipRole).toString().contains("the source ended at 0:00:00.840 of 0:00:08.300"));
    EXPECT_TRUE(p.data(Qt::ToolTipRole).isNull());
    const QIcon warned_icon = w.data(Qt::DecorationRole).value<QIcon>();
    const QIcon plain_icon = p.data(Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(warned_icon.isNull());
    EXPECT_NE(warned_icon.pixmap(16).toImage(), plain_icon.pixmap(16).toImage());
}

} // namespace
} // namespace vc::gui
