#pragma once
// Plain-text printing: lines of text printed as they are, one printed line each, in a fixed-pitch
// font, for lists whose columns line up by character (the import's result messages, an order
// file and its processing results).
//
// The lines are laid out as a report document ("Liberation Mono", Letter, half-inch margins) and
// printed without a dialog on the named printer (the default printer when empty), or written to
// a PDF file through the printer path when `outputFile` is given. The layout says the paper's
// orientation, the font size, a heading and a footer repeated on every page, and whether a line
// longer than the page holds is cut or goes on over the next printed lines. By default (portrait,
// 10 pt, no heading or footer, lines cut) a line holds 90 characters and a page 60 lines.
#include "Document.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>

namespace hv::import {

inline constexpr int kPlainTextWidth = 90;        // characters a printed line holds by default
inline constexpr int kPlainTextLinesPerPage = 60; // printed lines a page holds by default

struct PlainTextLayout {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double fontSize = 10;       // points
    QString pageHeading;        // first line of every page, a blank line below it; cut at its start to fit
    QString pageFooter;         // last line of every page, a blank line above it; cut at its end to fit
    bool wrap = false;          // false: a long line is cut; true: it goes on over the next printed lines
};

// Characters a printed line holds and printed lines a page holds (heading and footer included).
int PlainTextLineWidth(const PlainTextLayout& layout);
int PlainTextPageLines(const PlainTextLayout& layout);

// The document of the lines (at least one page, also for no lines).
report::Document PlainTextDocument(const QStringList& lines, const QString& title = {},
                                   const PlainTextLayout& layout = {});

// Prints the lines. Answers an error text, empty on success.
QString PrintPlainText(const QStringList& lines, const QString& printerName, const QString& title = {},
                       const QString& outputFile = {}, const PlainTextLayout& layout = {});

} // namespace hv::import
