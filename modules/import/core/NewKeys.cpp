#include "NewKeys.h"

#include "TableDefs.h"

namespace hv::import {

namespace {

// True when the database takes `a` and `b` for the same text: equal, but for the case of ASCII
// letters, which every backend ignores (beyond ASCII the backends may differ, so such a head must
// match exactly).
bool sameHead(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (x != y && (x > 0x7F || y > 0x7F || lower(x) != lower(y)))
            return false;
    }
    return true;
}

} // namespace

// Both names are resolved through the described tables, so only their own spellings reach the
// statements; an unknown one throws db::UnknownColumn.
NewKeys::NewKeys(db::Connection& conn, const QString& table, const QString& keyColumn)
    : conn_(conn), table_(schema::requireTable(table).name), keyColumn_(schema::requireColumn(table, keyColumn).name)
{
}

ResultOf<QString> NewKeys::first(const QString& head, int digits, int& counter)
{
    using R = ResultOf<QString>;
    const auto number = [digits](int n) { return QString::number(n).rightJustified(digits, u'0'); };
    auto taken = taken_.find(head);
    if (taken == taken_.end()) {
        // A key counts as taken only when it is certainly the key this would build; anything
        // else is left to the look-up of the key picked.
        QSet<int> numbers;
        const auto rows = conn_.query(QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(keyColumn_, table_)
                                          + conn_.dialect().likeSql(keyColumn_, false),
                                      {head + u'%'});
        if (!rows)
            return R::failure(conn_.lastError());
        for (const db::Row r : *rows) {
            const QString k = r.text(keyColumn_);
            if (!sameHead(QStringView(k).left(head.size()), head))
                continue;
            bool ok = false;
            const int n = k.mid(head.size()).toInt(&ok);
            if (ok && n > 0 && k.mid(head.size()) == number(n))
                numbers.insert(n);
        }
        taken = taken_.insert(head, std::move(numbers));
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(keyColumn_, table_);
    for (;; ++counter) {
        if (taken->contains(counter))
            continue;
        const QString candidate = head + number(counter);
        const auto rows = conn_.query(sql, {candidate});
        if (!rows)
            return R::failure(conn_.lastError());
        if (rows->empty())
            return R::success(candidate);
    }
}

} // namespace hv::import
