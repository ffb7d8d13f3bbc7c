#pragma once
// The whole of a file a user chose, read into memory: refused by its size before it is read, and
// never ending the program when its memory cannot be had. Each kind of file has its own cap (the
// imports', the report templates'), larger than any real file of its kind and small enough for a
// workstation to hold the file as its reader holds it.
#include "Result.h"

#include <QByteArray>
#include <QString>

namespace hv {

// The bytes of the file at `path`, read into one piece of exactly its size (readAll leaves room
// for up to as much again). A file of more than `cap` bytes is refused before anything is read,
// as is one that grows past them while it is read (or whose size the system does not tell); a
// file whose memory cannot be had is answered as a failure, never thrown. A file that cannot be
// opened or read fails with 'Cannot open file "<path>".' and the system's reason as the detail; a
// refusal by size or memory with 'Cannot open file "<path>": <reason>.' and the reason (without a
// full stop) as the detail.
ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap);

} // namespace hv
