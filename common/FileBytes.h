#pragma once
// Files that a name stands for: the one place through which the programs open every file a user,
// a setting or a folder names, to read it or to write it, and the whole-file reader built on it.
//
// `OpenNamedFile` looks at what is at the name before it opens anything: a plain file (also through
// a symbolic link) is opened, nothing at the name is a file made new for an output, and anything
// else (a FIFO, which would wait for its other end, a device, whose driver would see the open, a
// folder) is refused unopened with 'Cannot open file "<path>": it is not a file.'. Writers that
// replace the file by a rename (QSaveFile, a temporary file renamed) look at the name through it
// first; a library that opens files only by name is given the opened file's own name
// (`NamedFile::handleName`), never the name again.
//
// `ReadFileBytes` reads the whole of such a file into memory: refused by its kind and its size
// before it is read, and never ending the program when its memory cannot be had. Each kind of file
// has its own cap (the imports', the report templates', their pictures'), larger than any real file
// of its kind and small enough for a workstation to hold the file as its reader holds it.
#include "Result.h"

#include <QByteArray>
#include <QString>

class QFile;

namespace hv {

// What a caller wants of the file at a name.
enum class FileUse {
    Look,    // only what is there: a plain file, or nothing (which is no failure)
    Read,    // read it: nothing at the name is a failure
    Write,   // write it from its start: a plain file is emptied, nothing at the name is made new
};

// A plain file that a name stood for, held by its open descriptor (closed when this goes). On a
// failure of `OpenNamedFile` only the flags tell more.
class NamedFile {
public:
    NamedFile() = default;
    ~NamedFile();
    NamedFile(NamedFile&& other) noexcept;
    NamedFile& operator=(NamedFile&& other) noexcept;
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // A name for a library that opens files only by name (it opens the file again, for what it
    // wants): DescriptorName of this file.
    QString handleName() const;
    // Hands the descriptor to `file`, opened for reading or writing as the file was opened (Look:
    // nothing to hand). `file` closes it from then on; false when Qt refuses it.
    bool handTo(QFile& file);

    bool missing = false;    // nothing was at the name (a missing part of the path, a link to nowhere)
    bool notAFile = false;   // refused: something other than a plain file is at the name

private:
    friend ResultOf<NamedFile> OpenNamedFile(const QString& path, FileUse use);
    int fd_ = -1;
    QString path_;
    FileUse use_ = FileUse::Look;
};

// The file at `path`, for `use`. The name is looked at through a descriptor that opens nothing
// (O_PATH: no device's driver is called, no FIFO is waited for; a symbolic link is followed), the
// kind is asked of that descriptor, and only a plain file is then opened, through that descriptor
// (so the file opened is the file looked at, whatever the name stands for by then). Look answers a
// descriptor good for fstat only, or `missing` without one. Failures: a refusal by kind with
// 'Cannot open file "<path>": it is not a file.' and "it is not a file" as the detail; anything
// else with 'Cannot open file "<path>".' and the system's reason as the detail.
ResultOf<NamedFile> OpenNamedFile(const QString& path, FileUse use);

// Whether a new output may take the name `path` by a rename (or a save that replaces the file): a
// plain file, a link to one, or nothing is there. A refusal by kind answers OpenNamedFile's
// message; any other failure to look answers `cannotWrite` with the system's reason as the detail.
Result LookAtOutputName(const QString& path, const QString& cannotWrite);

// A name by which a library that opens files only by name reaches the file held open at `fd`:
// "/proc/self/fd/<fd>", which the kernel resolves to that very file as long as it is held open;
// where the system has no /proc, `path` (the name the file was opened by, so that the library
// opens whatever the name stands for by then).
QString DescriptorName(int fd, const QString& path);

// The bytes of the file at `path`, read into one piece of exactly its size (readAll leaves room
// for up to as much again). The file is opened through OpenNamedFile: only a plain file is read,
// a FIFO, a device or a folder is refused unopened, so a name that a user or a shared folder gives
// never holds the program. A file of more than `cap` bytes is refused before anything is read, as
// is one that grows past them while it is read (or whose size the system does not tell); a file
// whose memory cannot be had is answered as a failure, never thrown, that names the size being
// read. A file that cannot be opened or read fails with 'Cannot open file "<path>".' and the
// system's reason as the detail; a refusal by kind, size or memory with 'Cannot open file
// "<path>": <reason>.' and the reason (without a full stop) as the detail: "it is not a file",
// "the file is larger than <cap>", "there is not enough memory to read the file's <size>".
// `missing`, when given, tells whether the open found nothing at the name (no such file, a part
// of the path that is no folder, a link that leads nowhere), so that a caller can say so in its
// own words without looking the name up again.
ResultOf<QByteArray> ReadFileBytes(const QString& path, qint64 cap, bool* missing = nullptr);

} // namespace hv
