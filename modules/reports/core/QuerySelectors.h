#pragma once
// The selector dialog's check of a field's selectors, without windows.
#include "QueryFieldLine.h"
#include "Result.h"

#include <QString>
#include <array>

namespace hv::reports {

// Checks the five selector entries of a field against the chosen selector type ("A" to "J";
// empty means "A") and the field's type letter ("$", "A", "D", "I", "L", "M", "N"), and answers
// the selectors as they are stored: trailing blanks removed, empty entries dropped and the rest
// moved up, then the type letter. Refused, with the message to show:
// - a selector holding "~" or a line break (it would shift the line's fields);
// - a number of selectors the type does not take (the dialog's own messages);
// - for types other than "I" and "J" (patterns): a value that does not fit the field: "I" a whole
//   number, "N" and "$" a number with "." and no commas, "L" 0 or 1, "D" "mm/dd/yyyy" giving a
//   real date through ParseDateText. Text fields ("A", "M") take any value.
// The messages about values name the field by its display name.
ResultOf<QueryFieldRecord> CheckSelectors(const std::array<QString, 5>& entries, const QString& selectorType,
                                          const QString& fieldType, const QString& displayName,
                                          const QString& fieldName = {});

// Whether a selector value fits a field of the type letter (see CheckSelectors).
bool SelectorValueFits(const QString& value, const QString& fieldType);

} // namespace hv::reports
