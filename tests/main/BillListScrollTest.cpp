// The bill list read page by page while another workstation changes the bills: scrolled through
// from its start to its end, or from its end (where it opens) to its start, the list shows every
// bill it held when it was built exactly once, whatever happens to the bill at the edge of the
// pages read so far (its consignee renamed or moved to another city, its origin's row made, the
// bill given another consignee, moved into history or deleted) or to the bills not yet read
// (bills added or deleted). Sorted by a consignee's name or city, a page far from the pages held,
// a search in the sort column and a bill found by its number stand where the list as it stands
// has them after bills moved into or out of the run without the value.
#include "BillFixture.h"
#include "BillListPanel.h"
#include "DataGrid.h"
#include "IncrementalSearch.h"
#include "RowsModel.h"
#include "Workstations.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <functional>

using namespace hv;
using namespace hv::mainprog;

namespace {

// The bill number of place i: steps of 100, so that bills can be added between any two.
QString no(int i) { return QStringLiteral("B%1").arg((i + 1) * 100, 6, 10, QLatin1Char('0')); }

// The list built as the program builds it, sorted by `field` under `filter`, standing on its last
// bill.
bool build(BillListPanel& panel, MainSession& session, const char* field, HistoryFilter filter)
{
    session.ladLUSortField = QString::fromLatin1(field);
    session.ladLULocateNo.clear();
    panel.setHistoryFilter(filter);
    return panel.rebuild();
}

class BillListScrollTest : public hvtest::BillDbTest {
protected:
    static constexpr int Bills = 600;

    // 600 bills: every tenth without a consignee (no key, or one without a row), of the others
    // every sixth at ZED ("zed Hardware", Austin) and the rest at ACME ("Acme Supply", Omaha), so
    // that the edges of the first page fall among ACME's bills in the orders by consignee name,
    // city and number; a third from HOME ("Halvern Works"), the others from GONE (no row) but
    // every seventh without an origin, so that they fall among the bills without an origin name;
    // every fourth in history; dates repeating.
    void fill()
    {
        exec(QStringLiteral("DELETE FROM Lading"));
        exec(QStringLiteral("DELETE FROM Origins WHERE OrNo = ?"), {QStringLiteral("GONE")});
        exec(QStringLiteral("UPDATE Cons SET CoName = ?, CoCity = ? WHERE CoNo = ?"),
             {QStringLiteral("Acme Supply"), QStringLiteral("Omaha"), QStringLiteral("ACME")});
        ASSERT_TRUE(conn().begin());
        for (int first = 0; first < Bills; first += 100) {
            QString sql = QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaOrNo, LaHistory) VALUES ");
            QVariantList params;
            for (int i = first; i < first + 100; ++i) {
                sql += i == first ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?)");
                const QVariant consignee = i % 10 == 0 ? (i % 20 == 0 ? QVariant() : QVariant(QStringLiteral("GONE")))
                    : i % 6 == 1                       ? QVariant(QStringLiteral("ZED"))
                                                       : QVariant(QStringLiteral("ACME"));
                const QVariant origin = i % 3 == 2 ? QVariant(QStringLiteral("HOME")) : i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("GONE"));
                params << no(i) << QDateTime(QDate(2026, 1, 1).addDays(i * 7 % 50), QTime(0, 0)) << consignee << origin << (i % 4 == 3);
            }
            exec(sql, params);
        }
        ASSERT_TRUE(conn().commit());
    }

    // Bills added next to the bill `edge` on the side not read yet (after it, or before it when
    // the list is read upwards), like it in everything but the number.
    QStringList addBeside(const QString& edge, bool upwards)
    {
        const int at = edge.mid(1).toInt();
        QStringList added;
        for (int k = 1; k <= 16; ++k) {
            const QString n = QStringLiteral("B%1").arg(upwards ? at - k : at + k, 6, 10, QLatin1Char('0'));
            exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaHistory) SELECT ?, LaDate, LaCoNo, LaHistory FROM Lading WHERE LaNo = ?"),
                 {n, edge});
            added << n;
        }
        return added;
    }
};

struct Order {
    const char* field;
    HistoryFilter filter;
};

// What another workstation does once the list has read the page that ends at the bill `edge`;
// it answers the bills that it deleted before the list could show them, and those it added.
struct Change {
    const char* what;
    std::function<void(const QString& edge, bool upwards, QStringList& gone, QStringList& added)> run;
};

TEST_P(BillListScrollTest, EveryBillOfTheListAsBuiltIsShownOnceWhateverChangesBesideThePagesRead)
{
    QStringList built;   // the list as built, in its order
    const QString consigneeOf = QStringLiteral("(SELECT LaCoNo FROM Lading WHERE LaNo = ?)");
    const Change changes[] = {
        {"nothing", [](const QString&, bool, QStringList&, QStringList&) {}},
        {"the edge bill's consignee renamed",
         [&](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("UPDATE Cons SET CoName = ? WHERE CoNo = ") + consigneeOf, {QStringLiteral("Zzz Renamed"), edge});
         }},
        {"the edge bill's consignee moved to another city",
         [&](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("UPDATE Cons SET CoCity = ? WHERE CoNo = ") + consigneeOf, {QStringLiteral("Aaa City"), edge});
         }},
        {"the edge bill's origin given its row",
         [this](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName) SELECT LaOrNo, ? FROM Lading WHERE LaNo = ? AND LaOrNo IS NOT NULL "
                                 "AND NOT EXISTS (SELECT 1 FROM Origins WHERE Origins.OrNo = Lading.LaOrNo)"),
                  {QStringLiteral("Gone Yard"), edge});
         }},
        {"the edge bill given another consignee",
         [this](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("UPDATE Lading SET LaCoNo = ? WHERE LaNo = ?"), {QStringLiteral("ZED"), edge});
         }},
        {"the edge bill moved into history",
         [this](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("UPDATE Lading SET LaHistory = 1 WHERE LaNo = ?"), {edge});
         }},
        {"the edge bill deleted",
         [this](const QString& edge, bool, QStringList&, QStringList&) {
             exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {edge});
         }},
        {"bills added beside the edge bill",
         [this](const QString& edge, bool upwards, QStringList&, QStringList& added) {
             added = addBeside(edge, upwards);
         }},
        {"bills not read yet deleted",
         [&](const QString&, bool upwards, QStringList& gone, QStringList&) {
             // The page beyond the edge: the list has read the last page and the first one
             // (downwards) or the last two (upwards).
             for (int i = 0; i < 16; ++i)
                 gone << built[(upwards ? 20 : 250) + i * 3];
             for (const QString& n : gone)
                 exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {n});
         }},
    };
    const Order orders[] = {
        {"CoName", HistoryFilter::Both}, {"CoName", HistoryFilter::No},   {"CoCity", HistoryFilter::Both},
        {"OrName", HistoryFilter::Both}, {"LaCoNo", HistoryFilter::Both}, {"LaNo", HistoryFilter::Both},
        {"LaDate", HistoryFilter::No},
        {"LaHistory", HistoryFilter::Both}, {"LaHistory", HistoryFilter::No},
    };
    BillListPanel panel(session, *bills);
    const ui::RowsModel* model = panel.grid()->rowsModel();
    const int page = ui::RowsModel::PageRows;
    for (const Order& order : orders) {
        for (const Change& change : changes) {
            for (const bool upwards : {false, true}) {
                SCOPED_TRACE(QStringLiteral("sorted by %1, filter %2, %3, read %4")
                                 .arg(QLatin1String(order.field))
                                 .arg(int(order.filter))
                                 .arg(QLatin1String(change.what), upwards ? QStringLiteral("upwards") : QStringLiteral("downwards"))
                                 .toStdString());
                fill();
                ASSERT_TRUE(build(panel, session, order.field, order.filter));
                built.clear();
                const auto whole = LoadBillList(session.main, order.filter, session.ladLUSortField);
                ASSERT_TRUE(whole);
                for (const db::Row r : *whole)
                    built << r.text(u"LaNo");
                ASSERT_EQ(panel.rowCount(), built.size());
                ASSERT_GT(built.size(), 2 * page);
                // The list stands on its last bill, as the grid shows it; then it is read row by
                // row the way the grid reads it while scrolling, the event loop running between.
                ASSERT_EQ(panel.currentBillNo(), built.last());
                QStringList gone;
                QStringList added;
                const int edge = upwards ? page : page - 1;
                for (int r = upwards ? model->size() - 1 : 0; upwards ? r >= 0 : r < model->size(); upwards ? --r : ++r) {
                    const QString bill = model->text(r, u"LaNo");
                    if (r == edge) {
                        ASSERT_EQ(bill, built[edge]);
                        change.run(bill, upwards, gone, added);
                    }
                    const int size = model->size();
                    QCoreApplication::processEvents();
                    if (upwards)
                        r += model->size() - size;   // rows found before the first
                }
                ASSERT_TRUE(model->pageError().isEmpty()) << qPrintable(model->pageError());
                QStringList shown;
                for (int r = 0; r < model->size(); ++r)
                    shown << model->text(r, u"LaNo");
                for (const QString& n : built) {
                    if (gone.contains(n))
                        EXPECT_EQ(shown.count(n), 0) << qPrintable(n);
                    else
                        EXPECT_EQ(shown.count(n), 1) << qPrintable(n);
                }
                for (const QString& n : shown)
                    EXPECT_TRUE(built.contains(n) || (added.contains(n) && shown.count(n) == 1)) << "shown: \"" << qPrintable(n) << '"';
            }
        }
    }
}

// A list sorted by a consignee's name or city is two runs: the bills without the value first (no
// consignee, a consignee without a row, one without the value), then the others in the value's
// order. Bills move between the runs while the list is shown.
class BillListRunsTest : public hvtest::BillDbTest {
protected:
    static constexpr int Bills = 2000;

    // 16 consignees "Name 00" in "City 00" to "Name 15" in "City 15", and NONAME without name
    // or city. Of the bills, every tenth has no consignee, every tenth but five names GONE (no
    // row), every fifteenth else NONAME, the rest one of the 16; every fourth is in history.
    void fill()
    {
        exec(QStringLiteral("DELETE FROM Lading"));
        exec(QStringLiteral("DELETE FROM Cons"));
        ASSERT_TRUE(conn().begin());
        for (int c = 0; c < 16; ++c)
            exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"),
                 {QStringLiteral("M%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("Name %1").arg(c, 2, 10, QLatin1Char('0')),
                  QStringLiteral("City %1").arg(15 - c, 2, 10, QLatin1Char('0'))});
        exec(QStringLiteral("INSERT INTO Cons (CoNo) VALUES (?)"), {QStringLiteral("NONAME")});
        for (int first = 0; first < Bills; first += 100) {
            QString sql = QStringLiteral("INSERT INTO Lading (LaNo, LaCoNo, LaHistory) VALUES ");
            QVariantList params;
            for (int i = first; i < first + 100; ++i) {
                sql += i == first ? QStringLiteral("(?, ?, ?)") : QStringLiteral(", (?, ?, ?)");
                const QVariant consignee = i % 10 == 0 ? QVariant()
                    : i % 10 == 5                      ? QVariant(QStringLiteral("GONE"))
                    : i % 15 == 7                      ? QVariant(QStringLiteral("NONAME"))
                                                       : QVariant(QStringLiteral("M%1").arg(i * 7 % 16, 2, 10, QLatin1Char('0')));
                params << no(i) << consignee << (i % 4 == 3);
            }
            exec(sql, params);
        }
        ASSERT_TRUE(conn().commit());
    }

    // Another workstation's statement, on its own connection.
    void elsewhere(const QString& sql)
    {
        std::thread other = hvtest::onOwnConnection(database().params(), QStringLiteral("elsewhere"), [sql](hv::db::Connection& c) {
            EXPECT_TRUE(c.exec(sql)) << qPrintable(sql) << ": " << qPrintable(c.lastError());
        });
        other.join();
    }
};

TEST_P(BillListRunsTest, FarPagesSearchesAndBillsStandWhereTheListHasThemAfterBillsMoveBetweenItsRuns)
{
    struct Move {
        const char* what;
        const char* sql;
    };
    // Each moves bills into or out of the first run; none adds or deletes a bill.
    const Move moves[] = {
        {"a consignee's name and city cleared", "UPDATE Cons SET CoName = NULL, CoCity = NULL WHERE CoNo = 'M03'"},
        {"bills given no consignee", "UPDATE Lading SET LaCoNo = NULL WHERE LaCoNo = 'M02'"},
        {"bills given a consignee without a row", "UPDATE Lading SET LaCoNo = 'NOWHERE' WHERE LaCoNo = 'M06'"},
        {"a consignee without name or city given both", "UPDATE Cons SET CoName = 'Name 50', CoCity = 'City 50' WHERE CoNo = 'NONAME'"},
        {"bills without a consignee given one", "UPDATE Lading SET LaCoNo = 'M01' WHERE LaCoNo IS NULL"},
        {"the missing row of a consignee added", "INSERT INTO Cons (CoNo, CoName, CoCity) VALUES ('GONE', 'Name 40', 'City 40')"},
    };
    const struct {
        const char* field;
        HistoryFilter filter;
    } orders[] = {{"CoName", HistoryFilter::Both}, {"CoCity", HistoryFilter::No}};
    BillListPanel panel(session, *bills);
    panel.resize(1280, 700);
    panel.show();
    ui::DataGrid* grid = panel.grid();
    const ui::RowsModel* model = grid->rowsModel();
    // The scroll bar dragged to a row: the grid shows the rows from there.
    const auto drag = [&](int row) {
        grid->verticalScrollBar()->setValue(row);
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        ASSERT_EQ(grid->verticalScrollBar()->value(), row);
    };
    for (const auto& order : orders) {
        for (const Move& move : moves) {
            // Moved while the list is shown, or before it is built again.
            for (const bool rebuilt : {false, true}) {
                // Each case on its own: a failed precondition ends only that case.
                [&] {
                    SCOPED_TRACE(QStringLiteral("sorted by %1, filter %2, %3%4")
                                     .arg(QLatin1String(order.field))
                                     .arg(int(order.filter))
                                     .arg(QLatin1String(move.what), rebuilt ? QStringLiteral(", then built again") : QString())
                                     .toStdString());
                    fill();
                    ASSERT_TRUE(build(panel, session, order.field, order.filter));
                    const int size = panel.rowCount();
                    const int unnamedAtStart = static_cast<int>(
                        count(QStringLiteral("SELECT COUNT(*) FROM Lading LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo WHERE Cons.%1 IS NULL%2")
                                  .arg(QLatin1String(order.field),
                                       order.filter == HistoryFilter::No ? QStringLiteral(" AND Lading.LaHistory = 0") : QString())));
                    // A drag to three quarters of the list, far from its last page where it stands:
                    // that page is read by position, which counts the first run.
                    const int held = size * 3 / 4;
                    drag(held);
                    elsewhere(QString::fromLatin1(move.sql));
                    if (rebuilt) {
                        ASSERT_TRUE(panel.rebuild());
                        drag(held);
                    }

                    // The list as it stands now, read whole; the move changed its first run.
                    const auto whole = LoadBillList(session.main, order.filter, session.ladLUSortField);
                    ASSERT_TRUE(whole) << qPrintable(session.main.lastError());
                    QStringList now;
                    QStringList values;
                    for (const db::Row r : *whole) {
                        now << r.text(u"LaNo");
                        values << r.text(QString::fromLatin1(order.field));
                    }
                    ASSERT_EQ(now.size(), size);
                    const int unnamed = static_cast<int>(values.count(QString()));
                    ASSERT_NE(unnamed, unnamedAtStart);
                    ASSERT_GT(unnamed, 0);
                    ASSERT_LT(unnamed, size / 2);

                    // A page in the first half of the second run, read by position too: no page
                    // held touches it.
                    const int target = unnamed + (size - unnamed) / 4;
                    ASSERT_GT(held / ui::RowsModel::PageRows - (target + 20) / ui::RowsModel::PageRows, 1);
                    drag(target);
                    ASSERT_TRUE(model->pageError().isEmpty()) << qPrintable(model->pageError());
                    QStringList shown;
                    for (int r = target; r < target + 20; ++r)
                        shown << model->text(r, u"LaNo");
                    EXPECT_EQ(shown, now.mid(target, 20));

                    // The search in the sort column finds the first bill of the value shown there.
                    const QString value = values[target];
                    EXPECT_EQ(panel.searchBox()->search(value), values.indexOf(value)) << qPrintable(value);

                    // A bill near the start of the second run, found by its number.
                    EXPECT_TRUE(grid->locateKey(now[unnamed + 40]));
                    EXPECT_EQ(grid->currentRow(), unnamed + 40);
                    EXPECT_EQ(panel.currentBillNo(), now[unnamed + 40]);
                }();
            }
        }
    }
}

HV_BOTH_BACKENDS(BillListScrollTest);
HV_BOTH_BACKENDS(BillListRunsTest);

} // namespace
