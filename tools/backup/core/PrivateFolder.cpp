#include "PrivateFolder.h"

#include "LockText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace hv::backup {

struct HeldFolder {
    int parent = -1;   // the folder that holds it
    int dir = -1;      // the folder itself
    int lock = -1;     // its ".lock", flocked while the folder is in use
    QByteArray name;   // its name in the parent
    QString path;      // its canonical path, as its marker names it
    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder()
    {
        for (const int fd : {lock, dir, parent})
            if (fd >= 0)
                ::close(fd);
    }
    void closeLock()
    {
        if (lock >= 0)
            ::close(lock);
        lock = -1;
    }
};

namespace {

const QByteArray kLockName = QByteArrayLiteral(".lock");
// How long the list's lock is waited for: a program that holds it holds it for a moment only.
constexpr int kListWaitMs = 500;
// The most of the list that is read: far more than the folders of killed runs one user can have.
constexpr qint64 kListCap = 1 << 20;
// When a lock of the list is taken over unless its program is known to run: a change of the list
// takes a moment.
constexpr int kListStaleMs = 5 * 60 * 1000;

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where the program's folders are reached through their descriptors (FilesPath).
const QByteArray kFdFolder = QByteArrayLiteral("/proc/self/fd/");

// What a private folder's marker holds: the folder's own path, so that a marker copied into
// another folder is not ours.
QByteArray markerText(const QString& folder)
{
    return QStringLiteral("Halvern Backup / Restore made this folder for its table files and removes it when done.\n%1\n")
        .arg(folder)
        .toUtf8();
}

bool isPrivateFolderName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(%1|%2)[A-Za-z0-9]{6}$")
            .arg(QRegularExpression::escape(QString::fromLatin1(kBackupFolderPattern).remove(QStringLiteral("XXXXXX"))),
                 QRegularExpression::escape(QString::fromLatin1(kUnzipFolderPattern).remove(QStringLiteral("XXXXXX")))));
    return pattern.match(name).hasMatch();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Up to `cap` bytes of an open file; nothing on a read error.
std::optional<QByteArray> readUpTo(int fd, qint64 cap)
{
    QByteArray bytes(static_cast<qsizetype>(cap), Qt::Uninitialized);
    qint64 done = 0;
    while (done < cap) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(cap - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}

// Whether an open folder lies on a local disk whose file system shows each entry with the owner
// and mode it was made with. A network share may show what its server decides instead (an
// inherited mode, a squashed owner), and a share or volume that keeps no modes (SMB without Unix
// extensions, 9p, FAT, NTFS, UDF with dmode, most FUSE file systems) shows its mount's mode: there
// the owner and mode of a new folder tell nothing of who made it. The types are named as the
// kernel's linux/magic.h names them; JFS is as statfs(2) gives it, ZFS and bcachefs as their file
// systems report themselves.
bool showsTrueModes(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:        // ext2, ext3, ext4 (one number)
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case ECRYPTFS_SUPER_MAGIC:    // an encrypted home: the modes of the disk below
    case JFFS2_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:       // a disk shared by a cluster, with its owners and modes on the disk
    case MINIX_SUPER_MAGIC:
    case MINIX_SUPER_MAGIC2:
    case MINIX2_SUPER_MAGIC:
    case MINIX2_SUPER_MAGIC2:
    case MINIX3_SUPER_MAGIC:
    case 0x2FC12FC1UL:            // ZFS
    case 0xCA451A4EUL:            // bcachefs
    case 0x3153464AUL:            // JFS
        return true;
    default:
        return false;
    }
}

// The names in an open folder, through a descriptor of its own.
std::optional<QList<QByteArray>> namesIn(int dir)
{
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(listing)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    return names;
}

// The text of an open lock file (its first 4 KiB); nothing on a read error.
std::optional<QByteArray> readLockText(int lock)
{
    char bytes[4096];
    const ssize_t n = ::pread(lock, bytes, sizeof bytes, 0);
    if (n < 0)
        return std::nullopt;
    return QByteArray(bytes, n);
}

// Whether the folder holds the marker with the content that names `path` (a plain file).
bool holdsOwnMarker(int dir, const QString& path)
{
    const int fd = ::openat(dir, kFolderMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray want = markerText(path);
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == want.size();
    const auto content = plain ? readUpTo(fd, want.size() + 1) : std::nullopt;
    ::close(fd);
    return content && *content == want;
}

// Marks a folder as the program's again after its removal failed half-way: its lock file (not
// held; a new one names this process) and then its marker, as a folder in use has them, so that a
// later start-up removes it.
void markAgain(const HeldFolder& h)
{
    int lock = ::openat(h.dir, kLockName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (lock >= 0)
        writeAll(lock, LockTextOfThisRun());
    else if (errno == EEXIST)
        lock = ::openat(h.dir, kLockName.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0)
        return;
    ::close(lock);
    const int marker = ::openat(h.dir, kFolderMarker, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (marker < 0)
        return;
    writeAll(marker, markerText(h.path));
    ::close(marker);
}

// Removes a held folder: every entry but the marker and the lock (a subfolder is never ours: it
// stays, and so does the folder, marked), then the marker; lets go of the lock before its file
// goes (on NFS a file unlinked while open lingers as a ".nfs" entry until it is closed); then
// removes the folder from its parent when the entry there is still the folder held. A folder that
// could not be removed then (an entry that lingers, a neighbour's rename) is marked again.
bool removeHeld(HeldFolder& h)
{
    const QByteArray marker(kFolderMarker);
    bool emptied = false;
    if (const auto names = namesIn(h.dir)) {
        emptied = true;
        for (const QByteArray& name : *names) {
            if (name == marker || name == kLockName)
                continue;
            struct stat st {};
            if (::fstatat(h.dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)
                || ::unlinkat(h.dir, name.constData(), 0) != 0)
                emptied = false;
        }
    }
    if (!emptied || (::unlinkat(h.dir, marker.constData(), 0) != 0 && errno != ENOENT)) {
        h.closeLock();
        return false;
    }
    h.closeLock();
    struct stat held {};
    if ((::unlinkat(h.dir, kLockName.constData(), 0) == 0 || errno == ENOENT) && h.parent >= 0 && ::fstat(h.dir, &held) == 0) {
        // Another entry put at the name for a moment (a rename in a shared folder) is waited out a
        // few times; the folder is never looked up by path.
        for (int tries = 0; tries < 5; ++tries) {
            struct stat there {};
            if (::fstatat(h.parent, h.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)
                && held.st_dev == there.st_dev && held.st_ino == there.st_ino && ::unlinkat(h.parent, h.name.constData(), AT_REMOVEDIR) == 0)
                return true;
            ::usleep(1000);
        }
    }
    markAgain(h);
    return false;
}

// Opens a listed (canonical) path from "/" one folder at a time, following no link: the handles of
// the folder and of its parent. Nothing when a part of it is not a plain folder, with the reason in
// `error` (ENOENT: nothing is there).
std::unique_ptr<HeldFolder> openListed(const QString& path, int& error)
{
    error = EINVAL;
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return nullptr;
    QList<QByteArray> parts = bytes.split('/');
    parts.removeAll(QByteArray());
    if (parts.isEmpty() || parts.contains(".") || parts.contains(".."))
        return nullptr;
    auto h = std::make_unique<HeldFolder>();
    h->parent = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (h->parent < 0)
        error = errno;
    for (qsizetype i = 0; h->parent >= 0 && i + 1 < parts.size(); ++i) {
        const int next = ::openat(h->parent, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            error = errno;
        ::close(h->parent);
        h->parent = next;
    }
    if (h->parent < 0)
        return nullptr;
    h->name = parts.back();
    h->dir = ::openat(h->parent, h->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (h->dir < 0) {
        error = errno;
        return nullptr;
    }
    h->path = path;
    return h;
}

// What the start-up did with a remembered folder.
enum class Leftover {
    Removed,     // the folder of a killed run, now gone
    Kept,        // still the program's (in use, or its removal failed), or not to be told now: stays listed
    Forgotten,   // nothing is there, or nothing a start-up would ever remove
};

// Removes a remembered folder when it is still a private folder of ours that nothing uses.
Leftover removeIfLeftover(const QString& folder)
{
    if (!isPrivateFolderName(QFileInfo(folder).fileName()))
        return Leftover::Forgotten;
    int error = 0;
    const auto h = openListed(folder, error);
    if (!h)
        return error == ENOENT ? Leftover::Forgotten : Leftover::Kept;
    const bool marked = holdsOwnMarker(h->dir, folder);
    // The lock is taken before the marker is written: a marked folder without its lock file is not
    // one we can tell unused. It is opened for writing: on NFS a flock is a lock of the whole file,
    // which needs that.
    h->lock = ::openat(h->dir, kLockName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int lockError = h->lock < 0 ? errno : 0;
    struct stat dir {}, lock {};
    if (!lockError && ::fstat(h->lock, &lock) != 0)
        lockError = errno;
    if (!lockError && !S_ISREG(lock.st_mode))
        lockError = EINVAL;
    // A folder of this user's, or one that shows the owner its own lock file shows: a share that
    // squashes the user shows another owner for all that the user makes.
    if (::fstat(h->dir, &dir) != 0 || (dir.st_uid != ::geteuid() && (lockError || lock.st_uid != dir.st_uid)))
        return Leftover::Kept;
    if (!lockError && ::flock(h->lock, LOCK_EX | LOCK_NB) != 0)
        lockError = errno;
    if (lockError == EWOULDBLOCK)
        return Leftover::Kept;   // in use by a running program (or being made)
    if (!marked)   // unused and unmarked (a run killed before it marked its folder), or not to be told
        return !lockError || lockError == ENOENT ? Leftover::Forgotten : Leftover::Kept;
    // Whose run the lock's text names, and whether it has surely ended: a lock taken here tells only
    // of this machine's runs (a share may keep each client's locks to itself), and where no lock can
    // be had the text alone tells.
    const RunVerdict run = JudgeLockText(h->lock >= 0 ? readLockText(h->lock) : std::nullopt, !lockError);
    if (run.state == RunState::Ended)
        return removeHeld(*h) ? Leftover::Removed : Leftover::Kept;
    if (run.state == RunState::Running)
        return Leftover::Kept;
    const QString how = lockError ? QStringLiteral("its lock cannot be taken (%1)").arg(systemError(lockError))
        : run.held                ? QStringLiteral("its lock is free here")
                                  : QStringLiteral("the program that made it could not lock it");
    qWarning("The folder \"%s\" is left as it is: %s, and %s.", qPrintable(folder), qPrintable(how), qPrintable(run.why));
    return Leftover::Kept;
}

// ---- The list of made folders --------------------------------------------------------------------

// The list's lock: its file made new (O_EXCL) while a program changes the list, as a QLockFile
// makes it (earlier versions take it with QLockFile: the two keep each other out), flocked where
// the file system can, and holding the text that names its run. Let go by removing the file, when
// it is still the one made.
class ListLock {
public:
    ListLock(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) { ::fstat(fd_, &made_); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    ~ListLock()
    {
        struct stat there {};
        if (::lstat(path_.constData(), &there) == 0 && there.st_dev == made_.st_dev && there.st_ino == made_.st_ino)
            ::unlink(path_.constData());
        ::close(fd_);
    }

private:
    int fd_;
    QByteArray path_;
    struct stat made_ {};
};

// Removes the list's lock file at `path` when its program has surely ended (the lock text's
// judgement), or when it is older than any change of the list takes and its program is not known
// to run (a program that ended on another machine sharing the home). A lock that the lock service
// says is held is never removed; without a lock service the text and the age alone tell. Answers
// whether it was removed, or is gone already.
bool removeEndedListLock(const QByteArray& path)
{
    // Opened for writing: on NFS a flock is a lock of the whole file, which needs that.
    const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (lockError == EWOULDBLOCK)
        return false;
    const RunVerdict run = JudgeLockText(readLockText(fd), !lockError);
    const qint64 ageMs = (static_cast<qint64>(std::time(nullptr)) - static_cast<qint64>(st.st_mtime)) * 1000;
    if (run.state != RunState::Ended && (run.state == RunState::Running || std::abs(ageMs) <= kListStaleMs))
        return false;
    // Set aside under a name of its own, and removed only when what was set aside is the file judged
    // (held open here, so no other file has its inode): a program that removed it meanwhile and
    // made its own gets that back.
    const QByteArray aside = path + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    if (::rename(path.constData(), aside.constData()) != 0)
        return errno == ENOENT;
    struct stat moved {};
    if (::lstat(aside.constData(), &moved) == 0 && moved.st_dev == st.st_dev && moved.st_ino == st.st_ino) {
        ::unlink(aside.constData());
        return true;
    }
    if (::link(aside.constData(), path.constData()) != 0 && errno != EEXIST)
        qWarning("The lock file \"%s\" of another program could not be put back.", path.constData());
    ::unlink(aside.constData());
    return false;
}

// The list's lock, waited for `waitMs` at most; nothing (and `why`) when it is not taken.
std::unique_ptr<ListLock> lockList(int waitMs, QString* why)
{
    const QString file = MadeFoldersFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        *why = QStringLiteral("its folder cannot be made");
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(file) + kLockName;
    const QDeadlineTimer deadline(waitMs);
    for (int pauseMs = 5;; pauseMs = std::min(2 * pauseMs, 100)) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            auto lock = std::make_unique<ListLock>(fd, path);
            // As for a folder's lock: without a lock service its text says so, and tells the run.
            const QString notLocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? QString() : systemError();
            if (writeAll(fd, LockTextOfThisRun(notLocked)))
                return lock;
            *why = QStringLiteral("its lock file cannot be written");
            return nullptr;
        }
        if (errno != EEXIST) {
            *why = QStringLiteral("its lock file cannot be written");
            return nullptr;
        }
        if (removeEndedListLock(path) && !deadline.hasExpired())
            continue;
        if (deadline.hasExpired()) {
            *why = QStringLiteral("another program holds its lock");
            return nullptr;
        }
        ::usleep(static_cast<useconds_t>(std::min<qint64>(pauseMs, std::max<qint64>(1, deadline.remainingTime()))) * 1000);
    }
}

struct Remembered {
    bool exists = false;     // something is at the list's path
    bool readable = false;   // a plain file that could be read
    bool clean = false;      // all of it was read, and every line is a path
    QStringList folders;
};

// The remembered folders: whole lines of the list's first kListCap bytes, each an absolute path.
Remembered readList()
{
    Remembered r;
    const int fd = ::open(QFile::encodeName(MadeFoldersFile()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    r.exists = fd >= 0 || errno != ENOENT;
    if (fd < 0)
        return r;
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto bytes = plain ? readUpTo(fd, kListCap + 1) : std::nullopt;
    ::close(fd);
    if (!bytes)
        return r;
    r.readable = true;
    r.clean = bytes->size() <= kListCap;
    QList<QByteArray> lines = bytes->left(kListCap).split('\n');
    if (!lines.back().isEmpty())
        r.clean = false;   // a line cut off
    lines.removeLast();
    QSet<QString> seen;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);   // a list edited elsewhere
        const QString folder = QFile::decodeName(line);
        if (!line.startsWith('/') || line.size() > PATH_MAX || line.contains('\0') || seen.contains(folder)) {
            r.clean = false;
            continue;
        }
        seen.insert(folder);
        r.folders << folder;
    }
    return r;
}

// Adds a made folder to the list: one line appended, which the next start-up reads as a line of its
// own. Answers why not when it could not.
QString remember(const QString& folder)
{
    if (folder.contains(u'\n'))
        return QStringLiteral("its path holds a line break");
    QString why;
    const auto lock = lockList(kListWaitMs, &why);
    if (!lock)
        return why;
    const int fd = ::open(QFile::encodeName(MadeFoldersFile()).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("it is not a file");
    // A last line cut short (a write stopped by a full disk, another program's) is ended first.
    QByteArray line = QFile::encodeName(folder) + '\n';
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
        return systemError();
    if (last != '\n')
        line.prepend('\n');
    if (st.st_size + line.size() > kListCap)
        return QStringLiteral("it is longer than a start-up reads");
    return writeAll(fd, line) ? QString() : systemError();
}

// Rewrites the list (under its lock) without the folders to forget; a list that was not read whole
// or clean, or could not be read, is replaced. Something other than a file in its place is left as
// it is.
void pruneList(const QSet<QString>& forget)
{
    const QString file = MadeFoldersFile();
    const Remembered now = readList();
    struct stat st {};
    if (!now.exists || ::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QStringList keep;
    for (const QString& f : now.folders)
        if (!forget.contains(f))
            keep << f;
    if (now.readable && now.clean && keep == now.folders)
        return;
    QTemporaryFile next(file + QStringLiteral(".XXXXXX"));
    if (!next.open())
        return;
    const QByteArray text = keep.isEmpty() ? QByteArray() : QFile::encodeName(keep.join(u'\n')) + '\n';
    if (next.write(text) != text.size() || !next.flush())
        return;
    if (::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(file).constData()) == 0)
        next.setAutoRemove(false);
}

QByteArray randomName(const char* pattern)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(pattern);
    for (qsizetype i = name.indexOf("XXXXXX"); i >= 0 && i < name.size(); ++i)
        name[i] = letters[QRandomGenerator::system()->bounded(static_cast<int>(sizeof letters - 1))];
    return name;
}

// The path of an open folder, as the kernel names it.
QString pathOf(int fd)
{
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink((kFdFolder + QByteArray::number(fd)).constData(), target, PATH_MAX);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

} // namespace

QString MadeFoldersFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("halvern/backup-folders"));
}

QString FilesPath(const QString& path, const std::shared_ptr<HeldFolder>& held)
{
    return held && held->dir >= 0 ? QFile::decodeName(kFdFolder + QByteArray::number(held->dir)) : path;
}

ResultOf<PrivateFolder> MakePrivateFolder(const QString& parent, const char* pattern)
{
    using Answer = ResultOf<PrivateFolder>;
    const QString cannot = QStringLiteral("Cannot write in the folder \"%1\".").arg(parent);
    auto h = std::make_shared<HeldFolder>();
    h->parent = ::open(QFile::encodeName(parent).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (h->parent < 0)
        return Answer::failure(cannot, systemError());
    QString refused = QStringLiteral("No free name was found.");
    // A made folder that cannot be used, for a reason that no other name would change, is removed
    // (when it is still the empty folder held) and the run says why.
    const auto fails = [&](int error) {
        removeHeld(*h);
        return Answer::failure(cannot, systemError(error));
    };
    bool made = false;
    for (int tries = 0; !made && tries < 100; ++tries) {
        if (h->dir >= 0)
            ::close(h->dir);
        h->dir = -1;
        h->name = randomName(pattern);
        if (::mkdirat(h->parent, h->name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return Answer::failure(cannot, systemError());
        }
        h->dir = ::openat(h->parent, h->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (h->dir < 0) {
            const int error = errno;
            refused = QStringLiteral("The new folder was replaced.");
            if (error == ENOENT || error == ENOTDIR || error == ELOOP)
                continue;   // renamed away, and something else put at its name
            ::unlinkat(h->parent, h->name.constData(), AT_REMOVEDIR);
            return Answer::failure(cannot, systemError(error));
        }
        // What is used must be the folder mkdirat made. A neighbour who may rename the entries of a
        // shared folder can rename the new folder away and put another at its name before it is
        // opened: what is found there is then left as it is, and another name is tried. The folder
        // must be empty; where the file system shows each entry as it was made (a local disk), it
        // must be this user's with no group or other bits, as mkdirat made it; and everywhere it
        // must show the owner that its new lock file shows, which is what the file system shows for
        // what this user makes (a share that squashes users shows another owner for all of it).
        struct stat dir {}, lock {};
        if (::fstat(h->dir, &dir) != 0)
            return fails(errno);
        refused = QStringLiteral("The new folder was replaced.");
        if (showsTrueModes(h->dir) && (dir.st_uid != ::geteuid() || (dir.st_mode & (S_IRWXG | S_IRWXO)) != 0))
            continue;
        const auto names = namesIn(h->dir);
        if (!names)
            return fails(errno);
        if (!names->isEmpty())
            continue;
        h->lock = ::openat(h->dir, kLockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (h->lock < 0) {
            if (errno == EEXIST)
                continue;
            return fails(errno);
        }
        if (::fstat(h->lock, &lock) != 0)
            return fails(errno);
        made = lock.st_uid == dir.st_uid;
        if (!made) {
            ::unlinkat(h->dir, kLockName.constData(), 0);
            h->closeLock();
        }
    }
    if (!made) {
        if (h->dir >= 0)
            ::close(h->dir);
        h->dir = -1;
        return Answer::failure(cannot, refused);
    }
    PrivateFolder f;
    f.held = h;
    f.path = pathOf(h->dir);
    if (f.path.isEmpty())
        f.path = QDir(QFileInfo(parent).canonicalFilePath()).filePath(QFile::decodeName(h->name));
    h->path = f.path;
    // Its files are reached through the process's folder of descriptors, and only there.
    struct stat held {}, reached {};
    const bool fdFolder = ::fstat(h->dir, &held) == 0 && ::stat((kFdFolder + QByteArray::number(h->dir)).constData(), &reached) == 0;
    if (!fdFolder || held.st_dev != reached.st_dev || held.st_ino != reached.st_ino) {
        const QString why = fdFolder ? QStringLiteral("It shows another folder.") : systemError();
        removeHeld(*h);
        return Answer::failure(QStringLiteral("Cannot write in the folder \"%1\": the folder \"/proc/self/fd\", through which the "
                                              "program writes its table files, is not available.")
                                   .arg(parent),
                               why);
    }
    // Locked before it is listed (a listed folder without its marker is one being made while its
    // lock is held), listed before it is marked, marked before anything else is in it: a marked
    // folder is in use until its lock is free. A lock that cannot be taken here (a network folder
    // without a lock service) does not stop the run: its lock file says so, beside this machine and
    // this process, by which a start-up judges the folder.
    QString notLocked;
    if (::flock(h->lock, LOCK_EX | LOCK_NB) != 0) {
        notLocked = systemError();
        qWarning("The lock of the folder \"%s\" cannot be taken (%s).", qPrintable(f.path), qPrintable(notLocked));
    }
    if (!writeAll(h->lock, LockTextOfThisRun(notLocked)) && !notLocked.isEmpty())
        return fails(errno);   // a folder whose use no start-up could tell
    if (const QString why = remember(f.path); !why.isEmpty())
        f.unlisted = QStringLiteral("The list of made folders \"%1\" cannot be used (%2): if this run is stopped, a later start "
                                    "will not remove its folder \"%3\".")
                         .arg(MadeFoldersFile(), why, f.path);
    const int marker = ::openat(h->dir, kFolderMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool marked = marker >= 0 && writeAll(marker, markerText(f.path));
    const int error = errno;
    if (marker >= 0)
        ::close(marker);
    if (!marked)
        return fails(error);
    return Answer::success(std::move(f));
}

void RemovePrivateFolder(PrivateFolder& folder)
{
    if (folder.held && folder.held->lock >= 0)
        removeHeld(*folder.held);
    folder = {};
}

int RemoveLeftovers()
{
    QString why;
    // Read also when another program holds the lock: a folder is removed only after every check.
    auto lock = lockList(kListWaitMs, &why);
    const bool locked = lock != nullptr;
    const Remembered remembered = readList();
    lock.reset();
    int removed = 0;
    QSet<QString> forget;
    for (const QString& folder : remembered.folders) {
        const Leftover l = removeIfLeftover(folder);
        removed += l == Leftover::Removed ? 1 : 0;
        if (l != Leftover::Kept)
            forget.insert(folder);
    }
    // The list keeps only what a later start-up may still remove (a folder being made is locked
    // before it is listed), and whatever was added meanwhile.
    if (locked && (lock = lockList(kListWaitMs, &why)))
        pruneList(forget);
    return removed;
}

} // namespace hv::backup
