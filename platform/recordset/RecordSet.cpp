/*
 * Converts whatever a caller or database hands over into the one representation each field type
 * keeps, giving a reason text when a value does not fit. typedValue switches on the field type and
 * hands numeric work to local helpers: wholeNumber narrows any number, bool, Money or text to a
 * range-checked qint64, while moneyValue and decimalText build the two representations of Decimal
 * columns. holdsMoney decides which of the two a Decimal column uses, and fitsDigits bounds its
 * digits before the point.
 */
#include "RecordSet.h"
#include "ValueText.h"

#include <cmath>
#include <limits>

namespace hv::recordset {

namespace {

// The reason is optional: callers that only need success pass a null pointer and nothing is
// written.
void setWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// Bool is left out here, so callers that accept it test QMetaType::Bool separately.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// Keeps error messages short: a 100-character value shows as its first 40 characters plus "...",
// 43 in all.
QString shown(const QVariant& v)
{
    QString s = v.toString();
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("...");
    return s;
}

// A whole number from any numeric or textual value.
std::optional<qint64> wholeNumber(const QVariant& v, qint64 low, qint64 high)
{
    const int t = v.typeId();
    std::optional<qint64> n;
    // Unsigned types are read as unsigned first, because toLongLong would wrap them; a value above
    // the qint64 maximum, such as 2^64-1, leaves n empty.
    if (t == QMetaType::ULongLong || t == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u <= static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            n = static_cast<qint64>(u);
    } else if (isIntegerType(t)) {
        n = v.toLongLong();
    } else if (t == QMetaType::Bool) {
        n = v.toBool() ? 1 : 0;
    } else if (isFloatType(t)) {
        // Only a finite double without a fraction converts: 3.0 gives 3, while 2.5, NaN and
        // infinity give nothing.
        const double d = v.toDouble();
        // 2^63 is the first double beyond the 64-bit range.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            n = static_cast<qint64>(d);
    } else if (v.userType() == qMetaTypeId<Money>()) {
        const Money m = v.value<Money>();
        // An amount is whole only when its raw value is an exact multiple of Money::Scale; any
        // fraction gives nothing.
        if (m.raw() % Money::Scale == 0)
            n = m.raw() / Money::Scale;
    } else {
        // Text is parsed over the full 64-bit range, and the caller's narrower range is applied
        // below.
        n = text::parseInteger(v.toString(), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }
    // Out-of-range values give nothing rather than a clamped number: 300 for the range 0 to 255
    // fails.
    if (n && (*n < low || *n > high))
        return std::nullopt;
    return n;
}

std::optional<Money> moneyValue(const QVariant& v)
{
    const int t = v.typeId();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>();
    if (isIntegerType(t) || t == QMetaType::Bool) {
        // The range is the 64-bit range divided by Money::Scale, so that the whole number times
        // Scale still fits the raw amount.
        const auto n = wholeNumber(v, std::numeric_limits<qint64>::min() / Money::Scale, std::numeric_limits<qint64>::max() / Money::Scale);
        return n ? std::optional<Money>(Money::fromWhole(*n)) : std::nullopt;
    }
    if (isFloatType(t)) {
        const double d = v.toDouble();
        // 9.2e18 lies just under 2^63 (about 9.223e18), so the scaled amount stays inside the
        // 64-bit raw range.
        if (!std::isfinite(d) || std::fabs(d) * Money::Scale >= 9.2e18)
            return std::nullopt;
        return Money::fromDouble(d);
    }
    // Text: exact; a database may hand over more decimals ("12.30000"), rounded as Money does.
    const auto canonical = text::canonicalDecimal(v.toString());
    // Text that canonicalDecimal does not accept as a decimal gives nothing.
    return canonical ? Money::parse(*canonical) : std::nullopt;
}

std::optional<QString> decimalText(const Field& f, const QVariant& v)
{
    const int t = v.typeId();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toPlainString();
    if (isIntegerType(t) || t == QMetaType::Bool) {
        const auto n = wholeNumber(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        return n ? std::optional<QString>(QString::number(*n)) : std::nullopt;
    }
    if (isFloatType(t)) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // A double from a database column of this scale: its digits up to the scale are meant.
        const QString s = f.scale > 0 ? QString::number(d, 'f', f.scale) : QString::number(d, 'g', QLocale::FloatingPointShortest);
        return text::canonicalDecimal(s);
    }
    return text::canonicalDecimal(v.toString());
}

// Whether the amount has at most `digits` digits before the point.
bool fitsDigits(Money m, int digits)
{
    // The limit is 10^digits: with 3 digits the whole part must lie within -999 to 999, and
    // because the division truncates toward zero, -999.99 fits.
    qint64 limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    const qint64 whole = m.raw() / Money::Scale;
    return whole < limit && whole > -limit;
}

} // namespace

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::LongText: return QStringLiteral("long text");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::SmallInt: return QStringLiteral("small integer");
    case FieldType::TinyInt: return QStringLiteral("tiny integer");
    case FieldType::BigInt: return QStringLiteral("big integer");
    case FieldType::Bit: return QStringLiteral("bit");
    case FieldType::Money: return QStringLiteral("money");
    case FieldType::Decimal: return QStringLiteral("decimal");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::DateTime: return QStringLiteral("date and time");
    case FieldType::Binary: return QStringLiteral("binary");
    case FieldType::LongBinary: return QStringLiteral("long binary");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("unknown");
}

bool holdsMoney(const Field& field)
{
    if (field.type == FieldType::Money)
        return true;
    // Decimal(18,4) has 14 digits before the point and holds Money; Decimal(19,4) with 15 digits,
    // or Decimal(10,6) with six decimals, keeps decimal text.
    return field.type == FieldType::Decimal && field.scale >= 0 && field.scale <= 4 && field.precision > 0
           && field.precision - field.scale <= 14;
}

int RecordSet::fieldIndex(QStringView name) const
{
    // The length check is a cheap filter before the case-insensitive compare; with duplicate names
    // the lowest index wins.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.size() == name.size() && QStringView(fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QVariant> typedValue(const Field& field, const QVariant& value, QString* why)
{
    // NULL of any type is a result, an invalid QVariant, and never a refusal.
    if (value.isNull())
        return QVariant();
    const int t = value.typeId();
    switch (field.type) {
    case FieldType::Text:
    case FieldType::LongText: {
        // Bytes are refused rather than converted by toString, so binary data never silently
        // becomes text.
        if (t == QMetaType::QByteArray) {
            setWhy(why, QStringLiteral("bytes are not text"));
            return std::nullopt;
        }
        QString s = value.toString();
        if (s.isNull())
            s = QStringLiteral("");   // empty text, not NULL
        return QVariant(s);
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::TinyInt: {
        // All three types are stored as int; only the bounds differ: the int range, -32768 to
        // 32767, or 0 to 255.
        const qint64 low = field.type == FieldType::Integer ? std::numeric_limits<int>::min() : field.type == FieldType::SmallInt ? -32768 : 0;
        const qint64 high = field.type == FieldType::Integer ? std::numeric_limits<int>::max() : field.type == FieldType::SmallInt ? 32767 : 255;
        if (const auto n = wholeNumber(value, low, high))
            return QVariant(static_cast<int>(*n));
        setWhy(why, QStringLiteral("\"%1\" is not a whole number from %2 to %3").arg(shown(value)).arg(low).arg(high));
        return std::nullopt;
    }
    case FieldType::BigInt:
        if (const auto n = wholeNumber(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()))
            return QVariant(*n);
        setWhy(why, QStringLiteral("\"%1\" is not a 64-bit whole number").arg(shown(value)));
        return std::nullopt;
    case FieldType::Bit: {
        std::optional<bool> b;
        if (t == QMetaType::Bool)
            b = value.toBool();
        else if (isIntegerType(t) || isFloatType(t))
            b = value.toDouble() != 0;
        else
            b = text::parseBool(value.toString());
        if (b)
            return QVariant(*b);
        setWhy(why, QStringLiteral("\"%1\" is not a bit (True, False, 1 or 0)").arg(shown(value)));
        return std::nullopt;
    }
    case FieldType::Money:
    case FieldType::Decimal:
        if (holdsMoney(field)) {
            const auto m = moneyValue(value);
            // Money columns take any amount; Decimal columns must also fit precision minus scale
            // digits before the point, so Decimal(5,2) takes 999.99 and refuses 1000.
            if (m && (field.type == FieldType::Money || fitsDigits(*m, field.precision - field.scale)))
                return QVariant::fromValue(*m);
            setWhy(why, QStringLiteral("\"%1\" is not an amount that fits the column").arg(shown(value)));
            return std::nullopt;
        } else {
            if (const auto s = decimalText(field, value))
                return QVariant(*s);
            setWhy(why, QStringLiteral("\"%1\" is not a decimal number").arg(shown(value)));
            return std::nullopt;
        }
    case FieldType::Float: {
        bool ok = false;
        double d = 0;
        if (isIntegerType(t) || isFloatType(t)) {
            d = value.toDouble();
            ok = true;
        } else if (value.userType() == qMetaTypeId<Money>()) {
            d = value.value<Money>().toDouble();
            ok = true;
        } else {
            // Text is trimmed first, so " 1.5 " is accepted.
            d = value.toString().trimmed().toDouble(&ok);
        }
        if (ok && std::isfinite(d))
            return QVariant(d);
        setWhy(why, QStringLiteral("\"%1\" is not a finite number").arg(shown(value)));
        return std::nullopt;
    }
    case FieldType::DateTime: {
        std::optional<QDateTime> dt;
        // A date alone becomes midnight; any other type is parsed as text.
        if (t == QMetaType::QDateTime) {
            const QDateTime v = value.toDateTime();
            if (v.isValid())
                dt = QDateTime(v.date(), v.time());   // the wall-clock reading, without zone
        } else if (t == QMetaType::QDate) {
            if (value.toDate().isValid())
                dt = QDateTime(value.toDate(), QTime(0, 0));
        } else {
            dt = text::parseDateTime(value.toString());
        }
        // A date is kept only when formatDateTime can also write it, so every kept value can be
        // written back.
        if (dt && text::formatDateTime(*dt))
            return QVariant(*dt);
        setWhy(why, QStringLiteral("\"%1\" is not a date and time").arg(shown(value)));
        return std::nullopt;
    }
    case FieldType::Binary:
    case FieldType::LongBinary:
        // Only a byte array is accepted; text is refused rather than encoded.
        if (t == QMetaType::QByteArray) {
            QByteArray bytes = value.toByteArray();
            if (bytes.isNull())
                bytes = QByteArray("");   // no bytes, not NULL
            return QVariant(bytes);
        }
        setWhy(why, QStringLiteral("a value of type %1 is not binary").arg(QString::fromLatin1(value.typeName())));
        return std::nullopt;
    }
    // Reached only for a field type outside the enumerators.
    setWhy(why, QStringLiteral("unknown field type"));
    return std::nullopt;
}

} // namespace hv::recordset
