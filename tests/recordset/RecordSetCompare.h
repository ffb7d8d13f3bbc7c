/*
 * Gives gtest exact, readable checks on record sets. describe renders one value with its type for
 * failure messages. sameValue decides whether two cells are equal, using rules per type.
 * expectSameRecordSet walks field lists, row counts and then every cell, and names the 1-based row
 * and the column of each cell that differs. PrintTo lets the field-list comparison print fields in
 * a readable form.
 */
#pragma once
// Exact comparison of record sets for the tests: same fields, same value types, NULL versus
// empty, every millisecond and every bit of a double.
#include "RecordSet.h"

#include <QMetaType>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>

namespace hv::recordset {
// Declared in the namespace of Field so argument-dependent lookup finds it, and gtest prints a
// Field in this form when the EXPECT_EQ on field lists fails instead of dumping raw bytes.
inline void PrintTo(const Field& f, std::ostream* os)
{
    *os << '{' << f.name.toStdString() << ' ' << fieldTypeName(f.type).toStdString() << " size " << f.size << " p "
        << f.precision << " s " << f.scale << (f.nullable ? " null" : " not-null") << (f.autoIncrement ? " auto" : "") << '}';
}
} // namespace hv::recordset

namespace hvtest {

// Only the first 16 bytes of a byte array are shown in hex, so a long blob keeps the message
// short. Date-times print down to milliseconds, so a difference of 1 ms still shows in the text.
inline std::string describe(const QVariant& v)
{
    if (v.isNull())
        return "NULL";
    if (v.userType() == qMetaTypeId<hv::Money>())
        return "Money " + v.value<hv::Money>().toPlainString().toStdString();
    if (v.typeId() == QMetaType::QByteArray)
        return "bytes " + v.toByteArray().left(16).toHex().toStdString();
    if (v.typeId() == QMetaType::QDateTime)
        return "date " + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    return std::string(v.typeName()) + " \"" + v.toString().toStdString() + '"';
}

// Compares two values of one field exactly.
inline ::testing::AssertionResult sameValue(const QVariant& expected, const QVariant& actual)
{
    auto differ = [&] { return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual); };
    // NULL on one side only is a difference. Two NULLs are equal whatever type each carries,
    // because the type check below is never reached.
    if (expected.isNull() != actual.isNull())
        return differ();
    if (expected.isNull())
        return ::testing::AssertionSuccess();
    // Types must match exactly, so an int 1 and a qint64 1 count as different values.
    if (expected.userType() != actual.userType())
        return differ();
    switch (expected.userType()) {
    case QMetaType::QString:
        // In Qt an empty QString and a null QString compare equal, so a null actual string is
        // refused separately. This keeps empty text apart from missing text even when the texts
        // match.
        if (expected.toString() != actual.toString() || actual.toString().isNull())
            return differ();
        break;
    case QMetaType::Double: {
        // memcmp compares bit patterns, so 0.0 against -0.0 fails here although == would call them
        // equal.
        const double a = expected.toDouble(), b = actual.toDouble();
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return differ();
        break;
    }
    case QMetaType::QDateTime:
        // Date and time are compared field by field rather than with QDateTime ==, which compares
        // instants and could call two different wall-clock readings equal.
        if (expected.toDateTime().date() != actual.toDateTime().date() || expected.toDateTime().time() != actual.toDateTime().time())
            return differ();
        break;
    case QMetaType::QByteArray:
        // As with strings, a null byte array equals an empty one under ==, so a null actual array
        // is refused.
        if (expected.toByteArray() != actual.toByteArray() || actual.toByteArray().isNull())
            return differ();
        break;
    default:
        if (expected.userType() == qMetaTypeId<hv::Money>()) {
            if (expected.value<hv::Money>() != actual.value<hv::Money>())
                return differ();
        } else if (expected != actual) {
            return differ();
        }
    }
    return ::testing::AssertionSuccess();
}

// Field lists use EXPECT so the rows are still checked. The row count and each row's length use
// ASSERT because indexing past either would go out of range.
inline void expectSameRecordSet(const hv::recordset::RecordSet& expected, const hv::recordset::RecordSet& actual)
{
    EXPECT_EQ(expected.fields, actual.fields);
    ASSERT_EQ(expected.rows.size(), actual.rows.size());
    for (size_t r = 0; r < expected.rows.size(); ++r) {
        ASSERT_EQ(expected.rows[r].size(), actual.rows[r].size()) << "row " << r + 1;
        for (int c = 0; c < expected.rows[r].size(); ++c)
            EXPECT_TRUE(sameValue(expected.rows[r][c], actual.rows[r][c]))
                << "row " << r + 1 << ", column " << expected.fields.value(c).name.toStdString();
    }
}

} // namespace hvtest
