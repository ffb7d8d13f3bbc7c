/*
 * Keeps the reports window's saved-query state apart from any widget. QueryTreeFields keeps the
 * shown, non-"BOL" rows of the catalogue. QueryEditor holds the current query's link, its stored
 * field lines (the working lines), the set of ticked aliases and the editor values, and writes
 * them to QueryMaster rows. load fills that state from a list row, the tick and selector calls
 * change it, and save, add and remove write it back, each inside its own transaction. savedLines
 * links the two sides: it gives one line per ticked field in catalogue order, carrying the
 * selectors of that field's working line.
 */
#include "QueryEditor.h"
#include "QueryCatalogue.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QRegularExpression>

namespace hv::reports {

namespace {

// Column names as the table descriptions spell them (an unknown name throws when first used).
QString mast(QStringView column)
{
    // requireColumn throws on an unknown name, so a misspelled column fails at first use rather
    // than producing SQL with a bad name.
    return schema::requireColumn(u"QueryMaster", column).name;
}

// How often a new query is numbered again after another workstation took its link.
constexpr int kNumberingTries = 5;

bool linkExists(db::Connection& main, const QString& link)
{
    // Used after a failed insert to tell a taken link apart from any other failure. Only whether a
    // row comes back matters.
    const auto rows = main.query(QStringLiteral("SELECT %1 FROM QueryMaster WHERE %1 = ? ORDER BY %1").arg(mast(u"QyMast_ReportLink")), {link});
    return rows && !rows->empty();
}

} // namespace

Result QueryTreeFields::read(db::Connection& main)
{
    // The list is cleared first so that a failed read leaves no fields from an earlier read.
    fields_.clear();
    // The one catalogue reader; the tree shows the query tables' rows that are to be shown (the
    // import's "BOL" rows are not query fields).
    const auto catalogue = ReadQueryCatalogue(main);
    if (!catalogue)
        return Result::failure(catalogue.message, catalogue.detail);
    fill(catalogue.value);
    return Result::success();
}

void QueryTreeFields::fill(const QueryCatalogue& catalogue)
{
    fields_.clear();
    for (const QueryControlRow& r : catalogue.rows()) {
        // Hidden rows and "BOL" rows are skipped, and the catalogue's order (table, display name,
        // field name) is kept.
        if (!r.QyCtl_Show || r.QyCtl_TName.compare(u"BOL", Qt::CaseInsensitive) == 0)
            continue;
        fields_.push_back({r.QyCtl_FName, r.QyCtl_FType, r.QyCtl_TName, r.QyCtl_HName0, r.QyCtl_QName});
    }
}

// A linear search in tree order, so when two fields share an alias the first one wins.
const CatalogueField* QueryTreeFields::byAlias(const QString& alias) const
{
    for (const CatalogueField& f : fields_)
        if (f.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const CatalogueField* QueryTreeFields::byFieldName(const QString& fieldName) const
{
    for (const CatalogueField& f : fields_)
        if (f.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The type must equal "D" exactly; a lower-case "d" is not taken as a date.
QStringList QueryTreeFields::dateAliases() const
{
    QStringList out;
    for (const CatalogueField& f : fields_)
        if (f.fieldType == u"D")
            out << f.alias;
    return out;
}

ResultOf<db::Rows> QueryEditor::readList(db::Connection& main, const QString& owner, QuerySort sort)
{
    const QString link = mast(u"QyMast_ReportLink");
    // A query without a title sorts first on both backends.
    const QString order = sort == QuerySort::Title ? main.dialect().orderTerm(mast(u"QyMast_Title")) + QStringLiteral(", ") + link : link;
    // The first arg call fills %1 to %9 with the nine columns. The second call fills the lowest
    // placeholders left, %10 and %11, with the owner column and the order.
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9 FROM QueryMaster WHERE %10 = ? ORDER BY %11")
                            .arg(link, mast(u"QyMast_Title"), mast(u"QyMast_FieldDateAffects"), mast(u"QyMast_Cat"),
                                 mast(u"QyMast_SubCat"), mast(u"QyMast_SpecialRoutine"), mast(u"QyMast_Show"), mast(u"QyMast_Data"),
                                 mast(u"QyMast_UserID"))
                            .arg(mast(u"QyMast_UserID"), order);
    // The owner is bound as a parameter, not written into the SQL text.
    auto rows = main.query(sql, {owner});
    if (!rows)
        return ResultOf<db::Rows>::failure(QStringLiteral("Cannot read the queries."), main.lastError());
    return ResultOf<db::Rows>::success(std::move(*rows));
}

ResultOf<QString> QueryEditor::nextLink(db::Connection& main)
{
    const QString link = mast(u"QyMast_ReportLink");
    // Reads the links of every user that start with "Query", not only the owner's, so a new number
    // is unique across users.
    const auto rows = main.query(QStringLiteral("SELECT %1 FROM QueryMaster WHERE %1 LIKE ? ORDER BY %1").arg(link), {QStringLiteral("Query%")});
    if (!rows)
        return ResultOf<QString>::failure(QStringLiteral("Cannot add new query."), main.lastError());
    // Only exactly six digits count: "Query000042" gives 42, while "QueryX" and "Query12" are
    // ignored.
    static const QRegularExpression numbered(QStringLiteral("^Query([0-9]{6})$"), QRegularExpression::CaseInsensitiveOption);
    int largest = 0;
    for (const db::Row r : *rows) {
        const auto m = numbered.match(r.text(u"QyMast_ReportLink"));
        if (m.hasMatch())
            largest = std::max(largest, m.captured(1).toInt());
    }
    // Zero-padded to six digits: a largest number of 41 gives "Query000042", and with no match the
    // link is "Query000001".
    return ResultOf<QString>::success(QStringLiteral("Query%1").arg(largest + 1, 6, 10, QLatin1Char('0')));
}

void QueryEditor::load(const db::Row& row)
{
    currentLink_ = row.text(u"QyMast_ReportLink");
    // Every stored line becomes a working line, ticked or not, so a line keeps its selectors even
    // when its field is not in the tree.
    workingLines_ = LinesOf(row.text(u"QyMast_Data"));
    ticked_.clear();
    for (int i = 0; i < workingLines_.size(); ++i) {
        QueryFieldRecord r;
        // Each working line is parsed as a memo of its own, so index 0 is always its line.
        QueryFieldFromLine(workingLines_[i], r, 0);
        // A line whose field is not in the tree stays a working line but ticks nothing.
        if (const CatalogueField* f = catalogue_.byFieldName(r.FieldName.str()))
            ticked_.insert(f->alias.toUpper());
    }
    edits_.link = currentLink_;
    edits_.title = row.text(u"QyMast_Title");
    edits_.dateField = row.text(u"QyMast_FieldDateAffects");
    edits_.cat = row.text(u"QyMast_Cat");
    edits_.subCat = row.text(u"QyMast_SubCat");
    edits_.routine = row.text(u"QyMast_SpecialRoutine");
    edits_.show = row.flag(u"QyMast_Show");
}

void QueryEditor::clear()
{
    currentLink_.clear();
    workingLines_.clear();
    ticked_.clear();
    // Resetting edits_ also sets show back to its default of true.
    edits_ = QueryEdits();
}

bool QueryEditor::isTicked(const QString& alias) const
{
    // Aliases are stored upper case, so ticking "qty" and then asking about "QTY" agree.
    return ticked_.contains(alias.toUpper());
}

void QueryEditor::setTicked(const QString& alias, bool ticked)
{
    if (ticked)
        ticked_.insert(alias.toUpper());
    else
        ticked_.remove(alias.toUpper());
}

// Every line is parsed again on each call, and the first case-insensitive match wins.
int QueryEditor::workingLineOf(const QString& fieldName) const
{
    for (int i = 0; i < workingLines_.size(); ++i) {
        QueryFieldRecord r;
        QueryFieldFromLine(workingLines_[i], r, 0);
        if (r.FieldName.str().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An alias not in the tree gives an empty record with no field name. A field without a working
// line gets empty selectors and an empty type.
QueryFieldRecord QueryEditor::recordFor(const QString& alias) const
{
    QueryFieldRecord r;
    const CatalogueField* f = catalogue_.byAlias(alias);
    if (!f)
        return r;
    r.FieldName = f->fieldName;
    if (const int i = workingLineOf(f->fieldName); i >= 0) {
        QueryFieldRecord line;
        QueryFieldFromLine(workingLines_[i], line, 0);
        r.Selectors = line.Selectors;
        r.SelectorType = line.SelectorType;
    }
    return r;
}

// Types "G" and "H" need no selector, so they count as criteria even when every selector is empty.
bool QueryEditor::hasCriteria(const QueryFieldRecord& r)
{
    for (const auto& s : r.Selectors)
        if (!s.str().isEmpty())
            return true;
    return r.SelectorType.str() == u"G" || r.SelectorType.str() == u"H";
}

// Removing the old line before appending keeps one working line per field. A record without
// criteria is dropped rather than stored as an empty line.
void QueryEditor::selectorsSaved(const QueryFieldRecord& record)
{
    if (const int i = workingLineOf(record.FieldName.str()); i >= 0)
        workingLines_.removeAt(i);
    if (hasCriteria(record))
        workingLines_ << QueryFieldLineText(record);
}

bool QueryEditor::isRed(const QString& alias) const
{
    return isTicked(alias) && hasCriteria(recordFor(alias));
}

// Only ticked fields are written. An unticked field's working line is not part of what a save
// stores.
QStringList QueryEditor::savedLines() const
{
    QStringList lines;
    for (const CatalogueField& f : catalogue_.fields())
        if (isTicked(f.alias))
            lines << QueryFieldLineText(recordFor(f.alias));
    return lines;
}

Result QueryEditor::save(db::Connection& main)
{
    const QString message = QStringLiteral("Cannot save query.");
    // The WHERE reuses %1, the link column. SET binds the new link and WHERE binds the old one,
    // which is how an edited link is saved.
    const QString sql = QStringLiteral("UPDATE QueryMaster SET %1 = ?, %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ?, %7 = ?, %8 = ? WHERE %1 = ?")
                            .arg(mast(u"QyMast_ReportLink"), mast(u"QyMast_Title"), mast(u"QyMast_Data"),
                                 mast(u"QyMast_FieldDateAffects"), mast(u"QyMast_Cat"), mast(u"QyMast_SubCat"),
                                 mast(u"QyMast_SpecialRoutine"), mast(u"QyMast_Show"));
    // An empty link editor keeps the current link.
    const QString link = edits_.link.isEmpty() ? currentLink_ : edits_.link;
    db::Transaction tx(main);
    if (!tx.ok())
        return Result::failure(message, main.lastError());
    if (!main.exec(sql, {link, edits_.title, TextOfLines(savedLines()), edits_.dateField, edits_.cat, edits_.subCat, edits_.routine,
                         edits_.show, currentLink_}))
        return Result::failure(message, main.lastError());
    // If no row matched, the link is no longer in the table, and the method returns before commit.
    if (main.rowsAffected() != 1)
        return Result::failure(message, QStringLiteral("The query %1 is gone.").arg(currentLink_));
    if (!tx.commit())
        return Result::failure(message, main.lastError());
    // currentLink_ changes only after commit, so a failed save leaves the editor on the old row.
    currentLink_ = link;
    return Result::success();
}

ResultOf<QString> QueryEditor::add(db::Connection& main, const QString& owner, bool copy)
{
    using R = ResultOf<QString>;
    const QString message = QStringLiteral("Cannot add new query.");
    // values must line up with columns one for one. Index 0 holds the link, which each attempt
    // fills in.
    QStringList columns{QStringLiteral("QyMast_ReportLink"),      QStringLiteral("QyMast_UserID"),
                        QStringLiteral("QyMast_Cat"),             QStringLiteral("QyMast_SubCat"),
                        QStringLiteral("QyMast_FieldDateAffects"), QStringLiteral("QyMast_SpecialRoutine"),
                        QStringLiteral("QyMast_Show"),            QStringLiteral("QyMast_LeftMargin"),
                        QStringLiteral("QyMast_TopMargin"),       QStringLiteral("QyMast_RightMargin"),
                        QStringLiteral("QyMast_BottomMargin")};
    QVariantList values;
    if (copy) {
        // A copy leaves out the title and passes the text editors through ApostrophesToBlanks.
        // Every margin starts at -1.
        values = {QString(), owner, ApostrophesToBlanks(edits_.cat), ApostrophesToBlanks(edits_.subCat),
                  ApostrophesToBlanks(edits_.dateField), ApostrophesToBlanks(edits_.routine), edits_.show ? 1 : 0, -1, -1, -1, -1};
        // Only a copy names QyMast_Data; a new query's insert leaves that column out.
        columns << QStringLiteral("QyMast_Data");
        values << TextOfLines(savedLines());
    } else {
        // A new query is shown (1) and has an empty category, sub-category, date field and
        // routine.
        values = {QString(), owner, QString(), QString(), QString(), QString(), 1, -1, -1, -1, -1};
    }
    const QString sql = db::Dialect::insertSql(schema::requireTable(u"QueryMaster"), columns);
    QString detail;
    // Each attempt numbers and inserts inside one transaction, for at most kNumberingTries
    // attempts.
    for (int attempt = 0; attempt < kNumberingTries; ++attempt) {
        db::Transaction tx(main);
        if (!tx.ok())
            return R::failure(message, main.lastError());
        const auto link = nextLink(main);
        if (!link)
            return R::failure(message, link.detail);
        values[0] = link.value;
        // Success needs both the insert and the commit. Only then does the new link become the
        // current one.
        if (main.exec(sql, values) && tx.commit()) {
            currentLink_ = link.value;
            return R::success(link.value);
        }
        detail = main.lastError();
        tx.rollback();
        // Another workstation took the link between the numbering and the insert: number again.
        if (!linkExists(main, link.value))
            break;
    }
    // Reached after a failure not caused by a taken link, or after every attempt found its link
    // taken. detail holds the last database error.
    return R::failure(message, detail);
}

Result QueryEditor::remove(db::Connection& main)
{
    const QString message = QStringLiteral("Cannot delete query.");
    db::Transaction tx(main);
    if (!tx.ok())
        return Result::failure(message, main.lastError());
    // The query's field lines live in its QyMast_Data column, so they are deleted with the row.
    if (!main.exec(QStringLiteral("DELETE FROM QueryMaster WHERE %1 = ?").arg(mast(u"QyMast_ReportLink")), {currentLink_}))
        return Result::failure(message, main.lastError());
    if (!tx.commit())
        return Result::failure(message, main.lastError());
    // clear runs only after commit, so a failed delete keeps the query loaded.
    clear();
    return Result::success();
}

} // namespace hv::reports
