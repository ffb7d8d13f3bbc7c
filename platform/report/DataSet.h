#pragma once
// The rows a report prints from: named data sets held in memory, so that the engine does not
// depend on the database. Column names match without regard to case.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace hv::db {
class Rows;
}

namespace hv::report {

class DataSet {
public:
    DataSet() = default;
    DataSet(QString name, QStringList columns, std::vector<QVariantList> rows = {});

    // The rows of a query result. Date-times that a backend hands back as the canonical text
    // "yyyy-MM-dd HH:mm:ss.zzz" become QDateTime values.
    static DataSet fromRows(const QString& name, const hv::db::Rows& rows);

    const QString& name() const { return name_; }
    const QStringList& columns() const { return columns_; }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // -1 when there is no such column.
    int columnIndex(const QString& column) const;
    // NULL (an invalid QVariant) outside the rows or columns.
    QVariant value(int row, int column) const;

    // Appends a row; missing trailing values are NULL, extra values are dropped.
    void addRow(QVariantList values);
    // Appends a row given by column name; unknown names are ignored.
    void addRow(const QVariantMap& values);

private:
    QString name_;
    QStringList columns_;
    QHash<QString, int> index_;   // upper-case name -> position
    std::vector<QVariantList> rows_;
};

} // namespace hv::report
