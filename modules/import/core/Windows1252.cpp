#include "Windows1252.h"

#include "DelimitedLine.h"

#include <QHash>

namespace hv::import {

namespace {

// The characters of the bytes 0x80 to 0x9F, as the file reader decodes them (a single byte of
// that range is never UTF-8, so the reader takes it as Windows-1252).
const QHash<char16_t, char>& highBytes()
{
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> h;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const QString c = DecodeImportText(QByteArray(1, static_cast<char>(b)));
            if (c.size() == 1)
                h.insert(c[0].unicode(), static_cast<char>(b));
        }
        return h;
    }();
    return bytes;
}

} // namespace

QByteArray ToWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            out.append(static_cast<char>(u));
        else
            out.append(highBytes().value(u, '?'));
    }
    return out;
}

} // namespace hv::import
