#pragma once
// What a history listing shows of a finished task, kept in a table of its own beside Conversions
// (HistoryList: one small row per finished task, with an index per sortable column), so a
// category of any length is listed and sorted by SQL without reading the requests' XML or logs.
//
// The store writes a task's listed row when it finishes it and removes it with the task or its
// category. Rows finished or deleted by a program that does not know the table (an older version
// on the same file, a recovered store) are caught up when their category is listed
// (TPersistentManager::SyncHistoryList).
#include <QString>
#include <cstdint>
#include <string_view>

namespace vc {

// The shown fields of one stored request.
struct TListedFields {
    QString SourceName; // rule S: "dvd[<volume>:title<n>]", else the first source's file name
    std::int64_t SourceFileSize = 0;
    QString TargetFile; // the whole path, as stored
    QString Profile;
    double Duration = 0; // seconds
};

// One row of a history listing.
struct TListedTask {
    std::int64_t ID = 0;
    QString ConvertedDate; // as stored (TPersistentManager::DateFromStored reads it)
    TListedFields Fields;
    // What the run warned of when it finished ("the source ended at 0:00:00.840 of 0:00:08.300");
    // empty when nothing.
    QString Warning;
};

// The columns a history can be sorted by, in the order of the history's columns. The size of the
// output on disk is read when shown, so it has no order in the store.
enum class THistoryOrder { SourceName, SourceFileSize, TargetName, Profile, Duration, ConvertedDate };

struct THistoryPageQuery {
    int category_id = 0;
    THistoryOrder order = THistoryOrder::ConvertedDate;
    bool descending = true;
    // The page starts after this row of the previous page (its key and ID); null: the first page.
    const TListedTask* after = nullptr;
    int limit = 500;
};

// The shown fields of a request's XML text (the writer's node format). Only the request's own
// elements are looked at; text that is not XML gives empty fields.
TListedFields ReadListedFields(std::string_view xml);

// The file name part of a path (after the last '/'), trimmed.
QString ListedFileName(const QString& path);
// Rule S from its parts.
QString ListedSourceName(bool dvd, const QString& first_source, const QString& dvd_volume, int dvd_title);

} // namespace vc
