#pragma once
// A history category as a listing shows it: pages of listed rows read from the store (only the
// shown fields, never the request's XML or the log) and their cell texts, which read as the
// loaded task's own (TConvertingTask::GetCaption). Opening, starting or editing a task reads the
// whole request (TaskSession::FindAnyTask). Main thread, like the store.
#include "store/history_list.h"

#include <QHash>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <vector>

namespace vc {

class TPersistentManager;

// The texts of the history's cells for listed rows.
class THistoryTexts {
public:
    // How the size of an output on disk is read: afresh for every cell (a view that stays on the
    // screen), or once per file for the texts' lifetime (a listing printed at one moment).
    enum class Sizes { kLive, kOncePerFile };
    explicit THistoryTexts(Sizes sizes = Sizes::kLive);

    // The text of column `column` of TConvertedNode::Columns().
    QString Caption(const TListedTask& row, int column) const;

private:
    std::int64_t TargetSize(const QString& path) const;

    // Dates are shown in the time zone of the moment the texts were made; converting through it
    // costs far less per row than a conversion to local time.
    QTimeZone zone_;
    Sizes sizes_;
    mutable QHash<QString, std::int64_t> known_sizes_;
};

// The text of column `column` of TConvertedNode::Columns() for a listed row.
QString HistoryCaption(const TListedTask& row, int column);
// The order of history column `column`; nullopt for the output's size on disk, which the store
// does not keep.
std::optional<THistoryOrder> HistoryOrderOf(int column);

// Whether `a` comes before `b` in a listing in this order (the store's order: letter case of
// ASCII letters ignored in names and profiles, then the ID in the same direction).
bool HistoryRowBefore(const TListedTask& a, const TListedTask& b, THistoryOrder order, bool descending);

// Reads a category's history a page at a time, in one order, each page after the last row of the
// one before (so rows finished or deleted meanwhile never shift a page).
class THistoryPager {
public:
    THistoryPager(TPersistentManager& store, int category_id,
                  THistoryOrder order = THistoryOrder::ConvertedDate, bool descending = true);

    // The next page of at most `limit` rows; empty at the end. The first call catches the store's
    // listing up with rows written by programs that do not keep it (SyncHistoryList).
    std::vector<TListedTask> Next(int limit);
    bool AtEnd() const { return at_end_; }

private:
    TPersistentManager& store_;
    THistoryPageQuery query_;
    std::optional<TListedTask> last_;
    bool synced_ = false;
    bool at_end_ = false;
};

} // namespace vc
