#pragma once
// Plain-text printing: lines of text printed as they are, one printed line each, in a fixed-pitch
// font, for lists whose columns line up by character (the import's result messages).
//
// The lines are laid out as a report document ("Liberation Mono" 10 pt, Letter portrait, half-inch
// margins, 60 lines a page; every line cut to 90 characters, which fill the line) and printed
// without a dialog on the named printer (the default printer when empty), or written to a PDF
// file through the printer path when `outputFile` is given.
#include "Document.h"

#include <QString>
#include <QStringList>

namespace hv::import {

inline constexpr int kPlainTextWidth = 90;        // characters a printed line holds
inline constexpr int kPlainTextLinesPerPage = 60;

// The document of the lines (at least one page, also for no lines).
report::Document PlainTextDocument(const QStringList& lines, const QString& title = {});

// Prints the lines. Answers an error text, empty on success.
QString PrintPlainText(const QStringList& lines, const QString& printerName, const QString& title = {},
                       const QString& outputFile = {});

} // namespace hv::import
