/*
 * Makes bill of lading numbers and sets up new bills. A number is 16 digits, a prefix then a
 * counter, followed by a weighted check digit. TakeBOLNumber advances the Defaults counter and
 * builds the number from the value before the increment. It refuses a number a bill already has
 * and deletes order and carrier lines left under it. InsertNewBOL runs this and inserts the bill
 * in one transaction, rolled back on any failure. BOLDefaultValues gathers a new bill's starting
 * fields from Defaults and Origins; StoreBOLDefaults writes them to an existing bill, and
 * InsertBOLWithDefaults inserts them as a new one.
 */
#include "BillNumbering.h"
#include "Messages.h"
#include "TableDefs.h"

namespace hv {

// Weights alternate 1, 3, 1, ... from the first digit, and the check digit brings the sum up to a
// multiple of 10. For example, "12" sums to 1·1 + 2·3 = 7, giving 3, and a sum of 20 gives 0. A
// non-digit gives -1, and an empty text gives 0.
int Gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9')
            return -1;
        sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - sum % 10) % 10;
}

QString MakeBOLNumber(int prefixLength, const QString& prefix, qint64 counter, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    if (counter < 0)
        return fail(QStringLiteral("The bill number counter cannot be negative."));
    for (const QChar c : prefix)
        if (c < u'0' || c > u'9')
            return fail(QStringLiteral("The bill number prefix \"%1\" may hold digits only.").arg(prefix));
    QString sixteen;
    // Prefix "4" ignores prefixLength and gives "04" plus 14 counter digits; for example, counter
    // 42 gives "04" followed by 00000000000042.
    if (prefix == u"4") {
        sixteen = QStringLiteral("04") + QString::number(counter).rightJustified(14, u'0').right(14);
    } else {
        if (prefixLength < 0 || prefixLength > 15)
            return fail(QStringLiteral("The prefix length %1 does not fit a bill number: it must be from 0 to 15.").arg(prefixLength));
        // The prefix is cut to prefixLength or padded with leading zeros, and the counter fills
        // the remaining places. right() keeps only the counter's last digits if it has more. For
        // example, length 7, prefix "123" and counter 42 give "0000123" + "000000042".
        const QString p = prefix.size() > prefixLength ? prefix.left(prefixLength) : prefix.rightJustified(prefixLength, u'0');
        const int places = 16 - prefixLength;
        sixteen = p + QString::number(counter).rightJustified(places, u'0').right(places);
    }
    if (error)
        error->clear();
    // All 16 characters are digits here (the prefix was checked and the counter is non-negative),
    // so the check digit is never -1 and the result has 17 digits.
    return sixteen + QString::number(Gs1CheckDigit(sixteen));
}

namespace {

Result notCreated(const QString& why, const QString& detail)
{
    return Result::failure(QStringLiteral("The new bill could not be created: %1").arg(why), detail);
}

Result notCreated(db::Connection& conn)
{
    // The connection's last error serves both as the reason in the message and as its detail.
    const QString error = conn.lastError();
    return notCreated(error, error);
}

} // namespace

ResultOf<NewBOLNumber> TakeBOLNumber(db::Connection& conn)
{
    using R = ResultOf<NewBOLNumber>;
    NewBOLNumber taken;
    // Every failure carries the number made so far, which is empty if the failure came before the
    // number was built.
    auto failed = [&](const Result& why) {
        auto r = R::from(why);
        r.value.number = taken.number;
        return r;
    };
    auto dbFailed = [&] { return failed(notCreated(conn)); };
    // Advancing the counter first takes the Defaults row for this transaction on every backend,
    // so that no other workstation can read the same counter until we commit. The row comes
    // back as the update left it, with what a new bill takes from it.
    auto defaults = conn.query(QStringLiteral("UPDATE Defaults SET DefNo = COALESCE(DefNo, 0) + 1 RETURNING DefNoEANLength, "
                                              "DefNoPrefix, DefNo, DefOrigins, DefCopies, DefLaRemitToOrNo"));
    if (!defaults)
        return dbFailed();
    if (defaults->empty())
        return failed(notCreated(QStringLiteral("the Defaults row is missing."), {}));
    const db::Row d = defaults->first();
    // The counter in use is the one before the increment; only its whole part counts.
    const qint64 counter = (d.money(u"DefNo") - Money::fromWhole(1)).raw() / Money::Scale;
    QString error;
    // A NULL DefNoEANLength reads as a prefix length of 7. MakeBOLNumber's error text is kept for
    // the failure.
    taken.number = MakeBOLNumber(d.int32(u"DefNoEANLength", 7), d.text(u"DefNoPrefix"), counter, &error);
    if (taken.number.isEmpty())
        return failed(Result::failure(error));
    // Whether the number is taken and whether lines are left under it, in one statement.
    const auto found = conn.query(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM Lading WHERE LaNo = ?) THEN 1 ELSE 0 END AS Bill, "
                                                 "CASE WHEN EXISTS (SELECT 1 FROM CustOrderInfo WHERE CILaNo = ?) THEN 1 ELSE 0 END "
                                                 "AS OrderLines, "
                                                 "CASE WHEN EXISTS (SELECT 1 FROM CarInfo WHERE CFLaNo = ?) THEN 1 ELSE 0 END AS CarrierLines"),
                                  {taken.number, taken.number, taken.number});
    if (!found || found->empty())
        return dbFailed();
    const db::Row f = found->first();
    // A number an existing bill already has is refused. The advanced counter lasts only if the
    // caller commits; InsertNewBOL rolls it back.
    if (f.int64(u"Bill") != 0)
        return failed(Result::failure(
            QStringLiteral("Bill \"%1\" already exists. Please fix Current Value field on Defaults page.").arg(taken.number)));
    // Order and carrier lines left under the number without a bill are deleted, so the new bill
    // starts without them. Each DELETE runs only when its EXISTS answered 1.
    if ((f.int64(u"OrderLines") != 0 && !conn.exec(QStringLiteral("DELETE FROM CustOrderInfo WHERE CILaNo = ?"), {taken.number}))
        || (f.int64(u"CarrierLines") != 0 && !conn.exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ?"), {taken.number})))
        return dbFailed();
    // The returned Defaults row goes with the number, so InsertBOLWithDefaults can read
    // DefOrigins, DefCopies and DefLaRemitToOrNo without a second query.
    taken.defaults = std::move(*defaults);
    return R::success(std::move(taken));
}

ResultOf<QString> InsertNewBOL(db::Connection& conn)
{
    // One transaction covers the counter, the deletes and the insert, so a failure anywhere rolls
    // all of them back. The number still comes back in the result.
    db::Transaction t(conn, db::TxMode::Bulk);
    auto failed = [&](const Result& why, const QString& number) {
        t.rollback();
        auto r = ResultOf<QString>::from(why);
        r.value = number;
        return r;
    };
    if (!t.ok())
        return failed(notCreated(conn), {});
    const auto taken = TakeBOLNumber(conn);
    if (!taken)
        return failed(taken, taken.value.number);
    // A failed commit is reported the same way as a failed insert.
    if (!conn.exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {taken.value.number}) || !t.commit())
        return failed(notCreated(conn), taken.value.number);
    return ResultOf<QString>::success(taken.value.number);
}

bool CreateNewBOL(db::Connection& conn, QString& billNo)
{
    const ResultOf<QString> r = InsertNewBOL(conn);
    // billNo is set whenever a number was made, even when the bill was not created.
    if (!r.value.isEmpty())
        billNo = r.value;
    if (!r)
        showError(r.message);
    return r.ok;
}

namespace {

struct OriginValues {
    QString number;    // OrNo
    QVariant hazmat;   // OrHazmatStmt
};

// The first row of an origins query, or nothing.
std::optional<OriginValues> firstOrigin(const std::optional<db::Rows>& rows)
{
    if (!rows || rows->empty())
        return std::nullopt;
    return OriginValues{rows->first().text(u"OrNo"), rows->first().value(u"OrHazmatStmt")};
}

// The origin numbered exactly `number` (case and blanks count), or nothing. The database
// compares text without case, so only the rows it finds are compared again here.
std::optional<OriginValues> exactOrigin(db::Connection& conn, const QString& number)
{
    const auto rows = conn.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins WHERE OrNo = ? ORDER BY OrNo"), {number});
    // A failed query and a missing exact match both give nothing.
    if (rows)
        for (const db::Row r : *rows)
            if (r.text(u"OrNo") == number)
                return OriginValues{r.text(u"OrNo"), r.value(u"OrHazmatStmt")};
    return std::nullopt;
}

} // namespace

std::optional<QVariantMap> BOLDefaultValues(db::Connection& conn, const SystemRecord& rec, const QDate& date)
{
    const auto defaults = conn.query(QStringLiteral("SELECT DefOrigins, DefCopies, DefLaRemitToOrNo FROM Defaults"));
    if (!defaults)
        return std::nullopt;
    return BOLDefaultValues(conn, rec, date, *defaults);
}

std::optional<QVariantMap> BOLDefaultValues(db::Connection& conn, const SystemRecord& rec, const QDate& date, const db::Rows& defaults)
{
    QVariantMap v;
    // The bill is dated at midnight of `date`.
    v[QStringLiteral("LaDate")] = QDateTime(date, QTime(0, 0));
    v[QStringLiteral("LaHistory")] = false;
    v[QStringLiteral("LaPrintStyle")] = rec.PrintStyle;
    // The first letter of DefOrigins as stored: "F" the first origin, "H" the origin numbered
    // exactly "Home"; any other letter (a small "f" or "h" included) or none gives no origin.
    const QString which = defaults.empty() ? QString() : defaults.first().text(u"DefOrigins").left(1);
    std::optional<OriginValues> origin;
    if (which == u"F")
        origin = firstOrigin(conn.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins ORDER BY OrNo LIMIT 1")));
    else if (which == u"H")
        origin = exactOrigin(conn, QStringLiteral("Home"));
    if (origin) {
        v[QStringLiteral("LaOrNo")] = origin->number;
        v[QStringLiteral("LaOrHazmatStmt")] = origin->hazmat;
    }
    v[QStringLiteral("LaUseCoRefAsRemitTo")] = QStringLiteral("N");
    // With no Defaults row, the number of copies is an empty QVariant.
    v[QStringLiteral("LaCopies")] = defaults.empty() ? QVariant() : defaults.first().value(u"DefCopies");
    v[QStringLiteral("LaPrepaid")] = 1;
    for (const char* f : {"LaMasterBOL", "LaOrFOB", "LaCoFOB", "LaCaNMFC", "LaCODEnabled", "LaShipped"})
        v[QString::fromLatin1(f)] = false;
    v[QStringLiteral("LaCODPrepaid")] = true;
    v[QStringLiteral("LaCoAcceptCheck")] = true;
    // The remit-to origin only while one with exactly that number exists.
    const QString remit = defaults.empty() ? QString() : defaults.first().text(u"DefLaRemitToOrNo");
    // An empty or unmatched DefLaRemitToOrNo leaves LaRemitToOrNo out of the map altogether.
    if (!remit.isEmpty())
        if (const auto r = exactOrigin(conn, remit))
            v[QStringLiteral("LaRemitToOrNo")] = r->number;
    // This overload always returns a map; only the overload that reads Defaults itself gives
    // nothing, and only when its query fails.
    return v;
}

namespace {

Result defaultsNotRead(db::Connection& conn)
{
    return Result::failure(QStringLiteral("The defaults of the new bill could not be read: %1").arg(conn.lastError()), conn.lastError());
}

Result defaultsNotStored(db::Connection& conn)
{
    return Result::failure(QStringLiteral("The defaults of the new bill could not be stored: %1").arg(conn.lastError()), conn.lastError());
}

} // namespace

Result StoreBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date)
{
    const auto values = BOLDefaultValues(conn, rec, date);
    if (!values)
        return defaultsNotRead(conn);
    // Column names come from the fixed list of BOLDefaultValues, never from data.
    QStringList sets;
    QVariantList params;
    // QVariantMap iterates in key order, so each "Name = ?" lines up with its value. The bill
    // number comes last, as the WHERE parameter.
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    params << billNo;
    if (!conn.exec(QStringLiteral("UPDATE Lading SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE LaNo = ?"), params))
        return defaultsNotStored(conn);
    return Result::success();
}

Result InsertBOLWithDefaults(db::Connection& conn, const NewBOLNumber& taken, const SystemRecord& rec, const QDate& date,
                             const std::function<Result(QVariantMap& values)>& settle)
{
    auto values = BOLDefaultValues(conn, rec, date, taken.defaults);
    if (!values)
        return defaultsNotRead(conn);
    // settle may change or add values, or stop the insert by failing. LaNo is set after it, so the
    // taken number always wins.
    if (const Result r = settle(*values); !r)
        return r;
    (*values)[QStringLiteral("LaNo")] = taken.number;
    // The table definition is looked up once, on the first call.
    static const db::TableDef& lading = schema::requireTable(u"Lading");
    // keys() and values() of the same map come in the same order, so the columns and parameters
    // match.
    if (!conn.exec(db::Dialect::insertSql(lading, values->keys()), values->values()))
        return defaultsNotStored(conn);
    return Result::success();
}

bool ApplyBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date)
{
    const Result r = StoreBOLDefaults(conn, billNo, rec, date);
    // As in CreateNewBOL, the message is shown here and only success or failure is returned.
    if (!r)
        showError(r.message);
    return r.ok;
}

} // namespace hv
