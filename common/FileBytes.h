#pragma once
// The whole of a file a user chose, read into memory: refused by its kind and its size before it
// is read, and never ending the program when its memory cannot be had. Each kind of file has its
// own cap (the imports', the report templates', their pictures'), larger than any real file of its
// kind and small enough for a workstation to hold the file as its reader holds it.
#include "Result.h"

#include <QByteArray>
#include <QString>

namespace hv {

// The bytes of the file at `path`, read into one piece of exactly its size (readAll leaves room
// for up to as much again). The file is opened without waiting and asked what it is through the
// descriptor opened, never by its name beforehand: only a plain file is read, a FIFO (which would
// wait for a writer), a device or a folder is refused unread, so a name that a user or a shared
// folder gives never holds the program. A file of more than `cap` bytes is refused before
// anything is read, as is one that grows past them while it is read (or whose size the system
// does not tell); a file whose memory cannot be had is answered as a failure, never thrown, that
// names the size being read. A file that cannot be opened or read fails with
// 'Cannot open file "<path>".' and the system's reason as the detail; a refusal by kind, size or
// memory with 'Cannot open file "<path>": <reason>.' and the reason (without a full stop) as the
// detail: "it is not a file", "the file is larger than <cap>", "there is not enough memory to
// read the file's <size>". `missing`, when given, tells whether the open found nothing at the name
// (no such file, a part of the path that is no folder, a link that leads nowhere), so that a caller
// can say so in its own words without looking the name up again.
ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap, bool* missing = nullptr);

} // namespace hv
