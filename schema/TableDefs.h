#pragma once
// The descriptions of the system's tables: the 24 permanent tables and the BOL print work
// table, each column in the table's order with its type, width, nullability, default, key and
// identity. Create statements, import widths, export and backup types and the restore's list of
// known tables all come from here.
#include "db/Dialect.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace hv::schema {

// The 24 permanent tables in the order a new database creates them (BackupControl, CarInfo,
// CarInfoPD, ..., SpclInst, Users).
const std::vector<db::TableDef>& permanentTables();
// Their names in that order.
QStringList permanentTableNames();
// The BOL print work table, created under "BOL" by a restore and under "WORK"/"#WORK" names by
// the BOL pages, the pallet labels and the bill import.
const db::TableDef& bolTable();
// The 24 permanent tables in creation order, then BOL.
const std::vector<const db::TableDef*>& allTables();

// The table of that name, whatever its case; nullptr for a name that is not one of the 25.
const db::TableDef* findTable(QStringView name);
// The table's own spelling ("Lading" for "LADING"), or the empty text.
QString canonicalTableName(QStringView name);
// The column of that table, whatever the case of either name; nullptr when unknown.
const db::ColumnDef* findColumn(QStringView table, QStringView column);
// The same for a name that must exist: an unknown table or column throws db::UnknownColumn in
// every build type. Everything that names a column of a described table resolves it here once,
// when the binding, column map or statement is built.
const db::ColumnDef& requireColumn(QStringView table, QStringView column);
// The described table of that name; an unknown one throws db::UnknownColumn (column empty).
const db::TableDef& requireTable(QStringView table);
// The own spelling of a column of any described table ("LaNo" for "lano"), or the empty text.
// Column names are unique across the tables, so no table is needed. Result sets of the server
// name their columns in lower case: use this wherever a name is shown or written to a file.
QString canonicalColumnName(QStringView column);

} // namespace hv::schema
