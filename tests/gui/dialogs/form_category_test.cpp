/*
 * Tests the category dialog in its New and Properties modes: when Ok is enabled, and what the
 * static NewCategory and EditProperties helpers write to the task tree, the persistent store and
 * the disk. Each test's store and tree live under a private application-data folder, and the
 * categories are loaded before any test looks up the root. In each modal flow, WhenModalOpens is
 * queued first and the static helper is called after it, so the queued action runs inside that
 * helper's exec() and closes it.
 */
#include "dialog_test_support.h"
#include "gui/dialogs/form_category.h"
#include "store/persistent_manager.h"
#include "support/recording_message_sink.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vc::gui {
namespace {

// Members are built in declaration order, so app_data_ exists before store_ asks it for paths, and
// store_ and view_ exist before tree_ receives them.
class FormCategoryTest : public ::testing::Test {
protected:
    FormCategoryTest() : store_(app_data_.Path("db"), app_data_.Path("root")), tree_(store_, view_) {
        tree_.LoadCategories();
    }
    // Looks up the root id each time; tests pass the result as the parent of new categories and
    // count its children.
    TConvertedNode* Root() { return tree_.FindCategory(TPersistentManager::kRootCategoryId); }

    test::ScopedAppData app_data_;
    TPersistentManager store_;
    TTaskEvents view_;
    TTaskTree tree_;
    // Records the messages reported while the fixture lives: the renaming test expects none and
    // the unmakeable-folder test expects exactly one.
    test::RecordingMessageSink messages_;
};

TEST_F(FormCategoryTest, OkNeedsANameAndAFolderBeyondBlanks) {
    struct Case {
        QString name, folder;
        bool ok;
    };
    // The rows run on one form, each setting both fields, so each result depends only on that
    // row's texts. Spaces or a tab alone count as empty, and the last, padded row is the only one
    // that enables Ok.
    const Case cases[] = {
        {"", "", false},     {"Films", "", false},    {"", "/x", false},
        {"  ", "/x", false}, {"Films", " \t", false}, {" Films ", " /x ", true},
    };
    for (const auto mode : {TFormCategory::Mode::New, TFormCategory::Mode::Properties}) {
        TFormCategory form(mode, nullptr);
        EXPECT_EQ(form.windowTitle(),
                  mode == TFormCategory::Mode::New ? "New Category" : "Category Properties");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + "|" + c.folder.toStdString());
            form.NameEdit()->setText(c.name);
            form.FolderEdit()->setText(c.folder);
            EXPECT_EQ(form.OkButton()->isEnabled(), c.ok);
        }
        // The form still holds the last row, and the getters return it trimmed: " Films " gives
        // "Films" and " /x " gives "/x".
        EXPECT_EQ(form.Category(), "Films");
        EXPECT_EQ(form.Folder(), "/x");
    }
}

TEST_F(FormCategoryTest, NewCategoryGoesUnderTheFocusedOneTrimmedWithoutMakingItsFolder) {
    const QString folder = app_data_.Path("films");
    test::WhenModalOpens<TFormCategory>([&](TFormCategory* form) {
        EXPECT_EQ(form->DialogMode(), TFormCategory::Mode::New);
        EXPECT_TRUE(form->NameEdit()->text().isEmpty());
        form->NameEdit()->setText("  电影 ");
        form->FolderEdit()->setText(" " + folder + "  ");
        form->OkButton()->click();
    });
    // The returned node hangs under Root(). The checks that follow show the padded name and folder
    // trimmed, both in the tree and in the stored row, whose parent is the root id.
    TConvertedNode* made = TFormCategory::NewCategory(nullptr, tree_, Root());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), Root());
    EXPECT_EQ(made->Category(), "电影");
    EXPECT_EQ(made->Folder(), folder);
    const auto row = store_.LoadCategory(made->CategoryId());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->Category, "电影");
    EXPECT_EQ(row->Path, folder);
    EXPECT_EQ(row->Parent, TPersistentManager::kRootCategoryId);
    // New mode only records the path and does not create the folder.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // "放弃" adds nothing.
    test::WhenModalOpens<TFormCategory>([](TFormCategory* form) {
        form->NameEdit()->setText("Other");
        form->FolderEdit()->setText("/other");
        form->CancelButton()->click();
    });
    // Cancel makes NewCategory return nullptr, and both counts of 1 show that only the first
    // category was added.
    EXPECT_EQ(TFormCategory::NewCategory(nullptr, tree_, Root()), nullptr);
    EXPECT_EQ(store_.LoadConvertedNodes(TPersistentManager::kRootCategoryId).size(), 1u);
    EXPECT_EQ(Root()->Children().size(), 1u);
}

TEST_F(FormCategoryTest, PropertiesRenameAndCreateTheFolderWithItsParents) {
    // The node opens with this name and folder, which the modal action checks before it renames
    // the node and points it at a.../b/新的.
    TConvertedNode* node = tree_.AddCategory("Films", app_data_.Path("films"), Root());
    const QString folder = app_data_.Path("a/b/新的");
    test::WhenModalOpens<TFormCategory>([&](TFormCategory* form) {
        EXPECT_EQ(form->DialogMode(), TFormCategory::Mode::Properties);
        EXPECT_EQ(form->NameEdit()->text(), "Films");
        EXPECT_EQ(form->FolderEdit()->text(), app_data_.Path("films"));
        form->NameEdit()->setText("Movies ");
        form->FolderEdit()->setText(folder);
        form->OkButton()->click();
    });
    // A true result means the tree node and the stored row both carry the trimmed name ("Movies "
    // becomes "Movies") and the new path, and that the missing parents a and b were created as
    // well.
    EXPECT_TRUE(TFormCategory::EditProperties(nullptr, tree_, node));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(node->Category(), "Movies");
    EXPECT_EQ(node->Folder(), folder);
    const auto row = store_.LoadCategory(node->CategoryId());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->Category, "Movies");
    EXPECT_EQ(row->Path, folder);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(FormCategoryTest, AFolderThatCannotBeMadeIsReportedAndChangesNothing) {
    TConvertedNode* node = tree_.AddCategory("Films", "/films", Root());
    // A file stands where a parent folder would have to go.
    const QString blocker = app_data_.Path("blocker");
    // Creates an empty regular file, so blocker/inside cannot be made as a directory.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    test::WhenModalOpens<TFormCategory>([&](TFormCategory* form) {
        form->NameEdit()->setText("Movies");
        form->FolderEdit()->setText(blocker + "/inside");
        form->OkButton()->click();
    });
    // Returns false and reports one error whose text holds the path that failed, while the node
    // and its stored row keep the name Films.
    EXPECT_FALSE(TFormCategory::EditProperties(nullptr, tree_, node));
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].caption, "Error");
    EXPECT_NE(messages_.Messages()[0].text.find((blocker + "/inside").toStdString()), std::string::npos);
    EXPECT_EQ(node->Category(), "Films");
    EXPECT_EQ(store_.LoadCategory(node->CategoryId())->Category, "Films");
}

} // namespace
} // namespace vc::gui
