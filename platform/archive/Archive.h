#pragma once
// Password-protected zip archives (libzip). Entries are written deflated and encrypted with the
// zip format's traditional PKWARE encryption, streamed from files on disk; the reader tells how an
// entry is encrypted, so that callers can take only entries made as these are. Nothing here holds
// an entry whole in memory.
#include "Result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace hv::archive {

// A name that can only land inside the folder it is extracted to: not empty, no "/" or "\",
// no drive (":"), not "." or "..", no control characters.
bool isPlainEntryName(QStringView name);

// Called with the fraction done (0.0 to 1.0) while the archive is written or an entry read.
using ProgressFn = std::function<void(double done)>;

// Writes a new archive. Nothing touches `path` before close(): the archive is written beside it
// and renamed over it only when complete, so a failure (or a writer dropped without close())
// leaves an existing file as it was. An archive without entries is refused at close(). Only a
// plain file (a link to one is replaced by the archive) or nothing at `path` is taken: anything
// else (a FIFO, a device, a folder) is refused at open() and at close(), 'Cannot open file
// "<path>": it is not a file.', and left as it is.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();   // discards an archive not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    Result open(const QString& path, const QString& password);
    // Adds the file's content under `entryName` (isPlainEntryName); the file is read at close().
    Result addFile(const QString& entryName, const QString& filePath);
    // Compresses, encrypts and writes everything; `progress` follows the work.
    Result close(const ProgressFn& progress = {});
    void discard();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Reads an archive. open() opens only a plain file (also through a link): anything else at the
// name (a FIFO, a device, a folder) is refused unopened, 'Cannot open file "<path>": it is not a
// file.'.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    Result open(const QString& path, const QString& password);
    void close();
    QStringList entryNames() const;
    qint64 entrySize(int index) const;   // uncompressed bytes, as the archive declares them
    // Whether the entry is encrypted as ZipWriter encrypts (traditional PKWARE encryption).
    bool isEncryptedAsWritten(int index) const;
    // Whether the entry is stored as a symbolic link (its content is the link's target).
    bool isLink(int index) const;
    // The first `count` bytes of the entry's content (fewer for a shorter entry); nothing when
    // they cannot be read.
    std::optional<QByteArray> head(int index, int count);
    // Whether the password opens the entry. A wrong password answers false with
    // `wrongPassword` set; other failures (a damaged archive) answer false with it clear.
    Result checkEntry(int index, bool* wrongPassword = nullptr);
    // Reads the whole entry without keeping it: whether it decrypts and unzips to its CRC, holding
    // no more than its declared size.
    Result checkContent(int index);
    // Writes the entry's content to `filePath` (created new, readable by its owner only: what an
    // archive holds is the archive's reader's; an existing file is refused). The
    // content is checked against its CRC and may not grow past its declared size; a failure
    // removes what was written.
    // `unreadable` is set when the failure is the entry's (damaged, wrong password, larger than
    // declared) rather than the file's.
    Result extract(int index, const QString& filePath, const ProgressFn& progress = {}, bool* unreadable = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace hv::archive
