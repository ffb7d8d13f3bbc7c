// What the start-up of the backup program removes: the private folders that a killed backup or
// unzip left, wherever they were made, and nothing else: never a user's folder, whatever its name,
// age or content, never a folder that another program still uses.
#include "BackupFixtures.h"
#include "ChildRuns.h"
#include "DbTest.h"
#include "SchemaSupport.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>

using namespace hv;
using namespace hv::backup;

namespace {

// Every file below a folder (links not followed), relative to it, with its content.
QStringList filesWithContent(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files << QDir(folder).relativeFilePath(path) + "=" + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : "?");
    }
    files.sort();
    return files;
}

void write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(content);
}

// Dates the entry (not what a link points to) ten minutes back.
void tenMinutesBack(const QString& path)
{
    const timespec when{time(nullptr) - 600, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << qPrintable(path);
}

// A lock file as QLockFile writes it, of a process of this machine that has ended.
QByteArray staleLock()
{
    QProcess ended;
    ended.start("true");
    EXPECT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    EXPECT_TRUE(ended.waitForFinished());
    return QStringLiteral("%1\ntrue\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8();
}

const char* const kUserFolders[] = {"HalvernRestore-Photos", ".halvern-backup-taxes1", "halvernrestore-2024q1",
                                    ".HALVERN-BACKUP-q1q2q3", "HalvernRestore-x7Yz9Q", "Photos 2024"};

class BackupLeftovers : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        hvtest::seedBackupControl(conn());
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(conn().exec("INSERT INTO Lading (LaNo, LaNotes) VALUES (?, ?)", {QStringLiteral("B%1").arg(i), QStringLiteral("archived")}));
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.filePath("Documents")));
        // This process, the children and the program keep their list of made folders in the home.
        hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        dataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(".local/share")));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_LIBRARY_PATH", hvtest::programDir());
    }
    void TearDown() override
    {
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", dataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
        hvtest::DbTest::TearDown();
    }

    QString folder(const QString& relative)
    {
        const QString path = home.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // The one folder that `run` makes in `parent`.
    QString madeBy(const QString& parent, const std::function<void()>& run)
    {
        const auto list = [&] { return QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot); };
        const QStringList before = list();
        run();
        QStringList made = list();
        for (const QString& b : before)
            made.removeAll(b);
        EXPECT_EQ(made.size(), 1) << qPrintable(made.join(", "));
        return made.isEmpty() ? QString() : QDir(parent).filePath(made.front());
    }
    // A backup killed once its first table file is written; an unzip killed once done.
    QString killedBackup(const QString& workFolder)
    {
        return madeBy(workFolder, [&] {
            hvtest::runChildAndKill(QStringList{"backup", workFolder, "1000000000"} + hvtest::childDatabase(database().params())
                                        + QStringList{"Lading", "Users"},
                                    "table Users", env);
        });
    }
    QString killedUnzip(const QString& archive, const QString& restoreFolder)
    {
        return madeBy(restoreFolder, [&] { hvtest::runChildAndKill({"unzip", archive, restoreFolder}, "unzipped", env); });
    }
    QString archive(const QString& dest)
    {
        const auto b = RunBackup(conn(), {{"Lading", false, "", true, 1}}, dest);
        EXPECT_TRUE(b.ok) << qPrintable(b.message + " " + b.detail);
        return b.value.archivePath;
    }

    // Folders of the user named as the program names its own, each with a file, all dated ten
    // minutes back: each prefix, other letter cases, no marker, a marker of other content with a
    // lock of an ended process, a link to a folder.
    void makeUserFolders(const QString& parent)
    {
        const QDir p(parent);
        for (const char* name : kUserFolders) {
            ASSERT_TRUE(p.mkpath(name));
            write(p.filePath(QString(name) + "/keep.txt"), QByteArray("the user's ") + name);
        }
        write(p.filePath("HalvernRestore-x7Yz9Q/.halvern-made"), "mine\n");
        write(p.filePath("HalvernRestore-x7Yz9Q/.lock"), staleLock());
        ASSERT_TRUE(QFile::link(p.filePath("Photos 2024"), p.filePath("HalvernRestore-linked")));
        for (const QFileInfo& f : p.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            for (const QFileInfo& inside : QDir(f.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
                tenMinutesBack(inside.filePath());
            tenMinutesBack(f.filePath());
        }
        for (const char* name : kUserFolders)
            userFiles_[p.filePath(name)] = filesWithContent(p.filePath(name));
    }
    void expectUserFolders(const QString& parent)
    {
        const QDir p(parent);
        for (const char* name : kUserFolders) {
            const QFileInfo f(p.filePath(name));
            EXPECT_TRUE(f.isDir() && !f.isSymLink()) << qPrintable(f.filePath());
            EXPECT_EQ(filesWithContent(f.filePath()), userFiles_[f.filePath()]) << qPrintable(f.filePath());
        }
        EXPECT_EQ(QFileInfo(p.filePath("HalvernRestore-linked")).symLinkTarget(), p.filePath("Photos 2024"));
    }

    QTemporaryDir home;
    QProcessEnvironment env;

private:
    bool hadDataHome_ = false;
    QByteArray dataHome_;
    QMap<QString, QStringList> userFiles_;
};

TEST_P(BackupLeftovers, TheProgramsStartLeavesUserFoldersAndRemovesKilledRunsWhereverTheyWere)
{
    const QString documents = folder("Documents"), work = folder("work"), dest = folder("dest"), chosen = folder("Desktop/chosen");
    SaveWorkFolder(conn(), work + "/");
    const QString zip = archive(dest);   // BKUPDEST: dest/lading.zip
    for (const QString& parent : {documents, work, dest, chosen})
        makeUserFolders(parent);
    const QStringList killed{killedBackup(work), killedUnzip(zip, chosen), killedUnzip(zip, documents)};
    // An unzip of this process, which the program's start-up must leave alone.
    const auto running = UnzipArchive(zip, chosen, {}, {});
    ASSERT_TRUE(running.ok) << qPrintable(running.message);

    const QString programFolder = database().writeSettingsFile();
    const QString program = QDir(programFolder).filePath("HalvernBackup");
    ASSERT_TRUE(QFile::copy(HV_BACKUP_PROGRAM, program));
    QProcess halvernBackup;
    halvernBackup.setProcessEnvironment(env);
    halvernBackup.start(program, {});
    ASSERT_TRUE(halvernBackup.waitForStarted());
    const auto gone = [&] { return std::none_of(killed.begin(), killed.end(), [](const QString& k) { return QFileInfo::exists(k); }); };
    QDeadlineTimer deadline(60000);
    while (!gone() && !deadline.hasExpired() && halvernBackup.state() == QProcess::Running)
        QThread::msleep(50);
    QThread::msleep(500);   // the start-up goes on to the lists
    EXPECT_EQ(halvernBackup.state(), QProcess::Running) << halvernBackup.readAllStandardError().toStdString();
    halvernBackup.kill();
    halvernBackup.waitForFinished();

    for (const QString& k : killed)
        EXPECT_FALSE(QFileInfo::exists(k)) << qPrintable(k);
    EXPECT_TRUE(QFileInfo(QDir(running.value.folder).filePath(running.value.prefix + "Lading.xml")).isFile());
    for (const QString& parent : {documents, work, dest, chosen})
        expectUserFolders(parent);
}

TEST_P(BackupLeftovers, ARememberedFolderIsRemovedOnlyWhileItIsStillTheProgramsAndUnused)
{
    const QString work = folder("work");
    SaveWorkFolder(conn(), work + "/");
    const QString zip = archive(folder("dest"));
    QStringList k;
    for (int i = 0; i < 6; ++i)
        k << killedUnzip(zip, work);
    ASSERT_EQ(k.size(), 6);
    const QString marker = QString::fromLatin1(kFolderMarker);
    // 0 as the killed unzip left it; 1 with a marker of other content; 2 without its marker, as
    // when it was killed while being made; 3 without its lock file; 4 moved away, with a link to
    // it in its place; 5 with the marker of another of the program's folders.
    write(QDir(k[1]).filePath(marker), "Halvern made this folder\n");
    ASSERT_TRUE(QFile::remove(QDir(k[2]).filePath(marker)));
    ASSERT_TRUE(QFile::remove(QDir(k[3]).filePath(".lock")));
    const QString moved = QDir(work).filePath("Photos 2025");
    ASSERT_TRUE(QDir().rename(k[4], moved));
    ASSERT_TRUE(QFile::link(moved, k[4]));
    ASSERT_TRUE(QFile::remove(QDir(k[5]).filePath(marker)));
    ASSERT_TRUE(QFile::copy(QDir(k[0]).filePath(marker), QDir(k[5]).filePath(marker)));
    // An unzip of this process that is still in use.
    const auto running = UnzipArchive(zip, work, {}, {});
    ASSERT_TRUE(running.ok);
    QMap<QString, QStringList> before;
    for (const QString& f : k.mid(1) + QStringList{moved, running.value.folder})
        before[f] = filesWithContent(f);

    ASSERT_TRUE(LoadStartup(conn()).ok);
    EXPECT_FALSE(QFileInfo::exists(k[0]));
    for (const QString& f : k.mid(1) + QStringList{moved, running.value.folder}) {
        EXPECT_TRUE(QFileInfo(f).isDir()) << qPrintable(f);
        EXPECT_EQ(filesWithContent(f), before[f]) << qPrintable(f);
    }
    EXPECT_TRUE(QFileInfo(k[4]).isSymLink());

    // Once the unzip is done with, its folder goes.
    Unzipped done = running.value;
    RemoveUnzipFolder(done);
    EXPECT_FALSE(QFileInfo::exists(running.value.folder));
    ASSERT_TRUE(LoadStartup(conn()).ok);
    for (const QString& f : k.mid(1) + QStringList{moved})
        EXPECT_EQ(filesWithContent(f), before[f]) << qPrintable(f);
}

HV_BOTH_BACKENDS(BackupLeftovers);

} // namespace
