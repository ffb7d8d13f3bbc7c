#pragma once
// Text forms of values in record-set files (internal to the record-set library).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace hv::recordset::text {

// "12.50" -> "12.5", "-.5" -> "-0.5", "1.5E3" -> "1500", "-0" -> "0". Nothing for text that is not a
// decimal number (blanks around it are allowed).
std::optional<QString> canonicalDecimal(QStringView text);
// Digits after the point of a canonical decimal.
int fractionDigits(QStringView canonical);

// A whole number in [low, high]: optional sign and decimal digits, nothing else.
std::optional<qint64> parseInteger(QStringView text, qint64 low, qint64 high);
// "True"/"False" in any case, "1", "0" and "-1".
std::optional<bool> parseBool(QStringView text);
// "yyyy-MM-dd", optionally followed by "T" or a blank and "HH:mm", ":ss", a fraction of any length
// (rounded to milliseconds) and "Z". A wall-clock reading without zone.
std::optional<QDateTime> parseDateTime(QStringView text);
// "yyyy-MM-ddTHH:mm:ss", with ".zzz" when the milliseconds are not 0. Nothing for an invalid date
// or a year outside 1 to 9999.
std::optional<QString> formatDateTime(const QDateTime& value);
// Pairs of hexadecimal digits, either case.
std::optional<QByteArray> parseHex(QStringView text);
QString formatHex(const QByteArray& bytes);

// Whether every character may stand in an XML 1.0 document (tab, line feed and carriage return
// are the only control characters allowed; surrogates must pair). Sets `badPosition` otherwise.
bool isXmlText(QStringView text, qsizetype* badPosition = nullptr);
// Text that isXmlText() refuses, in a form that it takes: "\\" stands for a backslash and
// "\\uXXXX" (four hexadecimal digits) for a UTF-16 unit that XML cannot carry; every other
// character stays as it is. unescapeText() reverses it and answers nothing for text that is not
// of that form.
QString escapeText(QStringView text);
std::optional<QString> unescapeText(QStringView text);
// Whether the name can be written as an attribute name as it stands: ASCII letters, digits, "_",
// "-" and ".", starting with a letter or "_", and not starting with "xml" in any case.
bool isPlainXmlName(QStringView name);

} // namespace hv::recordset::text
