// The item models under Qt's model checker while the task layer changes them.
#include "gui/models/category_tree_model.h"
#include "gui/models/task_list_model.h"
#include "platform/translations.h"
#include "store/persistent_manager.h"
#include "support/test_env.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

namespace vc::gui {
namespace {

using Tester = QAbstractItemModelTester;

class ModelsTest : public ::testing::Test {
protected:
    ModelsTest()
        : store_(QString::fromStdString((dir_ / "app").string()), "/v/out"), tree_(store_, events_) {}
    ~ModelsTest() override { list_.Show(nullptr); }

    std::int64_t Unfinished(const QString& source) {
        TConversionSettings s;
        s.SetSourceFiles({source});
        s.SetTargetFile("/v/out/x.mkv");
        return store_.NewDbTask(TPersistentManager::GetConvertSettings(s));
    }

    test::TempDir dir_;
    TPersistentManager store_;
    TTaskListModel list_;
    TTaskEvents events_;
    TTaskTree tree_;
};

TEST_F(ModelsTest, TheTaskListKeepsItsRowsByIdAsTheTaskLayerTellsThem) {
    Tester tester(&list_, Tester::FailureReportingMode::Fatal);
    const auto first = Unfinished("/videos/a.avi");
    const auto second = Unfinished("/videos/b.avi");
    tree_.LoadCategories();
    TConvertingNode& node = tree_.ConvertingNode();
    node.Load();
    list_.Show(&node);
    ASSERT_EQ(list_.rowCount(), 2);
    EXPECT_EQ(list_.columnCount(), 10);
    EXPECT_EQ(list_.RowOfId(second), 1);
    EXPECT_EQ(list_.IdAt(0), first);
    EXPECT_EQ(list_.data(list_.index(0, 0)).toString(), "a.avi");
    // Restored: what only a run measures (progress, time left) is not known.
    EXPECT_EQ(list_.data(list_.index(1, 6)).toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(list_.data(list_.index(1, 8)).toString(), QStringLiteral("\u2014"));
    EXPECT_TRUE(list_.data(list_.index(1, 1), Qt::DecorationRole).isNull()); // only column 0 has a picture

    // A task leaves: its row goes and the rows after it move up; telling it twice, or an id
    // nobody listed, changes nothing.
    std::unique_ptr<TAVTask> a = node.TakeTask(node.FindTask(first));
    list_.TaskRemoved(first);
    list_.TaskRemoved(first);
    list_.TaskRemoved(12345);
    EXPECT_EQ(list_.rowCount(), 1);
    EXPECT_EQ(list_.RowOfId(first), -1);
    EXPECT_EQ(list_.RowOfId(second), 0);
    EXPECT_EQ(list_.data(list_.index(0, 0)).toString(), "b.avi");
    // It joins again: one row however often it is told; an id the list node does not hold
    // makes none.
    node.AppendTask(std::move(a));
    list_.TaskAdded(first);
    list_.TaskAdded(first);
    list_.TaskAdded(12345);
    EXPECT_EQ(list_.rowCount(), 2);
    EXPECT_EQ(list_.RowOfId(first), 1);

    // A change of a listed task repaints the rows on screen once, at the timer's refresh.
    QSignalSpy repaint(&list_, &QAbstractItemModel::dataChanged);
    list_.TaskChanged(12345);
    EXPECT_FALSE(list_.NeedsRefresh());
    list_.TaskChanged(second);
    EXPECT_TRUE(list_.NeedsRefresh());
    list_.RefreshRows(0, 100);
    EXPECT_EQ(repaint.count(), 1);
    EXPECT_FALSE(list_.NeedsRefresh());

    // Nothing shown: no rows, no columns, and events pass over it.
    list_.Show(nullptr);
    list_.TaskAdded(first);
    EXPECT_EQ(list_.rowCount(), 0);
    EXPECT_EQ(list_.columnCount(), 0);
}

TEST_F(ModelsTest, TheCategoryTreeFollowsNewChangedAndDeletedCategories) {
    tree_.LoadCategories();
    TCategoryTreeModel model(tree_);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2); // the task list, the root category
    TConvertedNode* root = tree_.FindCategory(1);
    TConvertedNode* films = model.AddCategory("Films", "/v/films", root);
    TConvertedNode* old = model.AddCategory("Old", "/v/old", films);
    model.AddCategory("Music", "/v/music", root);
    EXPECT_EQ(model.rowCount(model.IndexOf(root)), 2);
    EXPECT_EQ(model.IndexOf(old).parent(), model.IndexOf(films));
    EXPECT_EQ(model.NodeAt(model.CategoryIndex(old->CategoryId())), old);
    EXPECT_EQ(model.data(model.IndexOf(films), Qt::ToolTipRole).toString(), "/v/films");

    model.UpdateCategory(films, "Movies", "/v/movies");
    EXPECT_EQ(model.data(model.IndexOf(films)).toString(), "Movies");
    EXPECT_EQ(store_.LoadCategory(films->CategoryId())->Category, "Movies");

    const int films_id = films->CategoryId(), old_id = old->CategoryId();
    model.DeleteCategory(films); // with "Old" below it
    EXPECT_EQ(model.rowCount(model.IndexOf(root)), 1);
    EXPECT_FALSE(model.CategoryIndex(old_id).isValid());
    EXPECT_FALSE(store_.LoadCategory(films_id).has_value());
    EXPECT_FALSE(store_.LoadCategory(old_id).has_value());

    model.AddCategory("Top", "/v/top", nullptr);
    EXPECT_EQ(model.rowCount(), 3);
    model.Reload();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.CategoryIndex(1)), 1);

    // The picker's form: categories only.
    TCategoryTreeModel picker(tree_, false);
    Tester picker_tester(&picker, Tester::FailureReportingMode::Fatal);
    EXPECT_EQ(picker.rowCount(), 2);
    EXPECT_EQ(picker.NodeAt(picker.index(0, 0)), tree_.FindCategory(1));
}

TEST_F(ModelsTest, TheTaskLayersTextsShowInTheInterfaceLanguage) {
    tree_.LoadCategories();
    TCategoryTreeModel model(tree_);
    tree_.ConvertingNode().Load();
    list_.Show(&tree_.ConvertingNode());
    ASSERT_TRUE(i18n::InstallTranslations(*QCoreApplication::instance(), "en"));
    EXPECT_EQ(model.data(model.TaskListIndex()).toString(), "Task List");
    EXPECT_EQ(model.data(model.CategoryIndex(1)).toString(), "Default");
    EXPECT_EQ(list_.headerData(7, Qt::Horizontal).toString(), "Bit rate (kb/s)");
    i18n::InstallTranslations(*QCoreApplication::instance(), "zh");
    EXPECT_EQ(model.data(model.CategoryIndex(1)).toString(), "默认分类");
}

} // namespace
} // namespace vc::gui
