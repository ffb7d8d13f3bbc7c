#pragma once
// What an import definition means: its targets (table, key, name and postal fields), the fields
// the catalogue (QueryControl) offers for each target and their headings, the column list lines
// of the window, and the conversion of a file's values into the target's columns.
#include "Result.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace hv::import {

// ImpDefFile 0 to 4.
struct ImportTarget {
    int file;
    QString table;         // the table whose fields are offered
    QString keyField;
    QString nameField;
    QString postalField;   // empty: none
    QString runName;       // as the run's first message names it ("Lading", "Carriers", ...)
    QString choice;        // as the "File" group shows it
};
const std::vector<ImportTarget>& importTargets();
// The target of an ImpDefFile value; values outside 0 to 4 give the bill target.
const ImportTarget& importTarget(int file);

// One catalogue row.
struct CatalogueField {
    QString fieldName;   // QyCtl_FName
    QString type;        // QyCtl_FType: $ A D I L M N
    QString table;       // QyCtl_TName
    QString heading;     // QyCtl_HName0
    bool special = false;
    bool shown = false;
};

// The catalogue as read once (per window or run), in field-name order.
class ImportCatalogue {
public:
    ImportCatalogue() = default;
    explicit ImportCatalogue(std::vector<CatalogueField> fields) : fields_(std::move(fields)) {}
    static ResultOf<ImportCatalogue> read(db::Connection& conn);

    // The headings a definition of that table may use (not special, shown), sorted.
    QStringList offeredHeadings(const QString& table) const;
    // The heading of a stored field name (the field name itself when no row has it: "X").
    QString headingOf(const QString& fieldName) const;
    // The field name of a heading, among the rows of that table only (the heading itself when
    // none has it: "X").
    QString fieldOf(const QString& table, const QString& heading) const;
    // The row of a field name of that table, or nullptr.
    const CatalogueField* field(const QString& table, const QString& fieldName) const;

private:
    std::vector<CatalogueField> fields_;
};

// ---- the column list ("%3d heading" lines) ----------------------------------------------------

QString ColumnLine(int position, const QString& heading);
// The heading of a line: what follows the number and its blank.
QString HeadingOfLine(const QString& line);
// Every line rewritten with its position from 1.
QStringList Resequence(const QStringList& lines);

// The list and its selected line (-1: none) after an edit.
struct ColumnList {
    QStringList lines;
    int selected = -1;
};
// The heading inserted below the selected line (at the top with none), renumbered, last selected.
ColumnList AddColumn(const ColumnList& list, const QString& heading);
// The selected line one place up or down (not past either end), renumbered, still selected.
ColumnList MoveColumn(const ColumnList& list, int step);
// The selected line removed, renumbered, last selected.
ColumnList DeleteColumn(const ColumnList& list);

// ImpDefFields as stored: one line per column, each ended by CR LF; and back.
QString JoinFieldLines(const QStringList& fields);
QStringList SplitFieldLines(const QString& stored);

// ---- values ------------------------------------------------------------------------------------

// A file's value for a column: "L" fields true only for "1"; an empty value NULL; whole numbers
// within the column's range; decimals with a point; dates as m/d/yyyy (optionally with h:mm or
// h:mm:ss) or yyyy-mm-dd; text at most the column's width. A failure's message is the reason,
// naming the heading.
ResultOf<QVariant> ConvertValue(const db::ColumnDef& column, const QString& type, const QString& heading,
                                const QString& value);

} // namespace hv::import
