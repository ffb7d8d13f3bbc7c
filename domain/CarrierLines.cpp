/*
 * Carries out the carrier line commands on CarInfo, learns typed values into the carrier look-up
 * tables, and makes the decisions of the predefined carrier pick window. Rows become CarrierLine
 * values through carrierLineOf and the shared ReadLines and ReadLine helpers. add, update and
 * remove each open a db::Transaction, write CarInfo, send any stock change through StockMovements
 * inside that transaction, and learn look-up values only after committing. LookupLearner reads a
 * table's values into a case-folded set once and grows that set as it inserts. CarrierPick reads
 * CarInfoPD and Inventory and only builds what the dialog is filled with.
 */
#include "CarrierLines.h"

#include "TableDefs.h"

#include <algorithm>
#include <limits>

namespace hv {

namespace {

// The bound for handling and package quantities, used both by checkCarrierValues and by
// CarrierPick::use.
constexpr int kMaxQuantity = 32767;
// How many times add() tries again when its insert collides with a sub-number another workstation
// took meanwhile.
constexpr int kInsertAttempts = 3;
// The InvLaNo value that receiptsFor and use both require of a receipt before it is offered or
// pulled.
const QString kReceiptMark = QStringLiteral("*");

const QString kSpecifyQuantity = QStringLiteral("Please specify a quantity to pull from inventory.");
const QString kNoReceipts = QStringLiteral("There are no inventory records that may be pulled for this quantity.");
const QString kPullFirst = QStringLiteral("Please \"Pull From Inventory,\" first.");
const QString kDeleted = QStringLiteral("Inventory record \"%1\" has been deleted.");
const QString kExceeds = QStringLiteral("The quantity specified exceeds what is available.");

// The columns every CarInfo read selects; carrierLineOf reads these names, so a column it reads
// must also be listed here.
const QString kCarrierColumns = QStringLiteral("CFSubNo, CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, CFHazmat, CFDesc, "
                                               "CFLTLNMFC, CFLTLClass, CFInvItemNo, CFInvNo, CFInvQty");
// The columns list and record select; recordOf reads every one of them.
const QString kPickColumns = QStringLiteral("CFPDNo, CFPDHandQty, CFPDHandType, CFPDPkgQty, CFPDPkgType, CFPDWeight, CFPDHazmat, "
                                            "CFPDDesc, CFPDLTLNMFC, CFPDLTLClass, CFPDDesc2, CFPDDesc3, CFPDDesc4, CFPDDesc5, "
                                            "CFPDDesc6, CFPDInvQtyPerPkg");

// Trims the end only: "  box  " becomes "  box", and an all-blank text becomes empty because the
// loop stops at 0.
QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Keeps a NULL column apart from 0, so a blank quantity stays blank when the line is written back.
std::optional<int> optionalInt(const db::Row& r, QStringView column)
{
    if (r.isNull(column))
        return std::nullopt;
    return r.int32(column);
}

// Quantities and weight stay empty when NULL. The link is set only when CFInvItemNo holds
// non-blank text, and CFInvNo and CFInvQty are then read as they stand.
CarrierLine carrierLineOf(const db::Row& r)
{
    CarrierLine l;
    l.subNo = r.int32(u"CFSubNo");
    l.handQty = optionalInt(r, u"CFHandQty");
    l.handType = r.text(u"CFHandType");
    l.pkgQty = optionalInt(r, u"CFPkgQty");
    l.pkgType = r.text(u"CFPkgType");
    if (!r.isNull(u"CFWeight"))
        l.weight = r.int64(u"CFWeight");
    l.hazmat = r.flag(u"CFHazmat");
    l.desc = r.text(u"CFDesc");
    l.nmfc = r.text(u"CFLTLNMFC");
    l.ltlClass = r.text(u"CFLTLClass");
    if (!r.text(u"CFInvItemNo").trimmed().isEmpty())
        l.link = InventoryLink{r.text(u"CFInvItemNo"), r.int64(u"CFInvNo"), r.int32(u"CFInvQty")};
    return l;
}

// Answers the first message that applies, checking handling quantity, then package quantity, then
// weight; empty when all fit. For example, pkgQty 40000 gives the package quantity range message.
QString checkCarrierValues(const CarrierLineValues& v)
{
    if (v.handQty && (*v.handQty < 0 || *v.handQty > kMaxQuantity))
        return linetext::quantityRange(QStringLiteral("Handling Unit Qty"));
    if (v.pkgQty && (*v.pkgQty < 0 || *v.pkgQty > kMaxQuantity))
        return linetext::quantityRange(QStringLiteral("Package Qty"));
    if (v.weight && (*v.weight < std::numeric_limits<qint32>::min() || *v.weight > std::numeric_limits<qint32>::max()))
        return QStringLiteral("The weight %1 is too large: weights are whole numbers from -2147483648 to 2147483647.").arg(*v.weight);
    return {};
}

// The weight was kept within 32 bits by checkCarrierValues, so the narrowing to int keeps it. An
// empty weight becomes a null of type Int, so the driver binds an integer NULL.
QVariant weightOrNull(const std::optional<qint64>& w)
{
    return w ? QVariant(static_cast<int>(*w)) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

// ---- look-up tables -----------------------------------------------------------------------------

const CarrierLookup& CarrierLookup::types()
{
    // Built once on first call. The width is the longest value learn accepts for this table.
    static const CarrierLookup l{"LookCarType", "LUCarType", 5};
    return l;
}

const CarrierLookup& CarrierLookup::descriptions()
{
    static const CarrierLookup l{"LookCarDesc", "LUCarDesc", 40};
    return l;
}

const CarrierLookup& CarrierLookup::nmfc()
{
    static const CarrierLookup l{"LookCarLTLNMFC", "LUCarLTLNMFC", 10};
    return l;
}

const CarrierLookup& CarrierLookup::classes()
{
    static const CarrierLookup l{"LookCarLTLClass", "LUCarLTLClass", 6};
    return l;
}

// True only for Added. NotNeeded and Failed both answer false; only Failed sets lastError_.
bool CarrierLines::learn(const CarrierLookup& lookup, const QString& text)
{
    return learnValue(lookup, text) == Learned::Added;
}

CarrierLines::Learned CarrierLines::learnValue(const CarrierLookup& lookup, const QString& text)
{
    // A fresh learner has an empty set, so each single call reads the whole table before deciding.
    LookupLearner learner(conn_);
    const Learned learned = learner.learn(lookup, text);
    if (learned == Learned::Failed)
        lastError_ = learner.lastError();
    return learned;
}

QString LookupLearner::storedText(const QString& text)
{
    return withoutTrailingBlanks(text);
}

CarrierLines::Learned LookupLearner::learn(const CarrierLookup& lookup, const QString& text)
{
    using Learned = CarrierLines::Learned;
    // Empty or too-wide values are refused before any database access. With width 5, "PALLET" is
    // not needed, while "BOX   " is stored as "BOX".
    const QString value = storedText(text);
    if (value.trimmed().isEmpty() || value.size() > lookup.width)
        return Learned::NotNeeded;
    // The table and column names come from the schema definitions of the fixed look-ups, never
    // from the typed text.
    const db::TableDef& def = schema::requireTable(QString::fromLatin1(lookup.table));
    const QString column = def.requireColumn(QString::fromLatin1(lookup.column)).name;
    // Case folding maps each character to one, exactly as a comparison without regard to case
    // folds it, so two values are equal in that comparison when their folded forms are equal.
    const QString key = value.toCaseFolded();
    // The first value for a table loads all its stored values, stripped and folded the same way;
    // later values only consult this set.
    auto known = known_.find(def.name);
    if (known == known_.end()) {
        QSet<QString> values;
        const bool read = conn_.forEachRow(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(column, def.name), {},
                                           [&](const QVariantList& row) {
                                               values.insert(storedText(row.value(0).toString()).toCaseFolded());
                                               return true;
                                           });
        // Nothing is cached on a failed read, so the next value for this table reads it again.
        if (!read) {
            lastError_ = conn_.lastError();
            return Learned::Failed;
        }
        known = known_.insert(def.name, std::move(values));
    }
    // The comparison ignores case and trailing blanks: "Box " matches a stored "BOX".
    if (known->contains(key))
        return Learned::NotNeeded;
    db::Transaction t(conn_, db::TxMode::Bulk);
    // The stripped value is inserted, and its folded key joins the set only after the commit
    // succeeded.
    if (t.ok() && conn_.exec(db::Dialect::insertSql(def, {column}), {value}) && t.commit()) {
        known->insert(key);
        return Learned::Added;
    }
    // The error is taken before the rollback, so the message is the one of the failed step.
    lastError_ = conn_.lastError();
    t.rollback();
    // Another workstation may have added the value meanwhile: read the table again next time, as
    // a learner of one value would.
    known_.remove(def.name);
    return Learned::Failed;
}

// One learner serves all five values, so the types table is read once for both handling and
// package type. A package type equal to the handling type is NotNeeded the second time.
QStringList CarrierLines::learnLookups(const CarrierLineValues& v)
{
    QStringList learned;
    LookupLearner learner(conn_);
    const std::pair<const CarrierLookup*, const QString*> order[] = {
        {&CarrierLookup::types(), &v.handType},   {&CarrierLookup::types(), &v.pkgType}, {&CarrierLookup::descriptions(), &v.desc},
        {&CarrierLookup::nmfc(), &v.nmfc},        {&CarrierLookup::classes(), &v.ltlClass},
    };
    for (const auto& [lookup, text] : order) {
        const Learned result = learner.learn(*lookup, *text);
        // A failure does not stop the loop; lastError_ keeps only the last one.
        if (result == Learned::Added)
            learned << LookupLearner::storedText(*text);
        else if (result == Learned::Failed)
            lastError_ = learner.lastError();
    }
    return learned;
}

// ---- carrier lines ------------------------------------------------------------------------------

std::optional<std::vector<CarrierLine>> CarrierLines::read(const QString& bill)
{
    // No sub-number selects every line of the bill; a failure fills lastError_ through the last
    // argument.
    return ReadLines(conn_, LineTable::carriers(), kCarrierColumns, bill, std::nullopt, carrierLineOf, lastError_);
}

std::optional<CarrierLine> CarrierLines::line(const QString& bill, int subNo)
{
    return ReadLine(conn_, LineTable::carriers(), kCarrierColumns, bill, subNo, carrierLineOf, lastError_);
}

// Blank quantities and weights count as 0. The sums are 64-bit, so many lines at the quantity
// bound add up without overflow.
CarrierTotals CarrierLines::totals(const std::vector<CarrierLine>& lines)
{
    CarrierTotals t;
    for (const CarrierLine& l : lines) {
        t.handling += l.handQty.value_or(0);
        t.packages += l.pkgQty.value_or(0);
        t.weight += l.weight.value_or(0);
    }
    return t;
}

int CarrierLines::lastSubNo(const QString& bill)
{
    // 0 both when the bill has no lines and when the highest number cannot be read.
    return LineNumbering(conn_, LineTable::carriers()).highest(bill).value_or(0);
}

LineResult CarrierLines::add(const QString& bill, const NewCarrierLine& in)
{
    LineResult r;
    const CarrierLineValues& v = in.values;
    // Values are checked before any transaction, so a refused value writes nothing.
    r.message = checkCarrierValues(v);
    if (!r.message.isEmpty())
        return r;
    if (in.pull && in.pull->quantity <= 0) {
        r.message = kSpecifyQuantity;
        return r;
    }
    LineNumbering numbering(conn_, LineTable::carriers());
    // Each attempt opens a new transaction. The loop ends on a commit (r.ok) or after
    // kInsertAttempts. Every failure returns except a number collision, which continues with the
    // next attempt.
    for (int attempt = 1; attempt <= kInsertAttempts && !r.ok; ++attempt) {
        db::Transaction t(conn_);
        // Rolls the attempt back and keeps both the shown message and the raw error.
        auto fail = [&](const QString& error) {
            lastError_ = error;
            t.rollback();
            r.message = linetext::addFailed(error);
            r.detail = error;
        };
        if (!t.ok()) {
            fail(conn_.lastError());
            return r;
        }
        // The bill's row is held until the commit: two workstations adding lines to one bill
        // number them one after the other instead of meeting on the same number.
        const auto exists = numbering.billExists(bill, true);
        // Read after the bill's row is held, so no other adder reads the same highest number in
        // between.
        const auto high = numbering.highest(bill);
        if (!exists || !high) {
            fail(conn_.lastError());
            return r;
        }
        if (!*exists) {
            // A push tells a missing bill in its own words.
            r.message = in.push ? StockMovements(conn_).pushTarget(bill).message : linetext::billGone(bill);
            return r;
        }
        const int number = *high + 1;
        if (!conn_.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, "
                                       "CFHazmat, CFDesc, CFLTLNMFC, CFLTLClass) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {bill, number, IntOrNull(v.handQty), TextOrNull(v.handType), IntOrNull(v.pkgQty), TextOrNull(v.pkgType),
                         weightOrNull(v.weight), v.hazmat, TextOrNull(v.desc), TextOrNull(v.nmfc), TextOrNull(v.ltlClass)})) {
            fail(conn_.lastError());
            // Another workstation took the number at the same moment: take the next one.
            const auto after = numbering.highest(bill);
            // Tries again only when the highest number now reaches the one tried, which shows
            // another workstation took it; any other insert failure returns. After the last
            // attempt r keeps fail's message.
            if (after && *after >= number)
                continue;
            return r;
        }
        // The pull is an inner level of this transaction. A refused pull has undone its own
        // changes only: the line goes too, so that no line is left without its stock.
        if (in.pull) {
            StockMovements stock(conn_);
            // The stock link uses the new line's key, so the reversal in remove can find it by
            // {bill, subNo}.
            const StockResult s = in.push ? stock.push({bill, number}, in.pull->item, in.pull->receipt, in.pull->quantity)
                                          : stock.pull({bill, number}, in.pull->item, in.pull->receipt, in.pull->quantity);
            if (!s) {
                t.rollback();
                lastError_ = s.detail;
                r.message = s.message;
                r.detail = s.detail;
                return r;
            }
        }
        int last = number;
        for (const QString& desc : in.moreDescriptions) {
            ++last;
            if (!conn_.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHazmat, CFDesc) VALUES (?, ?, ?, ?)"),
                            {bill, last, v.hazmat, TextOrNull(desc)})) {
                fail(conn_.lastError());
                return r;
            }
        }
        if (!t.commit()) {
            fail(conn_.lastError());
            return r;
        }
        r.ok = true;
        r.message.clear();
        r.line = last;
    }
    // Learning runs after the commit, outside the line's transaction, so a learning failure cannot
    // undo the line; its answer is ignored.
    if (r.ok && in.learnAfterwards)
        learnLookups(v);
    return r;
}

LineResult CarrierLines::update(const QString& bill, int subNo, const CarrierLineValues& v)
{
    LineResult r;
    r.message = checkCarrierValues(v);
    if (!r.message.isEmpty())
        return r;
    {
        db::Transaction t(conn_);
        if (!t.ok()) {
            r.message = linetext::saveFailed(conn_.lastError());
            return r;
        }
        if (!conn_.exec(QStringLiteral("UPDATE CarInfo SET CFHandQty = ?, CFHandType = ?, CFPkgQty = ?, CFPkgType = ?, CFWeight = ?, "
                                       "CFHazmat = ?, CFDesc = ?, CFLTLNMFC = ?, CFLTLClass = ? WHERE CFLaNo = ? AND CFSubNo = ?"),
                        {IntOrNull(v.handQty), TextOrNull(v.handType), IntOrNull(v.pkgQty), TextOrNull(v.pkgType), weightOrNull(v.weight),
                         v.hazmat, TextOrNull(v.desc), TextOrNull(v.nmfc), TextOrNull(v.ltlClass), bill, subNo})) {
            lastError_ = conn_.lastError();
            r.message = linetext::saveFailed(lastError_);
            return r;
        }
        // Any count other than one affected row means the line is gone; nothing is committed.
        if (conn_.rowsAffected() != 1) {
            r.message = linetext::lineGone(subNo);
            return r;
        }
        if (!t.commit()) {
            lastError_ = conn_.lastError();
            r.message = linetext::saveFailed(lastError_);
            return r;
        }
    }
    r.ok = true;
    r.line = subNo;
    // After a successful update, learning always runs; there is no flag to turn it off as add()
    // has.
    learnLookups(v);
    return r;
}

LineResult CarrierLines::remove(const QString& bill, int subNo)
{
    LineResult r;
    LineNumbering numbering(conn_, LineTable::carriers());
    db::Transaction t(conn_);
    auto fail = [&](const QString& error) {
        lastError_ = error;
        t.rollback();
        r.message = linetext::deleteFailed(error);
        r.detail = error;
    };
    if (!t.ok()) {
        fail(conn_.lastError());
        return r;
    }
    // The bill's sub-numbers in order. position is the 1-based place of the deleted line among
    // them.
    const auto before = numbering.numbers(bill);
    if (!before) {
        fail(conn_.lastError());
        return r;
    }
    const auto at = std::find(before->begin(), before->end(), subNo);
    if (at == before->end()) {
        r.message = linetext::lineGone(subNo);
        return r;
    }
    const int position = static_cast<int>(at - before->begin()) + 1;
    // The stock first (a line without a link, or one that never took stock, gives nothing back).
    // A refused reversal has undone its own changes; the delete does not go on without it.
    const StockResult s = StockMovements(conn_).reverse({bill, subNo});
    if (!s) {
        t.rollback();
        lastError_ = s.detail;
        r.message = s.message;
        r.detail = s.detail;
        return r;
    }
    if (!conn_.exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = ?"), {bill, subNo}) || !numbering.renumber(bill)) {
        fail(conn_.lastError());
        return r;
    }
    if (!t.commit()) {
        fail(conn_.lastError());
        return r;
    }
    r.ok = true;
    // The line to select afterwards is the same position, or the new last line when the last was
    // deleted. With 4 lines, deleting position 4 gives 3 and deleting position 2 gives 2. Deleting
    // the only line gives 0.
    r.line = std::min(position, static_cast<int>(before->size()) - 1);
    return r;
}

LineResult CarrierLines::moveUp(const QString& bill, int subNo)
{
    // true moves the line up; moveDown passes false.
    return LineNumbering(conn_, LineTable::carriers()).move(bill, subNo, true);
}

LineResult CarrierLines::moveDown(const QString& bill, int subNo)
{
    return LineNumbering(conn_, LineTable::carriers()).move(bill, subNo, false);
}

// ---- the pick window ------------------------------------------------------------------------------

QStringList CarrierPick::sortFields()
{
    // The first entry is also the fallback of checkedSortField.
    return {QStringLiteral("CFPDNo"),    QStringLiteral("CFPDDesc"),  QStringLiteral("CFPDDesc2"), QStringLiteral("CFPDDesc3"),
            QStringLiteral("CFPDDesc4"), QStringLiteral("CFPDDesc5"), QStringLiteral("CFPDDesc6")};
}

// Answers the listed spelling, so only these fixed names reach the ORDER BY text that list builds.
QString CarrierPick::checkedSortField(const QString& field)
{
    for (const QString& f : sortFields())
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return f;
    return QStringLiteral("CFPDNo");
}

std::optional<db::Rows> CarrierPick::list(const QString& sortField)
{
    const QString field = checkedSortField(sortField);
    // Ties on a description are ordered by CFPDNo; the dialect writes the ordering term.
    QString order = conn_.dialect().orderTerm(field);
    if (field != u"CFPDNo")
        order += QStringLiteral(", CFPDNo");
    return conn_.query(QStringLiteral("SELECT %1 FROM CarInfoPD ORDER BY %2").arg(kPickColumns, order));
}

bool CarrierPick::hasRecords()
{
    // A failed or empty query answers false, the same as a count of 0.
    const auto rows = conn_.query(QStringLiteral("SELECT COUNT(*) AS n FROM CarInfoPD"));
    return rows && !rows->empty() && rows->first().int64(u"n") > 0;
}

PickRecord CarrierPick::recordOf(const db::Row& row)
{
    PickRecord r;
    r.number = row.text(u"CFPDNo");
    r.handQty = row.int32(u"CFPDHandQty");
    r.handType = row.text(u"CFPDHandType");
    r.pkgQty = row.int32(u"CFPDPkgQty");
    r.pkgType = row.text(u"CFPDPkgType");
    r.weight = row.int32(u"CFPDWeight");
    r.hazmat = row.flag(u"CFPDHazmat");
    r.desc = row.text(u"CFPDDesc");
    r.nmfc = row.text(u"CFPDLTLNMFC");
    r.ltlClass = row.text(u"CFPDLTLClass");
    for (int i = 2; i <= 6; ++i)
        r.moreDesc << row.text(QStringLiteral("CFPDDesc%1").arg(i));
    r.qtyPerPkg = row.int32(u"CFPDInvQtyPerPkg");
    return r;
}

std::optional<PickRecord> CarrierPick::record(const QString& number)
{
    // Matches the number exactly and uses the first row. Failure and no match both answer nullopt.
    const auto rows = conn_.query(QStringLiteral("SELECT %1 FROM CarInfoPD WHERE CFPDNo = ?").arg(kPickColumns), {number});
    if (!rows || rows->empty())
        return std::nullopt;
    return recordOf(rows->first());
}

QStringList CarrierPick::moreDescriptions(const PickRecord& r)
{
    QStringList out;
    for (const QString& d : r.moreDesc) {
        // A line of only blanks is left out; leading blanks are kept.
        const QString line = withoutTrailingBlanks(d);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

CarrierPick::Receipts CarrierPick::receiptsFor(const QString& item, qint64 quantity)
{
    Receipts out;
    // The quantity is checked before any query.
    if (quantity <= 0) {
        out.message = kSpecifyQuantity;
        out.focusQuantity = true;
        return out;
    }
    // A quantity is always taken from one receipt: only receipts holding all of it qualify.
    const auto rows = conn_.query(QStringLiteral("SELECT InvItemNo, InvRemQty, InvDateRecd, InvLocNo, InvSuppNo, InvNo FROM Inventory "
                                                 "WHERE InvItemNo = ? AND InvRemQty >= ? AND InvLaNo = ? ORDER BY InvNo"),
                                  {item, quantity, kReceiptMark});
    if (!rows) {
        out.message = QStringLiteral("The inventory records could not be read: %1").arg(conn_.lastError());
        return out;
    }
    if (rows->empty()) {
        out.message = kNoReceipts;
        return out;
    }
    out.ok = true;
    out.rows = *rows;
    return out;
}

PickUse CarrierPick::use(const PickRecord& rec, qint64 handlingUnits, qint64 quantity, std::optional<qint64> receipt)
{
    PickUse u;
    // A pull is meant when a quantity or a receipt is given. Quantity 5 without a receipt answers
    // kPullFirst; neither given means a plain use without stock.
    const bool pulling = quantity != 0 || receipt.has_value();
    if (pulling) {
        if (quantity <= 0) {
            u.message = kSpecifyQuantity;
            u.focusQuantity = true;
            return u;
        }
        if (!receipt) {
            u.message = kPullFirst;
            return u;
        }
    }
    // The weight is checked first, so a handling unit count that gives an unfit weight answers the
    // weight message rather than the range message.
    const StockResult weight = extendedWeight(handlingUnits, rec.weight);
    if (!weight) {
        u.message = weight.message;
        return u;
    }
    if (handlingUnits < 0 || handlingUnits > kMaxQuantity) {
        u.message = linetext::quantityRange(QStringLiteral("Handling Unit Quantity"));
        return u;
    }
    // Without a pull, the package count comes from the record unchanged.
    int packages = rec.pkgQty;
    if (pulling) {
        // The chosen receipt is read again, since it may have been pulled or deleted after
        // receiptsFor listed it.
        const auto rows = conn_.query(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                                      {rec.number, *receipt, kReceiptMark});
        if (!rows) {
            u.message = QStringLiteral("The inventory record could not be read: %1").arg(conn_.lastError());
            return u;
        }
        if (rows->empty()) {
            u.message = kDeleted.arg(*receipt);
            return u;
        }
        // A quantity above the 32-bit range is refused too, because the link stores it as int.
        if (rows->first().int64(u"InvRemQty") < quantity || quantity > std::numeric_limits<qint32>::max()) {
            u.message = kExceeds;
            return u;
        }
        u.pull = InventoryLink{rec.number, *receipt, static_cast<int>(quantity)};
        // With a pull, the package count comes from PackagesForQuantity, given the pulled
        // quantity, the per-package quantity and the record's package count.
        packages = PackagesForQuantity(static_cast<int>(quantity), rec.qtyPerPkg, rec.pkgQty);
    }
    // The range was checked above, so the narrowing keeps the value.
    u.values.handQty = static_cast<int>(handlingUnits);
    u.values.handType = rec.handType;
    u.values.pkgQty = packages;
    u.values.pkgType = rec.pkgType;
    u.values.weight = weight.value;
    u.values.hazmat = rec.hazmat;
    u.values.desc = rec.desc;
    u.values.nmfc = rec.nmfc;
    u.values.ltlClass = rec.ltlClass;
    // In add() these become further lines, each carrying only its description and the hazardous
    // mark.
    u.moreDescriptions = moreDescriptions(rec);
    u.ok = true;
    return u;
}

} // namespace hv
