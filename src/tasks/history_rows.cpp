/*
 * Makes what the history listings show from listed rows: cell texts, sort orders and pages.
 * THistoryTexts makes each cell's text and reads the output size from disk, either for every cell
 * or once per path. HistoryOrderOf maps a column to a store order, and HistoryRowBefore applies
 * that order in memory, ID last. THistoryPager reads pages from the store, each starting after the
 * last row of the page before.
 */
#include "tasks/history_rows.h"

#include "store/persistent_manager.h"
#include "tasks/cell_text.h"

#include <QFileInfo>
#include <algorithm>

namespace vc {

// The system zone is taken once here, so a later change of the system zone does not reach these
// texts.
THistoryTexts::THistoryTexts(Sizes sizes) : zone_(QTimeZone::systemTimeZone()), sizes_(sizes) {}

std::int64_t THistoryTexts::TargetSize(const QString& path) const {
    const auto read = [&] {
        const QFileInfo target(path.trimmed());
        // A missing target, or one that is not a regular file, gives -1, which SizeText shows as
        // not known.
        return target.isFile() ? static_cast<std::int64_t>(target.size()) : std::int64_t{-1};
    };
    if (sizes_ == Sizes::kLive)
        return read();
    // The cache also keeps -1, so a file that appears later still reads as not known for the
    // lifetime of these texts.
    auto it = known_sizes_.constFind(path);
    if (it == known_sizes_.constEnd())
        it = known_sizes_.insert(path, read());
    return *it;
}

QString THistoryTexts::Caption(const TListedTask& row, int column) const {
    const TListedFields& f = row.Fields;
    switch (column) {
    case 0: return f.SourceName;
    // A stored size of 0 reads as not known rather than "0 KB".
    case 1: return SizeText(f.SourceFileSize > 0 ? f.SourceFileSize : -1);
    case 2: return FileNamePart(f.TargetFile);
    case 3: return SizeText(TargetSize(f.TargetFile));
    case 4: return f.Profile;
    case 5: return DurationText(f.Duration > 0 ? f.Duration : -1);
    case 6: {
        const QDateTime date = TPersistentManager::DateFromStored(row.ConvertedDate);
        // An unreadable stored date gives DateText an invalid date, which yields empty text.
        if (!date.isValid())
            return DateText(date);
        // A date stored without a zone (an older form) is local time already.
        return DateText(date.timeSpec() == Qt::LocalTime ? date : date.toTimeZone(zone_));
    }
    default: return {};
    }
}

QString HistoryCaption(const TListedTask& row, int column) {
    // Every call makes new texts, so sizes are read live and dates use the zone of the moment.
    return THistoryTexts().Caption(row, column);
}

std::optional<THistoryOrder> HistoryOrderOf(int column) {
    switch (column) {
    case 0: return THistoryOrder::SourceName;
    case 1: return THistoryOrder::SourceFileSize;
    case 2: return THistoryOrder::TargetName;
    case 4: return THistoryOrder::Profile;
    case 5: return THistoryOrder::Duration;
    case 6: return THistoryOrder::ConvertedDate;
    // Column 3, the output's size on disk, and any unknown column have no order.
    default: return std::nullopt;
    }
}

namespace {

// SQLite's NOCASE: ASCII letters folded, everything else by code unit.
int CompareNoCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T> int Compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool HistoryRowBefore(const TListedTask& a, const TListedTask& b, THistoryOrder order, bool descending) {
    int c = 0;
    switch (order) {
    case THistoryOrder::SourceName: c = CompareNoCase(a.Fields.SourceName, b.Fields.SourceName); break;
    case THistoryOrder::SourceFileSize: c = Compare(a.Fields.SourceFileSize, b.Fields.SourceFileSize); break;
    case THistoryOrder::TargetName:
        c = CompareNoCase(ListedFileName(a.Fields.TargetFile), ListedFileName(b.Fields.TargetFile));
        break;
    case THistoryOrder::Profile: c = CompareNoCase(a.Fields.Profile, b.Fields.Profile); break;
    case THistoryOrder::Duration: c = Compare(a.Fields.Duration, b.Fields.Duration); break;
    case THistoryOrder::ConvertedDate:
        // Stored dates are ASCII text compared byte by byte, as SQLite's BINARY does.
        c = Compare(a.ConvertedDate, b.ConvertedDate);
        break;
    }
    // Equal keys fall back to the ID, so no two rows tie and each row has one place that a page
    // can start after.
    if (c == 0)
        c = Compare(a.ID, b.ID);
    // Descending reverses the key and the ID tie-break alike.
    return descending ? c > 0 : c < 0;
}

THistoryPager::THistoryPager(TPersistentManager& store, int category_id, THistoryOrder order, bool descending)
    : store_(store) {
    query_.category_id = category_id;
    query_.order = order;
    query_.descending = descending;
}

std::vector<TListedTask> THistoryPager::Next(int limit) {
    if (at_end_ || limit <= 0)
        return {};
    // The store is synchronised only before the first page of each pager.
    if (!synced_) {
        store_.SyncHistoryList(query_.category_id);
        synced_ = true;
    }
    query_.limit = limit;
    // The pointer refers into last_, which stays unchanged during LoadHistoryPage.
    query_.after = last_ ? &*last_ : nullptr;
    std::vector<TListedTask> page = store_.LoadHistoryPage(query_);
    // Only a short page marks the end: when the last page holds exactly `limit` rows, one more
    // call returns an empty page.
    if (static_cast<int>(page.size()) < limit)
        at_end_ = true;
    if (!page.empty())
        last_ = page.back();
    return page;
}

} // namespace vc
