// The password zip archive: what it writes opens in other zip tools, a wrong password is told
// apart from a damaged archive, and a failed write leaves the old archive as it was.
#include "Archive.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hv::archive;

namespace {

// One password serves both writer and reader here, and it is also passed on the command line to
// the unzip and python3 runs below.
const QString kPassword = QStringLiteral("coiro4hfuwf1rovody6jjpc7fiml2uxns2ykeeknqh1");

// A file that cannot be opened reads as empty bytes, so it compares equal to an empty expected
// content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT inside this void helper ends only the helper; the calling test carries on after a
// failed write.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Some text that compresses and some random bytes that do not.
QByteArray sample(int kib)
{
    // The result is kib * 8 lines of repeated text followed by kib * 256 random bytes; sample(4),
    // for example, gives 32 text lines and then 1024 noise bytes.
    QByteArray b;
    for (int i = 0; i < kib * 8; ++i)
        b += QByteArray("<z:row LaNo=\"") + QByteArray::number(i) + "\" LaConsNo=\"A&amp;B\"/>\n";
    QByteArray noise(kib * 256, '\0');
    // The fixed seed makes the noise the same on every run, so any failure can be repeated.
    QRandomGenerator rng(7);
    for (auto& c : noise)
        c = char(rng.bounded(256));
    return b + noise;
}

class ArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Each entry's bytes are first written to a source file, because addFile takes a path; close
    // is what turns the added files into the archive.
    void makeArchive(const QString& zip, const QString& password, const std::vector<std::pair<QString, QByteArray>>& entries)
    {
        ZipWriter w;
        ASSERT_TRUE(w.open(zip, password).ok);
        int n = 0;
        for (const auto& [name, bytes] : entries) {
            // Each entry gets its own numbered source file, because close still reads the source
            // files. Reusing one name would leave only the last entry's bytes for every entry.
            const QString file = path(QStringLiteral("src%1").arg(n++));
            writeFile(file, bytes);
            ASSERT_TRUE(w.addFile(name, file).ok);
        }
        ASSERT_TRUE(w.close().ok);
    }
};

TEST_F(ArchiveTest, WritesEncryptedEntriesThatReadBackExactly)
{
    // The second entry is empty, so a zero-length entry must also round-trip.
    const QByteArray a = sample(64), b = QByteArray("");
    makeArchive(path("lading.zip"), kPassword, {{"Bkup01020304050607080_Lading.xml", a}, {"Bkup01020304050607080_Path.xml", b}});
    ZipReader r;
    ASSERT_TRUE(r.open(path("lading.zip"), kPassword).ok);
    EXPECT_EQ(r.entryNames(), (QStringList{"Bkup01020304050607080_Lading.xml", "Bkup01020304050607080_Path.xml"}));
    EXPECT_EQ(r.entrySize(0), a.size());
    // last stays 0 unless the progress callback runs, so this checks that the final report is
    // exactly 1.0.
    double last = 0;
    ASSERT_TRUE(r.extract(0, path("out0"), [&](double d) { last = d; }).ok);
    EXPECT_DOUBLE_EQ(last, 1.0);
    ASSERT_TRUE(r.extract(1, path("out1")).ok);
    EXPECT_EQ(readAll(path("out0")), a);
    EXPECT_EQ(readAll(path("out1")), b);
    // An existing file is never overwritten by an extract.
    EXPECT_FALSE(r.extract(1, path("out1")).ok);
}

TEST_F(ArchiveTest, OtherZipToolsOpenTheArchiveWithThePassword)
{
    const QByteArray a = sample(16);
    makeArchive(path("lading.zip"), kPassword, {{"Bkup01020304050607080_Lading.xml", a}});
    // Encrypted and deflated, as the zip tools report it.
    QProcess unzip;
    // unzip and python3 must be on PATH. -o overwrites without asking and -d sets the output
    // folder.
    unzip.start("unzip", {"-P", kPassword, "-o", "-d", path("unzipped"), path("lading.zip")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(path("unzipped/Bkup01020304050607080_Lading.xml")), a);

    QProcess py;
    // Bit 0 of flag_bits marks an encrypted entry. The script asserts that bit and deflate
    // compression, then writes the decrypted bytes to stdout for the byte comparison.
    py.start("python3", {"-c",
                         "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "i = z.infolist()[0]\n"
                         "assert i.flag_bits & 1, 'not encrypted'\n"
                         "assert i.compress_type == zipfile.ZIP_DEFLATED\n"
                         "sys.stdout.buffer.write(z.read(i, pwd=sys.argv[2].encode()))\n",
                         path("lading.zip"), kPassword});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput(), a);

    QProcess wrong;
    wrong.start("unzip", {"-P", "wrong", "-o", "-d", path("wrong"), path("lading.zip")});
    ASSERT_TRUE(wrong.waitForFinished(30000));
    EXPECT_NE(wrong.exitCode(), 0);
}

TEST_F(ArchiveTest, AWrongPasswordIsToldApartFromADamagedArchive)
{
    makeArchive(path("other.zip"), QStringLiteral("another password"), {{"Bkup01020304050607080_Lading.xml", sample(4)}});
    ZipReader r;
    // Opening succeeds with the wrong password; the password is only tried when an entry is
    // checked or extracted.
    ASSERT_TRUE(r.open(path("other.zip"), kPassword).ok);
    bool wrong = false;
    // The traditional encryption checks one byte of the password: one wrong password in 256
    // passes the check and is then caught by the content's CRC.
    const auto checked = r.checkEntry(0, &wrong);
    if (checked.ok)
        EXPECT_FALSE(r.extract(0, path("x")).ok);
    else
        EXPECT_TRUE(wrong);
    // Whichever branch ran, a failed extract must leave no partial output file behind.
    EXPECT_FALSE(QFile::exists(path("x")));

    // Only the first 40 bytes are kept, which cuts the archive off before its directory, so open
    // must fail.
    writeFile(path("cut.zip"), readAll(path("other.zip")).left(40));
    ZipReader cut;
    EXPECT_FALSE(cut.open(path("cut.zip"), kPassword).ok);
    writeFile(path("text.zip"), "not an archive");
    // The same reader is reused for a second open, this time of a file that is not an archive at
    // all.
    EXPECT_FALSE(cut.open(path("text.zip"), kPassword).ok);
}

TEST_F(ArchiveTest, AFailedWriteLeavesTheOldArchiveByteForByte)
{
    makeArchive(path("lading.zip"), kPassword, {{"Bkup01020304050607080_Old.xml", sample(8)}});
    // The archive's bytes are saved here so that each of the three failed writes below can be
    // compared with them.
    const QByteArray before = readAll(path("lading.zip"));
    {
        // A source file gone before the archive is written.
        ZipWriter w;
        ASSERT_TRUE(w.open(path("lading.zip"), kPassword).ok);
        writeFile(path("gone"), "x");
        ASSERT_TRUE(w.addFile("Bkup01020304050607081_New.xml", path("gone")).ok);
        // The source file is removed after addFile succeeds but before close reads it, so the
        // failure happens at write time.
        QFile::remove(path("gone"));
        EXPECT_FALSE(w.close().ok);
    }
    EXPECT_EQ(readAll(path("lading.zip")), before);
    {
        // Nothing added: nothing written (libzip would delete the old file).
        ZipWriter w;
        ASSERT_TRUE(w.open(path("lading.zip"), kPassword).ok);
        EXPECT_FALSE(w.close().ok);
    }
    EXPECT_EQ(readAll(path("lading.zip")), before);
    {
        // Dropped without close.
        ZipWriter w;
        ASSERT_TRUE(w.open(path("lading.zip"), kPassword).ok);
        writeFile(path("new"), "y");
        ASSERT_TRUE(w.addFile("Bkup01020304050607081_New.xml", path("new")).ok);
    }
    EXPECT_EQ(readAll(path("lading.zip")), before);
    // The pattern *.zip* also matches temporary names built on the archive's name, so none may be
    // left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.zip*"}, QDir::Files), QStringList{"lading.zip"});
}

TEST_F(ArchiveTest, EntryNamesThatLeaveTheFolderAreRefused)
{
    // plain is the answer expected from isPlainEntryName for that name.
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"Bkup_Lading.xml", true}, {"a b.xml", true},   {"", false},       {".", false},
                 {"..", false},             {"../x.xml", false}, {"/etc/x", false}, {"dir/x.xml", false},
                 {"c:x.xml", false},        {"..\\x", false},    {"a\nb", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isPlainEntryName(QString::fromUtf8(c.name)), c.plain) << c.name;
    ZipWriter w;
    ASSERT_TRUE(w.open(path("z.zip"), kPassword).ok);
    writeFile(path("f"), "x");
    // addFile refuses a name that climbs out of the folder, so nothing is ever written under it.
    EXPECT_FALSE(w.addFile("../f.xml", path("f")).ok);
}

} // namespace
