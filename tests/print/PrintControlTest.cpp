// The print window's rules that need no database: the copies and their spinner, the order in
// which pages print, the e-mail text and the PDF file names, and that a failed PDF page leaves
// nothing behind.
#include "TestSupport.h"

#include "BolMail.h"
#include "PrintControl.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hv::mainprog;

namespace {

// Each case gives a starting count and the expected result of one step up and one step down. The
// range is held at 1 to 9999, so a stored 0 steps to 1 in both directions, and 12000 is pulled
// back to 9999 by both buttons instead of moving from it.
TEST(PrintCopies, SpinnerStopsAtOneAndAt9999)
{
    struct Case {
        int from, up, down;
    };
    for (const Case c : {Case{1, 2, 1}, Case{2, 3, 1}, Case{9998, 9999, 9997}, Case{9999, 9999, 9998},
                         Case{0, 1, 1} /* a stored 0 */, Case{12000, 9999, 9999}}) {
        EXPECT_EQ(CopiesUp(c.from), c.up) << c.from;
        EXPECT_EQ(CopiesDown(c.from), c.down) << c.from;
    }
}

TEST(PrintCopies, TypedValuesFromOneTo9999)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // ParseCopies accepts only plain digits. Surrounding spaces and leading zeros are allowed, so
    // "0004" gives 4. A sign, a decimal point, letters, blank or all-zero text, or a value above
    // 9999 gives an empty optional.
    for (const Case& c : {Case{"1", 1}, Case{"0004", 4}, Case{" 12 ", 12}, Case{"9999", 9999}, Case{"0", {}},
                          Case{"0000", {}}, Case{"", {}}, Case{"  ", {}}, Case{"-1", {}}, Case{"+2", {}},
                          Case{"10000", {}}, Case{"3a", {}}, Case{"1.5", {}}})
        EXPECT_EQ(ParseCopies(QString::fromLatin1(c.text)), c.value) << c.text;
}

// As the cases use it, PrintOrder takes the page count, the selected row, the copies and whether
// all pages print. For all pages, the whole run repeats once per copy from page 0, whatever the
// selection. For one page, the selected index repeats copies times.
TEST(PrintOrder, PrintAllIsCollatedPrintRepeatsThePage)
{
    EXPECT_EQ(PrintOrder(3, 0, 2, true), (QList<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(PrintOrder(3, 2, 2, true), (QList<int>{0, 1, 2, 0, 1, 2}));   // from any selection
    EXPECT_EQ(PrintOrder(3, 1, 2, false), (QList<int>{1, 1}));
    // A one-page run with one copy yields that page once.
    EXPECT_EQ(PrintOrder(1, 0, 1, true), (QList<int>{0}));
    // Nothing without a page or a selection.
    EXPECT_TRUE(PrintOrder(0, 0, 2, true).isEmpty());
    // A negative selection means no page is selected, so even print-all yields nothing.
    EXPECT_TRUE(PrintOrder(3, -1, 2, true).isEmpty());
    // A selection equal to the page count lies past the last page.
    EXPECT_TRUE(PrintOrder(3, 3, 2, false).isEmpty());
}

TEST(BolMailText, BodyLinesThenTwoEmptyLinesAndTheFooter)
{
    // The input mixes CRLF and LF breaks. Splitting on LF alone gives exactly six items with no
    // trailing CR, so both kinds are turned into LF: three body lines, two empty lines and the
    // footer.
    const QStringList lines = BolMailBody(QStringLiteral("Please find the BOL attached.\r\nRegards,\nDock 4")).split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Please find the BOL attached."));
    EXPECT_EQ(lines[2], QStringLiteral("Dock 4"));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], BolMailFooter());
    // The footer must not contain the word checked here, in any letter case.
    EXPECT_FALSE(BolMailFooter().contains(QStringLiteral("halvern"), Qt::CaseInsensitive));
    // An empty body still gets the two empty lines before the footer, so the split yields three
    // items.
    EXPECT_EQ(BolMailBody(QString()).split(u'\n'), (QStringList{QString(), QString(), BolMailFooter()}));
}

TEST(BolMailText, PdfFileNamesCarryAStampTheBillAndTheCaption)
{
    QTemporaryDir dir;
    // The two calls take identical arguments, so their names can differ only through the stamp
    // part.
    const QString a = BolPdfFileName(dir.path(), QStringLiteral("00614141000000173"), QStringLiteral("BOL Main Page (1)"));
    const QString b = BolPdfFileName(dir.path(), QStringLiteral("00614141000000173"), QStringLiteral("BOL Main Page (1)"));
    EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(dir.path()).absolutePath());
    // The name is "~BOL-", a 17-digit stamp, the bill number and the caption, joined by hyphens
    // and ending in ".pdf". The caption's parentheses and spaces are kept as they are.
    static const QRegularExpression shape(QStringLiteral("^~BOL-(\\d{17})-00614141000000173-BOL Main Page \\(1\\)\\.pdf$"));
    const auto m = shape.match(QFileInfo(a).fileName());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(a);
    // MMDDYYYYHHMMSSZZZ of now.
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("MMddyyyyHHmmsszzz"));
    ASSERT_TRUE(stamp.isValid());
    // The stamp only has to lie within 60 seconds of the current time in either direction, so the
    // check does not depend on exact timing.
    EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_NE(a, b);   // a new stamp for every page
}

TEST(BolMailText, AFailedPageRemovesTheFilesAlreadyWritten)
{
    QTemporaryDir dir;
    std::vector<BolPrintPage> pages(3);
    for (int i = 0; i < 3; ++i) {
        pages[static_cast<size_t>(i)].page = i + 1;
        pages[static_cast<size_t>(i)].caption = BolPageCaption(i + 1);
    }
    QStringList written;
    // The exporter writes a partial file for every page and records its path, but reports a disk
    // error on page 3 only. Pages 1 and 2 therefore succeed before the failure.
    const auto exporter = [&](const BolPrintPage& page, const QString& path) -> QString {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write");
        f.write("%PDF-1.4 partial");
        f.close();
        written << path;
        return page.page == 3 ? QStringLiteral("No space left on device") : QString();
    };
    // The list starts with a stale entry, so an empty list afterwards shows that failure clears it
    // rather than leaving earlier contents.
    QStringList files{QStringLiteral("stale")};
    QString error;
    EXPECT_FALSE(MakeBolPdfFiles(pages, QStringLiteral("00614141000000173"), dir.path(), exporter, files, &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(written.size(), 3);
    // All three files were written, yet the folder ends empty, so the failing page's own file is
    // removed as well as the earlier ones.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // An exporter that answers success without writing the file counts as a failure too.
    EXPECT_FALSE(MakeBolPdfFiles(pages, QStringLiteral("1"), dir.path(),
                                 [](const BolPrintPage&, const QString&) { return QString(); }, files, &error));
    EXPECT_TRUE(files.isEmpty());

    written.clear();
    // Without page 3, both remaining pages succeed.
    pages.pop_back();
    ASSERT_TRUE(MakeBolPdfFiles(pages, QStringLiteral("00614141000000173"), dir.path(), exporter, files, &error));
    // On success the list holds the written paths in the order the exporter received them.
    EXPECT_EQ(files, written);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // DeleteFiles is expected to return an empty list when every path it was given is removed.
    EXPECT_TRUE(DeleteFiles(files).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
