// The category actions of the tree: new, properties, delete.
#include "gui/main/frame_explorer.h"
#include "gui/main/frame_list.h"
#include "gui/models/category_tree_model.h"
#include "gui/models/history_list_model.h"
#include "gui/models/task_list_model.h"
#include "store/persistent_manager.h"
#include "support/gui_test.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <filesystem>
#include <fstream>

namespace vc::test {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString Path(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Answers the move dialog: chooses `category` (0: keeps the one chosen), ticks the files box as
// asked, and confirms.
std::function<void(QWidget*)> MoveTo(int category, bool move_files) {
    return [=](QWidget* dialog) {
        auto* tree = dialog->findChild<QTreeView*>("tvCategories");
        ASSERT_NE(tree, nullptr);
        if (category > 0) {
            tree->setCurrentIndex(
                static_cast<gui::TCategoryTreeModel*>(tree->model())->CategoryIndex(category));
        }
        dialog->findChild<QCheckBox*>("chkMoveFiles")->setChecked(move_files);
        ASSERT_TRUE(FindButton(dialog, "确定")->isEnabled());
        FindButton(dialog, "确定")->click();
    };
}

// Fills the category dialog's two fields and presses a button.
std::function<void(QWidget*)> FillCategory(const QString& name, const QString& folder,
                                           const QString& button) {
    return [=](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_GE(edits.size(), 2);
        edits[0]->setText(name);
        edits[1]->setText(folder);
        FindButton(dialog, button)->click();
    };
}

TEST_F(WindowTest, CategoriesAreMadeChangedAndDeletedFromTheTree) {
    MakeWindow();
    gui::TCategoryTreeModel* tree = window_->TreeModel();
    window_->Explorer()->setCurrentIndex(tree->CategoryIndex(1));

    // New: below the focused category, in the store; the folder is not made.
    const QString films_folder = QString::fromStdString((dir_ / "films").string());
    AnswerNextModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New Category");
        FillCategory("  Films ", films_folder, "确定")(dialog);
    });
    window_->actNewCategory->trigger();
    ASSERT_EQ(tree->rowCount(tree->CategoryIndex(1)), 1);
    const QModelIndex films_index = tree->index(0, 0, tree->CategoryIndex(1));
    auto* films = dynamic_cast<TConvertedNode*>(tree->NodeAt(films_index));
    ASSERT_NE(films, nullptr);
    EXPECT_EQ(films->Category(), "Films");
    EXPECT_FALSE(QDir(films_folder).exists());
    EXPECT_EQ(OpenStore()->LoadCategory(films->CategoryId())->Parent, 1);

    // A blank name cannot be confirmed.
    AnswerNextModal([&](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        edits[0]->setText("   ");
        edits[1]->setText("/x");
        EXPECT_FALSE(FindButton(dialog, "确定")->isEnabled());
        FindButton(dialog, "放弃")->click();
    });
    window_->actNewCategory->trigger();
    EXPECT_EQ(tree->rowCount(tree->CategoryIndex(1)), 1);

    // Properties: new values, the folder made with its missing parents.
    window_->Explorer()->setCurrentIndex(films_index);
    const QString movies_folder = QString::fromStdString((dir_ / "deep" / "movies").string());
    AnswerNextModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Category Properties");
        const auto edits = dialog->findChildren<QLineEdit*>();
        EXPECT_EQ(edits[0]->text(), "Films");
        EXPECT_EQ(edits[1]->text(), films_folder);
        FillCategory("Movies", movies_folder, "确定")(dialog);
    });
    window_->actCategoryProp->trigger();
    EXPECT_EQ(tree->data(films_index).toString(), "Movies");
    EXPECT_TRUE(QDir(movies_folder).exists());
    EXPECT_EQ(OpenStore()->LoadCategory(films->CategoryId())->Path, movies_folder);

    // Delete a category with one below it: after "Yes" both are gone and the parent is selected.
    window_->Explorer()->setCurrentIndex(films_index);
    AnswerNextModal(FillCategory("Old", "/v/old", "确定"));
    window_->actNewCategory->trigger();
    const int films_id = films->CategoryId();
    ASSERT_EQ(films->Children().size(), 1u);
    const int old_id = dynamic_cast<TConvertedNode*>(films->Children().front().get())->CategoryId();
    window_->Explorer()->setCurrentIndex(films_index);
    sink_.Clear();
    RecordingMessageSink yes(true);
    window_->actDelCategory->trigger();
    EXPECT_TRUE(yes.Contains("Do you want to delete the selected category?"));
    EXPECT_EQ(window_->SelectedNode(), window_->Session().Tree()->FindCategory(1));
    EXPECT_EQ(tree->rowCount(tree->CategoryIndex(1)), 0);
    EXPECT_FALSE(OpenStore()->LoadCategory(films_id).has_value());
    EXPECT_FALSE(OpenStore()->LoadCategory(old_id).has_value());
    EXPECT_TRUE(QDir(movies_folder).exists()); // files stay
    // The root has no enabled Delete, and the action does nothing on it.
    window_->UpdateActions();
    EXPECT_FALSE(window_->actDelCategory->isEnabled());
    window_->actDelCategory->trigger();
    EXPECT_TRUE(OpenStore()->LoadCategory(1).has_value());
}

TEST_F(WindowTest, AnswerNoKeepsTheCategory) {
    {
        auto store = OpenStore();
        store->NewCategory("Films", "/v/films", 1);
    }
    MakeWindow();
    gui::TCategoryTreeModel* tree = window_->TreeModel();
    const QModelIndex films = tree->index(0, 0, tree->CategoryIndex(1));
    window_->Explorer()->setCurrentIndex(films);
    window_->actDelCategory->trigger(); // the fixture's sink answers no
    EXPECT_EQ(tree->rowCount(tree->CategoryIndex(1)), 1);
    EXPECT_EQ(window_->Explorer()->currentIndex(), films);
}

// Finished tasks move to another category through "移动到…" or a drop on the tree, with their files
// when asked. A file of the same name in the new folder is never replaced: that task stays where
// it was, with its file, and the error names it.
TEST_F(WindowTest, FinishedTasksMoveToAnotherCategoryWithTheirFilesWhenAsked) {
    namespace fs = std::filesystem;
    const fs::path films_dir = dir_ / "films", kept_dir = dir_ / "kept";
    fs::create_directories(films_dir);
    fs::create_directories(kept_dir);
    std::ofstream(films_dir / "a.mkv") << "a";
    std::ofstream(films_dir / "b.mkv") << "b";
    std::ofstream(kept_dir / "b.mkv") << "another b";
    int films = 0, kept = 0;
    std::int64_t a = 0, b = 0;
    {
        auto store = OpenStore();
        films = store->NewCategory("Films", Path(films_dir), 1);
        kept = store->NewCategory("Kept", Path(kept_dir), 1);
        a = StoreFinished(*store, films, Path(films_dir / "a.mkv"), QDateTime::currentDateTime().addDays(-2));
        b = StoreFinished(*store, films, Path(films_dir / "b.mkv"), QDateTime::currentDateTime().addDays(-1));
    }
    MakeWindow();
    gui::TCategoryTreeModel* tree = window_->TreeModel();
    window_->Explorer()->setCurrentIndex(tree->CategoryIndex(films));
    ASSERT_EQ(Rows(), 2);
    SelectRows({0, 1});
    window_->UpdateActions();
    ASSERT_TRUE(window_->actMoveTasks->isEnabled());
    sink_.Clear();
    AnswerNextModal(MoveTo(kept, true));
    window_->actMoveTasks->trigger();

    auto store = OpenStore();
    EXPECT_EQ(store->LoadTask(a)->CategoryId, kept);
    EXPECT_EQ(store->LoadListedTask(a)->Fields.TargetFile, Path(kept_dir / "a.mkv"));
    EXPECT_FALSE(fs::exists(films_dir / "a.mkv"));
    EXPECT_EQ(ReadAll(kept_dir / "a.mkv"), "a");
    EXPECT_EQ(store->LoadTask(b)->CategoryId, films);
    EXPECT_EQ(ReadAll(films_dir / "b.mkv"), "b");
    EXPECT_EQ(ReadAll(kept_dir / "b.mkv"), "another b");
    const std::vector<std::string> said = sink_.Texts();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find((kept_dir / "b.mkv").string() + " is there already"), std::string::npos)
        << said[0];
    ASSERT_EQ(Rows(), 1); // the moved row left the category on screen
    EXPECT_EQ(window_->List()->model()->index(0, 0).data().toString(), "h264_aac.mp4");

    // Dropped on the tree: the dialog comes with that category chosen; the file stays unasked.
    window_->List()->selectionModel()->clear();
    AnswerNextModal(MoveTo(0, false));
    emit window_->Explorer()->TasksDropped({b}, kept);
    EXPECT_EQ(OpenStore()->LoadTask(b)->CategoryId, kept);
    EXPECT_EQ(ReadAll(films_dir / "b.mkv"), "b");
    EXPECT_EQ(Rows(), 0);

    // The new category lists both, and a task opens with its file where it now is.
    window_->Explorer()->setCurrentIndex(tree->CategoryIndex(kept));
    ASSERT_EQ(Rows(), 2);
    const int row_a = window_->HistoryModel()->RowOfId(a);
    ASSERT_GE(row_a, 0);
    EXPECT_EQ(Task(row_a)->Settings().TargetFile(), Path(kept_dir / "a.mkv"));
    EXPECT_TRUE(Task(row_a)->ConvertedIsValid());
}

} // namespace
} // namespace vc::test
