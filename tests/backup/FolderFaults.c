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
 *   linger       as a folder of the program's (".halvern-backup-*", "HalvernRestore-*") is
 *                removed, a ".nfs<hex>" file appears in it first: a file that another program on
 *                the network still holds open. The test removes it when it lets that program go.
 *   smb          as an SMB share mounted without Unix extensions: every folder shows the mode of
 *                the mount (0755) whatever it was made with, and the file system says it is SMB2.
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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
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
    struct rlimit limit;
    const int most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? (int)limit.rlim_cur : 65536;
    for (int fd = 0; fd < most; ++fd) {
        struct stat st;
        if (fd != except && fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino)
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
    const int made = real_mkdirat(dirfd, name, mode);
    if (made == 0 && faulty("smb", NULL, 0))
        fchmodat(dirfd, name, 0755, 0);
    if (made == 0)
        swapMade(dirfd, name);
    return made;
}

/* ---- smb: the file system ----------------------------------------------------------------------- */

int fstatfs(int fd, struct statfs* buf)
{
    REAL(fstatfs);
    const int done = real_fstatfs(fd, buf);
    if (done == 0 && faulty("smb", NULL, 0))
        buf->f_type = 0xFE534D42;
    return done;
}

int mkdir(const char* path, mode_t mode)
{
    return mkdirat(AT_FDCWD, path, mode);
}
