/*
 * Imports a checked order file as bills, one bill for each run of consecutive lines with the same
 * order number in column 1. Each such group runs in its own bulk transaction: on its first line a
 * bill number is taken, the origin, consignee and carrier are found or added, and the bill row is
 * inserted with its defaults; every line of the group may then add carrier information lines and
 * teach look-up values. Run holds the per-run state and caches. The first failure rolls back the
 * current group, writes a failure line and ends the run, while groups already committed stay,
 * their bill numbers kept in bills_.
 */
#include "OrderImport.h"

#include "BillNumbering.h"
#include "CarrierLines.h"
#include "Messages.h"
#include "NewKeys.h"
#include "PathRows.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "db/Money.h"

#include <QHash>
#include <map>
#include <optional>

namespace hv::import {

namespace {

// Column n (from 1) of a line.
const QString& col(const QStringList& v, int n)
{
    return v[n - 1];
}

} // namespace

// ---- the run ----------------------------------------------------------------------------------

namespace {

QVariant flagOrNull(const db::Row& r, QStringView column)
{
    // A stored NULL becomes a null QVariant of the column's type, so binding it writes NULL again
    // rather than a zero or false.
    return r.isNull(column) ? QVariant(QMetaType(QMetaType::Bool)) : QVariant(r.flag(column));
}

QVariant intOrNull(const db::Row& r, QStringView column)
{
    return r.isNull(column) ? QVariant(QMetaType(QMetaType::Int)) : QVariant(r.int32(column));
}

QVariant textOrNull(const db::Row& r, QStringView column)
{
    return r.isNull(column) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.text(column));
}

QVariant moneyOrNull(const db::Row& r, QStringView column)
{
    const auto m = r.moneyOrNull(column);
    // An absent amount becomes a null of type Double.
    return m ? QVariant::fromValue(*m) : QVariant(QMetaType(QMetaType::Double));
}

// A condition on a text column that reads a stored NULL as the empty text (bound value, or
// none when the value is empty).
void matchText(QStringList& where, QVariantList& params, const QString& column, const QString& value)
{
    // An empty value matches both NULL and '' and binds nothing; only the column name, always a
    // constant here, is put into the text. An empty name gives "(OrName IS NULL OR OrName = '')".
    if (value.isEmpty()) {
        where << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
    } else {
        where << column + QStringLiteral(" = ?");
        params << value;
    }
}

} // namespace

class OrderImport::Run {
public:
    // write_ is held by reference; run() keeps the function object alive for the whole of the
    // Run's life.
    Run(OrderImport& owner, const std::function<void(const OrderResultLine&)>& write) : o_(owner), conn_(owner.conn_), write_(write) {}

    OrderRunEnd handle(const CheckedOrderFile& file, const std::function<void()>& afterLine)
    {
        auto lines = file.lines();
        for (OrderFileLine line; lines.next(line);) {
            n_ = line.number;
            nnn_ = QString::asprintf("%3.3d", n_);
            const QStringList& v = line.values;
            // A change of order number closes the current group; an order number that comes back
            // later, after other orders, starts another bill.
            if (!group_ || col(v, 1) != order_) {
                if (group_) {
                    if (const Result r = finishGroup(); !r)
                        return fail(r);
                }
                order_ = col(v, 1);
                // Each group gets its own transaction, so a failure undoes only the order being
                // imported.
                group_.emplace(conn_, db::TxMode::Bulk);
                if (!group_->ok())
                    return fail(dbFailure());
                const auto taken = TakeBOLNumber(conn_);
                // A refused number ends the run as Refused rather than Failed, with no failure
                // line written; groups already committed remain.
                if (!taken) {   // refused: its message is shown, as a new bill's is
                    group_->rollback();
                    group_.reset();
                    showError(taken.message);
                    return OrderRunEnd::Refused;
                }
                bill_ = taken.value.number;
                if (const Result r = startBill(taken.value, v); !r)
                    return fail(r);
            }
            if (const Result r = carrierInformation(v); !r)
                return fail(r);
            if (afterLine)
                afterLine();
        }
        if (group_) {
            if (const Result r = finishGroup(); !r)
                return fail(r);
        }
        return OrderRunEnd::Completed;
    }

private:
    void write(const QString& text, bool failure = false) { write_({nnn_ + text, failure}); }

    Result dbFailure() const { return Result::failure(conn_.lastError(), conn_.lastError()); }

    Result finishGroup()
    {
        // On a failed commit the group is dropped and its bill is not recorded; fail() then finds
        // no group left to roll back.
        if (!group_->commit()) {
            group_.reset();
            return dbFailure();
        }
        group_.reset();
        // Only committed bills are recorded.
        o_.bills_ << bill_;
        return Result::success();
    }

    OrderRunEnd fail(const Result& r)
    {
        if (group_) {
            group_->rollback();
            group_.reset();
        }
        // order_ is the order that failed, as set on its group's first line.
        write(QStringLiteral("   Order # %1 not imported, nothing of it kept: %2").arg(order_, r.message), true);
        return OrderRunEnd::Failed;
    }

    bool exec(const QString& sql, const QVariantList& params) { return conn_.exec(sql, params); }

    // Sets columns of the new bill; they are written with its defaults in one update when its
    // parties are settled (see startBill).
    void setBill(const QStringList& columns, const QVariantList& values)
    {
        // Valid only while billValues_ is set, inside startBill's callback. Each column is stored
        // under its described spelling, whatever case the caller used.
        for (int i = 0; i < columns.size(); ++i)
            (*billValues_)[schema::requireColumn(QStringLiteral("Lading"), columns[i]).name] = values[i];
    }

    // The first "IMP-" number the table does not hold ("IMP-1" first). Numbers below the last
    // one this run took are not looked at again.
    ResultOf<QString> firstFreeNumber(const QString& table, const QString& keyColumn)
    {
        // Starts at 1 for a table's first pick; NewKeys::first leaves k at the number picked. With
        // IMP-1 and IMP-2 held, the first pick returns IMP-3 and k stays 3; once IMP-3 is
        // inserted, the next pick finds it taken by its own look-up and moves on to IMP-4.
        int& k = nextFree_[table];
        if (k < 1)
            k = 1;
        // One NewKeys per table for the run, so the numbers it read for the head are read once;
        // try_emplace builds it only the first time. Digits 0 leaves the counter unpadded.
        NewKeys& picks = keyPicks_.try_emplace(table, conn_, table, keyColumn).first->second;
        auto made = picks.first(QStringLiteral("IMP-"), 0, k);
        if (!made)
            return ResultOf<QString>::from(dbFailure());
        return made;
    }

    // The bill's defaults, its order number, origin, consignee and carrier go into its row in one
    // insert, after the parties' own rows are found or written.
    Result startBill(const NewBOLNumber& taken, const QStringList& v)
    {
        // billValues_ points at the defaults map only while the callback runs and is cleared
        // afterwards, so setBill is not used past its life.
        return InsertBOLWithDefaults(conn_, taken, o_.rec_, o_.billDate_, [&](QVariantMap& values) {
            billValues_ = &values;
            const Result r = settleBill(v);
            billValues_ = nullptr;
            return r;
        });
    }

    Result settleBill(const QStringList& v)
    {
        setBill({QStringLiteral("LaCoCID")}, {col(v, 1)});
        // Carrier information sub-numbers restart at 1 for each new bill.
        subNo_ = 0;
        write_({QStringLiteral("%1 Starting new bill # %2 for order # %3").arg(nnn_, bill_, order_), false});
        // The origin is settled before the consignee because the consignee step reads the bill's
        // origin hazmat statement.
        if (!col(v, 2).isEmpty())
            if (const Result r = origin(v); !r)
                return r;
        if (!col(v, 7).isEmpty() || !col(v, 8).isEmpty())
            if (const Result r = consignee(v); !r)
                return r;
        if (!col(v, 31).isEmpty() || !col(v, 32).isEmpty())
            if (const Result r = carrier(v); !r)
                return r;
        return Result::success();
    }

    Result origin(const QStringList& v)
    {
        const QString name = col(v, 2), addr1 = col(v, 3), city = col(v, 4);
        // State and postal code are uppercased before both the match and the insert, so the stored
        // and matched values agree.
        const QString state = col(v, 5).toUpper(), postal = col(v, 6).toUpper();
        QStringList where;
        QVariantList params;
        matchText(where, params, QStringLiteral("OrName"), name);
        matchText(where, params, QStringLiteral("OrAddr1"), addr1);
        matchText(where, params, QStringLiteral("OrCity"), city);
        matchText(where, params, QStringLiteral("OrState"), state);
        matchText(where, params, QStringLiteral("OrPostal"), postal);
        // Of several matching origins the lowest number is taken.
        const auto found = conn_.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins WHERE ") + where.join(QStringLiteral(" AND "))
                                           + QStringLiteral(" ORDER BY OrNo"),
                                       params);
        if (!found)
            return dbFailure();
        QString number;
        // A new origin has no statement, so the bill gets a null one.
        QVariant hazmat(QMetaType(QMetaType::QString));
        if (!found->empty()) {
            number = found->first().text(u"OrNo");
            hazmat = textOrNull(found->first(), u"OrHazmatStmt");
            write(QStringLiteral("   Origin # %1 found for %2").arg(number, name));
        } else {
            const auto free = firstFreeNumber(QStringLiteral("Origins"), QStringLiteral("OrNo"));
            if (!free)
                return free;
            number = free.value;
            write(QStringLiteral("   Adding new origin # %1 for %2").arg(number, name));
            static const QString insert = db::Dialect::insertSql(
                schema::requireTable(QStringLiteral("Origins")),
                {QStringLiteral("OrNo"), QStringLiteral("OrName"), QStringLiteral("OrAddr1"), QStringLiteral("OrCity"),
                 QStringLiteral("OrState"), QStringLiteral("OrPostal")});
            if (!exec(insert, {number, name, addr1, city, state, postal}))
                return dbFailure();
        }
        setBill({QStringLiteral("LaOrNo"), QStringLiteral("LaOrHazmatStmt")}, {number, hazmat});
        return Result::success();
    }

    Result consignee(const QStringList& v)
    {
        const QString given = col(v, 7), name = col(v, 8);
        const QStringList address = {col(v, 9), col(v, 10), col(v, 11), col(v, 12).toUpper(), col(v, 13).toUpper()};
        static const QString select = QStringLiteral(
            "SELECT CoNo, CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck, CoHazmatStmt, CoSpclInst FROM Cons WHERE ");
        QString number;
        std::optional<db::Rows> found;
        if (!given.isEmpty()) {
            // A given number is cut to 10 characters, and the cut is written to the output.
            number = given.left(10);
            if (given.size() > 10)
                write(QStringLiteral("   Consignee # %1 shortened to %2").arg(given, number));
            found = conn_.query(select + QStringLiteral("CoNo = ? ORDER BY CoNo"), {number});
        } else {
            QStringList where;
            QVariantList params;
            matchText(where, params, QStringLiteral("CoName"), name);
            const QString columns[] = {QStringLiteral("CoAddr1"), QStringLiteral("CoAddr2"), QStringLiteral("CoCity"),
                                       QStringLiteral("CoState"), QStringLiteral("CoPostal")};
            for (int i = 0; i < 5; ++i)
                matchText(where, params, columns[i], address[i]);
            found = conn_.query(select + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY CoNo"), params);
        }
        if (!found)
            return dbFailure();
        QVariant freight, cod, accept, hazmat(QMetaType(QMetaType::QString)), special(QMetaType(QMetaType::QString));
        if (!found->empty()) {
            const db::Row r = found->first();
            number = r.text(u"CoNo");
            write(QStringLiteral("   Consignee # %1 found for %2").arg(number, name));
            // A found consignee's name and address are overwritten with the file's only when a
            // name is given, and empty address values are written as they are.
            if (!name.isEmpty()) {
                if (!exec(QStringLiteral("UPDATE Cons SET CoName = ?, CoAddr1 = ?, CoAddr2 = ?, CoCity = ?, CoState = ?, CoPostal = ? "
                                         "WHERE CoNo = ?"),
                          {name, address[0], address[1], address[2], address[3], address[4], number}))
                    return dbFailure();
            }
            freight = intOrNull(r, u"CoFreightPrepaid");
            cod = flagOrNull(r, u"CoCODPrepaid");
            accept = flagOrNull(r, u"CoAcceptCheck");
            hazmat = textOrNull(r, u"CoHazmatStmt");
            special = textOrNull(r, u"CoSpclInst");
        } else {
            if (number.isEmpty()) {
                const auto free = firstFreeNumber(QStringLiteral("Cons"), QStringLiteral("CoNo"));
                if (!free)
                    return free;
                number = free.value;
            }
            write(QStringLiteral("   Adding new consignee # %1 for %2").arg(number, name));
            // CONS_FREIGHT is read once per run, with "1" when it is not set.
            if (!consFreight_) {
                const auto setting = SystemSetting(conn_, QStringLiteral("CONS_FREIGHT"), true);
                consFreight_ = ConsFreightTerms(setting.value_or(QStringLiteral("1")));
            }
            freight = *consFreight_;
            cod = false;
            accept = false;
            static const QString insert = db::Dialect::insertSql(
                schema::requireTable(QStringLiteral("Cons")),
                {QStringLiteral("CoNo"), QStringLiteral("CoName"), QStringLiteral("CoAddr1"), QStringLiteral("CoAddr2"),
                 QStringLiteral("CoCity"), QStringLiteral("CoState"), QStringLiteral("CoPostal"), QStringLiteral("CoFreightPrepaid"),
                 QStringLiteral("CoCODPrepaid"), QStringLiteral("CoAcceptCheck")});
            if (!exec(insert, {number, name, address[0], address[1], address[2], address[3], address[4], freight, cod, accept}))
                return dbFailure();
        }
        QStringList columns = {QStringLiteral("LaCoNo"), QStringLiteral("LaCODPrepaid"), QStringLiteral("LaPrepaid"),
                               QStringLiteral("LaCoAcceptCheck"), QStringLiteral("LaSpclInst")};
        // The bill's prepaid terms come from the consignee's freight terms.
        QVariantList values = {number, cod, freight, accept, special};
        // The bill's statement so far: its origin's, from the defaults or the origin above.
        if (billValues_->value(QStringLiteral("LaOrHazmatStmt")).toString().isEmpty()) {
            columns << QStringLiteral("LaOrHazmatStmt");
            values << hazmat;
        }
        setBill(columns, values);
        return Result::success();
    }

    Result carrier(const QStringList& v)
    {
        const QString given = col(v, 31), name = col(v, 32);
        static const QString select = QStringLiteral("SELECT CaNo, CaCODFee, CaSCAC, CaNMFC FROM Carriers WHERE ");
        QString number;
        std::optional<db::Rows> found;
        if (!given.isEmpty()) {
            number = given.left(10);
            if (given.size() > 10)
                write(QStringLiteral("   Carrier # %1 shortened to %2").arg(given, number));
            found = conn_.query(select + QStringLiteral("CaNo = ? ORDER BY CaNo"), {number});
        } else {
            QStringList where;
            QVariantList params;
            matchText(where, params, QStringLiteral("CaName"), name);
            found = conn_.query(select + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY CaNo"), params);
        }
        if (!found)
            return dbFailure();
        // Typed nulls for a new carrier, which has none of these values.
        QVariant fee(QMetaType(QMetaType::Double)), scac(QMetaType(QMetaType::QString)), nmfc(QMetaType(QMetaType::Bool));
        if (!found->empty()) {
            const db::Row r = found->first();
            number = r.text(u"CaNo");
            write(QStringLiteral("   Carrier # %1 found for %2").arg(number, name));
            // Only the name of a found carrier is updated, and only when the file gives one.
            if (!name.isEmpty() && !exec(QStringLiteral("UPDATE Carriers SET CaName = ? WHERE CaNo = ?"), {name, number}))
                return dbFailure();
            fee = moneyOrNull(r, u"CaCODFee");
            scac = textOrNull(r, u"CaSCAC");
            nmfc = flagOrNull(r, u"CaNMFC");
        } else {
            if (number.isEmpty()) {
                const auto free = firstFreeNumber(QStringLiteral("Carriers"), QStringLiteral("CaNo"));
                if (!free)
                    return free;
                number = free.value;
            }
            write(QStringLiteral("   Adding new carrier # %1 for %2").arg(number, name));
            static const QString insert = db::Dialect::insertSql(schema::requireTable(QStringLiteral("Carriers")),
                                                                 {QStringLiteral("CaNo"), QStringLiteral("CaName")});
            if (!exec(insert, {number, name}))
                return dbFailure();
        }
        setBill({QStringLiteral("LaCaNo"), QStringLiteral("LaCODFee"), QStringLiteral("LaCaSCAC"), QStringLiteral("LaCaNMFC")},
                {number, fee, scac, nmfc});
        return Result::success();
    }

    // Steps 7 to 9 of a line: its predefined carrier information, carrier lines and look-ups.
    Result carrierInformation(const QStringList& v)
    {
        // A line with neither a predefined number (column 15) nor a description (column 16) adds
        // nothing beyond the bill.
        if (col(v, 15).isEmpty() && col(v, 16).isEmpty())
            return Result::success();
        OrderCarrierValues c = OrderCarrierValuesOf(v);
        // The predefined entry fills the blank values before anything is inserted.
        if (!col(v, 15).isEmpty())
            if (const Result r = predefined(v, c); !r)
                return r;
        static const QString firstLine = db::Dialect::insertSql(
            schema::requireTable(QStringLiteral("CarInfo")),
            {QStringLiteral("CFLaNo"), QStringLiteral("CFSubNo"), QStringLiteral("CFHazmat"), QStringLiteral("CFDesc"),
             QStringLiteral("CFHandQty"), QStringLiteral("CFHandType"), QStringLiteral("CFPkgQty"), QStringLiteral("CFPkgType"),
             QStringLiteral("CFWeight"), QStringLiteral("CFLTLNMFC"), QStringLiteral("CFLTLClass")});
        static const QString moreLine = db::Dialect::insertSql(
            schema::requireTable(QStringLiteral("CarInfo")),
            {QStringLiteral("CFLaNo"), QStringLiteral("CFSubNo"), QStringLiteral("CFHazmat"), QStringLiteral("CFDesc")});
        // The first line is always written and carries the quantities, weight and classes;
        // descriptions 2 to 6 add a line each only when not blank. subNo_ runs on across all lines
        // of the same bill.
        for (int i = 0; i < 6; ++i) {
            if (i > 0 && c.desc[i].trimmed().isEmpty())
                continue;
            ++subNo_;
            // The int casts stay in range for file values because the prescan refused quantities
            // and weights beyond 32 bits.
            const bool ok = i == 0 ? exec(firstLine, {bill_, subNo_, c.hazmat, c.desc[0], static_cast<int>(c.handQty), c.handType,
                                                      static_cast<int>(c.pkgQty), c.pkgType, static_cast<int>(c.weight), c.nmfc,
                                                      c.ltlClass})
                                   : exec(moreLine, {bill_, subNo_, c.hazmat, c.desc[i]});
            if (!ok)
                return dbFailure();
        }
        // Both the handling and the package type are taught to the same types look-up.
        const struct {
            const CarrierLookup& lookup;
            const QString& value;
            const char* what;
        } lookups[] = {
            {CarrierLookup::types(), c.handType, "type"},          {CarrierLookup::types(), c.pkgType, "type"},
            {CarrierLookup::descriptions(), c.desc[0], "description"}, {CarrierLookup::nmfc(), c.nmfc, "LTL NMFC"},
            {CarrierLookup::classes(), c.ltlClass, "LTL Class"},
        };
        for (const auto& l : lookups) {
            if (l.value.trimmed().isEmpty())
                continue;
            const auto learned = learner_.learn(l.lookup, l.value);
            // A value the look-up already holds writes nothing; otherwise whether it was added is
            // written.
            if (learned != CarrierLines::Learned::NotNeeded)
                write(QStringLiteral("   Look-up %1 \"%2\" %3")
                          .arg(QLatin1String(l.what), LookupLearner::storedText(l.value),
                               learned == CarrierLines::Learned::Added ? QStringLiteral("added") : QStringLiteral("not added")));
        }
        write(QStringLiteral("   Carrier Info. line added for %1").arg(c.desc[0]));
        return Result::success();
    }

    Result predefined(const QStringList& v, OrderCarrierValues& c)
    {
        const QString given = col(v, 15);
        // A predefined number is cut to 20 characters, and the cut is written to the output.
        QString number = given.left(20);
        if (given.size() > 20)
            write(QStringLiteral("   Predef. Carrier # %1 shortened to %2").arg(given, number));
        static const QString select = QStringLiteral(
            "SELECT CFPDNo, CFPDHandQty, CFPDHandType, CFPDPkgQty, CFPDPkgType, CFPDWeight, CFPDHazmat, CFPDDesc, CFPDLTLNMFC, "
            "CFPDLTLClass, CFPDDesc2, CFPDDesc3, CFPDDesc4, CFPDDesc5, CFPDDesc6 FROM CarInfoPD WHERE CFPDNo = ? ORDER BY CFPDNo");
        auto found = conn_.query(select, {number});
        if (!found)
            return dbFailure();
        if (!found->empty()) {
            number = found->first().text(u"CFPDNo");
            write(QStringLiteral("   Predefined carrier # %1 found for %2").arg(number, found->first().text(u"CFPDDesc")));
        } else {
            write(QStringLiteral("   Adding new predefined carrier # %1 for %2").arg(number, col(v, 16)));
            static const QString insert = db::Dialect::insertSql(
                schema::requireTable(QStringLiteral("CarInfoPD")),
                {QStringLiteral("CFPDNo"), QStringLiteral("CFPDHandType"), QStringLiteral("CFPDPkgType"), QStringLiteral("CFPDHazmat"),
                 QStringLiteral("CFPDLTLNMFC"), QStringLiteral("CFPDLTLClass"), QStringLiteral("CFPDWeight")});
            // A new predefined entry stores the unit weight (column 27) rounded half to even, not
            // the line's total weight.
            const auto unitWeight = static_cast<int>(RoundHalfEven(ParseAmount(col(v, 27))));
            if (!exec(insert, {number, c.handType, c.pkgType, c.hazmat, c.nmfc, c.ltlClass, unitWeight}))
                return dbFailure();
            // The new row is read back so the filling below works from what was stored.
            found = conn_.query(select, {number});
            if (!found || found->empty())
                return dbFailure();
        }
        const db::Row r = found->first();
        static const QString descColumns[] = {QStringLiteral("CFPDDesc"),  QStringLiteral("CFPDDesc2"), QStringLiteral("CFPDDesc3"),
                                              QStringLiteral("CFPDDesc4"), QStringLiteral("CFPDDesc5"), QStringLiteral("CFPDDesc6")};
        // Descriptions from the file replace all six stored ones, blanks included; without a first
        // description the stored six are used for the line.
        if (!col(v, 16).isEmpty()) {
            if (!exec(QStringLiteral("UPDATE CarInfoPD SET CFPDDesc = ?, CFPDDesc2 = ?, CFPDDesc3 = ?, CFPDDesc4 = ?, CFPDDesc5 = ?, "
                                     "CFPDDesc6 = ? WHERE CFPDNo = ?"),
                      {c.desc[0], c.desc[1], c.desc[2], c.desc[3], c.desc[4], c.desc[5], number}))
                return dbFailure();
        } else {
            for (int i = 0; i < 6; ++i)
                c.desc[i] = r.text(descColumns[i]);
        }
        // Each empty column takes the predefined value: column 22 empty means the hand quantity
        // comes from CFPDHandQty.
        if (col(v, 22).isEmpty())
            c.handQty = r.int64(u"CFPDHandQty");
        if (col(v, 23).isEmpty())
            c.handType = r.text(u"CFPDHandType");
        if (col(v, 24).isEmpty())
            c.pkgQty = r.int64(u"CFPDPkgQty");
        if (col(v, 25).isEmpty())
            c.pkgType = r.text(u"CFPDPkgType");
        // The weight comes from the entry only when both the total weight and the unit weight are
        // empty.
        if (col(v, 26).isEmpty() && col(v, 27).isEmpty())
            c.weight = r.int64(u"CFPDWeight");
        if (col(v, 28).isEmpty())
            c.hazmat = r.flag(u"CFPDHazmat");
        if (col(v, 29).isEmpty())
            c.nmfc = r.text(u"CFPDLTLNMFC");
        if (col(v, 30).isEmpty())
            c.ltlClass = r.text(u"CFPDLTLClass");
        return Result::success();
    }

    OrderImport& o_;
    db::Connection& conn_;
    const std::function<void(const OrderResultLine&)>& write_;
    std::optional<db::Transaction> group_;
    // The look-up tables, read once a run (a failed run ends with the rollback of its order).
    LookupLearner learner_{conn_};
    QString order_;
    QString bill_;
    QVariantMap* billValues_ = nullptr;   // the new bill's columns while its parties are settled
    int subNo_ = 0;
    int n_ = 0;
    QString nnn_;
    // consFreight_ caches the consignee freight terms so CONS_FREIGHT is read only for the first
    // new consignee of a run.
    std::optional<int> consFreight_;
    // nextFree_ keeps, per table, the counter from which the next "IMP-" number is looked for.
    QHash<QString, int> nextFree_;
    // keyPicks_ holds one key picker per table for the whole run.
    std::map<QString, NewKeys> keyPicks_;
};

OrderImport::OrderImport(db::Connection& main, const SystemRecord& rec, const QDate& billDate)
    : conn_(main), rec_(rec), billDate_(billDate)
{
}

OrderImport::~OrderImport() = default;

OrderRunEnd OrderImport::run(const CheckedOrderFile& file, const std::function<void(const OrderResultLine&)>& write,
                             const std::function<void()>& afterLine)
{
    // bills_ holds only this run's committed bills.
    bills_.clear();
    // A fresh Run per call, so its caches (free numbers, key pickers, freight terms, look-ups)
    // last one run only.
    Run run(*this, write);
    return run.handle(file, afterLine);
}

} // namespace hv::import
