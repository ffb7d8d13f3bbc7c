#pragma once
// A read-only table of rows for the grids, look-up combos and their search dialogs: column keys
// (field names), titles, optional group titles, and the rows held in memory with typed values.
#include "db/Money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hv::db {
class Rows;
class RowPager;
}

namespace hv::ui {

// How a column's values are kept and shown.
enum class ColumnKind {
    Text,       // QString; NULL is kept as the empty text
    Integer,    // qint64, right aligned
    Money,      // hv::Money, shown with `decimals` decimals, right aligned
    Date,       // QDate, shown "mm/dd/yyyy"
    DateTime,   // QDateTime, shown "mm/dd/yyyy hh:mm:ss"
    Flag,       // bool, shown as a check mark
};

struct GridColumn {
    QString key;             // field name, e.g. "CoName"; matched without regard to case
    QString title;           // e.g. "Name"; "\n" breaks the title into lines
    QString group;           // title of the band above, e.g. "Consignee"; empty: no group
    QString groupKey;        // what a click on the band reports; empty: the group title
    int widthChars = 0;      // width in average characters; 0: the grid's default width
    ColumnKind kind = ColumnKind::Text;
    int decimals = 2;        // Money only
    bool grouping = false;   // Money and Integer: thousands separators ("1,234.50")

    QString effectiveGroupKey() const { return groupKey.isEmpty() ? group : groupKey; }
};

// "-1234567.50" -> "-1,234,567.50": commas between the thousands of the whole part.
QString groupThousands(const QString& number);

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra header roles (horizontal header).
    enum HeaderRole {
        ColumnKeyRole = Qt::UserRole + 1,
        GroupRole,
        GroupKeyRole,
    };

    explicit RowsModel(QObject* parent = nullptr);
    ~RowsModel() override;

    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int index) const { return columns_[index]; }
    // Position of a column key without regard to case; -1 when there is none.
    int columnOf(QStringView key) const;

    // Replaces every row. Values are taken by column key (a key the result lacks gives NULL)
    // and converted to the column's kind.
    void setRows(const hv::db::Rows& rows);
    // The same, taking the values over from `rows` (which is left empty): no copy of the rows
    // is made when the result's columns are the model's columns in the model's order.
    void setRows(hv::db::Rows&& rows);
    // Replaces every row with values given in the order of `columns()`.
    void setRows(std::vector<QVariantList> rows);
    void clear();
    // Shows a long result read in pages as rows are needed: only the number of rows is read
    // now, each further page by a statement of its own. The columns are the model's; searches
    // for a key, and prefix searches in the sort column, ask the database. False (and no rows)
    // when the number of rows cannot be read. Any other setRows or clear ends it.
    // A page next to a kept one is read from that page's edge row as it was read, so the rows
    // shown stay one run however the table changes meanwhile; where such a read finds that the
    // result begins or ends elsewhere than the rows shown (rows added or removed elsewhere), the
    // model's rows grow or shrink there once control returns to the event loop.
    bool setPager(std::unique_ptr<hv::db::RowPager> pager);
    bool isPaged() const { return pager_ != nullptr; }
    // The pager's last failure to read a page (its rows then show as empty); empty when none.
    QString pageError() const { return pageError_; }

    int size() const { return pager_ ? pagedCount_ : static_cast<int>(rows_.size()); }
    QVariant value(int row, int column) const;
    QVariant value(int row, QStringView key) const;
    // The text a cell shows ("12.50", "03/01/2024", "" for NULL); flags give "True"/"False".
    QString displayText(int row, int column) const;
    QString text(int row, QStringView key) const;

    // First row whose `column` value equals `value`; text compares without regard to case and
    // trailing blanks. -1 when none.
    int findRow(int column, const QVariant& value) const;
    // First row whose shown text in `column` starts with `prefix` (case-insensitive). Uses a
    // binary search when `columnSorted` says the rows are ordered by that column and they
    // really are (checked once per load), else a linear one. -1 when none or `prefix` is empty.
    int findPrefix(int column, const QString& prefix, bool columnSorted) const;
    // Whether the rows are in ascending case-insensitive order of the column's text.
    bool isOrderedBy(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString formatValue(const GridColumn& column, const QVariant& value);
    static QVariant convertValue(const GridColumn& column, const QVariant& value);

    // Rows per page read by a pager, and the pages kept at most.
    static constexpr int PageRows = 200;
    static constexpr int PagesKept = 64;

private:
    // A page of a paged model: its rows from `first` (numbered as the pages are, see top_), and
    // the edges of its first and last rows as the pager read them (db::RowPager::Edge).
    struct Page {
        int first = 0;
        std::vector<QVariantList> rows;
        QVariantList firstEdge;
        QVariantList lastEdge;
    };

    // The row's values; a paged model reads its page first (empty on failure).
    const QVariantList& rowAt(int row) const;
    std::map<int, Page>::iterator readPage(int page) const;
    // Applies the start and end of the result that page reads found (rows inserted or removed
    // at either end) and shows pages read again.
    void settle();
    void convertRow(QVariantList& row, const std::vector<int>& from) const;
    void endPaging();

    QList<GridColumn> columns_;
    std::vector<QVariantList> rows_;
    std::unique_ptr<hv::db::RowPager> pager_;
    int pagedCount_ = 0;
    // Where row 0 stands in the numbering of the pages: page p holds the places p * PageRows on.
    // Rows found before the first row shown move it back.
    int top_ = 0;
    mutable std::map<int, Page> pages_;   // page number -> page
    mutable std::optional<int> foundTop_;   // the places where page reads found the result to
    mutable std::optional<int> foundEnd_;   // begin and end, until settle() applies them
    mutable bool pagesDropped_ = false;
    mutable bool settleQueued_ = false;
    QVariantList emptyRow_;   // a row of NULLs in the columns' kinds
    mutable QString pageError_;
    mutable std::vector<signed char> ordered_;   // per column: -1 not checked, 0 no, 1 yes
};

} // namespace hv::ui
