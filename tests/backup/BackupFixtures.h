#pragma once
// Rows of every column type for any described table, and the typed contents of a table, to
// compare a table before a backup with the same table after a restore on either backend.
#include "BackupCore.h"
#include "RecordSetRows.h"
#include "TableDefs.h"
#include "db/Connection.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

namespace hvtest {

// Row r (0-3) of a column: r = 1 is NULL where the column allows it; every key column differs per
// row. Text carries quotes, "&<>", line breaks, non-ASCII, an empty text and a long one.
inline QVariant sampleValue(const hv::db::ColumnDef& c, int r, bool key)
{
    using hv::db::ColumnType;
    if (r == 1 && !key && c.nullable && !c.identity)
        return QVariant();
    if (c.identity)
        return QVariant(qint64(10 * (r + 1)));
    auto fit = [&](QString s) { return c.hasWidth() ? s.left(c.size) : s; };
    switch (c.type) {
    case ColumnType::VarChar:
    case ColumnType::Char:
    case ColumnType::Text:
    case ColumnType::NText: {
        if (key) {
            const QString keys[] = {QStringLiteral("O'Hare"), QStringLiteral("K&<1>"), QStringLiteral("Zoë"), QStringLiteral("k4")};
            return c.size == 1 ? QString(QChar(u'A' + r)) : fit(keys[r]);
        }
        const QString values[] = {QStringLiteral("Dock 'B' & \"C\" <x> ; --"), QStringLiteral("one"), QStringLiteral(""),
                                  QStringLiteral("Łódź\r\nZürich\nline\t3 ") + QString(c.hasWidth() ? 0 : 70000, u'x')};
        return fit(values[r]);
    }
    case ColumnType::Int: return key ? QVariant(100 + r) : QVariant(QList<int>{2147483647, 0, 0, -2147483647 - 1}[r]);
    case ColumnType::SmallInt: return key ? QVariant(100 + r) : QVariant(QList<int>{32767, 0, 0, -32768}[r]);
    case ColumnType::TinyInt: return key ? QVariant(100 + r) : QVariant(QList<int>{255, 0, 0, 7}[r]);
    case ColumnType::BigInt:
        return key ? QVariant(qint64(5000000000LL + r)) : QVariant(QList<qint64>{5000000000LL, 0, 0, -9000000000000000000LL}[r]);
    case ColumnType::Bit: return QVariant(r % 2 == 0);
    case ColumnType::Money: return QVariant::fromValue(*hv::Money::parse(QList<QString>{"-1234.5678", "0", "0", "12345678901.2345"}[r]));
    case ColumnType::Decimal: {
        const int whole = std::min(3, c.size - c.scale);
        QString s = (r == 3 ? QStringLiteral("-") : QString()) + QString(whole, u'9') + (c.scale ? u'.' + QString(c.scale, u'5') : QString());
        if (whole == 0)
            s = QStringLiteral("0.") + QString(c.scale, u'5');
        if (r == 2)
            s = QStringLiteral("0");
        return key ? QVariant(QString::number(100 + r)) : QVariant(s);
    }
    case ColumnType::DateTime: {
        const QDateTime values[] = {QDateTime(QDate(2024, 2, 29), QTime(13, 45, 59, 123)), QDateTime(QDate(2001, 1, 1), QTime(0, 0)),
                                    QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0, 1)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))};
        return values[r];
    }
    case ColumnType::Image: {
        QByteArray b;
        for (int i = 0; i < 1000; ++i)
            b += char(i % 256);
        return r == 2 ? QVariant(QByteArray("")) : QVariant(b);
    }
    case ColumnType::Float:
    case ColumnType::Real: return QVariant(QList<double>{1.5, 0, 0, -2.25}[r]);
    }
    return {};
}

// Inserts four sample rows into the table described by `def` (under `table`).
inline void fillTable(hv::db::Connection& conn, const hv::db::TableDef& def, const QString& table, int rows = 4)
{
    for (int r = 0; r < rows; ++r) {
        QStringList columns;
        QVariantList values;
        for (const auto& c : def.columns) {
            columns << c.name;
            values << sampleValue(c, r, def.isKeyColumn(c.name));
        }
        ASSERT_TRUE(conn.exec(hv::db::Dialect::insertSql(def, table, columns), values)) << qPrintable(table) << ": " << qPrintable(conn.lastError());
    }
}

// Every row of the table as typed text (the same on both backends), sorted.
inline QStringList typedDump(hv::db::Connection& conn, const QString& table)
{
    const auto def = hv::backup::BackupTableDef(conn, table);
    EXPECT_TRUE(def.ok) << qPrintable(def.detail);
    if (!def.ok)
        return {};
    QList<hv::recordset::Field> fields;
    QStringList columns;
    for (const auto& c : def.value.columns) {
        fields << hv::recordset::fieldOf(c);
        columns << c.name;
    }
    QStringList order = def.value.key.isEmpty() ? columns : def.value.key;
    const auto rows = conn.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(", "), table, order.join(", ")));
    EXPECT_TRUE(rows) << qPrintable(conn.lastError());
    if (!rows)
        return {};
    QString why;
    const auto rs = hv::recordset::fromRows(*rows, fields, &why);
    EXPECT_TRUE(rs) << qPrintable(why);
    QStringList out;
    if (rs)
        for (const auto& row : rs->rows) {
            QStringList cells;
            for (const auto& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL")
                          : v.userType() == qMetaTypeId<hv::Money>() ? v.value<hv::Money>().toPlainString()
                          : v.typeId() == QMetaType::QByteArray      ? QString::fromLatin1(v.toByteArray().toHex())
                          : v.typeId() == QMetaType::QDateTime       ? v.toDateTime().toString(Qt::ISODateWithMs)
                                                                     : v.toString());
            out << cells.join(u'|');
        }
    // The backends order NULLs and text differently: rows compare as a set.
    out.sort();
    return out;
}

// The backup list of the database as the program builds it at start-up, every row marked.
inline hv::backup::ControlList markedBackupList(hv::db::Connection& conn)
{
    auto control = hv::backup::ReadBackupControl(conn);
    EXPECT_TRUE(control.ok) << qPrintable(control.detail);
    auto list = hv::backup::BuildBackupList(control.value, conn.userTables());
    hv::backup::MarkAll(list, true);
    return list;
}

// BackupControl's rows: every described table (BOL too), and PrintQ for the print queue.
inline void seedBackupControl(hv::db::Connection& conn)
{
    ASSERT_TRUE(conn.exec("DELETE FROM BackupControl"));
    for (const hv::db::TableDef* def : hv::schema::allTables()) {
        const int keys = def->name == QLatin1String("Defaults") ? 0 : static_cast<int>(def->key.size());
        ASSERT_TRUE(conn.exec("INSERT INTO BackupControl (Bkup_File, Bkup_StartsWith, Bkup_Check, Bkup_Keys) VALUES (?, ?, ?, ?)",
                              {def->name, false, true, keys}));
    }
    ASSERT_TRUE(conn.exec("INSERT INTO BackupControl (Bkup_File, Bkup_StartsWith, Bkup_Check, Bkup_Keys) VALUES (?, ?, ?, ?)",
                          {QStringLiteral("PrintQ"), true, true, 1}));
}

} // namespace hvtest
