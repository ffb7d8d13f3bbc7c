#pragma once
// Reading PDF output back with the poppler tools.
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace hvtest {

// Runs a program; answers its standard output (empty and a failed expectation when it fails).
QString runTool(const QString& program, const QStringList& args);

QString pdfText(const QString& pdf, bool layout = true);
// Text of one page (1-based).
QString pdfPageText(const QString& pdf, int page);
int pdfPageCount(const QString& pdf);
// "612 x 792" from pdfinfo.
QString pdfPageSize(const QString& pdf);

struct PdfWord {
    int page = 0;
    QString text;
    QRectF box;   // points from the page's top-left corner
};
std::vector<PdfWord> pdfWords(const QString& pdf);
// The first word equal to `text`, or a word with an empty text.
PdfWord findWord(const std::vector<PdfWord>& words, const QString& text, int page = 0);

// Renders one page into a PNG at the given resolution; answers the file.
QString pdfToPng(const QString& pdf, int page, int dpi, const QString& outStem);

} // namespace hvtest
