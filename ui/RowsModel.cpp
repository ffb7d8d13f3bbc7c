#include "RowsModel.h"

#include "db/RowPager.h"
#include "db/Rows.h"

#include <algorithm>

namespace hv::ui {

namespace {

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
    beginResetModel();
    endPaging();
    rows_ = std::move(data);
    ordered_.assign(static_cast<size_t>(columns_.size()), -1);
    endResetModel();
}

void RowsModel::setRows(hv::db::Rows&& rows)
{
    bool sameColumns = rows.columns().size() == columns_.size();
    for (int c = 0; sameColumns && c < columns_.size(); ++c)
        sameColumns = rows.columns()[c].compare(columns_[c].key, Qt::CaseInsensitive) == 0;
    if (!sameColumns) {
        setRows(static_cast<const hv::db::Rows&>(rows));
        rows.takeData();
        return;
    }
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
    pager_.reset();
    pagedCount_ = 0;
    pages_.clear();
    pageError_.clear();
}

bool RowsModel::setPager(std::unique_ptr<hv::db::RowPager> pager)
{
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

const QVariantList& RowsModel::rowAt(int row) const
{
    if (!pager_)
        return rows_[static_cast<size_t>(row)];
    const int page = row / PageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        // Read next to a neighbouring page when one is kept: its edge row anchors the read.
        const int first = page * PageRows;
        const int n = std::min(PageRows, pagedCount_ - first);
        const int key = columnOf(pager_->keyColumn());
        QString before;
        QString after;
        if (key >= 0) {
            if (const auto prev = pages_.find(page - 1); prev != pages_.end() && !prev->second.empty())
                before = prev->second.back()[key].toString();
            else if (const auto next = pages_.find(page + 1); next != pages_.end() && !next->second.empty())
                after = next->second.front()[key].toString();
        }
        std::vector<QVariantList> data;
        auto rows = pager_->rows(first, n, before, after);
        // An edge row deleted meanwhile anchors nothing: count from an end instead.
        if (rows && rows->size() < n && !(before.isEmpty() && after.isEmpty()))
            rows = pager_->rows(first, n, {}, {});
        if (rows) {
            std::vector<int> from;
            for (const auto& c : columns_)
                from.push_back(rows->columnIndex(c.key));
            data = rows->takeData();
            for (QVariantList& r : data)
                convertRow(r, from);
        } else {
            pageError_ = pager_->lastError();
        }
        // Rows missing from the page (the table changed meanwhile) show as empty.
        QVariantList empty;
        for (const auto& c : columns_)
            empty.append(convertValue(c, QVariant()));
        data.resize(static_cast<size_t>(std::max(n, 0)), empty);
        // Keep the pages nearest to this one.
        while (static_cast<int>(pages_.size()) >= PagesKept) {
            auto far = std::abs(pages_.begin()->first - page) > std::abs(std::prev(pages_.end())->first - page) ? pages_.begin()
                                                                                                              : std::prev(pages_.end());
            pages_.erase(far);
        }
        it = pages_.emplace(page, std::move(data)).first;
    }
    return it->second[static_cast<size_t>(row - page * PageRows)];
}

QVariant RowsModel::value(int row, int column) const
{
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
    const QVariant w = convertValue(c, wanted);
    if (pager_ && c.key.compare(pager_->keyColumn(), Qt::CaseInsensitive) == 0) {
        const QString key = withoutTrailingBlanks(w.toString()).toString();
        if (key.isEmpty())
            return -1;
        const auto row = pager_->positionOf(key);
        if (!row)
            pageError_ = pager_->lastError();
        return row && *row < size() ? *row : -1;
    }
    if (c.kind == ColumnKind::Text) {
        const QStringView key = withoutTrailingBlanks(w.toString());
        for (int r = 0; r < size(); ++r) {
            const QString& v = rowAt(r)[column].toString();
            if (withoutTrailingBlanks(v).compare(key, Qt::CaseInsensitive) == 0)
                return r;
        }
        return -1;
    }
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
    signed char& known = ordered_[static_cast<size_t>(column)];
    if (known < 0) {
        known = 1;
        if (columns_[column].kind != ColumnKind::Text) {
            known = 0;   // shown text and stored order differ for numbers and dates
        } else {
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
        if (lo < size() && rows_[static_cast<size_t>(lo)][column].toString().startsWith(prefix, Qt::CaseInsensitive))
            return lo;
        return -1;
    }
    for (int r = 0; r < size(); ++r)
        if (displayText(r, column).startsWith(prefix, Qt::CaseInsensitive))
            return r;
    return -1;
}

int RowsModel::rowCount(const QModelIndex& parent) const
{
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
        return c.kind == ColumnKind::Flag ? QVariant() : QVariant(formatValue(c, v));
    case Qt::EditRole:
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace hv::ui
