// The bill list with 10,000, 100,000 and 1,000,000 bills in an SQLite file: the list panel's
// rebuild until the grid is laid out and painted (the list reads the rows it shows) for every sort
// field, with both histories and with current bills only, against the list's own time in the same
// order with the fewest bills (the goal: at most 3x at the most); the whole statement read through
// bare QSqlQuery for comparison. Also, in every order, a page read after the bill in the middle of
// the list and one read before it (as the grid reads the pages next to one it holds while
// scrolling), a jump of the grid's scroll bar to a quarter, the middle and three quarters of the
// list standing at its end (the grid reads the rows it then shows), and the time to open one bill
// (the edit buffer's snapshot and the line numbers).
//
//   bench_bill_list [bills ...]  (default 10000 100000 1000000; runs offscreen unless
//                                 QT_QPA_PLATFORM is set)
//
// With HV_BENCH_PG_DIR naming the state folder of a running test cluster (scripts/test-postgres.sh
// start DIR), the same runs follow on PostgreSQL, each size in a database of its own
// (hvbench_bills_<bills>) that is kept on the cluster: a later run finds the bills loaded and
// reuses them. HV_BENCH_PG_ONLY=1 leaves out the SQLite runs.
#include "BenchPostgres.h"
#include "BillController.h"
#include "BillList.h"
#include "BillListPanel.h"
#include "CreateTables.h"
#include "DataGrid.h"
#include "MainSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace hv;
using namespace hv::mainprog;

namespace {

constexpr int kConsignees = 800;
constexpr int kCarriers = 60;
constexpr int kOrigins = 25;
constexpr int kRounds = 5;

QString billNo(int i) { return QStringLiteral("0061414%1").arg(i, 10, 10, QLatin1Char('0')); }

void fill(db::Connection& c, int bills)
{
    for (const TableRoutine& r : TableRoutines()) {
        if (r.table.compare(QLatin1String("BOL"), Qt::CaseInsensitive) == 0)
            continue;
        QString name;
        if (!r.create(name, false, false, c))
            qFatal("create %s: %s", qPrintable(r.table), qPrintable(c.lastError()));
    }
    c.begin();
    for (int i = 0; i < kConsignees; ++i)
        c.exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)"),
               {QStringLiteral("C%1").arg(i), QStringLiteral("Consignee %1 Supply").arg((i * 7919) % 10007), QStringLiteral("City %1").arg(i % 97)});
    for (int i = 0; i < kCarriers; ++i)
        c.exec(QStringLiteral("INSERT INTO Carriers (CaNo, CaName) VALUES (?, ?)"), {QStringLiteral("K%1").arg(i), QStringLiteral("Carrier %1 Lines").arg(i)});
    for (int i = 0; i < kOrigins; ++i)
        c.exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)"), {QStringLiteral("O%1").arg(i), QStringLiteral("Origin %1 Plant").arg(i)});
    QRandomGenerator rng(20260314);
    const QString insert = QStringLiteral(
        "INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaCaNo, LaOrNo, LaOrSID, LaCoCID, LaHistory, LaShipped) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < bills; ++i) {
        const int co = static_cast<int>(rng.bounded(kConsignees + 20));   // a few without a consignee row
        c.exec(insert, {billNo(i), base.addDays(i / 60), co < kConsignees ? QVariant(QStringLiteral("C%1").arg(co)) : QVariant(),
                        QStringLiteral("K%1").arg(rng.bounded(kCarriers)), QStringLiteral("O%1").arg(rng.bounded(kOrigins)),
                        QStringLiteral("SID%1").arg(i), QStringLiteral("CID%1").arg(i % 5000), rng.bounded(10) == 0, rng.bounded(3) == 0});
        if (i % 50 == 0)
            c.exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo) VALUES (?, 1, ?)"), {billNo(i), QStringLiteral("PO%1").arg(i)});
    }
    if (!c.commit())
        qFatal("fill: %s", qPrintable(c.lastError()));
}

// True when a kept PostgreSQL database holds the bills a fill of `bills` makes.
bool filledBefore(db::Connection& c, int bills)
{
    const auto n = c.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM Lading), (SELECT COUNT(*) FROM Cons)"));
    return n && !n->empty() && n->raw(0).value(0).toLongLong() == bills && n->raw(0).value(1).toLongLong() == kConsignees;
}

// The list's statement through bare QSqlQuery: every value of every row read once.
double bareQuery(const db::ConnectParams& p, const QString& sql, long long& sink, int& rows)
{
    QElapsedTimer t;
    double ms = 0;
    {
        QSqlDatabase db = hvbench::openBare(p, QStringLiteral("bare"));
        t.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(sql);
        const int n = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                sink += q.value(i).toString().size();
            ++rows;
        }
        ms = t.nsecsElapsed() / 1e6;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every sort field of the list, with both histories and with current bills only (the default).
struct Case {
    QString sort;
    HistoryFilter filter;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No})
        for (const BillListColumn& c : BillListColumns())
            cases.push_back({c.key, filter});
    return cases;
}

struct SizeResult {
    int bills;
    std::vector<double> ready;    // one a case of allCases()
    std::vector<double> beside;   // the same: a page after and a page before the middle bill
    // The same: the scroll bar dragged to a quarter, the middle and three quarters of the list.
    std::vector<double> jumpQuarter, jumpMiddle, jumpThreeQuarters;
    double openMedian;
};

// One size on SQLite, or on PostgreSQL when `pgDir` names the test cluster's state folder.
SizeResult runSize(int bills, const QString& pgDir)
{
    SizeResult out{bills, {}, {}, {}, {}, {}, 0};
    QTemporaryDir dir;
    std::optional<hvbench::PostgresBenchDatabase> pg;
    db::ConnectParams p;
    if (pgDir.isEmpty()) {
        p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        QFile(p.sqliteFile).open(QIODevice::WriteOnly);
    } else {
        pg.emplace(pgDir, QStringLiteral("hvbench_bills_%1").arg(bills).toLatin1().constData(), hvbench::PostgresBenchDatabase::Keep::Yes);
        p = pg->params();
    }
    MainSession s;
    for (db::Connection* c : {&s.main, &s.bill, &s.second})
        if (!c->open(p))
            qFatal("open: %s", qPrintable(c->lastError()));
    if (pg && !PrepareDatabase(s.main))
        qFatal("prepare: %s", qPrintable(s.main.lastError()));
    if (pg && !pg->fresh()) {
        if (!filledBefore(s.main, bills))
            qFatal("the kept database of %d bills holds other rows (an interrupted load?): drop it and run again", bills);
        std::printf("bills: %d (PostgreSQL, loaded by an earlier run)\n", bills);
    } else {
        QElapsedTimer fillTime;
        fillTime.start();
        fill(s.main, bills);
        // The server plans from its statistics, which a fresh load has not yet given it.
        if (pg && !s.main.exec(QStringLiteral("ANALYZE")))
            qFatal("analyze: %s", qPrintable(s.main.lastError()));
        std::printf("bills: %d (%s, filled in %.0f ms)\n", bills, pg ? "PostgreSQL" : "SQLite", fillTime.nsecsElapsed() / 1e6);
    }

    s.rec.Rights = UserRights::all();
    s.startupDone = true;
    BillController controller(s);
    BillListPanel panel(s, controller);
    panel.setHistoryFilter(HistoryFilter::Both);
    panel.resize(1280, 700);
    panel.show();
    QApplication::processEvents();

    long long sink = 0;
    // The whole statement through bare QSqlQuery for both histories and for current bills, by
    // bill number: the number of rows every order must show, and the cost of reading them all.
    int wholeRows[3] = {-1, -1, -1};
    for (HistoryFilter filter : {HistoryFilter::Both, HistoryFilter::No}) {
        const QString sql = BillListSql(s.main.dialect(), filter, QStringLiteral("LaNo"));
        std::vector<double> bare;
        int rows = 0;
        for (int round = 0; round < 3; ++round)
            bare.push_back(bareQuery(p, sql, sink, rows));
        wholeRows[static_cast<int>(filter)] = rows;
        std::printf("%-13s rows %d  whole statement by LaNo through bare QSqlQuery %8.1f ms\n",
                    filter == HistoryFilter::Both ? "both" : "current bills", rows, median(bare));
    }
    // Each order's rebuilds (the grid laid out and painted, standing on the last bill), the
    // orders taking turns round by round so that a slow moment of the machine spreads over all.
    const std::vector<Case> cases = allCases();
    std::vector<std::vector<double>> list(cases.size());
    for (int round = -1; round < kRounds; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
            s.ladLUSortField = cases[k].sort;
            s.ladLULocateNo.clear();
            panel.setHistoryFilter(cases[k].filter);
            QElapsedTimer t;
            t.start();
            panel.rebuild();
            panel.grid()->viewport()->repaint();
            QApplication::processEvents();
            if (round >= 0)
                list[k].push_back(t.nsecsElapsed() / 1e6);
            if (panel.rowCount() != wholeRows[static_cast<int>(cases[k].filter)])
                qFatal("sorted by %s the list has %d rows, the bare query %d", qPrintable(cases[k].sort), panel.rowCount(),
                       wholeRows[static_cast<int>(cases[k].filter)]);
        }
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        out.ready.push_back(median(list[k]));
        std::printf("sort %-9s %-13s bill list ready %8.1f ms\n", qPrintable(cases[k].sort),
                    cases[k].filter == HistoryFilter::Both ? "both" : "current bills", out.ready.back());
    }

    // A page of 50 rows read after the bill in the middle of the list and one before it, as the
    // grid reads the pages next to one it holds while scrolling.
    std::vector<std::vector<double>> beside(cases.size());
    for (int round = -1; round < kRounds; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
            auto pager = BillListPager(s.main, cases[k].filter, cases[k].sort);
            const auto count = pager->count();
            const auto middle = count ? pager->rows(*count / 2, 1, {}, {}) : std::nullopt;
            if (!middle || middle->empty())
                qFatal("the middle bill sorted by %s: %s", qPrintable(cases[k].sort), qPrintable(pager->lastError()));
            const db::RowPager::Edge edge = pager->edgeOf(*middle, 0);
            QElapsedTimer t;
            t.start();
            const auto after = pager->rows(*count / 2 + 1, 50, edge, {});
            const auto before = pager->rows(*count / 2 - 50, 50, {}, edge);
            if (round >= 0)
                beside[k].push_back(t.nsecsElapsed() / 1e6);
            if (!after || !before || after->size() != 50 || before->size() != 50)
                qFatal("the pages beside the middle bill sorted by %s: %s", qPrintable(cases[k].sort), qPrintable(pager->lastError()));
            sink += after->size() + before->size();
        }
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        out.beside.push_back(median(beside[k]));
        std::printf("sort %-9s %-13s pages beside the middle bill %8.2f ms\n", qPrintable(cases[k].sort),
                    cases[k].filter == HistoryFilter::Both ? "both" : "current bills", out.beside.back());
    }

    // The scroll bar dragged from the end of the list (where a rebuild stands) to a quarter, the
    // middle and three quarters: the grid shows the rows there, read by position.
    std::vector<std::vector<double>> jumps[3];
    for (auto& j : jumps)
        j.resize(cases.size());
    for (int round = -1; round < kRounds; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
            s.ladLUSortField = cases[k].sort;
            s.ladLULocateNo.clear();
            panel.setHistoryFilter(cases[k].filter);
            for (int q = 0; q < 3; ++q) {
                panel.rebuild();
                panel.grid()->viewport()->repaint();
                QApplication::processEvents();
                QScrollBar* bar = panel.grid()->verticalScrollBar();
                const int target = panel.rowCount() / 4 * (q + 1);
                QElapsedTimer t;
                t.start();
                bar->setValue(target);
                panel.grid()->viewport()->repaint();
                QApplication::processEvents();
                if (round >= 0)
                    jumps[q][k].push_back(t.nsecsElapsed() / 1e6);
                if (bar->value() != target || panel.grid()->rowAt(0) != target)
                    qFatal("sorted by %s the grid did not show row %d", qPrintable(cases[k].sort), target);
                const QString shown = panel.grid()->rowsModel()->text(target, u"LaNo");
                if (shown.isEmpty())
                    qFatal("sorted by %s row %d shows no bill: %s", qPrintable(cases[k].sort), target,
                           qPrintable(panel.grid()->rowsModel()->pageError()));
                sink += shown.size();
            }
        }
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        out.jumpQuarter.push_back(median(jumps[0][k]));
        out.jumpMiddle.push_back(median(jumps[1][k]));
        out.jumpThreeQuarters.push_back(median(jumps[2][k]));
    }

    // Opening one bill: the snapshot of its row and its line numbers.
    QRandomGenerator rng(7);
    std::vector<double> opens;
    for (int i = 0; i < 200; ++i) {
        const QString no = billNo(static_cast<int>(rng.bounded(bills)));
        QElapsedTimer t;
        t.start();
        if (!controller.openBill(no))
            qFatal("open %s failed", qPrintable(no));
        opens.push_back(t.nsecsElapsed() / 1e6);
        controller.discard();
    }
    out.openMedian = median(opens);
    std::printf("open one bill: median %.3f ms, slowest %.3f ms (200 bills; goal: median < 1 ms)\n", out.openMedian,
                *std::max_element(opens.begin(), opens.end()));
    std::printf("(checksum %lld)\n", sink);
    return out;
}

// Each order's times (`times`, one a case) at every size against the fewest bills'.
void printRatios(const std::vector<SizeResult>& results, std::vector<double> SizeResult::*times, const char* title)
{
    std::printf("\n%s, against %d bills:\n", title, results.front().bills);
    const std::vector<Case> cases = allCases();
    double worst = 0;
    double slowest = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        slowest = std::max(slowest, (results.back().*times)[k]);
        std::printf("%-9s %-13s", qPrintable(cases[k].sort), cases[k].filter == HistoryFilter::Both ? "both" : "current bills");
        for (const SizeResult& r : results) {
            const double ratio = (r.*times)[k] / (results.front().*times)[k];
            worst = std::max(worst, ratio);
            std::printf("  %9d: %7.2f ms (%.2fx)", r.bills, (r.*times)[k], ratio);
        }
        std::printf("\n");
    }
    std::printf("worst ratio %.2fx, slowest at %d bills %.1f ms\n", worst, results.back().bills, slowest);
}

// Every size in turn on one backend, then each order's times against the fewest bills'.
void report(const std::vector<int>& sizes, const QString& pgDir, const char* backend)
{
    std::vector<SizeResult> results;
    for (int n : sizes)
        results.push_back(runSize(n, pgDir));
    printRatios(results, &SizeResult::ready, qPrintable(QStringLiteral("%1: list ready (goal: at most 3.00 at the most bills)").arg(QLatin1String(backend))));
    printRatios(results, &SizeResult::beside, qPrintable(QStringLiteral("%1: a page after and a page before the middle bill").arg(QLatin1String(backend))));
    const std::pair<std::vector<double> SizeResult::*, const char*> jumps[] = {
        {&SizeResult::jumpQuarter, "a quarter"}, {&SizeResult::jumpMiddle, "the middle"}, {&SizeResult::jumpThreeQuarters, "three quarters"}};
    for (const auto& [times, place] : jumps)
        printRatios(results, times,
                    qPrintable(QStringLiteral("%1: the scroll bar dragged from the end to %2 of the list (goal: at most 500 ms)")
                                   .arg(QLatin1String(backend), QLatin1String(place))));
    for (const SizeResult& r : results)
        std::printf("%9d bills  open one bill %.3f ms\n", r.bills, r.openMedian);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    if (qEnvironmentVariableIntValue("HV_BENCH_PG_ONLY") == 0)
        report(sizes, {}, "SQLite");
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty())
        report(sizes, pgDir, "PostgreSQL");
    return 0;
}
