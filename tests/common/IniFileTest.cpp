#include "IniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using hv::IniFile;

TEST(IniFile, ReadsKeysWithoutRegardToCase)
{
    IniFile ini;
    ini.setText(QStringLiteral("; comment\n[Other]\nServerName=wrong\n[connect]\n  servername = db1:5433 \nEmpty=\nQuoted=\"a b\"\n"));
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("ServerName")).value_or(QString()), QStringLiteral("db1:5433"));
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("Empty")), std::optional<QString>(QString()));
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("Quoted")).value_or(QString()), QStringLiteral("a b"));
    EXPECT_FALSE(ini.value(QStringLiteral("Connect"), QStringLiteral("Missing")));
    EXPECT_FALSE(ini.value(QStringLiteral("Nowhere"), QStringLiteral("ServerName")));
}

TEST(IniFile, WritingChangesOnlyTheKey)
{
    const QString text = QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\nPassword=123\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini;
    ini.setText(text);
    ini.setValue(QStringLiteral("Connect"), QStringLiteral("password"), QStringLiteral("456"));
    EXPECT_EQ(ini.text(), QString(text).replace(QStringLiteral("Password=123"), QStringLiteral("Password=456")));
    EXPECT_TRUE(ini.removeKey(QStringLiteral("Connect"), QStringLiteral("Password")));
    EXPECT_EQ(ini.text(), QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\n\r\n[Other]\r\nA=1\r\n"));
    EXPECT_FALSE(ini.removeKey(QStringLiteral("Connect"), QStringLiteral("Password")));
    // A new key goes to the end of its section, before the blank line.
    ini.setValue(QStringLiteral("Connect"), QStringLiteral("Password"), QStringLiteral("789"));
    EXPECT_EQ(ini.text(), QStringLiteral("; keep me\r\n[Connect]\r\nServerName=(local)\r\nPassword=789\r\n\r\n[Other]\r\nA=1\r\n"));
    ini.setValue(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v"));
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
    EXPECT_EQ(back.value(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QString()), QStringLiteral("lading"));
    EXPECT_FALSE(back.load(dir.filePath(QStringLiteral("missing.ini"))));
}
