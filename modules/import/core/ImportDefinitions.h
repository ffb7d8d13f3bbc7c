#pragma once
// The ImportDefs rows: the list in its two orders, new and copied definitions, deletes, and the
// shown definition's column list as stored. The shown definition itself is a RowDraft the
// window edits; nothing is held open between commands.
#include "ImportCatalogue.h"
#include "ImportRun.h"
#include "RowDraft.h"

#include <optional>

namespace hv::import {

class ImportDefinitions {
public:
    explicit ImportDefinitions(db::Connection& main) : conn_(main) {}

    enum class SortBy { Name, File };
    // ImpDefNo, ImpDefName, ImpDefFile of every definition, by name (then target, number) or by
    // target (then name, number).
    std::optional<db::Rows> list(SortBy sort);
    // Appends a definition numbered one above the last one ("New", target, type and delimiter 0);
    // a copy also takes target, type, header, column list, path, file name and delimiter of
    // `copyFrom`. Answers the new number.
    ResultOf<int> add(std::optional<int> copyFrom = std::nullopt);
    Result remove(int number);

    // A draft over ImportDefs (open it with the number).
    static RowDraft draft();
    // What a run needs of a definition row.
    static ImportDefinition definitionOf(const RowSource& row);

private:
    db::Connection& conn_;
};

// The column list lines of stored field names (headings from the catalogue, "X" as it is).
QStringList ColumnLinesOf(const QStringList& fields, const ImportCatalogue& catalogue);
// The field names of column list lines (headings back to field names within the target's table).
QStringList FieldsOfColumnLines(const QStringList& lines, const QString& table, const ImportCatalogue& catalogue);

} // namespace hv::import
