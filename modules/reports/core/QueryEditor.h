#pragma once
// The saved queries of the reports window without windows: the field catalogue, read once; a
// user's query list; the query being edited (its field lines, ticked fields and editors); its
// save, new query, copy and delete.
#include "QueryCatalogue.h"
#include "QueryFieldLine.h"
#include "Result.h"
#include "db/Connection.h"

#include <QSet>
#include <QStringList>
#include <vector>

namespace hv::reports {

// One field of the catalogue (a QueryControl row shown in the field tree).
struct CatalogueField {
    QString fieldName;     // QyCtl_FName
    QString fieldType;     // QyCtl_FType: "$", "A", "D", "I", "L", "M", "N"
    QString tableName;     // QyCtl_TName
    QString displayName;   // QyCtl_HName0
    QString alias;         // QyCtl_QName
};

// The catalogue fields the field tree shows, in tree order.
class QueryTreeFields {
public:
    // Reads the shown fields of every table but "BOL", in tree order (table name, then display
    // name). A failed read answers "Cannot read the query fields." and leaves the catalogue empty.
    Result read(db::Connection& main);
    // The same from a catalogue read already (the window reads it once for the tree and the runs).
    void fill(const QueryCatalogue& catalogue);
    const std::vector<CatalogueField>& fields() const { return fields_; }
    // By alias or field name, without regard to case; nullptr when there is none.
    const CatalogueField* byAlias(const QString& alias) const;
    const CatalogueField* byFieldName(const QString& fieldName) const;
    // The aliases of the date ("D") fields, in tree order: the items of the date-field box.
    QStringList dateAliases() const;

private:
    std::vector<CatalogueField> fields_;
};

enum class QuerySort { ReportLink, Title };

// What the editors of the query page show (and a save writes).
struct QueryEdits {
    QString link;        // EFQyMastReportLink
    QString title;       // EFQyMastTitle
    QString dateField;   // CBQyMastFieldDateAffects
    QString cat;         // EFQyMastCat
    QString subCat;      // EFQyMastSubCat
    QString routine;     // EFQyMastSpecialRoutine
    bool show = true;    // RGQyMastShow item 0 ("Y")
    bool operator==(const QueryEdits&) const = default;
};

class QueryEditor {
public:
    explicit QueryEditor(const QueryTreeFields& catalogue) : catalogue_(catalogue) {}

    // The queries of `owner`, ordered by the link, or by the title then the link. The columns are
    // those of QueryEdits, QyMast_Data and QyMast_UserID. A failed read: "Cannot read the queries.".
    static ResultOf<db::Rows> readList(db::Connection& main, const QString& owner, QuerySort sort);
    // The next link of a new query: the largest "Query" + six digits of all users' queries plus 1,
    // "Query" + six digits; other links ("QueryX") do not count.
    static ResultOf<QString> nextLink(db::Connection& main);

    // Takes a row of the list as the query being edited: its link, its field lines (the working
    // lines), its editors, and the fields its lines name ticked.
    void load(const db::Row& row);
    // No query (an empty list).
    void clear();

    QString currentLink() const { return currentLink_; }
    void setCurrentLink(const QString& link) { currentLink_ = link; }
    const QStringList& workingLines() const { return workingLines_; }
    QueryEdits& edits() { return edits_; }
    const QueryEdits& edits() const { return edits_; }

    bool isTicked(const QString& alias) const;
    void setTicked(const QString& alias, bool ticked);
    void untickAll() { ticked_.clear(); }

    // The field's record as the selector dialog starts from it: its field name with the
    // selectors and type of its working line, or empty ones.
    QueryFieldRecord recordFor(const QString& alias) const;
    // The dialog saved `record`: the field's old working line goes, and its line is appended again
    // when it still has criteria (a selector, or type "G" or "H").
    void selectorsSaved(const QueryFieldRecord& record);
    // Drawn red: ticked, and its working line has a selector or the type "G" or "H".
    bool isRed(const QString& alias) const;

    // The lines a save writes: one per ticked field in catalogue order, with the selectors and
    // type of its working line, else empty ones.
    QStringList savedLines() const;

    // Writes the editors and the saved lines into the current query's row in one transaction
    // (an inner level inside a caller's); the current link follows an edited link. Any failure,
    // also a row that is gone: "Cannot save query.".
    Result save(db::Connection& main);
    // Adds a query of `owner` under the next link, numbered inside the insert's transaction (a
    // key taken meanwhile by another workstation numbers again). A new query is empty; a copy
    // takes the category, sub-category, date field, routine (apostrophes as blanks), show flag and
    // the saved lines of the current one, not its title. Answers the new link, which becomes the
    // current one. Failure: "Cannot add new query.".
    ResultOf<QString> add(db::Connection& main, const QString& owner, bool copy);
    // Deletes the current query in one transaction; the current link is forgotten. Failure:
    // "Cannot delete query.".
    Result remove(db::Connection& main);

private:
    static bool hasCriteria(const QueryFieldRecord& r);
    // The working line of the field (by field name), or -1.
    int workingLineOf(const QString& fieldName) const;

    const QueryTreeFields& catalogue_;
    QString currentLink_;
    QStringList workingLines_;
    QSet<QString> ticked_;   // aliases, upper case
    QueryEdits edits_;
};

} // namespace hv::reports
