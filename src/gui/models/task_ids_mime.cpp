/*
 * Packs task ids into drag data as decimal lines joined by newlines, in Latin-1, under the
 * program's own format. TaskIdsOf reads them back line by line.
 */
#include "gui/models/task_ids_mime.h"

#include <QMimeData>
#include <QStringList>

namespace vc::gui {

QMimeData* TaskIdsMimeData(const std::vector<std::int64_t>& ids) {
    QStringList lines;
    for (std::int64_t id : ids)
        lines << QString::number(id);
    auto* data = new QMimeData;
    data->setData(kTaskIdsMimeType, lines.join('\n').toLatin1());
    return data;
}

std::vector<std::int64_t> TaskIdsOf(const QMimeData* data) {
    std::vector<std::int64_t> ids;
    if (!data || !data->hasFormat(kTaskIdsMimeType))
        return ids;
    for (const QByteArray& line : data->data(kTaskIdsMimeType).split('\n')) {
        bool ok = false;
        const qint64 id = line.trimmed().toLongLong(&ok);
        // An empty, unparsable or non-positive line is skipped, so "12\n\nx\n0" gives just 12.
        if (ok && id > 0)
            ids.push_back(id);
    }
    return ids;
}

} // namespace vc::gui
