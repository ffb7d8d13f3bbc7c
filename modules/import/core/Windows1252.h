#pragma once
// Text as Windows-1252 bytes, the single-byte code page of the files the import and export
// module writes (DecodeImportText reads them).
#include <QByteArray>
#include <QString>

namespace hv::import {

// Each character as its Windows-1252 byte; a character the code page has no byte for becomes "?".
QByteArray ToWindows1252(QStringView text);

} // namespace hv::import
