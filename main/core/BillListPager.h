#pragma once
// The bill list read in pages (BillListPager in BillList.h): the pager's state and its members,
// one concern a file.
// - BillListPager.cpp: the pager's statements (the list's two runs in a master table's order),
//   the RowPager calls, and which of the two ways a page is read.
// - BillListBeside.cpp: the rows next to an edge the list holds, read from the values that row
//   had when it was read, with the bills and master rows that changed meanwhile kept where shown.
// - BillListLocate.cpp: the list counted, and positions located by counting in indexes: the bill
//   just outside a page far from both ends (where a drag of the scroll bar lands), a bill's
//   position, and the position of a search text.
// Contract: db::RowPager's, in the order of BillListSql. Every value is a bound parameter; the
// statements' other text comes from BillListStatement.h and the master tables below.
#include "BillListStatement.h"

#include <optional>
#include <vector>

namespace hv::mainprog::billlist {

// A master table of the list: the bills' column that names its row, and its key.
struct Party {
    const char* table;
    const char* key;
    const char* billColumn;
};

// The list read in pages. Rows next to a row the list holds are read after or before the values
// that row had when it was read (its sort value, in a master table's order its master row, and
// its number: an edge, each value a bound parameter), so a change to that bill elsewhere neither
// hides nor repeats bills; other rows are counted from the nearer end of the list.
class BillListPagerImpl : public db::RowPager {
    // A condition on the bills with its bound parameters.
    struct Part {
        QString condition;
        QVariantList params;
    };

    // Where a bill stands (keyAt).
    struct KeyAt {
        bool found = false;
        bool named = false;   // in the second run, with `value`
        QVariant value;
    };
    // An edge of the list (see edgeOf).
    struct Mark {
        QString key;       // the bill number
        bool named = false;
        QVariant value;    // the sort value shown (when named)
        QVariant party;    // in a master table's order: the bill's key of its master row
    };

public:
    BillListPagerImpl(db::Connection& conn, HistoryFilter filter, const QString& sortField);

    QString keyColumn() const override { return QStringLiteral("LaNo"); }
    QString sortColumn() const override { return field_; }
    QString lastError() const override { return c_.lastError(); }

    std::optional<int> count() override;
    Edge edgeOf(const db::Rows& rows, int row) const override;
    std::optional<db::Rows> rows(int first, int n, const Edge& before, const Edge& after) override;
    std::optional<int> positionOf(const QString& key) override;
    std::optional<int> lowerBound(const QString& text) override;

    // The first bound of a count on one side of a row.
    static constexpr qint64 FirstBound = 256;

private:
    // The pager's statements and small helpers (BillListPager.cpp).

    // The statement of `n` rows of a run from `offset` in the list's order or backwards: its WITH
    // clause (the first run's keys), the rest, and the parameters.
    struct Run {
        QString with;
        QString sql;
        QVariantList params;
    };
    QString runSql(bool named, const QString& extra, bool descending) const;
    Run runQuery(bool named, const QString& extra, QVariantList params, bool descending, int n, int offset) const;
    std::optional<db::Rows> runRead(bool named, const QString& extra, const QVariantList& params, bool descending, int n, int offset);
    std::optional<int> runCount(bool named, const QString& extra, QVariantList params, qint64 bound);
    std::optional<KeyAt> keyAt(const QString& key);
    std::optional<KeyAt> standing(const QString& key);
    std::optional<int> bounded(const QString& rowsSql, QVariantList params, qint64 bound);
    std::optional<int> number(const QString& sql, const QVariantList& params);
    // Whether the list is in bill number order among the shown bills: sorted by number, or by
    // history flag when the filter shows one side only, whose bills all hold the same flag (and
    // the flag's index, equal to it, holds them by number).
    bool byNumber() const { return field_ == u"LaNo" || (field_ == u"LaHistory" && !filter_.isEmpty()); }
    static db::Rows inListOrder(db::Rows rows);
    static db::Rows joined(db::Rows a, db::Rows b);
    static Part both(const Part& a, const Part& b);
    static Part notAmong(const QString& column, const QVariantList& values);

    // The rows beside an edge the list holds (BillListBeside.cpp).
    std::optional<Mark> markOf(const Edge& edge) const;
    bool noteMoved(const Mark& m);
    bool notePlace(const Mark& m);
    bool isPinned(const QVariant& party) const;
    // The bills that an edge showed and that stand elsewhere in the order now: read beside a row
    // they would be shown twice.
    Part movedOut() const { return notAmong(QStringLiteral("Lading.LaNo"), moved_); }
    Part runOut(bool named) const;
    std::vector<Part> relative(bool after, const QString& key, bool named, const QVariant& value) const;
    std::optional<db::Rows> beside(bool reversed, const Mark& m, int n, const Part& out);
    std::optional<db::Rows> runBeside(bool reversed, const Mark& m, int n, bool shown);
    std::optional<db::Rows> withRowBills(bool named, const Part& read, const QVariant& party, const Part& rowBills, bool descending, int n);

    // The list counted and positions located (BillListLocate.cpp).
    std::optional<int> countBills();
    std::optional<std::optional<Mark>> locate(int at, bool fromEnd);
    std::optional<std::optional<Mark>> runLocate(int at);
    std::optional<db::Rows> runRows(int first, int n);
    std::optional<db::Rows> runSlice(bool named, int from, int to, int size);
    std::optional<int> unnamedCount();
    std::optional<int> runPositionOf(const QString& key);
    QString namedRelative(bool after, const KeyAt& at, const QString& key, QVariantList& params) const;
    std::optional<int> partsCount(const std::vector<Part>& parts, qint64 bound);

    db::Connection& c_;
    QString field_;
    QString sort_;
    QString filter_;        // the filter of statements read in the list's order
    QString countFilter_;   // the filter of counts of all shown bills
    QString otherFilter_;   // the bills the filter leaves out (when it leaves out any)
    QString countFrom_;
    int count_ = -1;
    // Sorted by a master table's value: the table, the tables of the second run, its condition,
    // and the first run's bills (its condition and the keys it needs).
    const Party* party_ = nullptr;
    QString otherJoins_;   // the other master tables' joins
    QString namedFrom_;
    QString named_;
    QString ownBills_;
    QString unnamedWith_;
    QString unnamed_;
    // Edges whose bill or master row changed meanwhile (see noteMoved and notePlace).
    QVariantList moved_;
    QVariantList pinned_;
};

} // namespace hv::mainprog::billlist
