// The plain-text print: lines laid out one a printed line, in a fixed-pitch font, cut to 90.
#include "PlainTextPrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace hv;

TEST(PlainTextPrint, OneItemPerNonEmptyLineCutTo90AndPagesOf60)
{
    QStringList lines;
    for (int i = 0; i < 130; ++i)
        lines << (i % 10 == 3 ? QString() : QString::number(i).leftJustified(120, u'x'));
    const report::Document doc = import::PlainTextDocument(lines, QStringLiteral("Results"));
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(doc.pages[0].items.size(), 54u);   // 60 lines, 6 of them empty
    EXPECT_EQ(doc.pages[2].items.size(), 9u);    // lines 120..129, one empty
    double lastY = -1;
    for (const auto& item : doc.pages[0].items) {
        EXPECT_EQ(item.text.size(), 90);
        EXPECT_EQ(item.font.family, QStringLiteral("Liberation Mono"));
        EXPECT_EQ(item.font.size, 10);
        EXPECT_GT(item.rect.top(), lastY);
        EXPECT_LE(item.rect.right(), doc.pages[0].sizePoints().width());
        lastY = item.rect.top();
    }
    // Empty lines keep their place: line 4 (index 4) is two line heights below line 2.
    EXPECT_DOUBLE_EQ(doc.pages[0].items[3].rect.top() - doc.pages[0].items[2].rect.top(), 24);

    EXPECT_EQ(import::PlainTextDocument({}).pageCount(), 1);
}

TEST(PlainTextPrint, PrintsIntoAPdfFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString error = import::PrintPlainText({QStringLiteral("     Import Results")}, QString(),
                                                 QStringLiteral("Results"), pdf);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}
