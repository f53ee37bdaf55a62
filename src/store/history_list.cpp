/*
 * Maintains HistoryList, a one-row summary of each finished conversion kept beside the Conversions
 * table, so the history view can sort and page without parsing each request's settings XML.
 * ReadListedFields pulls the listed fields out of that XML and WriteListedRow stores them.
 * SyncHistoryList brings a category's summary back in line with its finished conversions.
 * LoadHistoryPage and LoadListedTask read rows back in the column order kListedColumns fixes for
 * ReadListed.
 */
#include "store/history_list.h"

#include "store/persistent_manager.h"

#include <pugixml.hpp>

#include <QStringList>
#include <algorithm>

namespace vc {

QString ListedFileName(const QString& path) {
    const QString trimmed = path.trimmed();
    // lastIndexOf returns -1 when there is no slash, so the whole trimmed path is kept; a trailing
    // slash gives an empty name.
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QString ListedSourceName(bool dvd, const QString& first_source, const QString& dvd_volume, int dvd_title) {
    if (dvd)
        return QStringLiteral("dvd[%1:title%2]").arg(dvd_volume).arg(dvd_title);
    return ListedFileName(first_source);
}

TListedFields ReadListedFields(std::string_view xml) {
    TListedFields fields;
    pugi::xml_document doc;
    // Elements and their text only: no comments, declarations or whitespace nodes to build.
    constexpr unsigned kParse = pugi::parse_minimal | pugi::parse_escapes;
    // A document that does not parse gives default fields (empty texts, zero size and duration)
    // rather than an error.
    if (!doc.load_buffer(xml.data(), xml.size(), kParse, pugi::encoding_utf8))
        return fields;
    // The request's own fields are the children of its element; the options below them are
    // never looked at.
    const pugi::xml_node request = doc.child("data").child("TConversionSettings");
    // A missing element gives an empty pugixml node whose text reads as empty or 0, so absent
    // fields never throw.
    const auto text = [&](const char* name) {
        return QString::fromUtf8(request.child(name).text().as_string());
    };
    // Only the first source file, element l0 of SourceFiles, names a file source.
    fields.SourceName =
        ListedSourceName(text("SourceType") == QLatin1String("stDvd"),
                         QString::fromUtf8(request.child("SourceFiles").child("l0").text().as_string()),
                         text("DvdVolume"), request.child("DvdTitle").text().as_int());
    fields.SourceFileSize = request.child("SourceFileSize").text().as_llong();
    fields.TargetFile = text("TargetFile");
    fields.Profile = text("Profile");
    fields.Duration = request.child("Duration").text().as_double();
    return fields;
}

namespace {

// The column of HistoryList each order sorts by.
const char* OrderColumn(THistoryOrder order) {
    switch (order) {
    case THistoryOrder::SourceName: return "SourceName";
    case THistoryOrder::SourceFileSize: return "SourceFileSize";
    case THistoryOrder::TargetName: return "TargetName";
    case THistoryOrder::Profile: return "Profile";
    case THistoryOrder::Duration: return "Duration";
    // ConvertedDate and any value outside the enum both sort by ConvertedDate, so the column name
    // put into the SQL is always one of these fixed strings.
    case THistoryOrder::ConvertedDate: break;
    }
    return "ConvertedDate";
}

// Selected in this order by every page query.
constexpr const char* kListedColumns =
    "ID, ConvertedDate, SourceName, SourceFileSize, TargetFile, Profile, Duration, Warning";

// The indexes here must follow the column order of kListedColumns.
TListedTask ReadListed(const SqliteStatement& query) {
    TListedTask row;
    row.ID = query.Int64At(0);
    row.ConvertedDate = query.TextAt(1);
    row.Fields.SourceName = query.TextAt(2);
    row.Fields.SourceFileSize = query.Int64At(3);
    row.Fields.TargetFile = query.TextAt(4);
    row.Fields.Profile = query.TextAt(5);
    row.Fields.Duration = query.DoubleAt(6);
    row.Warning = query.TextAt(7);
    return row;
}

} // namespace

// Because of "insert or replace", writing a task again overwrites its earlier summary. TargetName
// is stored as its own column so that sorting by target name needs no path cutting in SQL.
void TPersistentManager::WriteListedRow(std::int64_t id, int category_id, const QString& converted_date,
                                        std::string_view settings_xml, const QString& warning) {
    const TListedFields fields = ReadListedFields(settings_xml);
    db_->Prepare("insert or replace into HistoryList (ID, CategoryId, ConvertedDate, SourceName, "
                 "SourceFileSize, TargetFile, TargetName, Profile, Duration, Warning) "
                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, id)
        .Bind(2, category_id)
        .Bind(3, converted_date)
        .Bind(4, fields.SourceName)
        .Bind(5, fields.SourceFileSize)
        .Bind(6, fields.TargetFile)
        .Bind(7, ListedFileName(fields.TargetFile))
        .Bind(8, fields.Profile)
        .Bind(9, fields.Duration)
        .Bind(10, warning)
        .Run();
}

int TPersistentManager::SyncHistoryList(int category_id) {
    // Count and sum of the IDs on both sides, from the indexes alone: equal unless a row was
    // finished, deleted or moved behind the table's back.
    const auto signature = [&](const char* sql) {
        auto& query = db_->Prepare(sql);
        query.Bind(1, category_id);
        std::pair<std::int64_t, double> result{0, 0};
        if (query.Step())
            result = {query.Int64At(0), query.DoubleAt(1)};
        // The statement is reset after its single row is read, leaving it ready to run again.
        query.Reset();
        return result;
    };
    // Example: IDs 4, 7 and 9 on both sides give (3, 20) twice and nothing is touched. Deleting 7
    // from Conversions gives (2, 13) against (3, 20), and the rebuild runs.
    if (signature("select count(*), total(ID) from Conversions where Converting=0 and CategoryId=?") ==
        signature("select count(*), total(ID) from HistoryList where CategoryId=?"))
        return 0;
    // The deletions and insertions are committed together by the Commit at the end.
    SqliteTransaction transaction(*db_);
    db_->Prepare("delete from HistoryList where CategoryId=? and ID not in "
                 "(select ID from Conversions where Converting=0 and CategoryId=?)")
        .Bind(1, category_id)
        .Bind(2, category_id)
        .Run();
    auto& missing = db_->Prepare("select ID, ConvertedDate, ConvertSettings from Conversions "
                                 "where Converting=0 and CategoryId=? and ID not in "
                                 "(select ID from HistoryList where CategoryId=?)");
    missing.Bind(1, category_id).Bind(2, category_id);
    int added = 0;
    while (missing.Step()) {
        WriteListedRow(missing.Int64At(0), category_id, missing.TextAt(1), missing.Utf8At(2));
        ++added;
    }
    transaction.Commit();
    // Only rows added are counted, so a sync that only deleted rows returns 0.
    return added;
}

std::vector<TListedTask> TPersistentManager::LoadHistoryPage(const THistoryPageQuery& page) {
    const std::string key = OrderColumn(page.order);
    const char* const compare = page.descending ? "<" : ">";
    const char* const direction = page.descending ? " desc" : "";
    std::string sql = std::string("select ") + kListedColumns + " from HistoryList where CategoryId=?";
    // This is keyset paging. Comparing the pair (key, ID) continues strictly after the last row
    // shown, and ID breaks ties between equal keys, so no row repeats or is skipped between pages.
    // Example: descending by Duration after (120.5, 42) gives rows with Duration below 120.5, or
    // equal Duration and ID below 42.
    if (page.after)
        sql += " and (" + key + ", ID) " + compare + " (?, ?)";
    sql += " order by " + key + direction + ", ID" + direction + " limit ?";
    auto& query = db_->Prepare(sql);
    int parameter = 1;
    query.Bind(parameter++, page.category_id);
    if (page.after) {
        const TListedTask& after = *page.after;
        // The bound value must come from the field the order column holds; TargetName is
        // recomputed from TargetFile the same way WriteListedRow stored it.
        switch (page.order) {
        case THistoryOrder::SourceName: query.Bind(parameter++, after.Fields.SourceName); break;
        case THistoryOrder::SourceFileSize: query.Bind(parameter++, after.Fields.SourceFileSize); break;
        case THistoryOrder::TargetName:
            query.Bind(parameter++, ListedFileName(after.Fields.TargetFile));
            break;
        case THistoryOrder::Profile: query.Bind(parameter++, after.Fields.Profile); break;
        case THistoryOrder::Duration: query.Bind(parameter++, after.Fields.Duration); break;
        case THistoryOrder::ConvertedDate: query.Bind(parameter++, after.ConvertedDate); break;
        }
        query.Bind(parameter++, after.ID);
    }
    // A negative limit becomes 0, which returns no rows.
    query.Bind(parameter, std::max(0, page.limit));
    std::vector<TListedTask> rows;
    // The reservation is capped at 4096, so a huge requested limit does not allocate up front.
    rows.reserve(static_cast<std::size_t>(std::clamp(page.limit, 0, 4096)));
    while (query.Step())
        rows.push_back(ReadListed(query));
    return rows;
}

std::optional<TListedTask> TPersistentManager::LoadListedTask(std::int64_t id) {
    auto& query = db_->Prepare(std::string("select ") + kListedColumns + " from HistoryList where ID=?");
    query.Bind(1, id);
    std::optional<TListedTask> row;
    if (query.Step())
        row = ReadListed(query);
    // Only the first matching row is read before the statement is reset; no row leaves the
    // optional empty.
    query.Reset();
    return row;
}

} // namespace vc
