/*
 * Tests for hv::IniFile, a settings-file reader and writer whose section and key lookups ignore
 * case. Text is parsed with setText or load and written back with text or save. The tests check
 * that value returns std::optional, with an empty value kept apart from a missing key, and that
 * edits rewrite only the touched line and keep every other byte. They also cover refusing paths
 * that are not plain files or are too large, and keeping the file's encoding and line ends on
 * save.
 */
#include "IniFile.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using hv::IniFile;

TEST(IniFile, ReadsKeysWithoutRegardToCase)
{
    IniFile ini;
    // The same key under [Other] shows that lookup is bound to the section. The spaces around key
    // and value are trimmed, and the quotes around a value are removed.
    ini.setText(QStringLiteral("; comment\n[Other]\nServerName=wrong\n[connect]\n  servername = db1:5433 \nEmpty=\nQuoted=\"a b\"\n"));
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("ServerName")).value_or(QString()), QStringLiteral("db1:5433"));
    // An empty value is a present, empty string, unlike the missing key below, which gives an
    // empty optional.
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("Empty")), std::optional<QString>(QString()));
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("Quoted")).value_or(QString()), QStringLiteral("a b"));
    EXPECT_FALSE(ini.value(QStringLiteral("Connect"), QStringLiteral("Missing")));
    EXPECT_FALSE(ini.value(QStringLiteral("Nowhere"), QStringLiteral("ServerName")));
}

TEST(IniFile, WritingChangesOnlyTheKey)
{
    // The text has CRLF ends, a comment and a blank line. Each expectation compares the whole
    // text, so any reformatting of the untouched lines would fail.
    const QString text = QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\nPassword=123\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini;
    ini.setText(text);
    // The key is given in lower case yet matches Password. Only the value changes; the stored
    // spelling of the key stays as written.
    ini.setValue(QStringLiteral("Connect"), QStringLiteral("password"), QStringLiteral("456"));
    EXPECT_EQ(ini.text(), QString(text).replace(QStringLiteral("Password=123"), QStringLiteral("Password=456")));
    EXPECT_TRUE(ini.removeKey(QStringLiteral("Connect"), QStringLiteral("Password")));
    EXPECT_EQ(ini.text(), QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\n\r\n[Other]\r\nA=1\r\n"));
    // A second removal finds no key and returns false.
    EXPECT_FALSE(ini.removeKey(QStringLiteral("Connect"), QStringLiteral("Password")));
    // A new key goes to the end of its section, before the blank line.
    ini.setValue(QStringLiteral("Connect"), QStringLiteral("Password"), QStringLiteral("789"));
    EXPECT_EQ(ini.text(), QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\nPassword=789\r\n\r\n[Other]\r\nA=1\r\n"));
    ini.setValue(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v"));
    // A section that does not exist yet is appended after a blank line, using the CRLF ends the
    // text already has.
    EXPECT_TRUE(ini.text().endsWith(QStringLiteral("A=1\r\n\r\n[New]\r\nK=v\r\n")));
}

TEST(IniFile, SavesAndLoads)
{
    QTemporaryDir dir;
    IniFile ini;
    ini.setValue(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QStringLiteral("lading"));
    ASSERT_TRUE(ini.save(dir.filePath(QStringLiteral("a.ini"))));
    IniFile back;
    ASSERT_TRUE(back.load(dir.filePath(QStringLiteral("a.ini"))));
    // The three-argument value returns its last argument when the key is absent and the string
    // itself when it is present.
    EXPECT_EQ(back.value(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QString()), QStringLiteral("lading"));
    // Loading a path where no file exists fails.
    EXPECT_FALSE(back.load(dir.filePath(QStringLiteral("missing.ini"))));
}

// A settings file is found by its name in a folder: whatever else stands at that name is refused
// at once, never waited for, and so is a file far larger than any settings file.
TEST(IniFile, RefusesWhatIsNoPlainFileOfASettingsFilesSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HalvernConnect.ini"));
    hvtest::FifoUnblocker unblocker(dir.path());
    // Each kind in turn replaces whatever stands at the same path.
    for (const hvtest::FileKind kind : hvtest::kNotPlainFiles) {
        SCOPED_TRACE(hvtest::kindName(kind));
        ASSERT_TRUE(hvtest::makeFileOfKind(path, kind));
        QElapsedTimer took;
        took.start();
        IniFile ini;
        EXPECT_FALSE(ini.load(path));
        // A bound of two seconds on each load checks that it fails at once rather than blocking.
        EXPECT_LT(took.elapsed(), 2000);
    }
    // The path is cleared first so the sparse file replaces the last kind made in the loop.
    ASSERT_TRUE(hvtest::makeFileOfKind(path, hvtest::FileKind::Missing));
    // One byte past kMostBytes, starting with a valid section header, so only the size can cause
    // the refusal.
    ASSERT_TRUE(hvtest::writeSparseFile(path, IniFile::kMostBytes + 1, "[Connect]\r\n"));
    IniFile ini;
    EXPECT_FALSE(ini.load(path));
}

namespace {

// Builds the bytes of a file saved in the named encoding, with its byte-order mark where the name
// asks for one. Each UTF-16 code unit becomes two bytes, low byte first for little-endian: 'A'
// gives 41 00 in utf16le and 00 41 in utf16be. Any other name, "latin1" included, falls through to
// toLatin1.
QByteArray encodeAs(const QString& text, const char* encoding)
{
    const QByteArray e(encoding);
    if (e == "utf8-bom")
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (e == "utf16le" || e == "utf16be") {
        const bool little = e == "utf16le";
        QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            const char hi = static_cast<char>(c.unicode() >> 8);
            out.append(little ? lo : hi);
            out.append(little ? hi : lo);
        }
        return out;
    }
    return text.toLatin1();
}

} // namespace

// A settings file saved by an editor with a byte-order mark, or with other line ends, is read as
// any other, and a change is written back in the same encoding and with the same line ends.
TEST(IniFile, ReadsEveryEncodingAndLineEndAndWritesThemBack)
{
    const char* encodings[] = {"latin1", "utf8-bom", "utf16le", "utf16be"};
    const char* lineEnds[] = {"\r\n", "\n", "\r"};
    QTemporaryDir dir;
    for (const char* encoding : encodings) {
        for (const char* eol : lineEnds) {
            const QString e = QString::fromLatin1(eol);
            const QString body = QStringLiteral("; note") + e + QStringLiteral("[Connect]") + e + QStringLiteral("ServerName=db1") + e
                                 + QStringLiteral("DatabaseName=Ship") + e;
            const QString path = dir.filePath(QStringLiteral("c.ini"));
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(encodeAs(body, encoding));
            }
            // Labels each failure with the encoding and the line-end kind, such as "utf16be CR".
            const std::string what = std::string(encoding) + (e == QStringLiteral("\r") ? " CR" : e == QStringLiteral("\n") ? " LF" : " CRLF");
            IniFile ini;
            ASSERT_TRUE(ini.load(path)) << what;
            EXPECT_TRUE(ini.hasSection(QStringLiteral("connect"))) << what;
            EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("ServerName"), QString()), QStringLiteral("db1")) << what;
            EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QString()), QStringLiteral("Ship")) << what;
            ini.setValue(QStringLiteral("Connect"), QStringLiteral("ServerName"), QStringLiteral("db2"));
            ASSERT_TRUE(ini.save(path)) << what;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Compares raw bytes, so the byte-order mark, the code-unit order and every line end
            // must all survive the edit.
            EXPECT_EQ(f.readAll(), encodeAs(QString(body).replace(QStringLiteral("db1"), QStringLiteral("db2")), encoding)) << what;
        }
    }
}
