#pragma once
// Text as Windows-1252 bytes, the single-byte code page of the files the import and export
// module reads and writes.
#include <QByteArray>
#include <QString>

namespace hv::imp {

// Each character as its Windows-1252 byte; a character the code page has no byte for becomes "?".
QByteArray ToWindows1252(QStringView text);
// Each byte as its character; the five bytes the code page leaves undefined keep their value.
QString FromWindows1252(QByteArrayView bytes);

} // namespace hv::imp
