#pragma once
// The product's own texts: its maker and the one copyright line that the About window and every
// printed page show.
#include <QString>

namespace hv {

inline QString MakerName()
{
    return QStringLiteral("Vestrel, Inc.");
}

// Fits every column that stores it (the narrowest holds 100 characters) and is single-byte text.
inline QString CopyrightLine()
{
    return QStringLiteral("Copyright \u00A9 1999-2026 Vestrel, Inc. All rights reserved. Halvern is a trademark of Vestrel, Inc.");
}

} // namespace hv
