/*
 * Routes texts made in the task layer through Qt's translation catalogue under the one context
 * "vc::TaskTexts". The table only registers its entries for the translation tools and is never
 * read at run time. TaskText looks a text up when it is shown, and CategoryDisplayName translates
 * the root category's stored name only.
 */
#include "gui/models/task_texts.h"

#include "store/persistent_manager.h"

#include <QCoreApplication>

namespace vc::gui {

namespace {

// The catalogue's entries for the texts made in the task layer.
[[maybe_unused]] const char* const kTaskTexts[] = {
    QT_TRANSLATE_NOOP("vc::TaskTexts", "任务列表"),     QT_TRANSLATE_NOOP("vc::TaskTexts", "默认分类"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "文件"),         QT_TRANSLATE_NOOP("vc::TaskTexts", "大小"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "目标"),         QT_TRANSLATE_NOOP("vc::TaskTexts", "目标大小"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "目标输出配置"), QT_TRANSLATE_NOOP("vc::TaskTexts", "时长"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "进度"),         QT_TRANSLATE_NOOP("vc::TaskTexts", "比特率(kb/s)"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "剩余时间"),     QT_TRANSLATE_NOOP("vc::TaskTexts", "已用时间"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "日期"),         QT_TRANSLATE_NOOP("vc::TaskTexts", "Category"),
    QT_TRANSLATE_NOOP("vc::TaskTexts", "Property"),     QT_TRANSLATE_NOOP("vc::TaskTexts", "Value"),
};

} // namespace

QString TaskText(const QString& text) {
    // The text's UTF-8 bytes are the lookup key; a text with no entry in the loaded catalogue
    // comes back unchanged.
    return QCoreApplication::translate("vc::TaskTexts", text.toUtf8().constData());
}

QString CategoryDisplayName(int category_id, const QString& stored_name) {
    // Only category 1 that still carries the store's root name is translated; any other name,
    // including a renamed root, is shown as stored.
    if (category_id == 1 && stored_name == TPersistentManager::kRootName)
        return TaskText(stored_name);
    return stored_name;
}

} // namespace vc::gui
