/*
 * Wraps the Poppler command-line tools pdftotext, pdfinfo and pdftoppm so the report tests can
 * check a written PDF's text, page count, page size, word boxes and rendered images. Every helper
 * goes through runTool, which starts the program, waits for it, records gtest failures for a
 * timeout or a non-zero exit, and still returns whatever the tool wrote to standard output.
 * pdfWords parses the -bbox output into words with their page and box, and findWord searches that
 * list. Each call starts a new process, so the helpers share no state.
 */
#include "PdfTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace hvtest {

// Waits up to 60 seconds; if the program cannot be started or times out, the failures are recorded
// and the output read so far, possibly empty, is returned.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    EXPECT_TRUE(finished) << program.toStdString() << " did not finish";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "-" sends the text to standard output; -layout keeps the text in its columns on the page.
QString pdfText(const QString& pdf, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

QString pdfPageText(const QString& pdf, int page)
{
    // Giving the same page as first and last extracts only that page.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), pdf, QStringLiteral("-")});
}

// Returns the text after "Field:" with the padding trimmed, for example "1" from the Pages line,
// or an empty string when no line has that field.
static QString infoField(const QString& pdf, const QString& field)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

int pdfPageCount(const QString& pdf)
{
    // A missing field converts to 0 pages.
    return infoField(pdf, QStringLiteral("Pages")).toInt();
}

QString pdfPageSize(const QString& pdf)
{
    // "612 x 792 pts (letter)"
    static const QRegularExpression re(QStringLiteral("^([\\d.]+) x ([\\d.]+)"));
    const auto m = re.match(infoField(pdf, QStringLiteral("Page size")));
    if (!m.hasMatch())
        return {};
    // Each side is rounded to a whole point, so fractional sizes still compare as, for example,
    // "612 x 792".
    return QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
}

std::vector<PdfWord> pdfWords(const QString& pdf)
{
    // The -bbox output is an HTML document with one word element per line and its box in points.
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<PdfWord> out;
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        // The counter goes up at each page element, so words on the first page get page 1.
        if (line.contains(pageRe))
            ++page;
        const auto m = wordRe.match(line);
        if (m.hasMatch()) {
            PdfWord w;
            w.page = page;
            w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            w.text = m.captured(5);
            // Restores the characters that the HTML output escapes.
            w.text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            out.push_back(w);
        }
    }
    return out;
}

PdfWord findWord(const std::vector<PdfWord>& words, const QString& text, int page)
{
    // Page 0 matches any page; the first word with this exact text is returned, or a default
    // PdfWord if there is none.
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return w;
    return {};
}

QString pdfToPng(const QString& pdf, int page, int dpi, const QString& outStem)
{
    // -singlefile drops the page number from the output name, so the file is outStem.png.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-singlefile"), pdf, outStem});
    // The path is returned even when the tool failed, so callers check that the file exists.
    return outStem + QStringLiteral(".png");
}

} // namespace hvtest
