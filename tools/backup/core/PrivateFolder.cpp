#include "PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// What the lock file shows, as a QLockFile writes it: the process, the program, the machine.
QByteArray lockText()
{
    return QStringLiteral("%1\n%2\n%3\n")
        .arg(QCoreApplication::applicationPid())
        .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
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

// Whether an open folder's file system keeps the modes given to what is made in it. An SMB share
// without Unix extensions, a FAT, exFAT or NTFS volume (a USB stick, say) and most FUSE file
// systems show every folder with their mount's mode instead, whoever may enter it.
bool keepsModes(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x517BUL:       // SMB
    case 0x4D44UL:       // FAT
    case 0x2011BAB0UL:   // exFAT
    case 0x5346544EUL:   // NTFS
    case 0x7366746EUL:   // NTFS (ntfs3)
    case 0x65735546UL:   // FUSE
    case 0x786F4256UL:   // VirtualBox shared folder
        return false;
    default:
        return true;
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
// held) and then its marker, as a folder in use has them, so that a later start-up removes it.
void markAgain(const HeldFolder& h)
{
    const int lock = ::openat(h.dir, kLockName.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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
    struct stat st {};
    if (::fstat(h->dir, &st) != 0 || st.st_uid != ::geteuid())
        return Leftover::Kept;
    const bool marked = holdsOwnMarker(h->dir, folder);
    // The lock is taken before the marker is written: a marked folder without its lock file is not
    // one we can tell unused. It is opened for writing: on NFS a flock is a lock of the whole file,
    // which needs that.
    h->lock = ::openat(h->dir, kLockName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int lockError = h->lock < 0 ? errno : 0;
    if (!lockError && ::fstat(h->lock, &st) != 0)
        lockError = errno;
    if (!lockError && !S_ISREG(st.st_mode))
        lockError = EINVAL;
    if (!lockError && ::flock(h->lock, LOCK_EX | LOCK_NB) != 0)
        lockError = errno;
    if (!lockError) {
        if (marked)
            return removeHeld(*h) ? Leftover::Removed : Leftover::Kept;
        return Leftover::Forgotten;   // unmarked and unused: a run killed before it marked its folder
    }
    if (lockError == EWOULDBLOCK)
        return Leftover::Kept;   // in use by a running program (or being made)
    if (!marked)
        return lockError == ENOENT ? Leftover::Forgotten : Leftover::Kept;
    qWarning("The folder \"%s\" is left as it is: its lock cannot be taken (%s).", qPrintable(folder), qPrintable(systemError(lockError)));
    return Leftover::Kept;
}

// ---- The list of made folders --------------------------------------------------------------------

// The list's lock, waited for `waitMs` at most; nothing (and `why`) when it is not taken.
std::unique_ptr<QLockFile> lockList(int waitMs, QString* why)
{
    const QString file = MadeFoldersFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        *why = QStringLiteral("its folder cannot be made");
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(file + QString::fromLatin1(kLockName));
    lock->setStaleLockTime(0);   // only a lock whose process ended here is stale
    if (lock->tryLock(waitMs))
        return lock;
    *why = lock->error() == QLockFile::LockFailedError ? QStringLiteral("another program holds its lock")
                                                       : QStringLiteral("its lock file cannot be written");
    return nullptr;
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
    for (const QByteArray& line : lines) {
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
    // What is opened must be what was made: a new, empty folder of this user's that nobody else may
    // enter (no group or other bits, as mkdirat made it, where the file system keeps modes at all).
    // Anything else found at the name (a neighbour in a shared folder renamed the new one away and
    // put another there) is left as it is, and another name is tried.
    QString replaced;
    for (int tries = 0; h->dir < 0 && tries < 100; ++tries) {
        h->name = randomName(pattern);
        if (::mkdirat(h->parent, h->name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return Answer::failure(cannot, systemError());
        }
        h->dir = ::openat(h->parent, h->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (h->dir < 0) {
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                return Answer::failure(cannot, systemError());
            replaced = QStringLiteral("The new folder was replaced.");
            continue;
        }
        struct stat st {};
        const auto names = namesIn(h->dir);
        if (::fstat(h->dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && keepsModes(h->dir)) || !names || !names->isEmpty()) {
            ::close(h->dir);
            h->dir = -1;
            replaced = QStringLiteral("The new folder was replaced.");
        }
    }
    if (h->dir < 0)
        return Answer::failure(cannot, replaced.isEmpty() ? QStringLiteral("No free name was found.") : replaced);
    PrivateFolder f;
    f.held = h;
    f.path = pathOf(h->dir);
    if (f.path.isEmpty())
        f.path = QDir(QFileInfo(parent).canonicalFilePath()).filePath(QFile::decodeName(h->name));
    h->path = f.path;
    // Its files are reached through the process's folder of descriptors, and only there.
    struct stat held {}, reached {};
    if (::fstat(h->dir, &held) != 0 || ::stat((kFdFolder + QByteArray::number(h->dir)).constData(), &reached) != 0
        || held.st_dev != reached.st_dev || held.st_ino != reached.st_ino) {
        const QString why = systemError();
        removeHeld(*h);
        return Answer::failure(QStringLiteral("Cannot write in the folder \"%1\": the folder \"/proc/self/fd\", through which the "
                                              "program writes its table files, is not available.")
                                   .arg(parent),
                               why);
    }
    // Locked before it is listed (a listed folder without its marker is one being made while its
    // lock is held), listed before it is marked, marked before anything else is in it: a marked
    // folder is in use until its lock is free. A lock that cannot be taken here (a network folder
    // without locks) does not stop the run: a start-up that cannot take it either leaves the folder.
    h->lock = ::openat(h->dir, kLockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (h->lock < 0) {
        const QString why = systemError();
        removeHeld(*h);
        return Answer::failure(cannot, why);
    }
    if (::flock(h->lock, LOCK_EX | LOCK_NB) != 0)
        qWarning("The lock of the folder \"%s\" cannot be taken (%s).", qPrintable(f.path), qPrintable(systemError()));
    writeAll(h->lock, lockText());   // for people; the flock is the lock
    if (const QString why = remember(f.path); !why.isEmpty())
        f.unlisted = QStringLiteral("The list of made folders \"%1\" cannot be used (%2): if this run is stopped, a later start "
                                    "will not remove its folder \"%3\".")
                         .arg(MadeFoldersFile(), why, f.path);
    const int marker = ::openat(h->dir, kFolderMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool marked = marker >= 0 && writeAll(marker, markerText(f.path));
    const QString why = systemError();
    if (marker >= 0)
        ::close(marker);
    if (!marked) {
        removeHeld(*h);
        return Answer::failure(cannot, why);
    }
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
