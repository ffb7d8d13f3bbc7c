#pragma once
// The query field line: one line of a saved query's field lines (QyMast_Data), seven fields each
// ended by "~": the field name, five selectors and the selector type. "LaNo~~~~~~~" is the field
// LaNo without criteria.
#include "SystemRecord.h"

#include <QString>
#include <array>

namespace hv::reports {

struct QueryFieldRecord {
    FixedText<50> FieldName;
    std::array<FixedText<20>, 5> Selectors;
    FixedText<1> SelectorType;   // "A" to "J", or empty

    bool operator==(const QueryFieldRecord&) const = default;
};

// Reads line `index` (from 0) of the field lines into `record`. Each "~" ends a field; the first
// seven fields go to the field name, the selectors and the type, each cut to its width; text after
// the last "~" and fields past the seventh are ignored. Fields the line lacks, and every field
// when there is no such line, keep the record's values.
void QueryFieldFromLine(const QString& memo, QueryFieldRecord& record, int index);

// Writes the record's line: `lineNumber` 0 appends it, n > 0 replaces line n (from 1). A line
// number past the last line changes nothing and answers false.
bool QueryFieldToLine(QString& memo, const QueryFieldRecord& record, int lineNumber);

// The line of a record (seven fields, each followed by "~").
QString QueryFieldLineText(const QueryFieldRecord& record);

// Whether a selector value can be stored in a field line: "~" would end the field early and a
// line break would split the line, shifting the fields that follow.
bool IsStorableSelector(const QString& selector);

} // namespace hv::reports
