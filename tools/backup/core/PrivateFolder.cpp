#include "PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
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
#include <unistd.h>

namespace hv::backup {

struct HeldFolder {
    int parent = -1;   // the folder that holds it
    int dir = -1;      // the folder itself
    int lock = -1;     // its ".lock", flocked while the folder is in use
    QByteArray name;   // its name in the parent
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

// Removes a held folder: every entry but the marker and the lock (a subfolder is never ours: it
// stays, and so does the folder), then the marker and the lock file; lets go of the lock; then
// removes the folder from its parent when the entry there is still the folder held.
bool removeHeld(HeldFolder& h)
{
    const QByteArray marker(kFolderMarker);
    bool all = true;
    if (const auto names = namesIn(h.dir)) {
        for (const QByteArray& name : *names) {
            if (name == marker || name == kLockName)
                continue;
            struct stat st {};
            if (::fstatat(h.dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)
                || ::unlinkat(h.dir, name.constData(), 0) != 0)
                all = false;
        }
    } else {
        all = false;
    }
    if (all)
        all = ::unlinkat(h.dir, marker.constData(), 0) == 0 || errno == ENOENT;
    if (all)
        all = ::unlinkat(h.dir, kLockName.constData(), 0) == 0 || errno == ENOENT;
    h.closeLock();
    struct stat held {};
    if (!all || h.parent < 0 || ::fstat(h.dir, &held) != 0)
        return false;
    // Another entry put at the name for a moment (a rename in a shared folder) is waited out a
    // few times; the folder is never looked up by path.
    for (int tries = 0; tries < 5; ++tries) {
        struct stat there {};
        if (::fstatat(h.parent, h.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)
            && held.st_dev == there.st_dev && held.st_ino == there.st_ino && ::unlinkat(h.parent, h.name.constData(), AT_REMOVEDIR) == 0)
            return true;
        ::usleep(1000);
    }
    return false;
}

// Opens a listed (canonical) path from "/" one folder at a time, following no link: the handles of
// the folder and of its parent. Nothing when a part of it is not a plain folder.
std::unique_ptr<HeldFolder> openListed(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return nullptr;
    QList<QByteArray> parts = bytes.split('/');
    parts.removeAll(QByteArray());
    if (parts.isEmpty() || parts.contains(".") || parts.contains(".."))
        return nullptr;
    auto h = std::make_unique<HeldFolder>();
    h->parent = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; h->parent >= 0 && i + 1 < parts.size(); ++i) {
        const int next = ::openat(h->parent, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(h->parent);
        h->parent = next;
    }
    if (h->parent < 0)
        return nullptr;
    h->name = parts.back();
    h->dir = ::openat(h->parent, h->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (h->dir < 0 || ::fstat(h->dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    return h;
}

// Removes a remembered folder when it is still a private folder of ours that nothing uses.
bool removeIfLeftover(const QString& folder)
{
    if (!isPrivateFolderName(QFileInfo(folder).fileName()))
        return false;
    const auto h = openListed(folder);
    struct stat st {};
    if (!h || ::fstat(h->dir, &st) != 0 || st.st_uid != ::geteuid() || !holdsOwnMarker(h->dir, folder))
        return false;
    // The lock is taken before the marker is written: a marked folder without its lock file is
    // not one we can tell unused.
    h->lock = ::openat(h->dir, kLockName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (h->lock < 0 || ::fstat(h->lock, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(h->lock, LOCK_EX | LOCK_NB) != 0)
        return false;   // in use by a running program
    return removeHeld(*h);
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

// Adds a made folder to the list: one line appended. Answers why not when it could not.
QString remember(const QString& folder)
{
    if (folder.contains(u'\n'))
        return QStringLiteral("its path holds a line break");
    QString why;
    const auto lock = lockList(kListWaitMs, &why);
    if (!lock)
        return why;
    const int fd = ::open(QFile::encodeName(MadeFoldersFile()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool written = plain && writeAll(fd, QFile::encodeName(folder) + '\n');
    const int error = errno;
    ::close(fd);
    if (!plain)
        return QStringLiteral("it is not a file");
    return written ? QString() : systemError(error);
}

// Rewrites the list (under its lock) without the paths where nothing is left; a list that was not
// read whole or clean, or could not be read, is replaced. Something other than a file in its
// place is left as it is.
void pruneList()
{
    const QString file = MadeFoldersFile();
    const Remembered now = readList();
    struct stat st {};
    if (!now.exists || ::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QStringList keep;
    for (const QString& f : now.folders)
        if (::lstat(QFile::encodeName(f).constData(), &st) == 0 || errno != ENOENT)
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
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, PATH_MAX);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

} // namespace

QString MadeFoldersFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("halvern/backup-folders"));
}

QString FilesPath(const QString& path, const std::shared_ptr<HeldFolder>& held)
{
    return held && held->dir >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(held->dir) : path;
}

ResultOf<PrivateFolder> MakePrivateFolder(const QString& parent, const char* pattern)
{
    using Answer = ResultOf<PrivateFolder>;
    const QString cannot = QStringLiteral("Cannot write in the folder \"%1\".").arg(parent);
    auto h = std::make_shared<HeldFolder>();
    h->parent = ::open(QFile::encodeName(parent).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (h->parent < 0)
        return Answer::failure(cannot, systemError());
    // What is opened must be what was made: a new, empty folder of this user's. One renamed away or
    // replaced before it was opened (a neighbour in a shared folder) is left as it is, and another
    // name is tried.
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
        if (::fstat(h->dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !names || !names->isEmpty()) {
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
    // Remembered before anything is in it, locked before it is marked: a marked folder is in use
    // until its lock is free.
    if (const QString why = remember(f.path); !why.isEmpty())
        f.unlisted = QStringLiteral("The list of made folders \"%1\" cannot be used (%2): if this run is stopped, a later start "
                                    "will not remove its folder \"%3\".")
                         .arg(MadeFoldersFile(), why, f.path);
    h->lock = ::openat(h->dir, kLockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (h->lock < 0 || ::flock(h->lock, LOCK_EX | LOCK_NB) != 0) {
        const QString why = systemError();
        removeHeld(*h);
        return Answer::failure(cannot, why);
    }
    writeAll(h->lock, lockText());   // for people; the flock is the lock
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
    for (const QString& folder : remembered.folders)
        removed += removeIfLeftover(folder) ? 1 : 0;
    // Forgotten only once nothing is at the path: a folder being made is remembered after it is
    // made and before it is marked.
    if (locked && (lock = lockList(kListWaitMs, &why)))
        pruneList();
    return removed;
}

} // namespace hv::backup
