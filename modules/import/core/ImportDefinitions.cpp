/*
 * Reads and edits the ImportDefs rows over one connection, and translates a definition's stored
 * field names to and from the numbered column lines the window shows. Adding and removing each run
 * in their own transaction and roll back on any failed step, returning the connection's last error
 * as both message and detail.
 */
#include "ImportDefinitions.h"

#include "TableDefs.h"

namespace hv::import {

std::optional<db::Rows> ImportDefinitions::list(SortBy sort)
{
    // Either order ends in ImpDefNo, so definitions with equal names and files keep a fixed order.
    return conn_.query(QStringLiteral("SELECT ImpDefNo, ImpDefName, ImpDefFile FROM ImportDefs ORDER BY %1")
                           .arg(sort == SortBy::Name ? QStringLiteral("ImpDefName, ImpDefFile, ImpDefNo")
                                                     : QStringLiteral("ImpDefFile, ImpDefName, ImpDefNo")));
}

ResultOf<int> ImportDefinitions::add(std::optional<int> copyFrom)
{
    using R = ResultOf<int>;
    db::Transaction t(conn_);
    auto failed = [&] {
        const QString error = conn_.lastError();
        t.rollback();
        return R::failure(error, error);
    };
    if (!t.ok())
        return failed();
    // The highest number is read inside the transaction and the new row takes the next one; an
    // empty table starts at 1.
    const auto last = conn_.query(QStringLiteral("SELECT ImpDefNo FROM ImportDefs ORDER BY ImpDefNo DESC LIMIT 1"));
    if (!last)
        return failed();
    const int number = last->empty() ? 1 : last->first().int32(u"ImpDefNo") + 1;
    QStringList columns{QStringLiteral("ImpDefNo"), QStringLiteral("ImpDefName"), QStringLiteral("ImpDefFile"),
                        QStringLiteral("ImpDefType"), QStringLiteral("ImpDefDelimiter")};
    QVariantList values{number, QStringLiteral("New"), 0, 0, 0};
    // When the definition to copy is not found, the blank row is inserted. Otherwise its settings
    // are copied under the name "New" and the new number.
    if (copyFrom) {
        const auto from = conn_.query(QStringLiteral("SELECT ImpDefFile, ImpDefType, ImpDefHeader, ImpDefFields, ImpDefPath, "
                                                     "ImpDefFileName, ImpDefDelimiter FROM ImportDefs WHERE ImpDefNo = ?"),
                                      {*copyFrom});
        if (!from)
            return failed();
        if (!from->empty()) {
            const db::Row r = from->first();
            columns = QStringList{QStringLiteral("ImpDefNo"),     QStringLiteral("ImpDefName"),  QStringLiteral("ImpDefFile"),
                                  QStringLiteral("ImpDefType"),   QStringLiteral("ImpDefHeader"), QStringLiteral("ImpDefFields"),
                                  QStringLiteral("ImpDefPath"),   QStringLiteral("ImpDefFileName"),
                                  QStringLiteral("ImpDefDelimiter")};
            values = QVariantList{number,
                                  QStringLiteral("New"),
                                  r.value(u"ImpDefFile"),
                                  r.value(u"ImpDefType"),
                                  r.value(u"ImpDefHeader"),
                                  r.value(u"ImpDefFields"),
                                  r.value(u"ImpDefPath"),
                                  r.value(u"ImpDefFileName"),
                                  r.value(u"ImpDefDelimiter")};
        }
    }
    if (!conn_.exec(db::Dialect::insertSql(schema::requireTable(u"ImportDefs"), columns), values) || !t.commit())
        return failed();
    return R::success(number);
}

Result ImportDefinitions::remove(int number)
{
    db::Transaction t(conn_);
    if (t.ok() && conn_.exec(QStringLiteral("DELETE FROM ImportDefs WHERE ImpDefNo = ?"), {number}) && t.commit())
        return Result::success();
    const QString error = conn_.lastError();
    t.rollback();
    return Result::failure(error, error);
}

RowDraft ImportDefinitions::draft()
{
    return RowDraft(schema::requireTable(u"ImportDefs"));
}

ImportDefinition ImportDefinitions::definitionOf(const RowSource& row)
{
    ImportDefinition d;
    // Missing or non-numeric file and delimiter values read as 0, which is the bill target for the
    // file. The stored field text is split into one field name per line.
    d.file = row.value(QStringLiteral("ImpDefFile")).toInt();
    d.delimiter = row.value(QStringLiteral("ImpDefDelimiter")).toInt();
    d.header = db::variantToFlag(row.value(QStringLiteral("ImpDefHeader")));
    d.fields = SplitFieldLines(row.value(QStringLiteral("ImpDefFields")).toString());
    return d;
}

QStringList ColumnLinesOf(const QStringList& fields, const ImportCatalogue& catalogue)
{
    QStringList lines;
    // Unknown field names show as themselves, since headingOf falls back to the name.
    for (qsizetype i = 0; i < fields.size(); ++i)
        lines << ColumnLine(static_cast<int>(i + 1), catalogue.headingOf(fields[i]));
    return lines;
}

QStringList FieldsOfColumnLines(const QStringList& lines, const QString& table, const ImportCatalogue& catalogue)
{
    QStringList fields;
    for (const QString& line : lines)
        fields << catalogue.fieldOf(table, HeadingOfLine(line));
    return fields;
}

} // namespace hv::import
