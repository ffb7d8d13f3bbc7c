/*
 * Tests the XML record-set format through writeRecordSet and readRecordSet on buffers, their file
 * variants, the streaming RecordSetReader and typedValue. Helpers write to and read from an
 * in-memory QBuffer, so each test can check the exact bytes written and compare what comes back
 * with expectSameRecordSet or sameValue. The cases cover round trips of every field type, fixed
 * spellings the writer must produce, files in the schema-plus-data layout with aliased column
 * names, and pending-change sections. They also cover malformed input with its error text, values
 * the writer refuses, throughput on 100000 rows, and the reader's memory use on runs of hundreds
 * of megabytes inside a forked child whose address space is capped.
 */
#include "RecordSet.h"
#include "RecordSetCompare.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cfloat>
#include <climits>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

using hv::Money;
using namespace hv::recordset;

namespace {

// Same as the row test's helper, except the name is read as UTF-8, which the non-ASCII column
// "Größe" below needs.
Field field(const char* name, FieldType type, int size = 0, int precision = 0, int scale = 0)
{
    Field f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.size = size;
    f.precision = precision;
    f.scale = scale;
    return f;
}

// Builds Money from its raw count. The cases below read 12.5 as raw 125000, so one raw unit is a
// ten-thousandth.
QVariant money(qint64 raw) { return QVariant::fromValue(Money::fromRaw(raw)); }
// A date and time in local time with milliseconds, the form the reader is expected to return for
// every date column.
QVariant stamp(int y, int mo, int d, int h, int mi, int s, int ms) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)); }
QVariant text(const char* utf8) { return QString::fromUtf8(utf8); }

// Writes into a fresh buffer and returns whatever bytes were written. If the writer reports an
// error, a non-fatal test failure is recorded, so the caller still gets the partial output.
QByteArray write(const RecordSet& rs)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_TRUE(writeRecordSet(rs, buffer, &error)) << error.toStdString();
    return buffer.data();
}

// Reads from a read-only buffer over the given bytes. Callers that only check success leave error
// at its default of nullptr.
std::optional<RecordSet> read(const QByteArray& xml, QString* error = nullptr)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readRecordSet(buffer, error);
}

// A record set with a column of every type and the values that break careless writers.
RecordSet everyType()
{
    // Id is non-nullable and auto-incrementing, so both schema flags take part in the round trip.
    RecordSet rs;
    Field id = field("Id", FieldType::Integer);
    id.nullable = false;
    id.autoIncrement = true;
    rs.fields = {
        id,
        field("Name", FieldType::Text, 40),
        field("Memo", FieldType::LongText),
        field("Small", FieldType::SmallInt),
        field("Tiny", FieldType::TinyInt),
        field("Big", FieldType::BigInt),
        field("Flag", FieldType::Bit),
        field("Amount", FieldType::Money),
        field("Rate", FieldType::Decimal, 0, 14, 2),
        field("Ratio", FieldType::Decimal, 0, 17, 5),
        field("Weight", FieldType::Float),
        field("Stamp", FieldType::DateTime),
        field("Pic", FieldType::Binary, 16),
        field("Doc", FieldType::LongBinary),
        field("Ship Date", FieldType::DateTime),   // not an XML name: written under an alias
        field("Größe", FieldType::Text, 10),       // not ASCII: alias too
        field("c14", FieldType::Text, 5),          // a real column named like the alias of "Ship Date"
        field("xmlCount", FieldType::Integer),     // names starting with "xml" are reserved
    };
    // Every byte value from 0 to 255, including NUL and bytes that are not valid UTF-8 on their
    // own.
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));
    // 70000 bytes, more than 65535, filled with a repeating pattern: each index is multiplied by
    // 7919 and only the low eight bits are kept.
    QByteArray bigBlob(70000, Qt::Uninitialized);
    for (int i = 0; i < bigBlob.size(); ++i)
        bigBlob[i] = static_cast<char>((i * 7919) & 0xff);

    // Row 1 holds characters XML must escape: quotes, ampersand, angle brackets, and CR LF and tab
    // inside attributes. It also holds the text ]]>, an &amp; that must stay literal text, a
    // four-byte UTF-8 character, padding blanks, the lowest 64-bit integer, the largest Money and
    // a date in 1753.
    rs.rows.push_back({1, text("O'Hare & \"Sons\" <Dock>\r\nLine 2\tZoë"),
                       text("  padded  \r\nCRLF\nLF\rCR ]]> &amp; \xF0\x9F\x9A\x9A emoji, Ünïcödé, \xE4\xB8\xAD\xE6\x96\x87  "),
                       -32768, 255, QVariant(qint64(LLONG_MIN)), true, money(LLONG_MAX), money(-1234567890123400),
                       text("-12345678901.23456"), 0.1 + 0.2, stamp(2011, 2, 17, 14, 5, 9, 43), allBytes, bigBlob,
                       stamp(1753, 1, 1, 0, 0, 0, 1), text("ÄÖÜß"), text("x"), INT_MIN});
    // Row 2 is NULL in every column but Id.
    QVariantList nulls(rs.fields.size());
    nulls[0] = 2;
    rs.rows.push_back(nulls);
    // Row 3 has empty text and blobs, the subnormal double 5e-324, the stamp 9999-12-31
    // 23:59:59.999 and whitespace-only text. Row 4 has a single NUL byte, 9007199254740993 (2^53 +
    // 1, which a double cannot hold exactly), a leap day and markup characters.
    rs.rows.push_back({3, text(""), text(""), 0, 0, QVariant(qint64(LLONG_MAX)), false, money(-LLONG_MAX), money(0), text("0"),
                       5e-324, stamp(9999, 12, 31, 23, 59, 59, 999), QByteArray(""), QByteArray(""),
                       stamp(2011, 2, 17, 0, 0, 0, 0), text(" "), text("\r\n"), INT_MAX});
    rs.rows.push_back({4, text("\t"), text("&#xD;"), 32767, 1, QVariant(qint64(9007199254740993LL)), true, money(-1), money(1),
                       text("0.00001"), -DBL_MAX, stamp(2000, 2, 29, 12, 0, 0, 500), QByteArray("\0", 1), QByteArray(1, '\xff'),
                       stamp(1999, 12, 31, 23, 59, 59, 0), text("<>"), text("'\""), 0});
    return rs;
}

} // namespace

TEST(RecordSetXml, EveryTypeRoundTripsExactly)
{
    const RecordSet original = everyType();
    const QByteArray xml = write(original);
    QString error;
    const auto back = read(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();
    hvtest::expectSameRecordSet(original, *back);

    // The file as ADO writes it: no XML declaration, UTF-8, aliases with the real name in rs:name,
    // line breaks inside values as character references.
    EXPECT_TRUE(xml.startsWith("<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\"")) << xml.left(80).toStdString();
    // The alias for column 14 would be c14, but a real column already has that name, so the writer
    // is expected to use c14_1 and keep the real name in rs:name.
    EXPECT_TRUE(xml.contains("name=\"c14_1\" rs:name=\"Ship Date\"")) << xml.toStdString().substr(0, 4000);
    EXPECT_TRUE(xml.contains("rs:name=\"Größe\""));
    // CR, LF and tab inside attribute values must be written as character references. XML
    // attribute normalisation would otherwise turn them into spaces on reading.
    EXPECT_TRUE(xml.contains("Name=\"O'Hare &amp; &quot;Sons&quot; &lt;Dock&gt;&#13;&#10;Line 2&#9;Zoë\""));
    // Bits are written as True and False, not as 1 and 0.
    EXPECT_TRUE(xml.contains("Flag=\"True\""));
    // Milliseconds are written only when non-zero. Here .043 keeps three digits, while the
    // midnight stamp of row 3 under c14_1 has no fraction at all.
    EXPECT_TRUE(xml.contains("Stamp=\"2011-02-17T14:05:09.043\""));
    EXPECT_TRUE(xml.contains("c14_1=\"2011-02-17T00:00:00\""));
}

TEST(RecordSetXml, DatesAreWrittenWithEveryDigit)
{
    const struct {
        QVariant value;
        const char* written;
    } cases[] = {
        {stamp(1, 1, 1, 0, 0, 0, 0), "0001-01-01T00:00:00"},
        {stamp(987, 6, 5, 4, 3, 2, 1), "0987-06-05T04:03:02.001"},
        {stamp(2011, 2, 17, 14, 5, 9, 40), "2011-02-17T14:05:09.040"},
        {stamp(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999"},
    };
    // Each stamp must be written with a four-digit year, two-digit fields and three-digit
    // milliseconds when present, then read back equal. For example, year 987 becomes 0987, and 40
    // ms becomes .040 rather than .04.
    for (const auto& c : cases) {
        RecordSet rs;
        rs.fields = {field("At", FieldType::DateTime)};
        rs.rows.push_back({c.value});
        const QByteArray xml = write(rs);
        EXPECT_TRUE(xml.contains(QByteArray("At=\"") + c.written + '"')) << c.written << "\n" << xml.toStdString();
        const auto back = read(xml);
        ASSERT_TRUE(back) << c.written;
        EXPECT_EQ(back->rows.at(0).at(0), c.value) << c.written;
    }
}

TEST(RecordSetXml, FileIsReplacedOnlyByACompleteWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bkup_Carriers.xml"));
    const RecordSet original = everyType();
    QString error;
    // The file variants must round-trip the same record set as the buffer variants do.
    ASSERT_TRUE(writeRecordSetFile(original, path, &error)) << error.toStdString();
    const auto back = readRecordSetFile(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    hvtest::expectSameRecordSet(original, *back);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Setting Small in the last row to 40000 makes the next write fail.
    RecordSet broken = original;
    broken.rows.back()[3] = 40000;   // beyond a small integer
    // After the failed write, the earlier file must be unchanged byte for byte and no other file
    // may remain in the directory.
    EXPECT_FALSE(writeRecordSetFile(broken, path, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Bkup_Carriers.xml")});

    // Reading a missing file fails, and the error names the file.
    EXPECT_FALSE(readRecordSetFile(dir.filePath(QStringLiteral("missing.xml")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.xml"))) << error.toStdString();
}

TEST(RecordSetXml, ReadsAFileAsAdoWritesIt)
{
    // Single quotes, tabs, provider attributes, a currency column, a column name with a blank under
    // an alias, booleans as True/False, dates without milliseconds, NULL as a missing attribute.
    const QByteArray xml = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
	xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
	xmlns:rs='urn:schemas-microsoft-com:rowset'
	xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'>
	<s:ElementType name='row' content='eltOnly' rs:updatable='true'>
		<s:AttributeType name='CarNo' rs:number='1' rs:writeunknown='true' rs:basetable='Carriers' rs:basecolumn='CarNo'
			 rs:keycolumn='true'>
			<s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='10' rs:maybenull='false'/>
		</s:AttributeType>
		<s:AttributeType name='CarName' rs:number='2' rs:nullable='true' rs:writeunknown='true' rs:basetable='Carriers'
			 rs:basecolumn='CarName'>
			<s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='40'/>
		</s:AttributeType>
		<s:AttributeType name='c2' rs:name='Ship Date' rs:number='3' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:scale='3' rs:precision='23'
			 rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarRate' rs:number='4' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarActive' rs:number='5' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='boolean' dt:maxLength='2' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarCount' rs:number='6' rs:writeunknown='true'>
			<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true' rs:maybenull='false'/>
		</s:AttributeType>
		<s:AttributeType name='DefNo' rs:number='7' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:scale='2' rs:precision='14'
			 rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarNotes' rs:number='8' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='string' dt:maxLength='1073741823' rs:long='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarLogo' rs:number='9' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='bin.hex' dt:maxLength='2147483647' rs:long='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarId' rs:number='10' rs:autoincrement='true' rs:writeunknown='true'>
			<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true' rs:maybenull='false'/>
		</s:AttributeType>
		<s:AttributeType name='CarLevel' rs:number='11' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='ui1' dt:maxLength='1' rs:precision='3' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarMiles' rs:number='12' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='float' dt:maxLength='8' rs:precision='15' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='CarStops' rs:number='13' rs:nullable='true' rs:writeunknown='true'>
			<s:datatype dt:type='i2' dt:maxLength='2' rs:precision='5' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:extends type='rs:rowbase'/>
	</s:ElementType>
</s:Schema>
<rs:data>
	<z:row CarNo='ABF' CarName='ABF Freight &amp; Co&apos;s' c2='2011-02-17T14:05:09' CarRate='12.5' CarActive='True'
		 CarCount='3' DefNo='1234.56' CarNotes='First line&#x0D;&#x0A;Second' CarLogo='00ff7F' CarId='1'
		 CarLevel='200' CarMiles='1234.5' CarStops='-3'/>
	<z:row CarNo='XPO' CarActive='False' CarCount='0' CarName='' CarId='2'/>
</rs:data>
</xml>
)";
    QString error;
    const auto rs = read(xml, &error);
    ASSERT_TRUE(rs) << error.toStdString();

    // Columns declared with rs:maybenull='false' are expected to be non-nullable. Columns declared
    // only with rs:nullable='true' keep the default.
    auto nonNull = [](Field f) { f.nullable = false; return f; };
    Field carId = nonNull(field("CarId", FieldType::Integer));
    carId.autoIncrement = true;
    // Types follow dt:type and rs:dbtype. Currency becomes Money, numeric with precision 14 and
    // scale 2 becomes Decimal, long string becomes LongText, long bin.hex becomes LongBinary, ui1
    // becomes TinyInt, i2 becomes SmallInt and float becomes Float. The aliased c2 takes the name
    // from its rs:name.
    const QList<Field> expectedFields = {
        nonNull(field("CarNo", FieldType::Text, 10)), field("CarName", FieldType::Text, 40), field("Ship Date", FieldType::DateTime),
        field("CarRate", FieldType::Money), field("CarActive", FieldType::Bit), nonNull(field("CarCount", FieldType::Integer)),
        field("DefNo", FieldType::Decimal, 0, 14, 2), field("CarNotes", FieldType::LongText), field("CarLogo", FieldType::LongBinary),
        carId, field("CarLevel", FieldType::TinyInt), field("CarMiles", FieldType::Float), field("CarStops", FieldType::SmallInt),
    };
    EXPECT_EQ(rs->fields, expectedFields);
    // Field lookup ignores case and knows only the real name, not the alias under which the value
    // was stored.
    EXPECT_EQ(rs->fieldIndex(u"ship date"), 2);
    EXPECT_EQ(rs->fieldIndex(u"c2"), -1);

    RecordSet expected;
    expected.fields = expectedFields;
    // CarRate 12.5 becomes Money raw 125000, and DefNo 1234.56 also comes back as Money, raw
    // 12345600. Hex 00ff7F decodes to three bytes with mixed-case digits, and &#x0D;&#x0A; becomes
    // CR LF.
    expected.rows.push_back({text("ABF"), text("ABF Freight & Co's"), stamp(2011, 2, 17, 14, 5, 9, 0), money(125000), true, 3,
                             money(12345600), text("First line\r\nSecond"), QByteArray("\x00\xff\x7f", 3), 1, 200, 1234.5, -3});
    // The second row lists its attributes in another order and omits most of them. Omitted
    // attributes read as NULL, while CarName='' reads as an empty string.
    QVariantList second(expectedFields.size());
    second[0] = text("XPO");
    second[1] = text("");
    second[4] = false;
    second[5] = 0;
    second[9] = 2;
    expected.rows.push_back(second);
    hvtest::expectSameRecordSet(expected, *rs);
}

TEST(RecordSetXml, AcceptsEverySpellingOfValuesThatTheFormatAllows)
{
    struct Case {
        const char* datatype;   // attributes of s:datatype
        const char* value;
        QVariant expected;
    };
    // Booleans also accept 1, 0 and -1. Fractions of a second round to the millisecond, so .9996
    // at 23:59:59 carries into the next day. A trailing Z is accepted and gives the same
    // wall-clock fields. Currency accepts exponents and values up to the largest Money. Numeric
    // with precision 14 and scale 2 gives Money, while precision 17 or 28 gives text with sign
    // kept and leading and trailing zeros dropped. An empty datatype reads as text.
    const Case cases[] = {
        {"dt:type='boolean'", "True", true},
        {"dt:type='boolean'", "False", false},
        {"dt:type='boolean'", "true", true},
        {"dt:type='boolean'", "false", false},
        {"dt:type='boolean'", "1", true},
        {"dt:type='boolean'", "0", false},
        {"dt:type='boolean'", "-1", true},
        {"dt:type='dateTime'", "2011-02-17T14:05:09", stamp(2011, 2, 17, 14, 5, 9, 0)},
        {"dt:type='dateTime'", "2011-02-17T14:05:09.5", stamp(2011, 2, 17, 14, 5, 9, 500)},
        {"dt:type='dateTime'", "2011-02-17T14:05:09.043", stamp(2011, 2, 17, 14, 5, 9, 43)},
        {"dt:type='dateTime'", "2011-02-17T14:05:09.043333333", stamp(2011, 2, 17, 14, 5, 9, 43)},
        {"dt:type='dateTime'", "2011-02-17T23:59:59.9996", stamp(2011, 2, 18, 0, 0, 0, 0)},
        {"dt:type='dateTime'", "2011-02-17 14:05:09", stamp(2011, 2, 17, 14, 5, 9, 0)},
        {"dt:type='dateTime'", "2011-02-17T14:05", stamp(2011, 2, 17, 14, 5, 0, 0)},
        {"dt:type='dateTime'", "2008-01-25T13:04:00Z", stamp(2008, 1, 25, 13, 4, 0, 0)},
        {"dt:type='date'", "2011-02-17", stamp(2011, 2, 17, 0, 0, 0, 0)},
        {"dt:type='number' rs:dbtype='currency'", "12.5", money(125000)},
        {"dt:type='number' rs:dbtype='currency'", "-0.0001", money(-1)},
        {"dt:type='number' rs:dbtype='currency'", "12.50000", money(125000)},
        {"dt:type='number' rs:dbtype='currency'", "1E3", money(10000000)},
        {"dt:type='number' rs:dbtype='currency'", "922337203685477.5807", money(LLONG_MAX)},
        {"dt:type='fixed.14.4'", "3.25", money(32500)},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='17' rs:scale='5'", "-00012.3400", text("-12.34")},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='17' rs:scale='5'", "1.5e-3", text("0.0015")},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='14' rs:scale='2'", "-.5", money(-5000)},
        {"dt:type='number' rs:dbtype='decimal' rs:precision='28' rs:scale='2'", "12345678901234567890.12", text("12345678901234567890.12")},
        {"dt:type='int'", "+7", 7},
        {"dt:type='i4'", "-2147483648", INT_MIN},
        {"dt:type='i8'", "-9223372036854775808", QVariant(qint64(LLONG_MIN))},
        {"dt:type='ui4'", "4294967295", QVariant(qint64(4294967295LL))},
        {"dt:type='r8'", "3.1415926535897931", 3.141592653589793},
        {"dt:type='r4'", "-1.5E+20", -1.5e20},
        {"dt:type='bin.hex'", "00FFa0", QVariant(QByteArray("\x00\xff\xa0", 3))},
        {"dt:type='bin.base64'", "AAH/", QVariant(QByteArray("\x00\x01\xff", 3))},
        {"dt:type='uuid'", "{8AC68D3D-8A09-4403-8860-D0E494BBE894}", text("{8AC68D3D-8A09-4403-8860-D0E494BBE894}")},
        {"", "no type is text", text("no type is text")},
    };
    for (const Case& c : cases) {
        // Wraps each case's datatype attributes and value in a minimal file with one column V and
        // one row.
        const QByteArray xml = QByteArray("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                                          "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                                          "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                                          "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                                          "<s:AttributeType name='V' rs:number='1'><s:datatype ")
                               + c.datatype + "/></s:AttributeType></s:ElementType></s:Schema><rs:data><z:row V='" + c.value
                               + "'/></rs:data></xml>";
        QString error;
        const auto rs = read(xml, &error);
        ASSERT_TRUE(rs) << c.datatype << " " << c.value << ": " << error.toStdString();
        ASSERT_EQ(rs->rows.size(), 1u);
        EXPECT_TRUE(hvtest::sameValue(c.expected, rs->rows[0][0])) << c.datatype << " " << c.value;
    }
}

TEST(RecordSetXml, PendingChangesCountWithTheirCurrentValues)
{
    const QByteArray xml = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
 xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly' rs:updatable='true'>
 <s:AttributeType name='K'><s:datatype dt:type='int'/></s:AttributeType>
</s:ElementType></s:Schema>
<rs:data>
 <z:row K='1'/>
 <rs:update><rs:original><z:row K='2'/></rs:original><z:row K='20'/></rs:update>
 <rs:insert><z:row K='3'/><z:row K='4'/></rs:insert>
 <rs:delete><z:row K='5'/></rs:delete>
</rs:data></xml>)";
    QString error;
    const auto rs = read(xml, &error);
    ASSERT_TRUE(rs) << error.toStdString();
    QList<int> keys;
    for (const auto& row : rs->rows)
        keys.append(row[0].toInt());
    // The updated row counts with its new value 20, not its original 2. Both inserted rows count,
    // the deleted row 5 does not, and rows keep the order of the file.
    EXPECT_EQ(keys, (QList<int>{1, 20, 3, 4}));
}

TEST(RecordSetXml, MalformedFilesAreRefusedWithAClearError)
{
    const QByteArray head = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                            "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                            "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n";
    // A schema with an int column Id and a column V carrying the given datatype attributes, one
    // declaration per line.
    auto schema = [](const char* datatype) {
        return QByteArray("<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
                          "<s:AttributeType name='Id' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>\n"
                          "<s:AttributeType name='V' rs:number='2'><s:datatype ")
               + datatype + "/></s:AttributeType>\n</s:ElementType></s:Schema>\n";
    };
    auto file = [&](const char* datatype, const char* row) {
        return head + schema(datatype) + "<rs:data>\n<z:row Id='1'/>\n" + row + "\n</rs:data>\n</xml>\n";
    };
    // A well-formed file, used as the source of the truncated case and as the final positive
    // check.
    const QByteArray good = file("dt:type='string'", "<z:row Id='2'/>");
    struct Case {
        const char* what;
        QByteArray xml;
        const char* expected;   // part of the error text
    };
    // Each case gives text that the error must contain. For example, 9223372036854775808 is one
    // past the largest 64-bit integer. Likewise, 922337203685478 exceeds the largest Money,
    // 922337203685477.5807, and 123.45 needs five digits where precision 4 allows four.
    const Case cases[] = {
        {"empty file", "", "no XML element"},
        {"not XML", "Carrier;Name\nABF;ABF Freight\n", "not well-formed XML"},
        {"cut short", good.left(good.size() - 30), "not well-formed XML"},
        {"no schema", head + "<rs:data><z:row Id='1'/></rs:data></xml>", "before any record-set schema"},
        {"no schema, no data", head + "</xml>", "no record-set schema"},
        {"no data section", head + schema("dt:type='string'") + "</xml>", "no data section"},
        {"no columns", head + "<s:Schema id='RowsetSchema'><s:ElementType name='row'/></s:Schema><rs:data/></xml>", "declares no columns"},
        {"column twice", head + "<s:Schema id='RowsetSchema'><s:ElementType name='row'><s:AttributeType name='A'/><s:AttributeType name='A'/>"
                                "</s:ElementType></s:Schema><rs:data/></xml>", "declares the column \"A\" twice"},
        {"unsupported type", file("dt:type='idispatch'", ""), "\"idispatch\", which is not supported"},
        {"value not in schema", file("dt:type='string'", "<z:row Id='2' Extra='x'/>"), "value for \"Extra\", which the schema does not declare"},
        {"bad whole number", file("dt:type='string'", "<z:row Id='12a'/>"), "\"12a\": not a whole number"},
        {"i2 out of range", file("dt:type='i2'", "<z:row Id='2' V='40000'/>"), "not a whole number from -32768 to 32767"},
        {"i8 overflow", file("dt:type='i8'", "<z:row Id='2' V='9223372036854775808'/>"), "not a 64-bit whole number"},
        {"bad date", file("dt:type='dateTime'", "<z:row Id='2' V='2011-02-30T00:00:00'/>"), "not a date and time"},
        {"foreign date", file("dt:type='dateTime'", "<z:row Id='2' V='02/17/2011'/>"), "not a date and time"},
        {"date with zone", file("dt:type='dateTime'", "<z:row Id='2' V='2011-02-17T10:00:00+02:00'/>"), "not a date and time"},
        {"odd hex", file("dt:type='bin.hex'", "<z:row Id='2' V='abc'/>"), "hexadecimal"},
        {"not hex", file("dt:type='bin.hex'", "<z:row Id='2' V='zz'/>"), "hexadecimal"},
        {"bad bit", file("dt:type='boolean'", "<z:row Id='2' V='yes'/>"), "not a bit"},
        {"bad amount", file("dt:type='number' rs:dbtype='currency'", "<z:row Id='2' V='12,50'/>"), "not a number"},
        {"five decimals of money", file("dt:type='number' rs:dbtype='currency'", "<z:row Id='2' V='0.00001'/>"), "more than four decimals"},
        {"money too large", file("dt:type='number' rs:dbtype='currency'", "<z:row Id='2' V='922337203685478'/>"), "out of the column's range"},
        {"decimal over precision", file("dt:type='number' rs:dbtype='numeric' rs:precision='4' rs:scale='2'", "<z:row Id='2' V='123.45'/>"),
         "out of the column's range"},
        {"not a finite float", file("dt:type='float'", "<z:row Id='2' V='NaN'/>"), "not a finite number"},
        {"bad schema number", head + "<s:Schema id='RowsetSchema'><s:ElementType name='row'><s:AttributeType name='A' rs:number='one'/>"
                                     "</s:ElementType></s:Schema><rs:data/></xml>", "invalid rs:number \"one\""},
        {"foreign element in data", file("dt:type='string'", "<tr><td>1</td></tr>"), "unexpected element <tr>"},
    };
    for (const Case& c : cases) {
        QString error;
        const auto rs = read(c.xml, &error);
        EXPECT_FALSE(rs) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.what << ": " << error.toStdString();
    }
    // Errors in rows name the line of the row.
    QString error;
    EXPECT_FALSE(read(file("dt:type='boolean'", "<z:row Id='2' V='yes'/>"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Line 8: the column \"V\" has the value \"yes\""))) << error.toStdString();
    // The good file itself reads.
    EXPECT_TRUE(read(good, &error)) << error.toStdString();
}

TEST(RecordSetXml, WriterRefusesValuesItCannotStore)
{
    RecordSet rs;
    rs.fields = {field("Name", FieldType::Text, 10), field("Qty", FieldType::SmallInt), field("Pic", FieldType::Binary),
                 field("Stamp", FieldType::DateTime)};
    struct Case {
        const char* what;
        QVariantList row;
        const char* expected;
    };
    // Each copy gets a valid first row and then the bad one, so every error must name row 2,
    // counting from 1. The text case is one character over kLongestValue. The last case has three
    // values for four fields.
    const Case cases[] = {
        {"text longer than a file holds", {QString(kLongestValue + 1, u'x'), 1, QVariant(), QVariant()}, "longer than 16777216 characters"},
        {"small integer too large", {QVariant(), 40000, QVariant(), QVariant()}, "\"40000\" is not a whole number from -32768 to 32767"},
        {"text for a number", {QVariant(), QStringLiteral("many"), QVariant(), QVariant()}, "\"many\" is not a whole number"},
        {"text for bytes", {QVariant(), QVariant(), QStringLiteral("00ff"), QVariant()}, "is not binary"},
        {"invalid date", {QVariant(), QVariant(), QVariant(), QDateTime(QDate(2011, 2, 30), QTime(0, 0))}, "is not a date and time"},
        {"missing value", {QVariant(), QVariant(), QVariant()}, "3 values for 4 columns"},
    };
    for (const Case& c : cases) {
        RecordSet bad = rs;
        bad.rows.push_back({QStringLiteral("ok"), 1, QByteArray("x"), QDateTime(QDate(2011, 2, 17), QTime(0, 0))});
        bad.rows.push_back(c.row);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_FALSE(writeRecordSet(bad, buffer, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Row 2"))) << c.what << ": " << error.toStdString();
    }
}

TEST(RecordSetXml, ValuesOfDatabaseFormsBecomeTypedValues)
{
    struct Case {
        Field field;
        QVariant raw;
        QVariant expected;
    };
    // Raw values in the forms a database driver may return. A UTC stamp keeps its clock fields.
    // The double 12.35 becomes Money raw 123500 and the integer 7 becomes raw 70000. The double
    // 3.0 becomes the integer 3. A typed null string stays null, while an empty string or empty
    // byte array becomes an empty value.
    const Case cases[] = {
        {field("D", FieldType::DateTime), QStringLiteral("2011-02-17 14:05:09.043"), stamp(2011, 2, 17, 14, 5, 9, 43)},
        {field("D", FieldType::DateTime), QDate(2011, 2, 17), stamp(2011, 2, 17, 0, 0, 0, 0)},
        {field("D", FieldType::DateTime), QDateTime(QDate(2011, 2, 17), QTime(14, 5, 9, 43), Qt::UTC), stamp(2011, 2, 17, 14, 5, 9, 43)},
        {field("M", FieldType::Money), 12.35, money(123500)},
        {field("M", FieldType::Money), QStringLiteral("12.3500"), money(123500)},
        {field("M", FieldType::Money), QVariant(qint64(7)), money(70000)},
        {field("R", FieldType::Decimal, 0, 17, 5), 12.34567, text("12.34567")},
        {field("R", FieldType::Decimal, 0, 17, 5), QStringLiteral("12.34560"), text("12.3456")},
        {field("R", FieldType::Decimal, 0, 14, 2), QStringLiteral("1234.50"), money(12345000)},
        {field("B", FieldType::Bit), QVariant(qint64(1)), true},
        {field("B", FieldType::Bit), 0, false},
        {field("B", FieldType::Bit), QStringLiteral("True"), true},
        {field("I", FieldType::TinyInt), QVariant(qint64(255)), 255},
        {field("I", FieldType::BigInt), QStringLiteral("9007199254740993"), QVariant(qint64(9007199254740993LL))},
        {field("I", FieldType::Integer), 3.0, 3},
        {field("T", FieldType::Text), QVariant(QString()), text("")},
        {field("T", FieldType::Text), QVariant(QMetaType(QMetaType::QString)), QVariant()},
        {field("P", FieldType::LongBinary), QVariant(QByteArray()), QVariant(QByteArray(""))},
    };
    for (const Case& c : cases) {
        QString why;
        const auto v = typedValue(c.field, c.raw, &why);
        ASSERT_TRUE(v) << c.field.name.toStdString() << " " << hvtest::describe(c.raw) << ": " << why.toStdString();
        EXPECT_TRUE(hvtest::sameValue(c.expected, *v)) << c.field.name.toStdString() << " " << hvtest::describe(c.raw);
    }
    // Each of these is refused: 3.5 is not whole, -1 does not fit TinyInt, 1e30 overflows Money,
    // "garbage" is no date, and infinity is not a finite Float.
    QString why;
    EXPECT_FALSE(typedValue(field("I", FieldType::Integer), 3.5, &why));
    EXPECT_FALSE(typedValue(field("I", FieldType::TinyInt), -1, &why));
    EXPECT_FALSE(typedValue(field("M", FieldType::Money), QStringLiteral("1e30"), &why));
    EXPECT_FALSE(typedValue(field("D", FieldType::DateTime), QStringLiteral("garbage"), &why));
    EXPECT_FALSE(typedValue(field("F", FieldType::Float), qInf(), &why));
}

TEST(RecordSetXml, LargeRecordSetsStream)
{
    RecordSet rs;
    rs.fields = {field("Id", FieldType::Integer), field("Name", FieldType::Text, 40), field("Amount", FieldType::Money),
                 field("Stamp", FieldType::DateTime), field("Flag", FieldType::Bit), field("Note", FieldType::LongText)};
    // 100000 rows in which every tenth memo is NULL. The timed span covers both writing and
    // reading.
    const int count = 100000;
    rs.rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rs.rows.push_back({i, QStringLiteral("Consignee %1").arg(i), money(qint64(i) * 12345),
                           stamp(2011, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000), i % 2 == 0,
                           i % 10 == 0 ? QVariant() : QVariant(QStringLiteral("line one\r\nline two"))});
    QElapsedTimer timer;
    timer.start();
    const QByteArray xml = write(rs);
    QString error;
    const auto back = read(xml, &error);
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->rows.size(), static_cast<size_t>(count));
    // Spot checks at the first rows, one in the middle and the last row.
    for (int i : {0, 1, 4999, 99999})
        for (int c = 0; c < rs.fields.size(); ++c)
            EXPECT_TRUE(hvtest::sameValue(rs.rows[i][c], back->rows[i][c])) << "row " << i << " column " << c;
    // Linear work takes well under two seconds here; quadratic work would take minutes.
    EXPECT_LT(elapsed, 15000) << "writing and reading " << count << " rows took " << elapsed << " ms";
}

TEST(RecordSetXml, TextThatXmlCannotCarryComesBackExactlyAndOrdinaryRowsAreWrittenAsBefore)
{
    RecordSet rs;
    rs.fields = {field("Id", FieldType::Integer), field("Name", FieldType::Text, 8), field("Memo", FieldType::LongText)};
    // Every code unit below 0x20, then DEL, U+FFFE, U+FFFF and the unpaired surrogate halves D800
    // and DC00, each in a row of its own.
    QList<char16_t> units;
    for (char16_t u = 0; u < 0x20; ++u)
        units << u;
    units << 0x7F << 0xFFFE << 0xFFFF << 0xD800 << 0xDC00;
    for (int i = 0; i < units.size(); ++i) {
        const QString one(QChar(units[i]));
        // The unit alone, between a backslash and text that looks like an escape, and in a memo.
        rs.rows.push_back({i, one, QStringLiteral("\\") + one + QStringLiteral("\\u0041\\\\")});
    }
    rs.rows.push_back({1000, QStringLiteral("C:\\x"), QStringLiteral("\\u0001 as typed")});   // no character to escape
    const QByteArray xml = write(rs);
    QString error;
    const auto back = read(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->rows.size(), rs.rows.size());
    for (size_t r = 0; r < rs.rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back->rows[r][c], rs.rows[r][c]) << "row " << r << " column " << c;

    // Any XML reader takes the file.
    QXmlStreamReader plain(xml);
    while (!plain.atEnd())
        plain.readNext();
    EXPECT_FALSE(plain.hasError()) << plain.errorString().toStdString();

    // A row without such text is written as before: no mark, backslashes as they are.
    RecordSet ordinary;
    ordinary.fields = rs.fields;
    ordinary.rows = {rs.rows.back()};
    const QByteArray before = write(ordinary);
    // A file without such values must carry no escaping mark, and its row must be the plain form
    // with backslashes untouched.
    EXPECT_FALSE(before.contains("urn:halvern")) << before.toStdString();
    EXPECT_TRUE(before.contains(R"(<z:row Id="1000" Name="C:\x" Memo="\u0001 as typed"/>)")) << before.toStdString();
    // The escaped file ends with the same bytes for that row, so the mark applies to each row
    // rather than to the whole file.
    EXPECT_TRUE(xml.endsWith(before.mid(before.indexOf("<z:row"))));

    // A marked value that is not of the escaped form is refused with its column.
    QByteArray forged = before;
    forged.replace(R"(Memo="\u0001 as typed"/>)", R"(Memo="\u00" xmlns:hv="urn:halvern:recordset:escaped" hv:escaped="Memo"/>)");
    EXPECT_FALSE(read(forged, &error));
    EXPECT_TRUE(error.contains("\"Memo\"")) << error.toStdString();
}

namespace {

// A file of any length made on the fly: head, `count` bytes `fill`, tail.
class GeneratedFile final : public QIODevice {
public:
    // Opens itself read-only at construction, so a reader can use the device as soon as it exists.
    GeneratedFile(QByteArray head, qint64 count, char fill, QByteArray tail)
        : head_(std::move(head)), tail_(std::move(tail)), count_(count), fill_(fill)
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential, so a reader cannot seek and has to stream.
    bool isSequential() const override { return true; }
    // Both atEnd and bytesAvailable count the bytes QIODevice has already buffered on top of those
    // readData has yet to produce.
    bool atEnd() const override { return pos_ >= size() && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override { return size() - pos_ + QIODevice::bytesAvailable(); }

protected:
    // The total size is head plus count fill bytes plus tail. The count can be hundreds of
    // megabytes without that memory ever being allocated.
    qint64 size() const override { return head_.size() + count_ + tail_.size(); }
    // pos_ is the offset of the next byte across all three parts. Head and tail are copied byte by
    // byte, and the fill as one memset clipped to the room left. For example, with a 100-byte
    // head, pos_ at 100 and max 4096, all 4096 bytes come from the fill.
    qint64 readData(char* data, qint64 max) override
    {
        qint64 n = 0;
        while (n < max && pos_ < size()) {
            if (pos_ < head_.size()) {
                data[n++] = head_[pos_++];
            } else if (pos_ < head_.size() + count_) {
                const qint64 run = std::min(max - n, head_.size() + count_ - pos_);
                std::memset(data + n, fill_, static_cast<size_t>(run));
                n += run;
                pos_ += run;
            } else {
                // Offset into tail, found by subtracting the head and fill lengths from pos_.
                data[n++] = tail_[pos_++ - head_.size() - count_];
            }
        }
        return n;
    }
    // Writing is refused by returning -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_, tail_;
    qint64 count_;
    char fill_;
    qint64 pos_ = 0;
};

} // namespace

TEST(RecordSetXml, ReadingTakesBoundedMemoryWhateverTheBlanksAndValueLengths)
{
    RecordSet rs;
    rs.fields = {field("Id", FieldType::Integer), field("Name", FieldType::Text, 40), field("Memo", FieldType::LongText)};
    rs.rows = {{1, QStringLiteral("first"), QStringLiteral("m")}, {2, QStringLiteral("second"), QVariant()}};
    const QByteArray xml = write(rs);
    // Offset of the second row, where each case splices in its generated run.
    const qsizetype second = xml.indexOf("<z:row Id=\"2\"");
    ASSERT_GT(second, 0);
    // A 300 MB run, more than the 200 MB the child may add to its address space.
    const qint64 big = 300LL * 1024 * 1024;
    // Blanks or line breaks between rows must be skipped and both rows read. A long run inside a
    // value, inside a comment or as text between rows must instead stop with an error that begins
    // with a line number.
    struct Case {
        const char* what;
        QByteArray head;
        char fill;
        QByteArray tail;
        const char* error;   // empty: read in full
    } cases[] = {
        {"blanks between rows", xml.left(second), ' ', xml.mid(second), ""},
        {"line breaks between rows", xml.left(second), '\n', xml.mid(second), ""},
        {"a value longer than its column", xml.left(second) + "<z:row Id=\"2\" Name=\"", 'x', "\"/></rs:data></xml>", "longer than"},
        {"a memo longer than a file holds", xml.left(second) + "<z:row Id=\"2\" Memo=\"", 'x', "\"/></rs:data></xml>", "longer than"},
        {"a long comment", xml.left(second) + "<!--", 'x', "-->" + xml.mid(second), "comment"},
        {"text between rows", xml.left(second), 'x', xml.mid(second), "text between"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In a child whose address space may grow by 200 MB only: a reader that holds the run
        // whole runs out of memory and the child dies.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The first field of /proc/self/statm is the current virtual size in pages. The limit
            // is that size plus 200 MB, set as both the soft and hard RLIMIT_AS.
            QFile statm(QStringLiteral("/proc/self/statm"));
            statm.open(QIODevice::ReadOnly);
            const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
            const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + 200LL * 1024 * 1024);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_AS, &lim);
            GeneratedFile file(c.head, big, c.fill, c.tail);
            // Reads row by row and counts rows until next returns false. The outcome is then
            // judged from error().
            RecordSetReader reader(file);
            QVariantList row;
            int rows = 0;
            if (reader.open())
                while (reader.next(row))
                    ++rows;
            // With an expected fragment, the error must contain it and start with Line. Otherwise
            // there must be no error, exactly two rows, and a last row with Id 2.
            const bool ok = *c.error ? reader.error().contains(QString::fromLatin1(c.error)) && reader.error().startsWith(u"Line ")
                                     : reader.error().isEmpty() && rows == 2 && row.value(0) == QVariant(2);
            if (!ok)
                std::fprintf(stderr, "rows %d, error: %s\n", rows, qPrintable(reader.error()));
            // _exit skips the gtest and static teardown of the forked child, and the exit code
            // carries the result to the parent.
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        // The parent passes only if the child exited normally with code 0. A child that dies
        // instead, for example from running out of memory, fails here.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}
