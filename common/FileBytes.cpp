#include "FileBytes.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {

namespace {

QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 0);
}

// Up to `n` bytes of the file, read again when a signal interrupts the read; -1 on failure.
qint64 readSome(int fd, char* into, qint64 n)
{
    for (;;) {
        const ssize_t r = ::read(fd, into, size_t(n));
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

} // namespace

ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap, bool* missing)
{
    using R = ResultOf<QByteArray>;
    const auto failure = [&](int error) { return R::failure(QStringLiteral("Cannot open file \"%1\".").arg(path), qt_error_string(error)); };
    // A refusal of ours says why in the message itself.
    const auto refused = [&](const QString& why) { return R::failure(QStringLiteral("Cannot open file \"%1\": %2.").arg(path, why), why); };
    const auto tooLarge = [&] { return refused(QStringLiteral("the file is larger than %1").arg(sizeText(cap))); };
    // Opened without waiting: a FIFO would wait in open() for a writer, for good when none comes.
    // What was opened is then asked of the opened file itself, whatever its name stands for by
    // now, and only a plain file is read: a FIFO, a device or a folder is refused unread.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (missing)
        *missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
    if (fd < 0)
        return failure(errno);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failure(errno);
    if (!S_ISREG(st.st_mode))
        return refused(QStringLiteral("it is not a file"));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const qint64 size = st.st_size;
    if (size > cap)
        return tooLarge();
    // What is being allocated: the file's size as told, then as much of it as was met.
    qint64 wanted = size;
    try {
        // Allocated at its size exactly (reading in growing pieces would round the room up).
        QByteArray bytes(size, Qt::Uninitialized);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = readSome(fd, bytes.data() + got, size - got);
            if (n < 0)
                return failure(errno);
            if (n == 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        // Whatever is left: a file that grew meanwhile, or one whose size the system does not tell.
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = readSome(fd, chunk, sizeof chunk);
            if (n < 0)
                return failure(errno);
            if (n == 0)
                break;
            if (n > cap - bytes.size())
                return tooLarge();
            wanted = bytes.size() + n;
            bytes.append(chunk, n);
        }
        return R::success(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return refused(QStringLiteral("there is not enough memory to read the file's %1").arg(sizeText(wanted)));
    }
}

} // namespace hv
