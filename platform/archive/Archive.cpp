/*
 * Wraps libzip to write and read password-protected zip archives of whole files. ZipWriter opens a
 * truncated archive and adds files as deflated entries encrypted with traditional PKWARE under one
 * password. It writes everything only at close(), where it refuses an archive without entries and
 * checks the output name a second time. ZipReader opens a plain file through a held named handle,
 * lists entries with their sizes, encryption and link flags, and reads entries either to check
 * them or to extract them into new files, holding each one to its declared size. Both keep the
 * libzip handle in a private Impl and drop it on reopen and on destruction.
 */
#include "Archive.h"
#include "FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

#include <vector>

namespace hv::archive {

namespace {

QString zipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

// Turns a zip_open error code into the library's message; the error struct is built from the code
// and released once the text is copied.
QString openErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString t = zipErrorText(&e);
    zip_error_fini(&e);
    return t;
}

// The new archive replaces what is at its name by a rename, which would replace a FIFO or a
// device's link: only a plain file (or a link to one, which the rename replaces) or nothing there
// is taken, looked at when the archive is begun and again right before it is written.
Result archiveName(const QString& path)
{
    return LookAtOutputName(path, QStringLiteral("Cannot create the archive \"%1\".").arg(path));
}

} // namespace

// Accepts only a single path component: empty, "." and "..", any slash, backslash or colon, and
// any control character or DEL are refused, so an entry cannot name a folder, a drive or a place
// above the target folder.
bool isPlainEntryName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// ---- Writing ----------------------------------------------------------------------------------

struct ZipWriter::Impl {
    zip_t* za = nullptr;
    QByteArray password;
    QString path;
    // Counts the added entries so that close() can refuse an empty archive.
    int entries = 0;
};

ZipWriter::ZipWriter() : d_(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    discard();
}

void ZipWriter::discard()
{
    // Drops the pending archive without writing it; the file at the name stays as it was.
    if (d_->za)
        zip_discard(d_->za);
    d_->za = nullptr;
    d_->entries = 0;
}

Result ZipWriter::open(const QString& path, const QString& password)
{
    // Any archive still pending from an earlier open is dropped first.
    discard();
    if (const Result name = archiveName(path); !name.ok)
        return name;
    int code = 0;
    // Truncate: the old archive's entries are not kept; it is replaced only at close().
    d_->za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!d_->za)
        return Result::failure(QStringLiteral("Cannot create the archive \"%1\".").arg(path), openErrorText(code));
    // Kept as UTF-8 bytes and applied to each entry as it is added.
    d_->password = password.toUtf8();
    d_->path = path;
    return Result::success();
}

Result ZipWriter::addFile(const QString& entryName, const QString& filePath)
{
    if (!d_->za)
        return Result::failure(QStringLiteral("No archive is open."));
    if (!isPlainEntryName(entryName))
        return Result::failure(QStringLiteral("The entry name \"%1\" cannot be stored.").arg(entryName));
    if (!QFileInfo(filePath).isFile())
        return Result::failure(QStringLiteral("Cannot read the file \"%1\".").arg(filePath));
    // Start 0 and length 0 take the whole file; the library reads it when the archive is closed,
    // so the file must still be there at close().
    zip_source_t* src = zip_source_file(d_->za, QFile::encodeName(filePath).constData(), 0, 0);
    if (!src)
        return Result::failure(QStringLiteral("Cannot read the file \"%1\".").arg(filePath), zipErrorText(zip_get_error(d_->za)));
    const QByteArray name = entryName.toUtf8();
    // An entry of the same name is replaced rather than duplicated; the source is freed here only
    // when the add fails, since after a successful add the archive owns it.
    const zip_int64_t index = zip_file_add(d_->za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        return Result::failure(QStringLiteral("Cannot add \"%1\" to the archive.").arg(entryName), zipErrorText(zip_get_error(d_->za)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(d_->za, i, ZIP_CM_DEFLATE, 6) < 0
        || zip_file_set_encryption(d_->za, i, ZIP_EM_TRAD_PKWARE, d_->password.constData()) < 0)
        return Result::failure(QStringLiteral("Cannot add \"%1\" to the archive.").arg(entryName), zipErrorText(zip_get_error(d_->za)));
    ++d_->entries;
    return Result::success();
}

namespace {

// Passes libzip's progress, a fraction from 0 to 1, to the caller's function, which travels
// through the state pointer.
void progressCallback(zip_t*, double done, void* state)
{
    (*static_cast<const ProgressFn*>(state))(done);
}

} // namespace

Result ZipWriter::close(const ProgressFn& progress)
{
    if (!d_->za)
        return Result::failure(QStringLiteral("No archive is open."));
    // An archive without entries is dropped unwritten, leaving the file at the name untouched.
    if (d_->entries == 0) {
        discard();
        return Result::failure(QStringLiteral("An archive without entries is not written."));
    }
    // Checked again because what lies at the name may have changed since open().
    if (const Result name = archiveName(d_->path); !name.ok) {
        discard();
        return name;
    }
    // The callback fires at every hundredth of the write, and `progress` must outlive zip_close,
    // which it does as a parameter of this call.
    if (progress)
        zip_register_progress_callback_with_state(d_->za, 0.01, progressCallback, nullptr, const_cast<ProgressFn*>(&progress));
    // On failure the pending archive is discarded, so the writer ends up closed either way.
    if (zip_close(d_->za) < 0) {
        const QString why = zipErrorText(zip_get_error(d_->za));
        discard();
        return Result::failure(QStringLiteral("Cannot write the archive \"%1\".").arg(d_->path), why);
    }
    // A successful zip_close frees the handle itself, so only the pointer is cleared.
    d_->za = nullptr;
    d_->entries = 0;
    return Result::success();
}

// ---- Reading ----------------------------------------------------------------------------------

struct ZipReader::Impl {
    zip_t* za = nullptr;
    QByteArray password;
    QString path;
    NamedFile file;   // the archive opened, held while the library reads it by the file's own name
};

ZipReader::ZipReader() : d_(std::make_unique<Impl>()) {}

ZipReader::~ZipReader()
{
    close();
}

void ZipReader::close()
{
    if (d_->za)
        zip_discard(d_->za);   // read only: nothing to write
    d_->za = nullptr;
    // Released after the handle, so the file stays held for as long as the library may read it.
    d_->file = {};
}

Result ZipReader::open(const QString& path, const QString& password)
{
    close();
    const QString cannot = QStringLiteral("Cannot open the archive \"%1\".").arg(path);
    // Only a plain file is opened (a FIFO, a device, a folder at the name is refused unopened);
    // the library reads that very file by its descriptor's name.
    auto opened = OpenNamedFile(path, FileUse::Read);
    // A non-file at the name gets its own message; any other open failure gets the general one.
    if (!opened)
        return Result::failure(opened.value.notAFile ? opened.message : cannot, opened.detail);
    d_->file = std::move(opened.value);
    int code = 0;
    // ZIP_CHECKCONS has the library check the archive's consistency when it opens, so a damaged
    // archive fails here rather than later.
    d_->za = zip_open(QFile::encodeName(d_->file.handleName()).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!d_->za) {
        // The held file is let go when the library cannot open it.
        d_->file = {};
        return Result::failure(cannot, openErrorText(code));
    }
    d_->password = password.toUtf8();
    d_->path = path;
    return Result::success();
}

QStringList ZipReader::entryNames() const
{
    QStringList names;
    if (!d_->za)
        return names;
    const zip_int64_t n = zip_get_num_entries(d_->za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // A name that cannot be read keeps its slot as an empty string, so positions in the list
        // stay equal to entry indices.
        const char* name = zip_get_name(d_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return names;
}

qint64 ZipReader::entrySize(int index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    // -1 when nothing is open, the index does not exist or the entry records no size.
    if (!d_->za || zip_stat_index(d_->za, static_cast<zip_uint64_t>(index), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return static_cast<qint64>(st.size);
}

bool ZipReader::isEncryptedAsWritten(int index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    // True only for traditional PKWARE, the method the writer uses; unencrypted entries and other
    // methods give false.
    return d_->za && zip_stat_index(d_->za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
        && st.encryption_method == ZIP_EM_TRAD_PKWARE;
}

bool ZipReader::isLink(int index) const
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // An unknown index, or an entry whose attributes cannot be read, counts as no link.
    if (!d_->za || zip_file_get_external_attributes(d_->za, static_cast<zip_uint64_t>(index), 0, &system, &attributes) < 0)
        return false;
    // On Unix the high half holds the file's mode; S_IFLNK is 0120000.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

// Reads up to `count` bytes from the start of the decrypted entry; fewer when the entry is
// shorter, and nullopt when it cannot be opened or read. E.g. count 4 over a 3-byte entry gives 3
// bytes.
std::optional<QByteArray> ZipReader::head(int index, int count)
{
    if (!d_->za)
        return std::nullopt;
    zip_file_t* f = zip_fopen_index_encrypted(d_->za, static_cast<zip_uint64_t>(index), 0, d_->password.constData());
    if (!f) {
        // The open error is cleared so it does not show up in later error reports.
        zip_error_clear(d_->za);
        return std::nullopt;
    }
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const zip_int64_t n = zip_fread(f, bytes.data() + done, static_cast<zip_uint64_t>(count - done));
        if (n < 0) {
            zip_fclose(f);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    zip_fclose(f);
    bytes.truncate(done);
    return bytes;
}

namespace {

bool isPasswordError(int code)
{
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
}

} // namespace

// Opens and closes the entry to see whether the password reaches it, without reading its content;
// `wrongPassword` tells a missing or wrong password apart from any other failure.
Result ZipReader::checkEntry(int index, bool* wrongPassword)
{
    if (wrongPassword)
        *wrongPassword = false;
    if (!d_->za)
        return Result::failure(QStringLiteral("No archive is open."));
    zip_file_t* f = zip_fopen_index_encrypted(d_->za, static_cast<zip_uint64_t>(index), 0, d_->password.constData());
    if (!f) {
        zip_error_t* e = zip_get_error(d_->za);
        if (wrongPassword)
            *wrongPassword = isPasswordError(zip_error_code_zip(e));
        const QString why = zipErrorText(e);
        zip_error_clear(d_->za);
        // The entry is named by its position counted from 1, so index 0 reads as "entry 1".
        return Result::failure(QStringLiteral("Cannot open the entry %1 of the archive.").arg(index + 1), why);
    }
    zip_fclose(f);
    return Result::success();
}

namespace {

// Reads an open entry to its end, handing its content to `write` piece by piece; the content may
// not grow past the `total` bytes the entry declares. `unreadable` is set when the failure is the
// entry's rather than the writer's. Closes the entry.
Result readEntry(zip_file_t* f, const QString& entry, qint64 total, const std::function<Result(const char*, qint64)>& write,
                 const ProgressFn& progress, bool* unreadable)
{
    // Reads in pieces of 65536 bytes.
    std::vector<char> buffer(1 << 16);
    qint64 done = 0;
    Result result;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            *unreadable = true;
            result = Result::failure(QStringLiteral("\"%1\" in the archive is damaged or the password is not correct.").arg(entry),
                                     zipErrorText(zip_file_get_error(f)));
            break;
        }
        if (n == 0)
            break;
        // Content past the declared size is refused before it is written; e.g. with total 100 and
        // 90 done, a piece of 20 fails.
        if (n > total - done) {
            *unreadable = true;
            result = Result::failure(QStringLiteral("\"%1\" in the archive is damaged: it holds more than the %2 bytes it declares.").arg(entry).arg(total));
            break;
        }
        // A failure of `write` leaves `unreadable` false, which marks the fault as the writer's.
        if (result = write(buffer.data(), n); !result.ok)
            break;
        done += n;
        // Progress is the fraction of the declared size; an empty entry reports none.
        if (progress && total > 0)
            progress(double(done) / double(total));
    }
    zip_fclose(f);
    return result;
}

} // namespace

// Reads the whole decrypted entry and throws the bytes away, so damage or a wrong password shows
// up without writing anything.
Result ZipReader::checkContent(int index)
{
    if (!d_->za)
        return Result::failure(QStringLiteral("No archive is open."));
    const QString entry = entryNames().value(index);
    const qint64 total = entrySize(index);
    if (total < 0)
        return Result::failure(QStringLiteral("\"%1\" in the archive does not declare its size.").arg(entry));
    zip_file_t* f = zip_fopen_index_encrypted(d_->za, static_cast<zip_uint64_t>(index), 0, d_->password.constData());
    if (!f) {
        const QString why = zipErrorText(zip_get_error(d_->za));
        zip_error_clear(d_->za);
        return Result::failure(QStringLiteral("Cannot open \"%1\" in the archive.").arg(entry), why);
    }
    bool unreadable = false;
    return readEntry(f, entry, total, [](const char*, qint64) { return Result::success(); }, {}, &unreadable);
}

Result ZipReader::extract(int index, const QString& filePath, const ProgressFn& progress, bool* unreadable)
{
    bool entryFault = false;
    // When the caller passes no flag, a local one receives it, so every path below can set it.
    if (!unreadable)
        unreadable = &entryFault;
    *unreadable = false;
    if (!d_->za)
        return Result::failure(QStringLiteral("No archive is open."));
    const QString entry = entryNames().value(index);
    zip_file_t* f = zip_fopen_index_encrypted(d_->za, static_cast<zip_uint64_t>(index), 0, d_->password.constData());
    if (!f) {
        const QString why = zipErrorText(zip_get_error(d_->za));
        zip_error_clear(d_->za);
        *unreadable = true;
        return Result::failure(QStringLiteral("Cannot open \"%1\" in the archive.").arg(entry), why);
    }
    QFile out(filePath);
    // NewOnly refuses a file already at the path, and the new file is readable and writable by its
    // owner only.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        zip_fclose(f);
        return Result::failure(QStringLiteral("Cannot write the file \"%1\".").arg(filePath), out.errorString());
    }
    const qint64 total = entrySize(index);
    if (total < 0) {
        zip_fclose(f);
        *unreadable = true;
        return Result::failure(QStringLiteral("\"%1\" in the archive does not declare its size.").arg(entry));
    }
    const Result result = readEntry(
        f, entry, total,
        [&](const char* bytes, qint64 n) {
            return out.write(bytes, n) == n ? Result::success()
                                            : Result::failure(QStringLiteral("Cannot write the file \"%1\".").arg(filePath), out.errorString());
        },
        progress, unreadable);
    out.close();
    // A partly written file is removed after any failure while reading or writing.
    if (!result.ok)
        QFile::remove(filePath);
    return result;
}

} // namespace hv::archive
