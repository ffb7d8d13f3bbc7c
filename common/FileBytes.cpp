#include "FileBytes.h"

#include <QFile>
#include <QLocale>

#include <new>

namespace hv {

namespace {

QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 0);
}

} // namespace

ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap)
{
    using R = ResultOf<QByteArray>;
    const auto failure = [&](const QString& why) { return R::failure(QStringLiteral("Cannot open file \"%1\".").arg(path), why); };
    // A refusal of ours says why in the message itself.
    const auto refused = [&](const QString& why) { return R::failure(QStringLiteral("Cannot open file \"%1\": %2.").arg(path, why), why); };
    const auto tooLarge = [&] { return refused(QStringLiteral("the file is larger than %1").arg(sizeText(cap))); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    // The size of the file opened, whatever its name stands for by now.
    const qint64 size = file.size();
    if (size > cap)
        return tooLarge();
    try {
        // Allocated at its size exactly (QIODevice::read would round the room up to a power of two).
        QByteArray bytes(size, Qt::Uninitialized);
        const qint64 read = file.read(bytes.data(), size);
        if (read < 0)
            return failure(file.errorString());
        bytes.truncate(read);
        // Whatever is left: a file that grew meanwhile, or one whose size the system does not tell.
        char chunk[64 * 1024];
        for (qint64 n; (n = file.read(chunk, sizeof chunk)) > 0;) {
            if (n > cap - bytes.size())
                return tooLarge();
            bytes.append(chunk, n);
        }
        if (file.error() != QFileDevice::NoError)
            return failure(file.errorString());
        return R::success(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return refused(QStringLiteral("there is not enough memory to read the file's %1").arg(sizeText(size)));
    }
}

} // namespace hv
