/*
 * Holds one named table of QVariant rows and finds columns without regard to case through an index
 * of upper-case names. The constructor builds that index first and then passes every given row
 * through addRow, so each stored row has exactly one value per column. fromRows copies a query
 * result the same way, turning strings in the canonical date-time form into QDateTime values.
 */
#include "DataSet.h"

#include "db/Rows.h"

#include <QRegularExpression>

namespace hv::report {

DataSet::DataSet(QString name, QStringList columns, std::vector<QVariantList> rows)
    : name_(std::move(name)), columns_(std::move(columns))
{
    // With duplicate names the later column overwrites the earlier index entry, so columnIndex
    // answers the last of them.
    for (int i = 0; i < columns_.size(); ++i)
        index_.insert(columns_[i].toUpper(), i);
    rows_.reserve(rows.size());
    for (auto& r : rows)
        addRow(std::move(r));
}

int DataSet::columnIndex(const QString& column) const
{
    return index_.value(column.toUpper(), -1);
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return rows_[static_cast<size_t>(row)][column];
}

void DataSet::addRow(QVariantList values)
{
    // With three columns and five values, the last two are removed; with one value, two NULLs are
    // appended.
    while (values.size() < columns_.size())
        values.append(QVariant());
    while (values.size() > columns_.size())
        values.removeLast();
    rows_.push_back(std::move(values));
}

void DataSet::addRow(const QVariantMap& values)
{
    QVariantList row;
    row.resize(columns_.size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int c = columnIndex(it.key());
        if (c >= 0)
            row[c] = it.value();
    }
    rows_.push_back(std::move(row));
}

DataSet DataSet::fromRows(const QString& name, const hv::db::Rows& rows)
{
    static const QRegularExpression canonicalDate(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    std::vector<QVariantList> data;
    data.reserve(static_cast<size_t>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        QVariantList row = rows.raw(r);
        for (QVariant& v : row) {
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString();
                // The 23-character length test skips the regular expression for most strings. Text
                // that matches but does not convert to a valid date-time stays a string.
                if (s.size() == 23 && canonicalDate.match(s).hasMatch()) {
                    const QDateTime dt = hv::db::variantToDateTime(v);
                    if (dt.isValid())
                        v = dt;
                }
            }
        }
        data.push_back(std::move(row));
    }
    return DataSet(name, rows.columns(), std::move(data));
}

} // namespace hv::report
