#include "FileBytes.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <utility>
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

// The name by which the kernel finds the file held open at `fd`.
QByteArray procName(int fd)
{
    return QByteArray("/proc/self/fd/") + QByteArray::number(fd);
}

ResultOf<NamedFile> refusedByKind(const QString& path)
{
    const QString why = QStringLiteral("it is not a file");
    auto r = ResultOf<NamedFile>::failure(QStringLiteral("Cannot open file \"%1\": %2.").arg(path, why), why);
    r.value.notAFile = true;
    return r;
}

} // namespace

NamedFile::~NamedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

NamedFile::NamedFile(NamedFile&& other) noexcept
    : missing(other.missing), notAFile(other.notAFile), fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      use_(other.use_)
{
}

NamedFile& NamedFile::operator=(NamedFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        use_ = other.use_;
        missing = other.missing;
        notAFile = other.notAFile;
    }
    return *this;
}

QString NamedFile::handleName() const
{
    return fd_ < 0 ? QString() : DescriptorName(fd_, path_);
}

QString DescriptorName(int fd, const QString& path)
{
    const QByteArray name = procName(fd);
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 ? QString::fromLatin1(name) : path;
}

bool NamedFile::handTo(QFile& file)
{
    if (fd_ < 0 || use_ == FileUse::Look)
        return false;
    if (!file.open(fd_, use_ == FileUse::Read ? QIODevice::ReadOnly : QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return false;
    fd_ = -1;
    return true;
}

ResultOf<NamedFile> OpenNamedFile(const QString& path, FileUse use)
{
    using R = ResultOf<NamedFile>;
    const auto failure = [&](int error, bool missing = false) {
        R r = R::failure(QStringLiteral("Cannot open file \"%1\".").arg(path), qt_error_string(error));
        r.value.missing = missing;
        return r;
    };
    const auto opened = [&](int fd) {
        R r;
        r.value.fd_ = fd;
        r.value.use_ = use;
        r.value.path_ = path;
        return r;
    };
    const QByteArray name = QFile::encodeName(path);
    // A name that comes to stand for something else while it is opened is looked at again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Looked at without opening: O_PATH calls no driver and waits for no FIFO's other end.
        const int at = name.isEmpty() ? -1 : ::open(name.constData(), O_PATH | O_CLOEXEC);
        if (at < 0) {
            const int error = name.isEmpty() ? ENOENT : errno;
            if (error != ENOENT && error != ENOTDIR && error != ELOOP)
                return failure(error);
            if (use == FileUse::Look) {
                R r;
                r.value.missing = true;
                return r;
            }
            if (use == FileUse::Read || error != ENOENT)
                return failure(error, true);
            // A new output file, made new: O_EXCL opens nothing that came to the name meanwhile.
            const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            if (made >= 0)
                return opened(made);
            if (errno != EEXIST)
                return failure(errno, true);
            if (attempt == 0)
                continue;   // something came to the name: looked at again
            // Still nothing to look at, yet a name: a symbolic link to nowhere, whose target is made
            // as any writer makes it (without waiting; what it opened is asked below).
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd < 0)
                return failure(errno, true);
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                return refusedByKind(path);
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return opened(fd);
        }
        struct stat seen {};
        if (::fstat(at, &seen) != 0) {
            const int error = errno;
            ::close(at);
            return failure(error);
        }
        if (!S_ISREG(seen.st_mode)) {
            ::close(at);
            return refusedByKind(path);
        }
        if (use == FileUse::Look)
            return opened(at);
        // Opened through the descriptor looked at: the very file, whatever the name stands for by
        // now. Without /proc the name is opened again, without waiting, and must be that file.
        const int flags = (use == FileUse::Read ? O_RDONLY : O_WRONLY) | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(procName(at).constData(), flags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(name.constData(), flags | O_NONBLOCK);
        const int error = errno;
        ::close(at);
        if (fd < 0)
            return failure(error);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // An output is written from its start; only a plain file is ever emptied.
        if (use == FileUse::Write && ::ftruncate(fd, 0) != 0) {
            const int truncError = errno;
            ::close(fd);
            return failure(truncError);
        }
        return opened(fd);
    }
    return failure(EAGAIN);
}

Result LookAtOutputName(const QString& path, const QString& cannotWrite)
{
    const auto there = OpenNamedFile(path, FileUse::Look);
    if (there.ok)
        return Result::success();
    return Result::failure(there.value.notAFile ? there.message : cannotWrite, there.detail);
}

ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap, bool* missing)
{
    using R = ResultOf<QByteArray>;
    const auto failure = [&](int error) { return R::failure(QStringLiteral("Cannot open file \"%1\".").arg(path), qt_error_string(error)); };
    // A refusal of ours says why in the message itself.
    const auto refused = [&](const QString& why) { return R::failure(QStringLiteral("Cannot open file \"%1\": %2.").arg(path, why), why); };
    const auto tooLarge = [&] { return refused(QStringLiteral("the file is larger than %1").arg(sizeText(cap))); };
    // Only a plain file is opened: a FIFO, a device or a folder is refused unopened.
    const auto file = OpenNamedFile(path, FileUse::Read);
    if (missing)
        *missing = file.value.missing;
    if (!file)
        return R::failure(file.message, file.detail);
    const int fd = file.value.descriptor();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failure(errno);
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
