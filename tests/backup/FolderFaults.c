/* Preloaded (LD_PRELOAD) into the backup tests' child programs and into the backup program
 * itself: gives the folders they work in the behaviour of a network file system or of a hostile
 * neighbour, as HV_FOLDER_FAULTS names it (a comma-separated list):
 *
 *   nfs          as an NFS client does: flock(LOCK_EX) on a descriptor that is not open for
 *                writing fails with EBADF (the client takes a lock of the whole file, which needs
 *                a descriptor open for writing); a file unlinked while this process holds it open
 *                is renamed ".nfs<hex>" in its folder, and goes only a while (50 ms) after its
 *                last descriptor here is closed, as the client removes it in the background.
 *   nolocks      every flock fails with ENOLCK, as on an NFS client whose lock service cannot be
 *                reached.
 *   locallocks   every flock succeeds and locks nothing, as where each client keeps its locks to
 *                itself (NFS mounted nolock or local_lock, CIFS nobrl): a lock that a program on
 *                another machine holds is not seen.
 *   machineid=<hex>  the machine's id (/etc/machine-id, /var/lib/dbus/machine-id) reads as that:
 *                the process runs on another machine.
 *   bootid=<uuid>    the boot's id (/proc/sys/kernel/random/boot_id) reads as that: the process
 *                runs in another boot of the machine.
 *   pidns=<number>   /proc/self/ns/pid shows that inode: the process runs in another pid namespace.
 *   linger       as a folder of the program's (".halvern-backup-*", "HalvernRestore-*") is
 *                removed, a ".nfs<hex>" file appears in it first: a file that another program on
 *                the network still holds open. The test removes it when it lets that program go.
 *   fstype=<hex> the file system says it is of that type (statfs's f_type): 6969 for NFS,
 *                1021997 for 9p, 15013346 for UDF, fe534d42 for SMB2.
 *   dirmode=<octal>  a new folder of the program's shows that mode, whatever it was made with,
 *                as where the server gives new folders an inherited mode (NFSv4 ACLs), on a UDF
 *                volume mounted with dmode, on an SMB share mounted without Unix extensions (the
 *                mount's mode, 755) or on 9p (777).
 *   filemode=<octal> a new file in a folder of the program's shows that mode (777 on 9p).
 *   nochmod      chmod and its kin succeed and change nothing, as on 9p.
 *   owner=<uid>  a folder of the program's and every entry in it shows that owner, as on an NFS
 *                share that squashes the user (65534: root_squash, all_squash, a failed id
 *                mapping).
 *   swap=<path>  right after the first folder of the program's is made, a neighbour who may
 *                rename entries of the shared folder exchanges it with <path>, in one step
 *                (renameat2 RENAME_EXCHANGE).
 *
 * Without HV_FOLDER_FAULTS every call goes straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

static pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;

/* Whether HV_FOLDER_FAULTS names `fault` (for "swap", the path after "swap=" in `value`). */
static int faulty(const char* fault, char* value, size_t size)
{
    const char* all = getenv("HV_FOLDER_FAULTS");
    const size_t n = strlen(fault);
    for (const char* p = all; p && *p;) {
        const char* end = strchr(p, ',');
        const size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len >= n && strncmp(p, fault, n) == 0 && (len == n || p[n] == '=')) {
            if (value && len > n + 1 && len - n - 1 < size) {
                memcpy(value, p + n + 1, len - n - 1);
                value[len - n - 1] = 0;
            }
            return 1;
        }
        p = end ? end + 1 : NULL;
    }
    return 0;
}

static int programsFolder(const char* path)
{
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    return strncmp(name, ".halvern-backup-", 16) == 0 || strncmp(name, "HalvernRestore-", 15) == 0;
}

/* The number a fault names ("dirmode=770"), in `base`; -1 when the fault is not named. */
static long faultNumber(const char* fault, int base)
{
    char value[64] = "";
    return faulty(fault, value, sizeof value) ? strtol(value, NULL, base) : -1;
}

/* Whether a path, as the kernel names it, is a folder of the program's or lies in one. */
static int inProgramsFolder(const char* path)
{
    if (programsFolder(path))
        return 1;
    const char* slash = strrchr(path, '/');
    if (!slash || slash == path)
        return 0;
    char parent[4096];
    snprintf(parent, sizeof parent, "%.*s", (int)(slash - path), path);
    return programsFolder(parent);
}

/* The path the kernel names for an open descriptor; "" when none. */
static void pathOfDescriptor(int fd, char* path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = 0;
}

/* The next definition of a function this library stands in for (the C library's). */
#define REAL(name)                                                                                 \
    static __typeof__(name)* real_##name;                                                          \
    if (!real_##name)                                                                              \
    *(void**)&real_##name = dlsym(RTLD_NEXT, #name)

/* ---- nfs: the lock ---------------------------------------------------------------------------- */

int flock(int fd, int operation)
{
    REAL(flock);
    if (faulty("nolocks", NULL, 0)) {
        errno = ENOLCK;
        return -1;
    }
    if (faulty("locallocks", NULL, 0))
        return 0;
    if ((operation & LOCK_EX) && faulty("nfs", NULL, 0)) {
        const int mode = fcntl(fd, F_GETFL);
        if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
    }
    return real_flock(fd, operation);
}

/* ---- nfs: files unlinked while open ----------------------------------------------------------- */

struct Silly {
    dev_t dev;
    ino_t ino;
    int folder;       /* a descriptor of its folder */
    char name[32];
    double closedAt;  /* when its last descriptor was closed; 0 while open */
};
static struct Silly silly[64];
static int sillyCount;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Whether a descriptor of this process other than `except` refers to the file. */
static int heldOpen(dev_t dev, ino_t ino, int except)
{
    REAL(fstat);
    struct rlimit limit;
    const int most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? (int)limit.rlim_cur : 65536;
    for (int fd = 0; fd < most; ++fd) {
        struct stat st;
        if (fd != except && real_fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino)
            return 1;
    }
    return 0;
}

/* Removes the ".nfs" files closed long enough ago (all of them when `all`); under the guard. */
static void removeClosed(int all)
{
    REAL(unlinkat);
    REAL(close);
    const double at = now();
    for (int i = 0; i < sillyCount;) {
        if (silly[i].closedAt > 0 && (all || at - silly[i].closedAt >= 0.05)) {
            real_unlinkat(silly[i].folder, silly[i].name, 0);
            real_close(silly[i].folder);
            silly[i] = silly[--sillyCount];
        } else {
            ++i;
        }
    }
}

__attribute__((destructor)) static void atExit(void)
{
    pthread_mutex_lock(&guard);
    removeClosed(1);
    pthread_mutex_unlock(&guard);
}

static int unlinkOpenFile(int dirfd, const char* name)
{
    REAL(close);
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || !heldOpen(st.st_dev, st.st_ino, -1))
        return 0;
    pthread_mutex_lock(&guard);
    int done = 0;
    if (sillyCount < (int)(sizeof silly / sizeof silly[0])) {
        struct Silly* s = &silly[sillyCount];
        snprintf(s->name, sizeof s->name, ".nfs%016llx", (unsigned long long)st.st_ino);
        const char* slash = strrchr(name, '/');
        char folder[4096];
        if (slash) {
            snprintf(folder, sizeof folder, "%.*s", (int)(slash - name), name);
            s->folder = openat(dirfd, slash == name ? "/" : folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        } else {
            s->folder = dirfd == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
        }
        if (s->folder >= 0 && renameat(dirfd, name, s->folder, s->name) == 0) {
            s->dev = st.st_dev;
            s->ino = st.st_ino;
            s->closedAt = 0;
            ++sillyCount;
            done = 1;
        } else if (s->folder >= 0) {
            real_close(s->folder);
        }
    }
    pthread_mutex_unlock(&guard);
    return done;
}

int close(int fd)
{
    REAL(close);
    struct stat st;
    pthread_mutex_lock(&guard);
    if (sillyCount > 0) {
        removeClosed(0);
        if (fstat(fd, &st) == 0)
            for (int i = 0; i < sillyCount; ++i)
                if (silly[i].closedAt == 0 && silly[i].dev == st.st_dev && silly[i].ino == st.st_ino && !heldOpen(st.st_dev, st.st_ino, fd))
                    silly[i].closedAt = now();
    }
    pthread_mutex_unlock(&guard);
    return real_close(fd);
}

/* ---- linger: removing a folder of the program's ----------------------------------------------- */

static void lingerIn(int dirfd, const char* name)
{
    const int folder = openat(dirfd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    char nfs[32];
    snprintf(nfs, sizeof nfs, ".nfs%016llx", (unsigned long long)getpid() * 7919ULL + (unsigned long long)folder);
    const int file = openat(folder, nfs, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    REAL(close);
    if (file >= 0)
        real_close(file);
    real_close(folder);
}

int unlinkat(int dirfd, const char* name, int flags)
{
    REAL(unlinkat);
    if ((flags & AT_REMOVEDIR) && programsFolder(name) && faulty("linger", NULL, 0))
        lingerIn(dirfd, name);
    if (!(flags & AT_REMOVEDIR) && faulty("nfs", NULL, 0) && unlinkOpenFile(dirfd, name))
        return 0;
    return real_unlinkat(dirfd, name, flags);
}

int unlink(const char* path)
{
    return unlinkat(AT_FDCWD, path, 0);
}

int rmdir(const char* path)
{
    return unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
}

/* ---- swap: the neighbour ------------------------------------------------------------------------ */

static int swapped;

static void swapMade(int dirfd, const char* name)
{
    char with[4096];
    pthread_mutex_lock(&guard);
    if (!swapped && programsFolder(name) && faulty("swap", with, sizeof with)) {
        swapped = 1;
        if (renameat2(dirfd, name, AT_FDCWD, with, RENAME_EXCHANGE) != 0)
            fprintf(stderr, "swap %s with %s: %s\n", name, with, strerror(errno));
    }
    pthread_mutex_unlock(&guard);
}

int mkdirat(int dirfd, const char* name, mode_t mode)
{
    REAL(mkdirat);
    REAL(fchmodat);
    const int made = real_mkdirat(dirfd, name, mode);
    const long shown = faultNumber("dirmode", 8);
    if (made == 0 && shown >= 0 && programsFolder(name))
        real_fchmodat(dirfd, name, (mode_t)shown, 0);
    if (made == 0)
        swapMade(dirfd, name);
    return made;
}

/* ---- fstype: the type the file system says it is ---------------------------------------------- */

int fstatfs(int fd, struct statfs* buf)
{
    REAL(fstatfs);
    const int done = real_fstatfs(fd, buf);
    const long type = faultNumber("fstype", 16);
    if (done == 0 && type >= 0)
        buf->f_type = type;
    return done;
}

int mkdir(const char* path, mode_t mode)
{
    return mkdirat(AT_FDCWD, path, mode);
}

int statfs(const char* path, struct statfs* buf)
{
    REAL(statfs);
    const int done = real_statfs(path, buf);
    const long type = faultNumber("fstype", 16);
    if (done == 0 && type >= 0)
        buf->f_type = type;
    return done;
}

/* ---- filemode: what new files show ----------------------------------------------------------- */

static void madeFile(int fd, int flags)
{
    REAL(fchmod);
    const long shown = faultNumber("filemode", 8);
    if (fd < 0 || !(flags & O_CREAT) || shown < 0)
        return;
    char path[4096];
    pathOfDescriptor(fd, path, sizeof path);
    if (inProgramsFolder(path) && !programsFolder(path))
        real_fchmod(fd, (mode_t)shown);
}

/* ---- machineid, bootid: the files that name the machine and the boot ------------------------- */

/* A descriptor of a file in memory that holds what the named fault gives, for the files that the
 * fault stands in for; -2 for any other file. */
static int standInFile(const char* path)
{
    static const struct {
        const char* path;
        const char* fault;
    } files[] = {{"/etc/machine-id", "machineid"}, {"/var/lib/dbus/machine-id", "machineid"}, {"/proc/sys/kernel/random/boot_id", "bootid"}};
    char value[128] = "";
    for (size_t i = 0; path && i < sizeof files / sizeof files[0]; ++i) {
        if (strcmp(path, files[i].path) != 0 || !faulty(files[i].fault, value, sizeof value - 1))
            continue;
        strcat(value, "\n");
        const int fd = memfd_create("stand-in", MFD_CLOEXEC);
        if (fd >= 0 && (write(fd, value, strlen(value)) != (ssize_t)strlen(value) || lseek(fd, 0, SEEK_SET) != 0)) {
            REAL(close);
            real_close(fd);
            return -1;
        }
        return fd;
    }
    return -2;
}

#define OPENER(name, ...)                                                                          \
    {                                                                                              \
        const int standIn = standInFile(path);                                                     \
        if (standIn != -2)                                                                         \
            return standIn;                                                                        \
        mode_t mode = 0;                                                                           \
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                               \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, mode_t);                                                           \
            va_end(args);                                                                          \
        }                                                                                          \
        REAL(name);                                                                                \
        const int fd = real_##name(__VA_ARGS__, flags, mode);                                      \
        madeFile(fd, flags);                                                                       \
        return fd;                                                                                 \
    }

int open(const char* path, int flags, ...) OPENER(open, path)
int open64(const char* path, int flags, ...) OPENER(open64, path)
int openat(int dirfd, const char* path, int flags, ...) OPENER(openat, dirfd, path)
int openat64(int dirfd, const char* path, int flags, ...) OPENER(openat64, dirfd, path)

/* ---- nochmod: chmod changes nothing --------------------------------------------------------------- */

int chmod(const char* path, mode_t mode)
{
    REAL(chmod);
    return faulty("nochmod", NULL, 0) ? 0 : real_chmod(path, mode);
}

int fchmod(int fd, mode_t mode)
{
    REAL(fchmod);
    return faulty("nochmod", NULL, 0) ? 0 : real_fchmod(fd, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags)
{
    REAL(fchmodat);
    return faulty("nochmod", NULL, 0) ? 0 : real_fchmodat(dirfd, path, mode, flags);
}

/* ---- owner: the owner that entries show ---------------------------------------------------------- */

static void showOwner(const char* path, struct stat* st)
{
    const long owner = faultNumber("owner", 10);
    if (owner >= 0 && inProgramsFolder(path)) {
        st->st_uid = (uid_t)owner;
        st->st_gid = (gid_t)owner;
    }
}

static void showOwnerAt(int dirfd, const char* name, int flags, struct stat* st)
{
    if (!getenv("HV_FOLDER_FAULTS") || faultNumber("owner", 10) < 0)
        return;
    char path[4096] = "";
    if (name[0] == '/') {
        snprintf(path, sizeof path, "%s", name);
    } else if (name[0] == 0 && (flags & AT_EMPTY_PATH)) {
        pathOfDescriptor(dirfd, path, sizeof path);
    } else {
        char folder[4096] = "";
        if (dirfd == AT_FDCWD) {
            if (!getcwd(folder, sizeof folder))
                return;
        } else {
            pathOfDescriptor(dirfd, folder, sizeof folder);
        }
        snprintf(path, sizeof path, "%s/%s", folder, name);
    }
    showOwner(path, st);
}

int fstat(int fd, struct stat* st)
{
    REAL(fstat);
    const int done = real_fstat(fd, st);
    if (done == 0)
        showOwnerAt(fd, "", AT_EMPTY_PATH, st);
    return done;
}

int fstat64(int fd, struct stat64* st)
{
    return fstat(fd, (struct stat*)st);
}

int fstatat(int dirfd, const char* name, struct stat* st, int flags)
{
    REAL(fstatat);
    const int done = real_fstatat(dirfd, name, st, flags);
    if (done == 0)
        showOwnerAt(dirfd, name, flags, st);
    /* pidns: the process's pid namespace */
    const long ns = done == 0 && strcmp(name, "/proc/self/ns/pid") == 0 ? faultNumber("pidns", 10) : -1;
    if (ns >= 0)
        st->st_ino = (ino_t)ns;
    return done;
}

int fstatat64(int dirfd, const char* name, struct stat64* st, int flags)
{
    return fstatat(dirfd, name, (struct stat*)st, flags);
}

int stat(const char* path, struct stat* st)
{
    return fstatat(AT_FDCWD, path, st, 0);
}

int stat64(const char* path, struct stat64* st)
{
    return fstatat(AT_FDCWD, path, (struct stat*)st, 0);
}

int lstat(const char* path, struct stat* st)
{
    return fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
}

int lstat64(const char* path, struct stat64* st)
{
    return fstatat(AT_FDCWD, path, (struct stat*)st, AT_SYMLINK_NOFOLLOW);
}
