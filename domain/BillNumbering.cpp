#include "BillNumbering.h"
#include "Messages.h"

namespace hv {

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
    if (prefix == u"4") {
        sixteen = QStringLiteral("04") + QString::number(counter).rightJustified(14, u'0').right(14);
    } else {
        if (prefixLength < 0 || prefixLength > 15)
            return fail(QStringLiteral("The prefix length %1 does not fit a bill number: it must be from 0 to 15.").arg(prefixLength));
        const QString p = prefix.size() > prefixLength ? prefix.left(prefixLength) : prefix.rightJustified(prefixLength, u'0');
        const int places = 16 - prefixLength;
        sixteen = p + QString::number(counter).rightJustified(places, u'0').right(places);
    }
    if (error)
        error->clear();
    return sixteen + QString::number(Gs1CheckDigit(sixteen));
}

ResultOf<QString> InsertNewBOL(db::Connection& conn)
{
    const QString couldNot = QStringLiteral("The new bill could not be created: %1");
    db::Transaction t(conn, db::TxMode::Bulk);
    QString number;
    auto failed = [&](const QString& text, const QString& detail) {
        t.rollback();
        auto r = ResultOf<QString>::failure(text, detail);
        r.value = number;
        return r;
    };
    auto dbFailed = [&] {
        const QString error = conn.lastError();
        return failed(couldNot.arg(error), error);
    };
    if (!t.ok())
        return dbFailed();
    // Advancing the counter first takes the Defaults row for this transaction on every backend,
    // so that no other workstation can read the same counter until we commit.
    if (!conn.exec(QStringLiteral("UPDATE Defaults SET DefNo = COALESCE(DefNo, 0) + 1")))
        return dbFailed();
    if (conn.rowsAffected() < 1)
        return failed(couldNot.arg(QStringLiteral("the Defaults row is missing.")), {});
    const auto defaults = conn.query(QStringLiteral("SELECT DefNoEANLength, DefNoPrefix, DefNo FROM Defaults"));
    if (!defaults || defaults->empty())
        return dbFailed();
    const db::Row d = defaults->first();
    // The counter in use is the one before the increment; only its whole part counts.
    const qint64 counter = (d.money(u"DefNo") - Money::fromWhole(1)).raw() / Money::Scale;
    QString error;
    number = MakeBOLNumber(d.int32(u"DefNoEANLength", 7), d.text(u"DefNoPrefix"), counter, &error);
    if (number.isEmpty())
        return failed(error, {});
    const auto existing = conn.query(QStringLiteral("SELECT LaNo FROM Lading WHERE LaNo = ?"), {number});
    if (!existing)
        return dbFailed();
    if (!existing->empty())
        return failed(QStringLiteral("Bill \"%1\" already exists. Please fix Current Value field on Defaults page.").arg(number), {});
    if (!conn.exec(QStringLiteral("DELETE FROM CustOrderInfo WHERE CILaNo = ?"), {number})
        || !conn.exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ?"), {number})
        || !conn.exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {number}))
        return dbFailed();
    if (!t.commit())
        return dbFailed();
    return ResultOf<QString>::success(number);
}

bool CreateNewBOL(db::Connection& conn, QString& billNo)
{
    const ResultOf<QString> r = InsertNewBOL(conn);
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
    QVariantMap v;
    v[QStringLiteral("LaDate")] = QDateTime(date, QTime(0, 0));
    v[QStringLiteral("LaHistory")] = false;
    v[QStringLiteral("LaPrintStyle")] = rec.PrintStyle;
    // The first letter of DefOrigins as stored: "F" the first origin, "H" the origin numbered
    // exactly "Home"; any other letter (a small "f" or "h" included) or none gives no origin.
    const QString which = defaults->empty() ? QString() : defaults->first().text(u"DefOrigins").left(1);
    std::optional<OriginValues> origin;
    if (which == u"F")
        origin = firstOrigin(conn.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins ORDER BY OrNo")));
    else if (which == u"H")
        origin = exactOrigin(conn, QStringLiteral("Home"));
    if (origin) {
        v[QStringLiteral("LaOrNo")] = origin->number;
        v[QStringLiteral("LaOrHazmatStmt")] = origin->hazmat;
    }
    v[QStringLiteral("LaUseCoRefAsRemitTo")] = QStringLiteral("N");
    v[QStringLiteral("LaCopies")] = defaults->empty() ? QVariant() : defaults->first().value(u"DefCopies");
    v[QStringLiteral("LaPrepaid")] = 1;
    for (const char* f : {"LaMasterBOL", "LaOrFOB", "LaCoFOB", "LaCaNMFC", "LaCODEnabled", "LaShipped"})
        v[QString::fromLatin1(f)] = false;
    v[QStringLiteral("LaCODPrepaid")] = true;
    v[QStringLiteral("LaCoAcceptCheck")] = true;
    // The remit-to origin only while one with exactly that number exists.
    const QString remit = defaults->empty() ? QString() : defaults->first().text(u"DefLaRemitToOrNo");
    if (!remit.isEmpty())
        if (const auto r = exactOrigin(conn, remit))
            v[QStringLiteral("LaRemitToOrNo")] = r->number;
    return v;
}

Result StoreBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date)
{
    return StoreBOLDefaults(conn, billNo, rec, date, [](QVariantMap&) { return Result::success(); });
}

Result StoreBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date,
                        const std::function<Result(QVariantMap& values)>& settle)
{
    auto values = BOLDefaultValues(conn, rec, date);
    if (!values)
        return Result::failure(QStringLiteral("The defaults of the new bill could not be read: %1").arg(conn.lastError()), conn.lastError());
    if (const Result r = settle(*values); !r)
        return r;
    // Column names come from the fixed list above and the caller's, never from data.
    QStringList sets;
    QVariantList params;
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    params << billNo;
    if (!conn.exec(QStringLiteral("UPDATE Lading SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE LaNo = ?"), params))
        return Result::failure(QStringLiteral("The defaults of the new bill could not be stored: %1").arg(conn.lastError()), conn.lastError());
    return Result::success();
}

bool ApplyBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date)
{
    const Result r = StoreBOLDefaults(conn, billNo, rec, date);
    if (!r)
        showError(r.message);
    return r.ok;
}

} // namespace hv
