#include "Rows.h"

namespace hv::db {

Rows::Rows(QStringList columns, std::vector<QVariantList> data)
    : columns_(std::move(columns)), data_(std::move(data))
{
    if (columns_.size() > 24)
        for (int i = 0; i < columns_.size(); ++i)
            index_.insert(columns_[i].toUpper(), i);
}

int Rows::columnIndex(QStringView name) const
{
    // Results have few columns: a scan without allocation beats hashing an upper-cased copy.
    if (columns_.size() <= 24) {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].size() == name.size() && QStringView(columns_[i]).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return index_.value(name.toString().toUpper(), -1);
}

QVariant Row::value(int column) const
{
    const QVariantList& r = rows_->raw(index_);
    return column >= 0 && column < r.size() ? r[column] : QVariant();
}

QVariant Row::value(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::value", qPrintable(column.toString()));
    return value(c);
}

bool Row::isNull(QStringView column) const
{
    return value(column).isNull();
}

QString Row::text(QStringView column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 Row::int64(QStringView column, qint64 ifNull) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return ifNull;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    if (auto m = variantToMoney(v))
        return m->raw() / Money::Scale;
    return ifNull;
}

Money Row::money(QStringView column) const
{
    return moneyOrNull(column).value_or(Money());
}

std::optional<Money> Row::moneyOrNull(QStringView column) const
{
    return variantToMoney(value(column));
}

bool Row::flag(QStringView column) const
{
    return variantToFlag(value(column));
}

QDateTime Row::dateTime(QStringView column) const
{
    return variantToDateTime(value(column));
}

QByteArray Row::bytes(QStringView column) const
{
    return value(column).toByteArray();
}

QDateTime variantToDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        // Stored date-times have no zone: keep the wall-clock reading as it came.
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // PostgreSQL may print fewer than three millisecond digits.
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : QDateTime();
}

std::optional<Money> variantToMoney(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Money::fromWhole(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(v.toDouble());
    default:
        if (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>())
            return v.value<Money>();
        return Money::parse(v.toString());
    }
}

bool variantToFlag(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed();
    if (s.compare(u"T", Qt::CaseInsensitive) == 0 || s.compare(u"TRUE", Qt::CaseInsensitive) == 0
        || s.compare(u"Y", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0;
}

} // namespace hv::db
