/*
 * Prepares a private environment for each wizard test and implements the helpers the wizard tests
 * share. SetUp points application data, per-user settings and the output folder into the test's
 * temporary folder before the catalogue and store are built, so nothing is read from or written to
 * the real user's places; TearDown releases the store before the data-home override.
 * ScriptedFileChooser installs a queue-driven file chooser for its lifetime and puts the previous
 * one back when destroyed. PickCategory drives a category picker with the keyboard, and
 * DiffProperties compares two objects property by property, descending into object-valued
 * properties.
 */
#include "wizard_fixture.h"

#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/user_profiles.h"
#include "model/settings/configuration.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QMetaProperty>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

namespace vc::test {

void WizardTest::SetUp() {
    // Everything of this test in its own folder: the store and profile file (application data),
    // the remembered list positions (per-user settings) and the outputs.
    data_home_.emplace(dir_ / "data");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir_ / "config").string()));
    root_folder_ = QString::fromStdString((dir_ / "Conversion").string());
    QDir().mkpath(root_folder_);
    AVConfiguration().SetOutputFolder(root_folder_);
    AVConfiguration().PerformanceOptions()->SetThreadCount(0);
    catalogue_ = LoadCatalogue(QString());
    // Built after data_home_ is set, so the folder GetAppDataFolder() returns is the test's own.
    store_ = std::make_unique<TPersistentManager>(GetAppDataFolder(), root_folder_);
    context_.catalogue = catalogue_.get();
    context_.store = store_.get();
}

void WizardTest::TearDown() {
    // The store goes first, while the data-home override its files were opened under is still in
    // place.
    store_.reset();
    data_home_.reset();
}

ScriptedFileChooser::ScriptedFileChooser() {
    // The chooser in place is kept so the destructor can restore it; every question is recorded,
    // even when no answer is queued and the empty list makes the wizard see a cancel.
    previous_ = gui::SetFileChooser([this](const gui::TFileQuestion& question) {
        questions_.push_back(question);
        if (answers_.empty())
            return QStringList();
        const QStringList files = answers_.front();
        // Answers are taken in queue order: with A then B queued, the first question gets A and
        // the second B.
        answers_.erase(answers_.begin());
        return files;
    });
}

ScriptedFileChooser::~ScriptedFileChooser() {
    gui::SetFileChooser(std::move(previous_));
}

void PickCategory(QWidget* widget, const QString& name) {
    auto* edit = qobject_cast<gui::TVirtualTreeEdit*>(widget);
    ASSERT_NE(edit, nullptr);
    edit->showPopup();
    QTreeWidget* tree = edit->PopupTree();
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    // A name that appears twice in the tree fails here and is printed; being a fatal assertion in
    // a helper, it returns from PickCategory only.
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    tree->setCurrentItem(items.first());
    // Return on the current item is what commits the choice; setting the current item alone does
    // not close the drop-down.
    QTest::keyClick(tree, Qt::Key_Return);
}

QStringList DiffProperties(const QObject& a, const QObject& b, const QStringList& ignored,
                           const QString& prefix) {
    QStringList diffs;
    const QMetaObject* meta = a.metaObject();
    // Objects of different classes give one diff line and no property comparison.
    if (meta != b.metaObject())
        return {prefix + ": " + meta->className() + " != " + b.metaObject()->className()};
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // With prefix "ConvertOptions" and property "VideoOptions" the path is
        // "ConvertOptions.VideoOptions", the form entries of `ignored` are matched against.
        const QString path = prefix.isEmpty() ? QString::fromLatin1(property.name())
                                              : prefix + '.' + QString::fromLatin1(property.name());
        if (ignored.contains(path) || qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QVariant va = property.read(&a);
        const QVariant vb = property.read(&b);
        // Object-valued properties are compared by their contents, not by address; two nulls count
        // as equal, one null as a diff.
        if (property.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            const QObject* oa = va.value<QObject*>();
            const QObject* ob = vb.value<QObject*>();
            if (oa && ob)
                diffs << DiffProperties(*oa, *ob, ignored, path);
            else if (oa != ob)
                diffs << path + ": one side is null";
            continue;
        }
        // Each side is printed both as a string and as a joined list, so list-valued properties
        // still show their values.
        if (va != vb)
            diffs << path + ": " + va.toString() + " | " + va.toStringList().join(';') +
                         " != " + vb.toString() + " | " + vb.toStringList().join(';');
    }
    return diffs;
}

} // namespace vc::test
