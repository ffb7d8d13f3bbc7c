// The bill list's statement: the history filter, the sort columns a title may choose, and NULLs
// first on both backends.
#include "BillFixture.h"
#include "BillList.h"

using namespace hv;
using namespace hv::mainprog;

namespace {

class BillListTest : public hvtest::BillDbTest {
protected:
    // The whole statement's rows.
    db::Rows listRows(HistoryFilter filter, const QString& sortField)
    {
        auto rows = LoadBillList(session.main, filter, sortField);
        EXPECT_TRUE(rows) << qPrintable(session.main.lastError());
        return rows ? std::move(*rows) : db::Rows();
    }
    QStringList numbers(HistoryFilter filter, const QString& sortField)
    {
        QStringList l;
        for (const db::Row r : listRows(filter, sortField))
            l << r.text(u"LaNo");
        return l;
    }

    // Every page of `page` rows that the pager reads from an end, after the row before it and
    // before the row after it (their edges made from the whole statement's rows) holds the whole
    // list's bills in its order.
    static void expectPages(db::RowPager& pager, const db::Rows& wholeRows, int page, const QString& what)
    {
        QStringList whole;
        for (const db::Row r : wholeRows)
            whole << r.text(u"LaNo");
        const auto read = [&](int first, int count, const db::RowPager::Edge& before, const db::RowPager::Edge& after) {
            const auto rows = pager.rows(first, count, before, after);
            EXPECT_TRUE(rows) << qPrintable(pager.lastError());
            QStringList l;
            if (rows)
                for (const db::Row r : *rows)
                    l << r.text(u"LaNo");
            return l;
        };
        for (int first = 0; first < whole.size(); first += page) {
            const int count = std::min<int>(page, whole.size() - first);
            const QStringList expected = whole.mid(first, count);
            const QString where = QStringLiteral("%1 rows %2").arg(what).arg(first);
            EXPECT_EQ(read(first, count, {}, {}), expected) << qPrintable(where);
            if (first > 0) {
                EXPECT_EQ(read(first, count, pager.edgeOf(wholeRows, first - 1), {}), expected) << qPrintable(where) << " after";
            }
            if (first + count < whole.size()) {
                EXPECT_EQ(read(first, count, {}, pager.edgeOf(wholeRows, first + count)), expected) << qPrintable(where) << " before";
            }
        }
    }
};

TEST(BillListSort, OnlyTheListsTitlesAndGroupsAreSortFields)
{
    struct Case {
        const char* clicked;
        const char* field;
    };
    const Case cases[] = {
        {"Consignee", "CoName"}, {"origin", "OrName"}, {"Carrier", "CaName"}, {"cocity", "CoCity"}, {"LaDate", "LaDate"},
        {"LaHistory", "LaHistory"}, {"LaCoCID", "LaCoCID"},
        // Not titles of the list: a column of the table that the list does not show, a guess, SQL.
        {"LaNotes", ""}, {"LaShipped", ""}, {"Name", ""}, {"LaNo; DROP TABLE Lading", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillListSortField(QString::fromLatin1(c.clicked)), QString::fromLatin1(c.field)) << c.clicked;
    // Whatever the caller hands over, only whitelisted names reach the statement.
    const QString sql = BillListSql(db::dialectFor(db::Backend::SQLite), HistoryFilter::Both, QStringLiteral("LaNo; DROP TABLE Lading"));
    EXPECT_FALSE(sql.contains(QStringLiteral("DROP")));
    EXPECT_TRUE(sql.contains(QStringLiteral("ORDER BY Lading.LaNo")));
}

TEST_P(BillListTest, HistoryFilterChoosesTheBills)
{
    addBill(QStringLiteral("A1"), QStringLiteral("ACME"));
    addBill(QStringLiteral("B2"), QStringLiteral("ACME"), {}, {}, true);
    addBill(QStringLiteral("C3"), {}, {}, {}, false);
    EXPECT_EQ(numbers(HistoryFilter::No, QStringLiteral("LaNo")), (QStringList{QStringLiteral("A1"), QStringLiteral("C3")}));
    EXPECT_EQ(numbers(HistoryFilter::Only, QStringLiteral("LaNo")), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(numbers(HistoryFilter::Both, QStringLiteral("LaNo")),
              (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
}

TEST_P(BillListTest, BillsWithoutAPartyAreListedWithEmptyNamesAndSortFirst)
{
    addBill(QStringLiteral("A1"), QStringLiteral("ZED"), QStringLiteral("WEST"), QStringLiteral("RAIL"));
    addBill(QStringLiteral("B2"), {}, QStringLiteral("HOME"));
    addBill(QStringLiteral("C3"), QStringLiteral("ACME"), {}, QStringLiteral("GONE"));   // the carrier row is missing
    addBill(QStringLiteral("D4"), QStringLiteral("ZED"));
    // Consignee names: "zed Hardware" after "Acme Supply" whatever the case; no consignee first.
    EXPECT_EQ(numbers(HistoryFilter::Both, QStringLiteral("CoName")),
              (QStringList{QStringLiteral("B2"), QStringLiteral("C3"), QStringLiteral("A1"), QStringLiteral("D4")}));
    EXPECT_EQ(numbers(HistoryFilter::Both, BillListSortField(u"Consignee")), numbers(HistoryFilter::Both, QStringLiteral("CoName")));
    EXPECT_EQ(numbers(HistoryFilter::Both, QStringLiteral("CoCity")),
              (QStringList{QStringLiteral("B2"), QStringLiteral("A1"), QStringLiteral("D4"), QStringLiteral("C3")}));
    EXPECT_EQ(numbers(HistoryFilter::Both, QStringLiteral("OrName")),
              (QStringList{QStringLiteral("C3"), QStringLiteral("D4"), QStringLiteral("B2"), QStringLiteral("A1")}));
    EXPECT_EQ(numbers(HistoryFilter::Both, QStringLiteral("CaName")),
              (QStringList{QStringLiteral("B2"), QStringLiteral("C3"), QStringLiteral("D4"), QStringLiteral("A1")}));

    const auto rows = LoadBillList(session.main, HistoryFilter::Both, QStringLiteral("LaNo"));
    ASSERT_TRUE(rows);
    const db::Row c3 = (*rows)[2];
    EXPECT_EQ(c3.text(u"LaNo"), QStringLiteral("C3"));
    EXPECT_EQ(c3.text(u"CoName"), QStringLiteral("Acme Supply"));
    EXPECT_EQ(c3.text(u"CoCity"), QStringLiteral("Omaha"));
    EXPECT_TRUE(c3.text(u"CaName").isEmpty());
    EXPECT_EQ(c3.text(u"LaCaNo"), QStringLiteral("GONE"));
}

TEST_P(BillListTest, PagedListLocatesEveryBillWhereTheWholeListHasIt)
{
    // More bills than the first bound of a count on one side of a bill: bills near either end
    // and in the middle are each counted from another side. Names repeat and some are missing, so
    // the bill number decides between equal sort values.
    const int n = 700;
    {
        db::Transaction tx(conn());
        ASSERT_TRUE(tx.ok());
        const QString parties[3] = {QStringLiteral("ACME"), QStringLiteral("ZED"), QString()};
        for (int i = 0; i < n; ++i)
            addBill(QStringLiteral("B%1").arg((i * 389) % n, 4, 10, QLatin1Char('0')), parties[i % 3],
                    i % 5 == 0 ? QString() : QStringLiteral("HOME"), i % 7 == 0 ? QStringLiteral("GONE") : QStringLiteral("RAIL"),
                    i % 4 == 0);
        ASSERT_TRUE(tx.commit()) << qPrintable(conn().lastError());
    }
    const int positions[] = {0, 1, 5, 255, 256, 257, 300, 349, 350, 400, 443, 444, 445, 600, 690, 697, 698, 699};
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No, HistoryFilter::Only}) {
        for (const char* field : {"LaNo", "CoName", "OrName", "CaName", "LaHistory", "LaCoNo", "LaOrNo"}) {
            const QStringList whole = numbers(filter, QString::fromLatin1(field));
            auto pager = BillListPager(session.main, filter, QString::fromLatin1(field));
            const auto count = pager->count();
            ASSERT_TRUE(count) << qPrintable(pager->lastError());
            ASSERT_EQ(*count, whole.size());
            for (int p : positions) {
                if (p >= whole.size())
                    continue;
                const auto at = pager->positionOf(whole[p]);
                ASSERT_TRUE(at) << qPrintable(pager->lastError());
                EXPECT_EQ(*at, p) << field << " filter " << int(filter) << " bill " << qPrintable(whole[p]);
            }
            // A bill the filter leaves out is not found.
            const QStringList all = numbers(HistoryFilter::Both, QStringLiteral("LaNo"));
            for (const QString& no : all) {
                if (!whole.contains(no)) {
                    EXPECT_EQ(pager->positionOf(no).value_or(-2), -1) << field << " filter " << int(filter);
                    break;
                }
            }
        }
    }
}

TEST_P(BillListTest, PagedListReadsTheWholeListsRowsFromEitherEndAndNextToKnownRows)
{
    // Master rows whose names are equal but for case (their bills interleave by number), rows
    // without a name or city, bills naming a missing row or none, and a key written in other case.
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"), {QStringLiteral("ACME2"), QStringLiteral("ACME SUPPLY"), QStringLiteral("omaha")});
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"), {QStringLiteral("BLANK"), QVariant(), QVariant()});
    exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)"), {QStringLiteral("EAST"), QStringLiteral("halvern works")});
    exec(QStringLiteral("INSERT INTO Carriers (CaNo, CaName) VALUES (?, ?)"), {QStringLiteral("NONAME"), QVariant()});
    const int n = 530;
    {
        db::Transaction tx(conn());
        ASSERT_TRUE(tx.ok());
        const QString consignees[] = {QStringLiteral("ACME"), QStringLiteral("ZED"), QStringLiteral("ACME2"), QStringLiteral("BLANK"),
                                      QStringLiteral("GONE"), QString(), QStringLiteral("acme")};
        const QString origins[] = {QStringLiteral("HOME"), QStringLiteral("EAST"), QStringLiteral("WEST"), QString(), QStringLiteral("GONE")};
        const QString carriers[] = {QStringLiteral("RAIL"), QStringLiteral("NONAME"), QString(), QStringLiteral("GONE")};
        for (int i = 0; i < n; ++i)
            addBill(QStringLiteral("B%1").arg((i * 389) % n, 4, 10, QLatin1Char('0')), consignees[i % 7], origins[i % 5], carriers[i % 4],
                    i % 3 == 0);
        ASSERT_TRUE(tx.commit()) << qPrintable(conn().lastError());
    }
    const int page = 64;
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No, HistoryFilter::Only}) {
        for (const char* field : {"CoName", "CoCity", "OrName", "CaName", "LaNo", "LaCoNo", "LaCaNo"}) {
            const QString sortField = QString::fromLatin1(field);
            const QStringList list = numbers(filter, sortField);
            auto pager = BillListPager(session.main, filter, sortField);
            ASSERT_EQ(pager->count().value_or(-1), list.size());
            expectPages(*pager, listRows(filter, sortField), page, QStringLiteral("%1 filter %2").arg(sortField).arg(int(filter)));
            for (int p = 0; p < list.size(); p += 23)
                EXPECT_EQ(pager->positionOf(list[p]).value_or(-2), p) << field << " filter " << int(filter);
        }
    }
}

TEST_P(BillListTest, PagedListReadsAValueSharedByManyMasterRowsInBillNumberOrder)
{
    // One city and two names each shared by several consignees (written in other case), whose
    // bills are many for one and few for the others: a page within the value must take its bills
    // of every consignee in bill number order, whichever end or known row it is read from.
    const struct {
        const char* no;
        const char* name;
        const char* city;
    } consignees[] = {{"C1", "ACME SUPPLY", "OMAHA"}, {"C2", "Bolt Co", "omaha"}, {"C3", "BOLT CO", "Omaha"}, {"C4", "bolt co", "Austin"}};
    for (const auto& c : consignees)
        exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"),
             {QString::fromLatin1(c.no), QString::fromLatin1(c.name), QString::fromLatin1(c.city)});
    const int n = 310;
    {
        db::Transaction tx(conn());
        ASSERT_TRUE(tx.ok());
        const QString owners[] = {QStringLiteral("ACME"), QStringLiteral("ACME"), QStringLiteral("ACME"), QStringLiteral("C2"),
                                  QStringLiteral("ACME"), QStringLiteral("C1"),   QStringLiteral("ACME"), QStringLiteral("C3"),
                                  QStringLiteral("ZED"),  QStringLiteral("C4"),   QString()};
        for (int i = 0; i < n; ++i)
            addBill(QStringLiteral("B%1").arg((i * 127) % n, 4, 10, QLatin1Char('0')), owners[(i * i + i / 7) % 11], {}, {}, i % 4 == 1);
        ASSERT_TRUE(tx.commit()) << qPrintable(conn().lastError());
    }
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No, HistoryFilter::Only}) {
        for (const char* field : {"CoCity", "CoName"}) {
            const QString sortField = QString::fromLatin1(field);
            const db::Rows rows = listRows(filter, sortField);
            auto pager = BillListPager(session.main, filter, sortField);
            ASSERT_EQ(pager->count().value_or(-1), rows.size());
            for (const int page : {7, 40})
                expectPages(*pager, rows, page, QStringLiteral("%1 filter %2 page %3").arg(sortField).arg(int(filter)).arg(page));
        }
    }
}

TEST_P(BillListTest, PagedListReadsEveryPositionAsTheWholeListHasIt)
{
    // More names and cities than the batches of values counted when a page is found by its
    // position (names shared by several consignees, written in other case, some missing), so a
    // page far from both ends is found across several batches from either end.
    ASSERT_TRUE(conn().begin());
    for (int c = 0; c < 260; ++c) {
        const QString name = QStringLiteral("Name %1").arg(c % 120, 3, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"),
             {QStringLiteral("M%1").arg(c, 3, 10, QLatin1Char('0')), c % 10 == 9 ? QVariant() : QVariant(c % 3 == 0 ? name.toUpper() : name),
              c % 13 == 0 ? QVariant() : QVariant(QStringLiteral("City %1").arg(c % 100, 3, 10, QLatin1Char('0')))});
    }
    for (int i = 0; i < 1500; ++i)
        addBill(QStringLiteral("B%1").arg((i * 389) % 1500, 4, 10, QLatin1Char('0')),
                i % 17 == 0 ? QString() : i % 19 == 0 ? QStringLiteral("GONE") : QStringLiteral("M%1").arg(i * 7 % 260, 3, 10, QLatin1Char('0')),
                {}, {}, i % 4 == 1);
    ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
    const int page = 53;
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No, HistoryFilter::Only}) {
        for (const char* field : {"CoName", "CoCity", "LaCoNo", "LaNo"}) {
            const QString sortField = QString::fromLatin1(field);
            const QStringList whole = numbers(filter, sortField);
            auto pager = BillListPager(session.main, filter, sortField);
            ASSERT_EQ(pager->count().value_or(-1), whole.size());
            for (int first = 0; first < whole.size(); first += page) {
                const auto rows = pager->rows(first, std::min<int>(page, whole.size() - first), {}, {});
                ASSERT_TRUE(rows) << qPrintable(pager->lastError());
                QStringList read;
                for (const db::Row r : *rows)
                    read << r.text(u"LaNo");
                EXPECT_EQ(read, whole.mid(first, page)) << field << " filter " << int(filter) << " rows " << first;
            }
        }
    }
}

TEST_P(BillListTest, PagedListCountsTheShownBillsWhenBothHistorySidesAreLong)
{
    // Both sides longer than the first stretches read of each, in three mixes.
    for (const int every : {2, 3, 5}) {
        SCOPED_TRACE(every);
        exec(QStringLiteral("DELETE FROM Lading"));
        db::Transaction tx(conn());
        ASSERT_TRUE(tx.ok());
        for (int i = 0; i < 1200; ++i)
            addBill(QStringLiteral("B%1").arg((i * 389) % 1200, 4, 10, QLatin1Char('0')), QStringLiteral("ACME"), {}, {}, i % every != 0);
        ASSERT_TRUE(tx.commit()) << qPrintable(conn().lastError());
        for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No, HistoryFilter::Only})
            for (const char* field : {"LaNo", "CoName"})
                EXPECT_EQ(BillListPager(session.main, filter, QString::fromLatin1(field))->count().value_or(-1),
                          numbers(filter, QString::fromLatin1(field)).size())
                    << field << " filter " << int(filter);
    }
}

TEST_P(BillListTest, PagedSearchInANameFindsTheFirstBillNotBelowTheText)
{
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName) VALUES (?, ?)"), {QStringLiteral("ACME2"), QStringLiteral("ACME SUPPLY")});
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName) VALUES (?, ?)"), {QStringLiteral("BLANK"), QVariant()});
    const QString consignees[] = {QStringLiteral("ZED"), QStringLiteral("ACME"), QString(), QStringLiteral("ACME2"), QStringLiteral("BLANK"),
                                  QStringLiteral("GONE")};
    for (int i = 0; i < 12; ++i)
        addBill(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), consignees[i % 6]);
    // Six bills without a name (none, a row without it, a missing row), then four of "Acme
    // Supply" / "ACME SUPPLY", then two of "zed Hardware".
    auto pager = BillListPager(session.main, HistoryFilter::Both, QStringLiteral("CoName"));
    ASSERT_EQ(pager->count().value_or(-1), 12);
    const std::pair<const char*, int> cases[] = {{"a", 6}, {"ACME s", 6}, {"acme supply", 6}, {"acme supplz", 10}, {"B", 10},
                                                 {"ZED", 10}, {"zee", 12}};
    for (const auto& [text, position] : cases)
        EXPECT_EQ(pager->lowerBound(QString::fromLatin1(text)).value_or(-2), position) << text;
}

HV_BOTH_BACKENDS(BillListTest);

} // namespace
