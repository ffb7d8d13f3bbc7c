/*
 * Holds a flat, read-only table whose cells are converted to each column's kind when loaded and
 * formatted only when a view asks. Rows arrive either all at once through the setRows overloads,
 * each of which resets the model and ends paging, or through a RowPager. With a pager only the row
 * count is read up front, and rowAt fetches pages of PageRows rows into a bounded cache on demand.
 * A page read that finds the result now starts or ends elsewhere only records it; a queued
 * settle() later inserts or removes rows at the ends, so the row count never changes while a view
 * is asking for data. Searches ask the pager for the key and sort columns and scan or
 * binary-search the held rows otherwise.
 */
#include "RowsModel.h"

#include "db/RowPager.h"
#include "db/Rows.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace hv::ui {

namespace {

// Only spaces are trimmed, not tabs. The view points into s, so s must outlive it.
QStringView withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return QStringView(s).left(n);
}

// The canonical text forms read directly (a list reads such a column once per row).
bool parseCanonicalDateTime(const QVariant& v, QDate* date, QTime* time)
{
    // Only text is tried here; any other type returns false so the caller falls back to its
    // general conversion.
    if (v.typeId() != QMetaType::QString)
        return false;
    const QDateTime dt = hv::db::parseDateTimeText(QStringView(*static_cast<const QString*>(v.constData())));
    if (!dt.isValid())
        return false;
    *date = dt.date();
    *time = dt.time();
    return true;
}

} // namespace

QString groupThousands(const QString& number)
{
    qsizetype start = 0;
    if (!number.isEmpty() && (number[0] == u'-' || number[0] == u'+'))
        start = 1;
    qsizetype end = number.indexOf(u'.');
    if (end < 0)
        end = number.size();
    QString out = number;
    // Commas are inserted from the right end of the whole part towards the sign, so positions
    // still to be used do not shift. For "-1234567.50", start is 1 and end is 8, giving inserts at
    // 5 and then at 2. The loop stops before reaching the sign, so "123" and "-123" stay as they
    // are.
    for (qsizetype pos = end - 3; pos > start; pos -= 3)
        out.insert(pos, u',');
    return out;
}

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

RowsModel::~RowsModel() = default;

void RowsModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    endPaging();
    columns_ = std::move(columns);
    rows_.clear();
    emptyRow_.clear();
    // rowAt hands out emptyRow_ for a paged place that no page holds, so it is rebuilt whenever
    // the columns change: Text gives "", Flag gives false, and the other kinds give an invalid
    // value.
    for (const auto& c : columns_)
        emptyRow_.append(convertValue(c, QVariant()));
    // Order checks of the old columns no longer apply; -1 makes isOrderedBy check again.
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
}

int RowsModel::columnOf(QStringView key) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (QStringView(columns_[i].key).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowsModel::convertValue(const GridColumn& column, const QVariant& value)
{
    // A missing value and NULL both count as null.
    const bool null = !value.isValid() || value.isNull();
    switch (column.kind) {
    case ColumnKind::Text:
        if (null)
            return QString();
        if (value.typeId() == QMetaType::QString)
            return value;
        return value.toString();
    case ColumnKind::Integer: {
        if (null)
            return {};
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok)
            return n;
        // A value with a fraction, such as the text "12.7", fails toLongLong and is truncated
        // through double, giving 12. Text that is not a number gives NULL.
        const double d = value.toDouble(&ok);
        return ok ? QVariant(static_cast<qlonglong>(d)) : QVariant();
    }
    case ColumnKind::Money: {
        if (null)
            return {};
        const auto m = hv::db::variantToMoney(value);
        return m ? QVariant::fromValue(*m) : QVariant();
    }
    case ColumnKind::Date: {
        if (null)
            return {};
        QDate d;
        QTime t;
        // Canonical text is parsed first, so a date given as date-time text keeps only its date
        // part.
        if (parseCanonicalDateTime(value, &d, &t))
            return d;
        if (value.typeId() == QMetaType::QDate)
            return value;
        const QDateTime dt = hv::db::variantToDateTime(value);
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case ColumnKind::DateTime: {
        if (null)
            return {};
        QDate d;
        QTime t;
        if (parseCanonicalDateTime(value, &d, &t))
            return QDateTime(d, t);
        const QDateTime dt = hv::db::variantToDateTime(value);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColumnKind::Flag:
        // Any non-null value goes through variantToFlag; null gives false rather than NULL.
        return null ? false : hv::db::variantToFlag(value);
    }
    return value;
}

QString RowsModel::formatValue(const GridColumn& column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (column.kind) {
    case ColumnKind::Text:
        return value.toString();
    case ColumnKind::Integer: {
        const QString s = QString::number(value.toLongLong());
        // Grouping works on the plain digits: 1234567 with grouping gives "1,234,567".
        return column.grouping ? groupThousands(s) : s;
    }
    case ColumnKind::Money: {
        const QString s = value.value<hv::Money>().toString(column.decimals);
        return column.grouping ? groupThousands(s) : s;
    }
    case ColumnKind::Date:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case ColumnKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    case ColumnKind::Flag:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return value.toString();
}

void RowsModel::setRows(const hv::db::Rows& rows)
{
    // Each model column's position in the result is looked up once (-1 when the result lacks it)
    // and reused for every row.
    std::vector<int> from;
    from.reserve(static_cast<size_t>(columns_.size()));
    for (const auto& c : columns_)
        from.push_back(rows.columnIndex(c.key));
    std::vector<QVariantList> data;
    data.reserve(static_cast<size_t>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const hv::db::Row source = rows[r];
        QVariantList row;
        row.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c) {
            const int f = from[static_cast<size_t>(c)];
            row.append(convertValue(columns_[c], f >= 0 ? source.value(f) : QVariant()));
        }
        data.push_back(std::move(row));
    }
    // All conversion happens before the reset begins, so views keep seeing the old rows until the
    // new ones are swapped in.
    beginResetModel();
    endPaging();
    rows_ = std::move(data);
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
}

void RowsModel::setRows(hv::db::Rows&& rows)
{
    // The fast path needs the same names in the same order, compared case-insensitively. Otherwise
    // the rows are copied through the const overload, and rows is then emptied anyway.
    bool sameColumns = rows.columns().size() == columns_.size();
    for (int c = 0; sameColumns && c < columns_.size(); ++c)
        sameColumns = rows.columns()[c].compare(columns_[c].key, Qt::CaseInsensitive) == 0;
    if (!sameColumns) {
        setRows(static_cast<const hv::db::Rows&>(rows));
        rows.takeData();
        return;
    }
    // The rows are taken over and converted in place rather than copied.
    std::vector<QVariantList> data = rows.takeData();
    for (QVariantList& row : data) {
        for (int c = 0; c < columns_.size(); ++c) {
            QVariant& v = row[c];
            // Text is kept as it came; everything else takes its column's kind.
            if (columns_[c].kind != ColumnKind::Text || v.typeId() != QMetaType::QString || v.isNull())
                v = convertValue(columns_[c], v);
        }
    }
    beginResetModel();
    endPaging();
    rows_ = std::move(data);
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
}

void RowsModel::setRows(std::vector<QVariantList> rows)
{
    for (auto& row : rows) {
        // Short rows are padded with NULLs and long ones cut, so every row has exactly one value
        // per column.
        while (row.size() < columns_.size())
            row.append(QVariant());
        if (row.size() > columns_.size())
            row.erase(row.begin() + columns_.size(), row.end());
        for (int c = 0; c < columns_.size(); ++c)
            row[c] = convertValue(columns_[c], row[c]);
    }
    beginResetModel();
    endPaging();
    rows_ = std::move(rows);
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
}

void RowsModel::clear()
{
    setRows(std::vector<QVariantList>{});
}

void RowsModel::endPaging()
{
    // Each loader calls this between beginResetModel and endResetModel, so a view never sees the
    // pager, cache and pending ends half cleared. A settle already queued then finds nothing to
    // apply.
    pager_.reset();
    pagedCount_ = 0;
    top_ = 0;
    pages_.clear();
    foundTop_.reset();
    foundEnd_.reset();
    pagesDropped_ = false;
    pageError_.clear();
}

bool RowsModel::setPager(std::unique_ptr<hv::db::RowPager> pager)
{
    // The count is read before the reset. When it fails, the pager is not kept and is destroyed on
    // return, leaving an empty model.
    const std::optional<int> n = pager ? pager->count() : std::nullopt;
    beginResetModel();
    endPaging();
    rows_.clear();
    if (n) {
        pager_ = std::move(pager);
        pagedCount_ = *n;
    }
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
    return n.has_value();
}

// from maps model columns to positions in the raw row; a position out of range gives NULL instead
// of failing.
void RowsModel::convertRow(QVariantList& row, const std::vector<int>& from) const
{
    QVariantList out;
    out.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = from[static_cast<size_t>(c)];
        out.append(convertValue(columns_[c], f >= 0 && f < row.size() ? row[f] : QVariant()));
    }
    row = std::move(out);
}

namespace {

// The page of a place: places may lie before 0 once rows were found before the first one.
int pageOf(int place, int pageRows)
{
    // Rounds down rather than towards zero, so places before 0 get pages of their own. With 200
    // rows a page, places -1 and -200 fall in page -1, place -201 in page -2 and place 199 in page
    // 0.
    return place >= 0 ? place / pageRows : -((pageRows - 1 - place) / pageRows);
}

} // namespace

const QVariantList& RowsModel::rowAt(int row) const
{
    // Unpaged rows are indexed directly, so row must lie in 0..size()-1; value() and data() check
    // this before calling.
    if (!pager_)
        return rows_[static_cast<size_t>(row)];
    // top_ turns row numbers into page places: once settle moved top_ to -1, row 0 is place -1 on
    // page -1.
    const int place = top_ + row;
    const int page = pageOf(place, PageRows);
    auto it = pages_.find(page);
    if (it == pages_.end())
        it = readPage(page);
    const Page& p = it->second;
    // A place the page lacks: the read failed, or the table lost rows meanwhile (the list's end
    // follows once settled).
    if (place < p.first || place >= p.first + static_cast<int>(p.rows.size()))
        return emptyRow_;
    return p.rows[static_cast<size_t>(place - p.first)];
}

std::map<int, RowsModel::Page>::iterator RowsModel::readPage(int page) const
{
    // from and to clip the page to the places the list holds now, so the first and last pages may
    // be read short.
    const int start = page * PageRows;
    const int end = start + PageRows;
    const int listEnd = top_ + pagedCount_;
    const int from = std::max(start, top_);
    const int to = std::min(end, listEnd);
    // A kept page that reaches this one anchors the read: the rows after its last row, or
    // before the first row of the next one. A whole page is read and one row more, which tells
    // whether the rows still join the kept pages beyond, or where the list begins or ends.
    const auto prev = pages_.find(page - 1);
    // Anchoring after the previous page needs this page to start at its full start and the
    // previous page to end exactly there. Anchoring before the next page needs the mirror case,
    // and after-previous wins when both hold.
    const bool afterPrev = from == start && prev != pages_.end() && !prev->second.lastEdge.isEmpty()
        && prev->second.first + static_cast<int>(prev->second.rows.size()) == start;
    const auto next = pages_.find(page + 1);
    const bool nextJoins = to == end && next != pages_.end() && !next->second.firstEdge.isEmpty() && next->second.first == end;
    const bool beforeNext = !afterPrev && nextJoins;
    // An anchored read asks for PageRows + 1 rows from the edge. An unanchored one reads exactly
    // the clipped range by position and so can find no new start or end.
    std::optional<hv::db::Rows> rows;
    if (afterPrev)
        rows = pager_->rows(from - top_, PageRows + 1, prev->second.lastEdge, {});
    else if (beforeNext)
        rows = pager_->rows(from - top_, PageRows + 1, {}, next->second.firstEdge);
    else
        rows = pager_->rows(from - top_, to - from, {}, {});

    Page p;
    p.first = from;
    // A failed read still stores a page with no rows, so its places show emptyRow_ until the page
    // is evicted or paging ends.
    if (!rows) {
        pageError_ = pager_->lastError();
    } else {
        const int got = static_cast<int>(rows->size());
        const int keep = std::min(got, PageRows);
        // beyond means the extra row came back, so the result goes on past the page on the side
        // away from the anchor.
        const bool beyond = (afterPrev || beforeNext) && got > PageRows;   // a row past the page
        const int rawKey = rows->columnIndex(pager_->keyColumn());
        // The rows the page keeps: the first ones after a page, the last ones before one.
        const int skip = beforeNext ? got - keep : 0;
        if (keep > 0) {
            p.firstEdge = pager_->edgeOf(*rows, skip);
            p.lastEdge = pager_->edgeOf(*rows, skip + keep - 1);
        }
        // After the previous page the extra row sits at index PageRows. If the pages still join,
        // it should be the next kept page's first row.
        const QVariant beyondKey = beyond && rawKey >= 0 ? rows->raw(afterPrev ? PageRows : 0).value(rawKey) : QVariant();
        std::vector<int> columns;
        for (const auto& c : columns_)
            columns.push_back(rows->columnIndex(c.key));
        std::vector<QVariantList> data = rows->takeData();
        p.rows.assign(std::make_move_iterator(data.begin() + skip), std::make_move_iterator(data.begin() + skip + keep));
        for (QVariantList& r : p.rows)
            convertRow(r, columns);
        // Kept pages that no longer join on are read again when shown.
        const auto dropAfter = [&] {
            pagesDropped_ = pagesDropped_ || pages_.upper_bound(page) != pages_.end();
            pages_.erase(pages_.upper_bound(page), pages_.end());
        };
        const auto dropBefore = [&] {
            // lower_bound finds the first page not before this one, so every earlier page is
            // removed.
            pagesDropped_ = pagesDropped_ || pages_.lower_bound(page) != pages_.begin();
            pages_.erase(pages_.begin(), pages_.lower_bound(page));
        };
        const int key = columnOf(pager_->keyColumn());
        if (afterPrev) {
            p.first = start;
            // Reaching the known list end, or getting too few rows, fixes where the result ends.
            // With start 400 and 150 rows got, found is 550, so a list ending at 560 loses 10
            // rows. When the extra row came back on a page that reached the end, found is one past
            // the page: the list grows by one and the next read finds more.
            if (to == listEnd || !beyond) {
                // The list ends after these rows, or goes on past them.
                const int found = start + keep + (beyond ? 1 : 0);
                if (found != listEnd)
                    foundEnd_ = found;
                dropAfter();
            } else if (nextJoins && (key < 0 || beyondKey.toString() != next->second.rows.front()[key].toString())) {
                dropAfter();
            }
        } else if (beforeNext) {
            // The page is placed to end at its end boundary, so a short read starts later than the
            // page's start.
            p.first = end - keep;
            // With top_ 0, reading page 0 before page 1 and getting 201 rows gives found -1, so
            // one row is added at the top. Getting 150 gives found 50, so the first 50 rows are
            // removed.
            if (from == top_ || !beyond) {
                const int found = end - keep - (beyond ? 1 : 0);
                if (found != top_)
                    foundTop_ = found;
                dropBefore();
            }
        }
    }
    // This is reached from const readers while a view may be asking for data, so the row changes
    // are queued to the event loop. settleQueued_ keeps further reads from queuing a second
    // settle.
    if ((foundTop_ || foundEnd_ || pagesDropped_) && !settleQueued_) {
        settleQueued_ = true;
        auto* self = const_cast<RowsModel*>(this);
        QMetaObject::invokeMethod(self, [self] { self->settle(); }, Qt::QueuedConnection);
    }
    // Keep the pages nearest to this one.
    while (static_cast<int>(pages_.size()) >= PagesKept) {
        auto far = std::abs(pages_.begin()->first - page) > std::abs(std::prev(pages_.end())->first - page) ? pages_.begin()
                                                                                                          : std::prev(pages_.end());
        pages_.erase(far);
    }
    return pages_.insert_or_assign(page, std::move(p)).first;
}

void RowsModel::settle()
{
    settleQueued_ = false;
    // The found values and the flag are taken and cleared first, so reads set off by the signals
    // below can record new ones and queue another settle.
    const std::optional<int> top = std::exchange(foundTop_, std::nullopt);
    const std::optional<int> end = std::exchange(foundEnd_, std::nullopt);
    const bool dropped = std::exchange(pagesDropped_, false);
    // Paging may have ended since the settle was queued; the values are then dropped.
    if (!pager_)
        return;
    if (top && *top < top_) {
        // A start before top_ inserts rows at the front and moves top_ back, so existing rows keep
        // their places and cached pages stay valid. top_ 0 with found -1 inserts one row and makes
        // top_ -1.
        beginInsertRows({}, 0, top_ - *top - 1);
        pagedCount_ += top_ - *top;
        top_ = *top;
        endInsertRows();
    } else if (top && *top > top_) {
        // A later start removes rows from the front, at most all of them.
        const int gone = std::min(*top - top_, pagedCount_);
        if (gone > 0) {
            beginRemoveRows({}, 0, gone - 1);
            pagedCount_ -= gone;
            top_ += gone;
            endRemoveRows();
        }
    }
    const int listEnd = top_ + pagedCount_;
    // listEnd is taken after the start was applied, because it depends on top_ and pagedCount_.
    if (end && *end > listEnd) {
        beginInsertRows({}, pagedCount_, pagedCount_ + (*end - listEnd) - 1);
        pagedCount_ += *end - listEnd;
        endInsertRows();
    } else if (end && std::max(*end, top_) < listEnd) {
        // An end before top_ counts as top_, so keep is never negative; the list may become empty.
        const int keep = std::max(*end, top_) - top_;
        beginRemoveRows({}, keep, pagedCount_ - 1);
        pagedCount_ = keep;
        endRemoveRows();
    }
    // Dropped pages are read again only when a view asks, so every row is reported changed to make
    // views ask.
    if (dropped && pagedCount_ > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(pagedCount_ - 1, static_cast<int>(columns_.size()) - 1));
}

QVariant RowsModel::value(int row, int column) const
{
    // Bounds are checked here, so rowAt is never reached with an invalid row or column.
    if (row < 0 || row >= size() || column < 0 || column >= columns_.size())
        return {};
    return rowAt(row)[column];
}

QVariant RowsModel::value(int row, QStringView key) const
{
    return value(row, columnOf(key));
}

QString RowsModel::displayText(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    return formatValue(columns_[column], value(row, column));
}

QString RowsModel::text(int row, QStringView key) const
{
    return displayText(row, columnOf(key));
}

int RowsModel::findRow(int column, const QVariant& wanted) const
{
    if (column < 0 || column >= columns_.size())
        return -1;
    const GridColumn& c = columns_[column];
    // wanted is converted first so it compares in the column's kind: the text "00012" matches 12
    // in an Integer column.
    const QVariant w = convertValue(c, wanted);
    // For the pager's key column the database finds the position. Trailing blanks are stripped
    // first, and an empty key finds nothing.
    if (pager_ && c.key.compare(pager_->keyColumn(), Qt::CaseInsensitive) == 0) {
        const QString key = withoutTrailingBlanks(w.toString()).toString();
        if (key.isEmpty())
            return -1;
        const auto row = pager_->positionOf(key);
        if (!row)
            pageError_ = pager_->lastError();
        // A position at or past size(), from rows added since the count, counts as not found.
        return row && *row < size() ? *row : -1;
    }
    // The remaining searches scan every row, which on a paged model reads each page through rowAt.
    if (c.kind == ColumnKind::Text) {
        const QStringView key = withoutTrailingBlanks(w.toString());
        for (int r = 0; r < size(); ++r) {
            const QString& v = rowAt(r)[column].toString();
            if (withoutTrailingBlanks(v).compare(key, Qt::CaseInsensitive) == 0)
                return r;
        }
        return -1;
    }
    // Non-text kinds compare by QVariant equality after conversion.
    for (int r = 0; r < size(); ++r)
        if (rowAt(r)[column] == w)
            return r;
    return -1;
}

bool RowsModel::isOrderedBy(int column) const
{
    if (column < 0 || column >= columns_.size())
        return false;
    if (pager_)   // read in the database's order of its sort column
        return columns_[column].kind == ColumnKind::Text && columns_[column].key.compare(pager_->sortColumn(), Qt::CaseInsensitive) == 0;
    // For held rows the answer is cached per column until the next load resets ordered_ to -1.
    signed char& known = ordered_[static_cast<size_t>(column)];
    if (known < 0) {
        known = 1;
        if (columns_[column].kind != ColumnKind::Text) {
            known = 0;   // shown text and stored order differ for numbers and dates
        } else {
            // Adjacent texts are compared case-insensitively, the same comparison the binary
            // search below uses, so a yes here makes that search valid.
            for (int r = 1; r < size(); ++r) {
                const QString a = rows_[static_cast<size_t>(r - 1)][column].toString();
                const QString b = rows_[static_cast<size_t>(r)][column].toString();
                if (a.compare(b, Qt::CaseInsensitive) > 0) {
                    known = 0;
                    break;
                }
            }
        }
    }
    return known == 1;
}

int RowsModel::findPrefix(int column, const QString& prefix, bool columnSorted) const
{
    if (prefix.isEmpty() || column < 0 || column >= columns_.size())
        return -1;
    // This path applies only to the pager's sort column. For other columns isOrderedBy is false,
    // and the linear scan below runs, reading pages as needed.
    if (columnSorted && pager_ && isOrderedBy(column)) {
        // The database finds the first row not less than the prefix.
        const auto lo = pager_->lowerBound(prefix);
        if (!lo)
            pageError_ = pager_->lastError();
        if (lo && *lo < size() && rowAt(*lo)[column].toString().startsWith(prefix, Qt::CaseInsensitive))
            return *lo;
        return -1;
    }
    if (columnSorted && isOrderedBy(column)) {
        // First row not less than the prefix; every text starting with it follows there.
        int lo = 0;
        int hi = size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            const QString v = rows_[static_cast<size_t>(mid)][column].toString();
            if (v.compare(prefix, Qt::CaseInsensitive) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // Texts starting with the prefix sort at or after it and before every text that does not,
        // so if the row at lo does not start with it, no row does.
        if (lo < size() && rows_[static_cast<size_t>(lo)][column].toString().startsWith(prefix, Qt::CaseInsensitive))
            return lo;
        return -1;
    }
    // The unsorted scan matches the formatted text, so numbers and dates are found by what the
    // grid shows: "03/0" finds a date in early March.
    for (int r = 0; r < size(); ++r)
        if (displayText(r, column).startsWith(prefix, Qt::CaseInsensitive))
            return r;
    return -1;
}

int RowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : size();
}

int RowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= size() || index.column() >= columns_.size())
        return {};
    const GridColumn& c = columns_[index.column()];
    const QVariant& v = rowAt(index.row())[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // Flags show only as a check box, so their display text is empty.
        return c.kind == ColumnKind::Flag ? QVariant() : QVariant(formatValue(c, v));
    case Qt::EditRole:
        // The typed value as converted at load, not the formatted text.
        return v;
    case Qt::CheckStateRole:
        if (c.kind == ColumnKind::Flag)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c.kind == ColumnKind::Money || c.kind == ColumnKind::Integer)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = columns_[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.title;
    case ColumnKeyRole:
        return c.key;
    case GroupRole:
        return c.group;
    case GroupKeyRole:
        return c.effectiveGroupKey();
    default:
        return {};
    }
}

Qt::ItemFlags RowsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable, views offer no editing.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace hv::ui
