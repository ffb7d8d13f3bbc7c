#pragma once
// Text routines of the reports module.
#include <QString>

namespace hv::reports {

// The month (1 to 12) of an English month name or its short forms ("JA", "JAN", "JANUARY",
// "F", "FE", ...), compared after upper-casing the letters a to z, exactly and without trimming.
// Any other text gives 0.
int MonthNumber(const QString& text);

// The text with every double quote and every comma replaced by one blank; the length stays.
QString QuotesCommasToBlanks(const QString& text);

} // namespace hv::reports
