// Fuzz target: ParseAmount of any text is finite; a text without a digit gives 0; a text that is
// a decimal number in the C locale's own form gives that number.
#include "TextRoutines.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double value = hv::ParseAmount(text);
    if (!std::isfinite(value))
        std::abort();
    bool digit = false;
    for (QChar c : text)
        digit |= c >= u'0' && c <= u'9';
    if (!digit && value != 0)
        std::abort();
    // A plain integer of a few digits reads as itself.
    bool allDigits = size > 0 && size < 10;
    for (size_t i = 0; i < size && allDigits; ++i)
        allDigits = data[i] >= '0' && data[i] <= '9';
    if (allDigits && value != QLocale::c().toDouble(text))
        std::abort();
    return 0;
}
