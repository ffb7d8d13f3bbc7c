// What the start-up of the backup program removes: the private folders that a killed backup or
// unzip left, wherever they were made, and nothing else: never a user's folder, whatever its name,
// age or content, never a folder that another program still uses.
#include "BackupFixtures.h"
#include "ChildRuns.h"
#include "DbTest.h"
#include "PlainUser.h"
#include "Programs.h"
#include "SchemaSupport.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The first line of a small file of the system's or the kernel's.
QByteArray firstLineOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
}

// What names this machine, its boot and this process's pid namespace, as the kernel gives them.
QByteArray thisMachineId()
{
    const QByteArray id = firstLineOf("/etc/machine-id");
    return id.isEmpty() ? firstLineOf("/var/lib/dbus/machine-id") : id;
}
QByteArray thisBootId()
{
    return firstLineOf("/proc/sys/kernel/random/boot_id");
}
QByteArray thisPidNamespace()
{
    struct stat st {};
    EXPECT_EQ(stat("/proc/self/ns/pid", &st), 0);
    return QByteArray::number(static_cast<qulonglong>(st.st_ino));
}

// When a process started: field 22 of /proc/<pid>/stat, in clock ticks after the boot.
QByteArray startTimeOf(qint64 pid)
{
    const QByteArray stat = firstLineOf(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(22 - 3);
}

// The lines of a child's output that say a folder could not be listed.
QByteArrayList notesIn(const QList<QByteArray>& printed)
{
    QByteArrayList notes;
    for (const QByteArray& p : printed)
        if (p.startsWith("note "))
            notes << p;
    return notes;
}

// A live program that has nothing to do with the backup, until it goes out of scope.
class UnrelatedProgram {
public:
    UnrelatedProgram()
    {
        sleep_.start("sleep", {"600"});
        EXPECT_TRUE(sleep_.waitForStarted());
    }
    ~UnrelatedProgram()
    {
        sleep_.kill();
        sleep_.waitForFinished();
    }
    qint64 pid() const { return sleep_.processId(); }

private:
    QProcess sleep_;
};

// A lock file's text as this version writes it for a run that holds its lock.
QByteArray lockTextOf(qint64 pid, const QByteArray& started, const QByteArray& host, const QByteArray& machine, const QByteArray& boot)
{
    return QByteArray::number(pid) + "\nHalvernBackup\n" + host + "\n\n\nmachine-id " + machine + "\nboot-id " + boot + "\nstart-time " + started
        + "\npid-namespace " + thisPidNamespace() + "\n";
}

// Fills a folder of the user's with `count` files of known content.
void fillUserFolder(const QString& folder, int count)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < count; ++i)
        write(QDir(folder).filePath(QStringLiteral("letter%1.txt").arg(i)), QByteArray("dear customer ") + QByteArray::number(i));
}

// A neighbour who may rename entries of a shared folder: exchanges two of its entries (renameat2
// with RENAME_EXCHANGE) in a tight loop until stopped, and then puts them back as they were. Each
// state is held for a moment of its own (up to a few hundred microseconds), so that a series of
// checks meets one state and a later act the other.
// Given a folder and a name prefix instead, it first waits for an entry of that prefix to appear,
// puts a link "evil" to `target` beside it, and exchanges the two.
class Swapper {
public:
    Swapper(const QString& a, const QString& b) : a_(QFile::encodeName(a)), b_(QFile::encodeName(b))
    {
        thread_ = std::thread([this] { swapUntilStopped(); });
    }
    Swapper(const QString& folder, const QByteArray& prefix, const QString& target)
    {
        thread_ = std::thread([this, dir = QFile::encodeName(folder), prefix, target = QFile::encodeName(target)] {
            while (!stop_ && a_.isEmpty()) {
                DIR* d = opendir(dir.constData());
                while (d && a_.isEmpty()) {
                    const dirent* e = readdir(d);
                    if (!e)
                        break;
                    if (QByteArray(e->d_name).startsWith(prefix))
                        a_ = dir + '/' + e->d_name;
                }
                if (d)
                    closedir(d);
            }
            b_ = dir + "/evil";
            if (!a_.isEmpty() && symlink(target.constData(), b_.constData()) == 0)
                swapUntilStopped();
        });
    }
    ~Swapper() { stop(); }
    // Waits until the first exchange is made (a second at most).
    void waitUntilSwapping() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (swaps_ == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    // Stops; answers how many exchanges were made.
    long stop()
    {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            if (swaps_ % 2 != 0 && exchange())
                ++swaps_;
        }
        return swaps_;
    }

private:
    bool exchange() { return renameat2(AT_FDCWD, a_.constData(), AT_FDCWD, b_.constData(), RENAME_EXCHANGE) == 0; }
    void swapUntilStopped()
    {
        unsigned seed = 12345;
        while (!stop_.load(std::memory_order_relaxed)) {
            if (exchange())
                ++swaps_;
            seed = seed * 1103515245u + 12345u;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds((seed >> 16) % 400);
            while (std::chrono::steady_clock::now() < until && !stop_.load(std::memory_order_relaxed)) {
            }
        }
    }

    QByteArray a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

// Every file and folder below `folder` (links not followed) that anyone but its owner may read,
// write or enter, but for `except` (paths relative to the folder).
QStringList openToOthers(const QString& folder, const QStringList& except = {})
{
    QStringList open;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0
            && !except.contains(QDir(folder).relativeFilePath(path)))
            open << QStringLiteral("%1 (%2)").arg(QDir(folder).relativeFilePath(path)).arg(st.st_mode & 0777, 3, 8, QChar(u'0'));
    }
    return open;
}

// Whether a folder's name is one the program gives its own folders.
bool programsName(const QString& name)
{
    return name.startsWith(QLatin1String(".halvern-backup-")) || name.startsWith(QLatin1String("HalvernRestore-"));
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
    void killBackup(const QString& workFolder, const QProcessEnvironment& environment)
    {
        hvtest::runChildAndKill(QStringList{"backup", workFolder, "1000000000"} + hvtest::childDatabase(database().params())
                                    + QStringList{"Lading", "Users"},
                                "table Users", environment);
    }
    QString killedBackup(const QString& workFolder)
    {
        return madeBy(workFolder, [&] { killBackup(workFolder, env); });
    }
    QString killedUnzip(const QString& archive, const QString& restoreFolder, QList<QByteArray>* lines = nullptr)
    {
        return madeBy(restoreFolder, [&] { hvtest::runChildAndKill({"unzip", archive, restoreFolder}, "unzipped", env, lines); });
    }
    // `count` private folders that a killed program left in `parent`.
    QStringList killedFolders(const QString& parent, int count)
    {
        const auto list = [&] { return QDir(parent).entryList({"HalvernRestore-*"}, QDir::Dirs | QDir::Hidden); };
        const QStringList before = list();
        hvtest::runChildAndKill({"folders", parent, QString::number(count)}, "made", env);
        QStringList made;
        for (const QString& name : list())
            if (!before.contains(name))
                made << QDir(parent).filePath(name);
        EXPECT_EQ(made.size(), count);
        return made;
    }
    void rememberOnly(const QStringList& folders)
    {
        QFile list(MadeFoldersFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write((folders.join('\n') + '\n').toUtf8());
    }
    // The program as the user starts it, in a folder of its own beside the settings file.
    void startProgram(QProcess& halvernBackup) { startProgram(halvernBackup, env); }
    void startProgram(QProcess& halvernBackup, const QProcessEnvironment& environment)
    {
        hvtest::startProgram(halvernBackup, HV_BACKUP_PROGRAM, database().writeSettingsFile(), environment);
    }
    // Waits at most `ms` for the start-up to remove the killed runs' folders, lets the start-up
    // go on to the lists, and ends the program; answers how long the removal took.
    qint64 waitUntilGone(QProcess& halvernBackup, const QStringList& killed, int ms)
    {
        const auto gone = [&] { return std::none_of(killed.begin(), killed.end(), [](const QString& k) { return QFileInfo::exists(k); }); };
        QElapsedTimer took;
        took.start();
        QDeadlineTimer deadline(ms);
        while (!gone() && !deadline.hasExpired() && halvernBackup.state() == QProcess::Running)
            QThread::msleep(20);
        const qint64 elapsed = took.elapsed();
        QThread::msleep(500);   // the start-up goes on to the lists
        EXPECT_EQ(halvernBackup.state(), QProcess::Running) << halvernBackup.readAllStandardError().toStdString();
        halvernBackup.kill();
        halvernBackup.waitForFinished();
        return elapsed;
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

    QProcess halvernBackup;
    startProgram(halvernBackup);
    waitUntilGone(halvernBackup, killed, 60000);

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
    // The list keeps what a later start may still remove: the folder it cannot tell unused, the
    // path that passes a link (a neighbour may put the folder back) and the folder in use; an
    // unmarked folder or one marked as another's is never removed, and is forgotten.
    const auto listed = [] {
        QFile list(MadeFoldersFile());
        return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList{"?"};
    };
    EXPECT_EQ(listed(), (QStringList{k[3], k[4], running.value.folder}));

    // Once the unzip is done with, its folder goes.
    Unzipped done = running.value;
    RemoveUnzipFolder(done);
    EXPECT_FALSE(QFileInfo::exists(running.value.folder));
    ASSERT_TRUE(LoadStartup(conn()).ok);
    for (const QString& f : k.mid(1) + QStringList{moved})
        EXPECT_EQ(filesWithContent(f), before[f]) << qPrintable(f);
    EXPECT_EQ(listed(), (QStringList{k[3], k[4]}));
}

// Work folders named as users name theirs (an apostrophe, letters beyond ASCII, blanks at either
// end, a percent sign and a dash, a link on the way): a backup and an unzip complete there and
// leave only the archive, and the folder of a killed run there is removed by the next start-up.
TEST_P(BackupLeftovers, FoldersNamedAsUsersNameThemServeTheRunsAndTheCleanUp)
{
    ASSERT_TRUE(QFile::link(folder("Real target"), home.filePath("via link")));
    const auto entries = [](const QString& f) { return QDir(f).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    for (const QString& name : {QStringLiteral("O'Brien's backups"), QStringLiteral("\u00dcberweisungen \u00e7 \u65e5\u672c"),
                               QStringLiteral("  two  blanks "), QStringLiteral("100% -dash"), QStringLiteral("via link/inner")}) {
        SCOPED_TRACE(name.toStdString());
        const QString work = folder(name);
        const auto backup = RunBackup(conn(), {{"Lading", false, "", true, 1}}, work);
        ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
        EXPECT_TRUE(backup.value.note.isEmpty()) << qPrintable(backup.value.note);
        auto unzipped = UnzipArchive(backup.value.archivePath, work, {}, {});
        ASSERT_TRUE(unzipped.ok) << qPrintable(unzipped.message + " " + unzipped.detail);
        EXPECT_EQ(unzipped.value.restoreList.size(), 1u);
        EXPECT_TRUE(unzipped.value.note.isEmpty()) << qPrintable(unzipped.value.note);
        RemoveUnzipFolder(unzipped.value);
        EXPECT_EQ(entries(work), QStringList{"lading.zip"});
        const QString killed = killedUnzip(backup.value.archivePath, work);
        ASSERT_FALSE(killed.isEmpty());
        EXPECT_EQ(RemoveLeftovers(), 1);
        EXPECT_EQ(entries(work), QStringList{"lading.zip"});
    }
}

// A folder whose lock an earlier version took (a QLockFile, whose flock ends with its process)
// reads as in use while that program runs, and as a leftover once it has ended.
TEST_P(BackupLeftovers, AFolderLockedAsEarlierVersionsLockedItIsInUseUntilItsProgramEnds)
{
    const QStringList made = killedFolders(folder("work"), 1);
    ASSERT_EQ(made.size(), 1);
    QProcess earlier;
    earlier.start(HV_RESTORE_CHILD, {"qlock", made[0] + "/.lock"});
    ASSERT_TRUE(earlier.waitForStarted());
    ASSERT_TRUE(earlier.waitForReadyRead(10000));
    ASSERT_EQ(earlier.readLine().trimmed(), "locked");
    EXPECT_EQ(RemoveLeftovers(), 0);
    EXPECT_TRUE(QFileInfo::exists(made[0] + "/" + kFolderMarker));
    earlier.kill();
    earlier.waitForFinished();
    EXPECT_EQ(RemoveLeftovers(), 1);
    EXPECT_FALSE(QFileInfo::exists(made[0]));
}

// The list's lock left by a program on another machine (a home folder shared between machines):
// the program's start-up still removes the killed runs' folders, within a moment, and leaves that
// lock to its machine.
TEST_P(BackupLeftovers, TheProgramsStartCleansUpWithinAMomentWhileAnotherMachineHoldsTheListsLock)
{
    const QString work = folder("work");
    SaveWorkFolder(conn(), work + "/");
    const QString zip = archive(folder("dest"));
    const QStringList killed{killedBackup(work), killedUnzip(zip, work)};
    const QString lock = MadeFoldersFile() + ".lock";
    const QByteArray otherMachine("4242\nHalvernBackup\nthe-shipping-office-pc\n");
    write(lock, otherMachine);

    QProcess halvernBackup;
    startProgram(halvernBackup);
    const qint64 took = waitUntilGone(halvernBackup, killed, 15000);
    for (const QString& k : killed)
        EXPECT_FALSE(QFileInfo::exists(k)) << qPrintable(k);
    // The program itself needs a moment to start and connect.
    EXPECT_LT(took, 5000);
    QFile left(lock);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), otherMachine);
}

// A neighbour who can rename entries of the shared work folder swaps a killed run's folder, or the
// folder that holds it, with a link to a folder of the user's while the start-up cleans up; the
// user's folder keeps every file, over many tries. Left alone, the leftovers go.
TEST_P(BackupLeftovers, TheStartUpDeletesNothingThroughALinkSwappedIntoTheListedPath)
{
    constexpr int kTries = 60;
    const QString shared = folder("work/shared");
    const auto marked = [&] {
        QStringList m;
        for (const QString& name : QDir(shared).entryList({"HalvernRestore-*"}, QDir::Dirs | QDir::Hidden))
            if (QFileInfo::exists(shared + "/" + name + "/" + kFolderMarker))
                m << name;
        return m;
    };
    // Nothing swaps them: they go.
    const QStringList alone = killedFolders(shared, 5);
    ASSERT_EQ(alone.size(), 5);
    EXPECT_EQ(RemoveLeftovers(), 5);
    EXPECT_TRUE(QDir(shared).entryList({"HalvernRestore-*"}, QDir::Dirs | QDir::Hidden).isEmpty());

    struct Case {
        const char* name;
        // The two entries the neighbour exchanges, and the user's folder that a link aims at.
        std::function<std::tuple<QString, QString, QString>(const QString& leftover)> arrange;
    };
    const std::vector<Case> cases{
        {"the leftover itself",
         [&](const QString& leftover) {
             const QString letters = home.filePath("Letters");
             if (!QFileInfo(shared + "/Letters").isSymLink()) {
                 EXPECT_TRUE(QFile::link(letters, shared + "/Letters"));
             }
             return std::tuple{leftover, shared + "/Letters", letters};
         }},
        {"the folder that holds it",
         [&](const QString& leftover) {
             // A folder of the user's that happens to hold a folder of the leftover's name.
             const QString archive = home.filePath("Archive");
             if (!QFileInfo(home.filePath("work/elsewhere")).isSymLink()) {
                 EXPECT_TRUE(QFile::link(archive, home.filePath("work/elsewhere")));
             }
             return std::tuple{shared, home.filePath("work/elsewhere"), archive + "/" + QFileInfo(leftover).fileName()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList leftovers = killedFolders(shared, kTries);
        ASSERT_EQ(leftovers.size(), kTries);
        int lost = 0;
        QStringList changed;   // the tries after which the user's folder was not as before
        for (const QString& leftover : leftovers) {
            const auto [a, b, users] = c.arrange(leftover);
            fillUserFolder(users, 50);
            const QStringList before = filesWithContent(users);
            rememberOnly({leftover});
            Swapper neighbour(a, b);
            neighbour.waitUntilSwapping();
            RemoveLeftovers();
            neighbour.stop();
            const QStringList after = filesWithContent(users);
            for (const QString& file : before)
                lost += after.contains(file) ? 0 : 1;
            if (after != before)
                changed << QFileInfo(leftover).fileName();
        }
        EXPECT_EQ(lost, 0);
        EXPECT_TRUE(changed.isEmpty()) << changed.size() << " of " << kTries << " tries: " << qPrintable(changed.join(", "));
        // The leftovers that the swaps kept from the clean-up go once nothing swaps them.
        QStringList left;
        for (const QString& l : leftovers)
            if (QFileInfo::exists(l))
                left << l;
        rememberOnly(left);
        RemoveLeftovers();
        EXPECT_EQ(marked(), QStringList());
    }
}

// While a backup and an unzip use their private folders, the neighbour swaps each folder with a
// link to a folder of the user's: nothing is written into the user's folder or deleted from it,
// and the runs complete with the right content.
TEST_P(BackupLeftovers, ARunsFolderIsWrittenReadAndRemovedThroughItsOwnHandleWhileANeighbourSwapsIt)
{
    constexpr int kTries = 5;
    const QString work = folder("work"), letters = home.filePath("Letters");
    fillUserFolder(letters, 50);
    const QStringList before = filesWithContent(letters);
    const ControlList list{{"Lading", false, "", true, 1}, {"Users", false, "", true, 1}};
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE(i);
        QFile::remove(work + "/evil");
        ResultOf<BackupOutcome> backup;
        {
            Swapper neighbour(work, ".halvern-backup-", letters);
            backup = RunBackup(conn(), list, work);
        }
        ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
        EXPECT_EQ(filesWithContent(letters), before);
        QFile::remove(work + "/evil");
        ASSERT_TRUE(conn().exec("UPDATE Lading SET LaNotes = ?", {QStringLiteral("changed")}));
        {
            Swapper neighbour(work, "HalvernRestore-", letters);
            auto unzipped = UnzipArchive(backup.value.archivePath, work, {}, {});
            ASSERT_TRUE(unzipped.ok) << qPrintable(unzipped.message + " " + unzipped.detail);
            ASSERT_EQ(unzipped.value.restoreList.size(), 2u);
            for (auto& r : unzipped.value.restoreList)
                r.Bkup_Keys = 1;
            hvtest::ScriptedMessages msgs;
            EXPECT_TRUE(RunRestore(conn(), unzipped.value.restoreList, RestoreType::Full, unzipped.value)) << qPrintable(msgs.texts().join('\n'));
            RemoveUnzipFolder(unzipped.value);
        }
        EXPECT_EQ(filesWithContent(letters), before);
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM Lading WHERE LaNotes = ?", {QStringLiteral("archived")}).toInt(), 50);
    }
}

// Whatever state the user's list of made folders is in, a backup and an unzip complete without
// waiting long, each saying once when its folder could not be listed; the start-up passes over the
// list within a moment and leaves it small.
TEST_P(BackupLeftovers, EveryStateOfTheListOfMadeFoldersLetsABackupAndAnUnzipComplete)
{
    const QString list = MadeFoldersFile();
    const QString data = QFileInfo(list).absolutePath();
    const QString lock = list + ".lock";
    const bool root = geteuid() == 0;
    const uid_t nobody = hvtest::PlainUser::kNobody;
    // The rows met as a plain user run as "nobody" (PlainUser) in a home of its own; what they
    // arrange is the plain user's unless the row gives it to the superuser.
    const auto chownTo = [&](const QString& path, uid_t uid) {
        if (root) {
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0) << qPrintable(path);
        }
    };
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool plainUser;   // permissions apply as they do to a plain user
        bool listed;      // the folder can be added to the list
        bool healed;      // after a start-up the list takes new folders
        bool anotherUser = false;   // gives a file to the superuser (so runs only as the superuser)
    };
    const std::vector<Row> rows{
        {"its folder missing", [&] { QDir(data).removeRecursively(); }, false, true, true},
        {"its folder cannot be made",
         [&] {
             QDir(QFileInfo(data).absolutePath()).removeRecursively();
             write(QFileInfo(data).absolutePath(), "a file where the data folder should be\n");
         },
         false, false, false},
        {"its folder read-only",
         [&] {
             QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
         },
         true, false, false},
        {"the list read-only",
         [&] {
             write(list, "/gone/HalvernRestore-aaaaaa\n");
             chownTo(list, nobody);
             QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         true, false, true},
        {"a folder in the list's place",
         [&] {
             QDir().mkpath(list);
             write(list + "/notes.txt", "the user's\n");
         },
         false, false, false},
        {"another user's list",
         [&] {
             write(list, "/root/HalvernRestore-bbbbbb\n");
             chownTo(list, 0);
             QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true, false, true, true},
        {"another user's folder and list",
         [&] {
             write(list, "/root/HalvernRestore-cccccc\n");
             chownTo(list, 0);
             chownTo(data, 0);
             QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true, false, false, true},
        {"a huge list",
         [&] {
             QFile f(list);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             QByteArray block;
             for (int i = 0; block.size() < (1 << 20); ++i)
                 block += QStringLiteral("/gone/folder%1/HalvernRestore-%2\n").arg(i).arg(i % 1000000, 6, 10, QChar(u'0')).toUtf8();
             for (int i = 0; i < 101; ++i)
                 ASSERT_EQ(f.write(block), block.size());
         },
         false, false, true},
        {"a lock of an ended process here",
         [&] {
             write(lock, staleLock());
         },
         false, true, true},
        {"a lock naming another host",
         [&] {
             write(lock, QByteArray("4242\nHalvernBackup\nthe-shipping-office-pc\n"));
         },
         false, false, false},
        {"a lock naming another host, older than any change of the list takes",
         [&] {
             write(lock, QByteArray("4242\nHalvernBackup\nthe-shipping-office-pc\n"));
             tenMinutesBack(lock);
         },
         false, true, true},
    };
    const QString work = folder("work");
    const auto lastLine = [&]() -> QString {
        QFile f(list);
        if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
            return {};
        f.seek(std::max<qint64>(0, f.size() - 4096));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines.value(lines.size() - 1);
    };
    const auto peakKb = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    };
    // Each row on its own: a failed assertion ends its row only.
    const auto runRow = [&](const Row& row) {
        QProcess::execute("chmod", {"-R", "u+rwX", home.path()});
        QDir(home.filePath(".local")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        if (root) {
            ASSERT_EQ(QProcess::execute("chown", {"-R", QString::number(nobody), home.path()}), 0);
        }
        row.arrange();
        const long peakBefore = peakKb();
        {
            std::optional<hvtest::PlainUser> plain;
            if (row.plainUser)
                plain.emplace();
            QElapsedTimer t;
            t.start();
            const auto backup = RunBackup(conn(), {{"Lading", false, "", true, 1}}, work);
            const qint64 backupMs = t.restart();
            ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
            EXPECT_LT(backupMs, 3000);
            EXPECT_EQ(backup.value.note.isEmpty(), row.listed) << qPrintable(backup.value.note);
            if (!row.listed) {
                EXPECT_TRUE(backup.value.note.contains(list)) << qPrintable(backup.value.note);
            } else {
                EXPECT_TRUE(lastLine().startsWith(work + "/.halvern-backup-")) << qPrintable(lastLine());
            }
            t.restart();
            auto unzipped = UnzipArchive(backup.value.archivePath, work, {}, {});
            const qint64 unzipMs = t.restart();
            ASSERT_TRUE(unzipped.ok) << qPrintable(unzipped.message + " " + unzipped.detail);
            EXPECT_LT(unzipMs, 3000);
            EXPECT_EQ(unzipped.value.note.isEmpty(), row.listed) << qPrintable(unzipped.value.note);
            EXPECT_TRUE(QFileInfo(QDir(unzipped.value.folder).filePath(unzipped.value.prefix + "Lading.xml")).isFile());
            RemoveUnzipFolder(unzipped.value);
            // The start-up: within a moment, and the list small afterwards.
            t.restart();
            RemoveLeftovers();
            EXPECT_LT(t.elapsed(), 2000);
            if (QFileInfo(list).isFile()) {
                EXPECT_LT(QFileInfo(list).size(), 1 << 20);
            }
            // Once the start-up has replaced a list it could not use, new folders are listed again.
            auto next = MakePrivateFolder(work, kUnzipFolderPattern);
            ASSERT_TRUE(next.ok) << qPrintable(next.message + " " + next.detail);
            EXPECT_EQ(next.value.unlisted.isEmpty(), row.healed) << qPrintable(next.value.unlisted);
            if (row.healed) {
                EXPECT_EQ(lastLine(), next.value.path);
            }
            RemovePrivateFolder(next.value);
        }
        EXPECT_LT(peakKb() - peakBefore, 64 * 1024) << "kB more at the peak";
        // Every run removed its own folder.
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"lading.zip"});
        if (row.name == std::string("a folder in the list's place")) {
            EXPECT_EQ(filesWithContent(list), QStringList{"notes.txt=the user's\n"});
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if ((!row.plainUser || hvtest::PlainUser::possible()) && (!row.anotherUser || root))
            runRow(row);
    }
}

// The work folder on a network share or a volume that shows what is made in it its own way, beside
// a neighbour who may rename its entries, or on a system without /proc. Whatever the state, the
// runs complete; no table file is readable by others where the file system keeps modes at all;
// nothing is written into a folder of the user's; the runs leave only the folders they used; and
// every folder that a run left (killed, or its removal disturbed) goes at the next start of the
// program, which runs in the same state.
TEST_P(BackupLeftovers, OnANetworkOrSharedWorkFolderTableFilesStayPrivateAndEveryRunsFolderGoes)
{
    const QString work = folder("work");
    const QString elsewhere = archive(folder("dest"));
    const QStringList db = hvtest::childDatabase(database().params());
    // A mount namespace of its own whose /proc is an empty folder.
    const QStringList withoutProc{"unshare", "--user", "--map-root-user", "--mount", "sh", "-c", "mount -t tmpfs tmpfs /proc && exec \"$@\"", "sh"};
    struct Row {
        const char* name;
        QString faults;        // HV_FOLDER_FAULTS (FolderFaults.c) of the runs: "swap" gets a folder of the user's per run
        QString startFaults;   // ... of the program's start that follows
        int left = 3;   // the folders the runs leave: the completed unzip's and the killed runs'
        enum { Private, FilesPrivate, NoModes } modes = Private;   // what the file system lets be private
        bool noProc = false;
    };
    const std::vector<Row> rows{
        {"a neighbour swaps a folder of the user's, open to others, in for the first new folder of each run", "swap", ""},
        {"ecryptfs (an encrypted home), where a neighbour swaps in a folder of the user's, open to others", "swap,fstype=f15f", "fstype=f15f"},
        {"locks local to each client (NFS mounted nolock or local_lock, CIFS nobrl), at the runs and at the start", "locallocks",
         "locallocks"},
        {"NFS: a lock needs a descriptor open for writing, a file unlinked while open lingers", "nfs", "nfs"},
        {"NFS without its lock service, at the runs and at the start", "nolocks", "nolocks"},
        {"no lock service at the runs; the start can lock", "nolocks", ""},
        {"no lock service at the start only", "", "nolocks"},
        {"SMB without Unix extensions: every folder shows the share's mode", "fstype=fe534d42,dirmode=755", "fstype=fe534d42", 3,
         Row::FilesPrivate},
        {"NFS whose server gives new folders an inherited mode", "nfs,fstype=6969,dirmode=770", "nfs,fstype=6969", 3, Row::FilesPrivate},
        {"UDF mounted with dmode", "fstype=15013346,dirmode=755", "fstype=15013346", 3, Row::FilesPrivate},
        {"9p (a Windows drive seen from Linux): all shows 0777, chmod changes nothing", "fstype=1021997,dirmode=777,filemode=777,nochmod",
         "fstype=1021997,nochmod", 3, Row::NoModes},
        {"NFS that squashes the user: all the runs make shows owner 65534", "nfs,fstype=6969,owner=65534", "nfs,fstype=6969,owner=65534"},
        {"a file that another program holds open lingers as a folder is removed", "linger", "", 4},
        {"no /proc", "", "", 3, Row::Private, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QDir(work).removeRecursively() && QDir().mkpath(work));
        QSet<ino_t> usersFolders;   // the user's folders that the neighbour swaps in, by inode
        int run = 0;
        const auto environment = [&](QString faults) {
            QProcessEnvironment e = env;
            if (faults.split(',').contains("swap")) {
                const QString shared = QDir(work).filePath(QStringLiteral("Shared %1").arg(++run));
                EXPECT_EQ(mkdir(QFile::encodeName(shared).constData(), 0755), 0);
                EXPECT_EQ(chmod(QFile::encodeName(shared).constData(), 0755), 0);
                struct stat st {};
                EXPECT_EQ(stat(QFile::encodeName(shared).constData(), &st), 0);
                usersFolders.insert(st.st_ino);
                faults.replace(QRegularExpression("(^|,)swap(,|$)"), "\\1swap=" + shared + "\\2");
            }
            if (!faults.isEmpty()) {
                e.insert("LD_PRELOAD", HV_FOLDER_FAULTS_LIB);
                e.insert("HV_FOLDER_FAULTS", faults);
            }
            return e;
        };
        const QStringList wrapper = row.noProc ? withoutProc : QStringList();
        // A backup and an unzip run to their end (the unzip leaves its folder, as a window that is
        // killed does), then a backup and an unzip killed part-way.
        const auto backup = hvtest::runChild(QStringList{"backup", work, "1000000000"} + db + QStringList{"Lading", "Users"},
                                             environment(row.faults), wrapper);
        const QString zip = row.noProc ? elsewhere : QDir(work).filePath("lading.zip");
        const auto unzip = hvtest::runChild({"unzip", zip, work}, environment(row.faults), wrapper);
        if (row.noProc) {
            // The runs say what is missing, and leave nothing.
            for (const auto& r : {backup, unzip}) {
                EXPECT_EQ(r.exitCode, 1) << qPrintable(r.output + r.errors);
                EXPECT_TRUE(r.output.contains("\"/proc/self/fd\"")) << qPrintable(r.output + r.errors);
            }
            EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            continue;
        }
        ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.output + backup.errors);
        ASSERT_EQ(unzip.exitCode, 0) << qPrintable(unzip.output + unzip.errors);
        killBackup(work, environment(row.faults));
        hvtest::runChildAndKill({"unzip", zip, work}, "unzipped", environment(row.faults));

        const auto entries = [&] {
            QStringList ours, users;
            for (const QFileInfo& f : QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                struct stat st {};
                if (lstat(QFile::encodeName(f.filePath()).constData(), &st) == 0 && usersFolders.contains(st.st_ino))
                    users << f.fileName();
                else if (programsName(f.fileName()))
                    ours << f.filePath();
            }
            return std::pair{ours, users};
        };
        // The user's folders, wherever the neighbour left them, hold nothing; all else is private.
        const auto [ours, users] = entries();
        EXPECT_EQ(users.size(), usersFolders.size());
        for (const QString& u : users)
            EXPECT_EQ(QDir(work + "/" + u).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << qPrintable(u);
        if (row.modes == Row::Private) {
            EXPECT_EQ(openToOthers(work, users + QStringList{"lading.zip"}), QStringList());
        } else if (row.modes == Row::FilesPrivate) {
            QStringList folders = users + QStringList{"lading.zip"};
            for (const QString& f : ours)
                folders << QDir(work).relativeFilePath(f);
            EXPECT_EQ(openToOthers(work, folders), QStringList());
        }
        // The unzip that ended and the two killed runs left their folders, and nothing else is
        // left: no folder made and not used.
        EXPECT_EQ(ours.size(), row.left) << qPrintable(ours.join(", "));
        QStringList stray;   // but where the neighbour put the new folders that it renamed away
        for (const QString& e : QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (e != "lading.zip" && !users.contains(e) && !ours.contains(QDir(work).filePath(e)) && !e.startsWith("Shared "))
                stray << e;
        EXPECT_EQ(stray, QStringList());

        // The other program lets go of the files it held.
        for (const QString& f : ours)
            for (const QString& nfs : QDir(f).entryList({".nfs*"}, QDir::Files | QDir::Hidden))
                QFile::remove(f + "/" + nfs);
        QProcess halvernBackup;
        startProgram(halvernBackup, environment(row.startFaults));
        waitUntilGone(halvernBackup, ours, 30000);
        EXPECT_EQ(entries().first, QStringList());
        // and the list forgets them.
        QFile list(MadeFoldersFile());
        EXPECT_FALSE(list.open(QIODevice::ReadOnly) && list.readAll().contains(QFile::encodeName(work + "/"))) << qPrintable(list.fileName());
        for (const QString& u : users)
            EXPECT_EQ(QDir(work + "/" + u).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << qPrintable(u);
    }
}

// A lock file's text names its run as the kernel does (the machine's id, the boot's id, the pid
// namespace, the process's start time beside its pid), and the program's start judges by that text
// whether the run has surely ended, whether the start can take locks, cannot (a share without a
// lock service), or takes every lock because its locks are its own (a share whose locks are local
// to each client). A folder whose run has ended is removed: one of this machine whose process is
// gone or whose pid another program now has, one of an earlier boot, one whose lock this machine's
// start takes from a run of this machine. A live run's folder is left; one that cannot be told from
// here (another machine, also of this host name, another pid namespace, an earlier version's text
// where no lock tells) is left and named once in the log, and stays for that machine's start.
TEST_P(BackupLeftovers, AFolderWhoseRunCouldNotLockIsJudgedByTheMachineAndProcessItsLockNames)
{
    const QString work = folder("work");
    const auto withFaults = [&](const QString& faults) {
        QProcessEnvironment e = env;
        if (!faults.isEmpty()) {
            e.insert("LD_PRELOAD", HV_FOLDER_FAULTS_LIB);
            e.insert("HV_FOLDER_FAULTS", faults);
        }
        return e;
    };
    const QByteArray otherMachine("the-shipping-office-pc");
    const QString otherMachineId = "machineid=0123456789abcdef0123456789abcdef";
    const QString earlierBoot = "bootid=00000000-0000-4000-8000-000000000001";
    const QString otherNamespace = "pidns=4026500001";
    const UnrelatedProgram unrelated;   // it has a killed run's pid number
    // A pid namespace of its own (and the /proc that shows it), whose program goes when it is stopped.
    const QStringList ownNamespace{"unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child", "--mount-proc"};
    enum Outcome { Removed, Kept, KeptAndSaid };
    enum Run {
        Killed,
        Live,     // still runs, paused
        Zombie,   // killed, and not yet waited for by its parent
    };
    // A parent that never waits for the run it starts.
    const QStringList neglectful{"sh", "-c", "\"$0\" \"$@\" & exec sleep 600"};
    struct Case {
        const char* name;
        QString faults;   // HV_FOLDER_FAULTS of its run
        Run run;
        std::function<void(QList<QByteArray>&)> edit;   // the lines of its lock file's text
        Outcome outcome[3];   // at a start that can take locks, that cannot, whose locks are its own
        const char* why = "";   // what the log says of it, where it is said
        QStringList wrapper = {};
        bool onOtherHost = false;   // its text names the host otherMachine
    };
    const auto onOtherHost = [&](QList<QByteArray>& lines) { lines[2] = otherMachine; };
    const auto pidTaken = [&](QList<QByteArray>& lines) { lines[0] = QByteArray::number(unrelated.pid()); };
    const auto earlierVersion = [](QList<QByteArray>& lines) { lines = lines.mid(0, 3) + QList<QByteArray>{""}; };
    const std::vector<Case> cases{
        {"a live run of this machine that could not lock", "nolocks", Live, {}, {Kept, Kept, Kept}},
        {"a killed run of this machine that could not lock", "nolocks", Killed, {}, {Removed, Removed, Removed}},
        {"a killed run of this machine that locked", "", Killed, {}, {Removed, Removed, Removed}},
        {"a killed run of this machine that could not lock, not yet waited for by its parent", "nolocks", Zombie, {},
         {Removed, Removed, Removed}, "", neglectful},
        {"a killed run whose pid a live program of another start time has", "nolocks", Killed, pidTaken, {Removed, Removed, Removed}},
        {"a run of an earlier boot that could not lock, whose pid a live program has", "nolocks," + earlierBoot, Live, {},
         {Removed, Removed, Removed}},
        {"a killed run of an earlier boot that locked", earlierBoot, Killed, {}, {Removed, Removed, Removed}},
        {"a killed run of an earlier version that locked", "", Killed, earlierVersion, {Removed, KeptAndSaid, Removed}, "of an earlier version"},
        {"a killed run on another machine that could not lock", "nolocks", Killed, onOtherHost, {KeptAndSaid, KeptAndSaid, KeptAndSaid},
         "made on the machine \"the-shipping-office-pc\"", {}, true},
        {"a killed run on another machine that locked", "", Killed, onOtherHost, {KeptAndSaid, KeptAndSaid, KeptAndSaid},
         "made on the machine \"the-shipping-office-pc\"", {}, true},
        {"a killed run on another machine of this host name that could not lock", "nolocks," + otherMachineId, Killed, {},
         {KeptAndSaid, KeptAndSaid, KeptAndSaid}, "made on another machine named"},
        {"a live run on another machine of this host name that holds its lock", otherMachineId, Live, {}, {Kept, KeptAndSaid, KeptAndSaid},
         "made on another machine named"},
        {"a killed run in another pid namespace that could not lock", "nolocks," + otherNamespace, Killed, {},
         {KeptAndSaid, KeptAndSaid, KeptAndSaid}, "made in another process namespace"},
        {"a killed run in another pid namespace that locked", otherNamespace, Killed, {}, {KeptAndSaid, KeptAndSaid, KeptAndSaid},
         "made in another process namespace"},
        {"a live run in a pid namespace of its own that could not lock", "nolocks", Live, {}, {KeptAndSaid, KeptAndSaid, KeptAndSaid},
         "made in another process namespace", ownNamespace},
    };
    // Starts the program, waits until the folders `gone` are gone and `said` folders were said to be
    // left (30 s at most), ends it, and answers what it logged.
    const auto start = [&](const QProcessEnvironment& environment, const QStringList& gone, int said) {
        QProcess halvernBackup;
        startProgram(halvernBackup, environment);
        halvernBackup.setReadChannel(QProcess::StandardError);
        QString log;
        const auto done = [&] {
            return log.count("is left as it is") >= said && std::none_of(gone.begin(), gone.end(), [](const QString& g) { return QFileInfo::exists(g); });
        };
        const QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired() && halvernBackup.state() == QProcess::Running) {
            halvernBackup.waitForReadyRead(50);
            log += QString::fromLocal8Bit(halvernBackup.readAllStandardError());
        }
        QThread::msleep(300);   // anything more it would say
        EXPECT_EQ(halvernBackup.state(), QProcess::Running) << qPrintable(log);
        halvernBackup.kill();
        halvernBackup.waitForFinished();
        return log + QString::fromLocal8Bit(halvernBackup.readAllStandardError());
    };
    const char* const starts[] = {"the start can take locks", "the start cannot take locks",
                                  "the start takes every lock, as where each client's locks are its own"};
    const QString startFaults[] = {"", "nolocks", "locallocks"};
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(starts[column]);
        ASSERT_TRUE(QDir(work).removeRecursively() && QDir().mkpath(work));
        std::vector<std::unique_ptr<QProcess>> live;
        QStringList made;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QString f;
            if (c.run != Killed) {
                live.push_back(std::make_unique<QProcess>());
                QProcess& run = *live.back();
                f = madeBy(work, [&] {
                    QProcessEnvironment pausing = withFaults(c.faults);
                    pausing.insert("HV_CHILD_PAUSE", "1");
                    hvtest::startChild(run, {"folders", work, "1"}, pausing, c.wrapper);
                    QByteArray said;
                    while (!said.contains("made\n") && run.waitForReadyRead(30000))
                        said += run.readAllStandardOutput();
                    ASSERT_TRUE(said.contains("made\n")) << run.readAllStandardError().toStdString();
                });
                if (c.run == Zombie) {
                    // The run itself (its lock names it) is killed; its parent lives on.
                    const pid_t pid = firstLineOf(f + "/.lock").toInt();
                    ASSERT_GT(pid, 0);
                    ASSERT_EQ(::kill(pid, SIGKILL), 0);
                    QDeadlineTimer deadline(10000);
                    while (!firstLineOf(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z ") && !deadline.hasExpired())
                        QThread::msleep(10);
                    ASSERT_TRUE(firstLineOf(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "));
                }
            } else {
                f = madeBy(work, [&] { hvtest::runChildAndKill({"folders", work, "1"}, "made", withFaults(c.faults)); });
            }
            ASSERT_FALSE(f.isEmpty());
            if (c.edit) {
                QFile lock(f + "/.lock");
                ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
                QList<QByteArray> lines = lock.readAll().split('\n');
                lock.close();
                ASSERT_GE(lines.size(), 4);
                c.edit(lines);
                write(f + "/.lock", lines.join('\n'));
            }
            made << f;
        }
        QStringList gone;
        int said = 0, saidOfOtherHost = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].outcome[column] == Removed)
                gone << made[i];
            said += cases[i].outcome[column] == KeptAndSaid ? 1 : 0;
            saidOfOtherHost += cases[i].outcome[column] == KeptAndSaid && cases[i].onOtherHost ? 1 : 0;
        }
        const QString log = start(withFaults(startFaults[column]), gone, said);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const Outcome want = cases[i].outcome[column];
            EXPECT_EQ(QFileInfo::exists(made[i]), want != Removed);
            if (want != Removed) {
                EXPECT_TRUE(QFileInfo::exists(made[i] + "/" + kFolderMarker));
            }
            const QString said = QStringLiteral("The folder \"%1\" is left as it is").arg(made[i]);
            EXPECT_EQ(log.count(said), want == KeptAndSaid ? 1 : 0) << qPrintable(log);
            if (want == KeptAndSaid) {
                const qsizetype at = log.indexOf(said);
                EXPECT_TRUE(log.mid(at, log.indexOf(u'\n', at) - at).contains(QString::fromUtf8(cases[i].why))) << qPrintable(log);
            }
        }
        EXPECT_EQ(log.count(QString::fromLatin1(otherMachine)), saidOfOtherHost) << qPrintable(log);

        // Once the live runs have ended, the next start removes the folder of this machine's; what
        // the start cannot tell stays.
        for (const auto& run : live) {
            run->kill();
            run->waitForFinished();
        }
        start(withFaults(startFaults[column]), {made[0]}, 0);
        EXPECT_FALSE(QFileInfo::exists(made[0]));
        for (size_t i = 0; i < cases.size(); ++i)
            if (cases[i].outcome[column] == KeptAndSaid) {
                EXPECT_TRUE(QFileInfo::exists(made[i] + "/" + kFolderMarker)) << cases[i].name;
            }
    }
}

// Where no lock can be had (a share without a lock service), the list's lock that a program left
// is still taken over when its text tells that its program has surely ended, or when it is older
// than any change of the list takes and its program is not known to run (one that ended on another
// machine sharing the home): the run is listed, and a later start removes its folder. A lock whose
// program runs, one of another machine just taken, and an earlier version's that cannot be told
// yet are waited for a moment and passed over: the run goes on and says that a later start will not
// remove its folder, and the lock stays as it was.
TEST_P(BackupLeftovers, AListLockOfAnEndedProgramIsTakenOverWhereNoLockCanBeHad)
{
    const QString work = folder("work");
    const QString lock = MadeFoldersFile() + ".lock";
    QProcessEnvironment noLocks = env;
    noLocks.insert("LD_PRELOAD", HV_FOLDER_FAULTS_LIB);
    noLocks.insert("HV_FOLDER_FAULTS", "nolocks");
    const QByteArray host = QSysInfo::machineHostName().toUtf8(), machine = thisMachineId(), boot = thisBootId();
    const QByteArray otherHost("the-shipping-office-pc"), otherMachine("0123456789abcdef0123456789abcdef"),
        earlierBoot("00000000-0000-4000-8000-000000000001");
    const UnrelatedProgram unrelated;
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // The lock that an earlier version (a QLockFile) holds when it is killed.
    const auto killedQLockFile = [&] {
        QProcess earlier;
        earlier.setProcessEnvironment(noLocks);
        earlier.start(HV_RESTORE_CHILD, {"qlock", lock});
        ASSERT_TRUE(earlier.waitForStarted());
        ASSERT_TRUE(earlier.waitForReadyRead(10000));
        ASSERT_EQ(earlier.readLine().trimmed(), "locked");
        earlier.kill();
        earlier.waitForFinished();
    };
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool old;      // dated ten minutes back
        bool listed;   // the lock is taken over, and the run listed
    };
    const std::vector<Row> rows{
        {"an earlier version's lock (a QLockFile) whose program was killed, older than any change of the list takes", killedQLockFile,
         true, true},
        {"this version's lock of an ended program of this boot",
         [&] { write(lock, lockTextOf(endedPid, "12345", host, machine, boot)); }, false, true},
        {"a lock of an earlier boot of this machine, whose pid a live program now has",
         [&] { write(lock, lockTextOf(unrelated.pid(), startTimeOf(unrelated.pid()), host, machine, earlierBoot)); }, false,
         true},
        {"a lock of another machine, older than any change of the list takes",
         [&] { write(lock, lockTextOf(4242, "100", otherHost, otherMachine, earlierBoot)); }, true, true},
        {"a lock of a live program of this machine",
         [&] { write(lock, lockTextOf(getpid(), startTimeOf(getpid()), host, machine, boot)); }, false, false},
        {"a lock of another machine, just taken", [&] { write(lock, lockTextOf(4242, "100", otherHost, otherMachine, earlierBoot)); },
         false, false},
        {"an earlier version's lock whose program was killed just now: it names no pid namespace", killedQLockFile, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QDir(work).removeRecursively() && QDir().mkpath(work));
        QFile::remove(MadeFoldersFile());
        QFile::remove(lock);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).absolutePath()));
        row.arrange();
        if (row.old)
            tenMinutesBack(lock);
        QFile held(lock);
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        const QByteArray text = held.readAll();
        held.close();

        QList<QByteArray> printed;
        const QString killed = madeBy(work, [&] { hvtest::runChildAndKill({"folders", work, "1"}, "made", noLocks, &printed); });
        ASSERT_FALSE(killed.isEmpty());
        const QByteArrayList notes = notesIn(printed);
        EXPECT_EQ(notes.size(), row.listed ? 0 : 1) << qPrintable(QString::fromUtf8(notes.join('\n')));
        if (row.listed) {
            EXPECT_FALSE(QFileInfo::exists(lock));   // taken over, and let go
        } else {
            QFile left(lock);
            EXPECT_TRUE(left.open(QIODevice::ReadOnly) && left.readAll() == text);
        }
        // A later start, also without locks, removes the folder it was told of.
        const auto start = hvtest::runChild({"leftovers"}, noLocks);
        EXPECT_EQ(start.output.trimmed(), row.listed ? "removed 1" : "removed 0") << qPrintable(start.errors);
        EXPECT_EQ(QFileInfo::exists(killed), !row.listed);
    }
}

// The list of made folders edited on another system, its lines ending in CR LF, still names them.
TEST_P(BackupLeftovers, AListWhoseLinesEndInCrLfStillNamesItsFolders)
{
    const QString work = folder("work");
    const QString zip = archive(folder("dest"));
    const QStringList killed{killedUnzip(zip, work), killedUnzip(zip, work)};
    write(MadeFoldersFile(), (killed.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(RemoveLeftovers(), 2);
    for (const QString& k : killed)
        EXPECT_FALSE(QFileInfo::exists(k)) << qPrintable(k);
}

// Whatever the end of the list of made folders, the folder of a killed run is read by the next
// start as a line of its own and removed, or the run said that a later start will not remove it.
TEST_P(BackupLeftovers, AKilledRunsFolderIsReadBackFromTheListOrTheRunSaysItCannotBe)
{
    constexpr qint64 kRead = 1 << 20;   // what a start-up reads of the list
    const QString work = folder("work");
    const QString zip = archive(folder("dest"));
    const QString list = MadeFoldersFile();
    // The length of the line that a killed unzip's folder adds.
    const qint64 line = QFile::encodeName(QFileInfo(work).canonicalFilePath() + "/HalvernRestore-XXXXXX").size() + 1;
    struct Row {
        const char* name;
        qint64 size;   // of the list before the run
        bool cut;      // its last line cut short
        bool noted;    // the run says that a later start will not remove its folder
    };
    const std::vector<Row> rows{
        {"the last line whole", 300, false, false},
        {"the last line cut short", 300, true, false},
        {"the last line cut short, and the new line just within what a start reads", kRead - line - 1, true, false},
        {"the new line would end past what a start reads", kRead - line + 1, false, true},
        {"the last line cut short, and its end would take the new line past what a start reads", kRead - line, true, true},
        {"the list longer than a start reads", kRead + 5000, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text;
        for (int i = 0; text.size() < row.size; ++i)
            text += QStringLiteral("/gone/folder%1/HalvernRestore-%2\n").arg(i).arg(i % 1000000, 6, 10, QChar(u'0')).toUtf8();
        text.truncate(row.size);
        if (row.cut) {
            text.chop(1);
            text += 'x';
        } else {
            text.chop(text.size() - text.lastIndexOf('\n') - 1);
            text += QByteArray(row.size - text.size() - 1, 'y') + '\n';   // one long line to the size asked
        }
        ASSERT_EQ(text.size(), row.size);
        write(list, text);

        QList<QByteArray> printed;
        const QString killed = killedUnzip(zip, work, &printed);
        ASSERT_FALSE(killed.isEmpty());
        const QByteArrayList notes = notesIn(printed);
        EXPECT_EQ(notes.size(), row.noted ? 1 : 0) << qPrintable(QString::fromUtf8(notes.join('\n')));
        RemoveLeftovers();
        if (row.noted) {
            EXPECT_TRUE(!notes.isEmpty() && notes.front().contains(QFile::encodeName(killed)));
            // The start replaced the list; the next run's folder is listed again.
            const QString next = killedUnzip(zip, work, &printed);
            EXPECT_EQ(RemoveLeftovers(), 1);
            EXPECT_FALSE(QFileInfo::exists(next));
            // The one the run said it could not list stays, as it said.
            EXPECT_TRUE(QFileInfo::exists(killed));
            ASSERT_TRUE(QDir(killed).removeRecursively());
        } else {
            EXPECT_FALSE(QFileInfo::exists(killed));
        }
    }
}

HV_BOTH_BACKENDS(BackupLeftovers);

} // namespace
