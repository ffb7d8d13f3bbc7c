/*
 * Exports an extract table to a text, CSV, XML or spreadsheet file. ExportReportData checks that
 * the table is readable and recalls the user's last folder and file for the report link. It asks
 * for a file until the extension and type are accepted, calls WriteExportFile, then stores the
 * chosen path. WriteExportFile gets the columns and row count, checks the target name, and hands
 * off to one writer: writeText through QSaveFile, writeSheet through a part file renamed over the
 * target, or writeXml through a record set written whole. Every writer reads through readRows and
 * turns values into text through ExportValueText.
 */
#include "ReportExport.h"
#include "FileBytes.h"
#include "Messages.h"
#include "PathRows.h"
#include "ReportText.h"
#include "RecordSetRows.h"
#include "SheetWriter.h"
#include "TextRoutines.h"
#include "db/Rows.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::reports {

namespace {

// This many rows are fetched per statement when paging by RCtr. A page shorter than this ends the
// read.
constexpr int kPageRows = 5000;
const QString kRowKey = QStringLiteral("RCtr");

QString tooManyRows(qint64 rows)
{
    // The English locale groups thousands with commas: 1234567 is shown as "1,234,567".
    const QLocale english(QLocale::English);
    return QStringLiteral("This table holds %1 rows, more than a spreadsheet can take (%2). Please export it as comma "
                          "separated values (CSV).")
        .arg(english.toString(rows), english.toString(kMaxSpreadsheetRows));
}

QString createFailure(const QString& fileName)
{
    return QStringLiteral("Cannot create file \"%1.\" Make sure path is not write protected.").arg(fileName);
}

// Every export replaces its file by a rename, which would replace a FIFO or a device's link at the
// name (and a save follows a link to a device): the name is looked at before anything is written
// and again right before the rename, and only a plain file or nothing there is taken.
Result outputName(const QString& fileName)
{
    return LookAtOutputName(fileName, createFailure(fileName));
}

// "12.345" -> "12.35", "-0.004" -> "0.00": two decimals, half away from zero, "." separator.
QString twoDecimals(QString text)
{
    text = text.trimmed();
    // Exponent forms go through a double and back to fixed notation with ten decimals, so "1e3"
    // becomes "1000.0000000000". Text that does not parse gives "0.00".
    if (text.contains(u'e') || text.contains(u'E')) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            return QStringLiteral("0.00");
        text = QString::number(d, 'f', 10);
    }
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(u'.');
    QString whole = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    // Anything but digits around the one dot gives "0.00", for example "1,000" or "1.2.3". An
    // empty text reaches the end as "0.00".
    for (QChar c : whole + frac)
        if (!c.isDigit())
            return QStringLiteral("0.00");
    // Padding to three decimals gives the digit that decides rounding: "5" has whole "5" and frac
    // "000", so digits is "500".
    frac = frac.leftJustified(3, u'0');
    QString digits = (whole.isEmpty() ? QStringLiteral("0") : whole) + frac.left(2);
    // Rounding adds one at the last kept digit and carries through nines. "12.345" gives digits
    // "1234", and the third decimal '5' makes "1235", that is "12.35". "9.995" gives "999", which
    // turns to "000" and then, with a 1 prepended, "1000", that is "10.00".
    if (frac[2] >= u'5') {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
    }
    // Leading zeros are dropped down to the "0.xx" minimum: "007.5" gives digits "00750", then
    // "750", that is "7.50".
    while (digits.size() > 3 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    const QString out = digits.left(digits.size() - 2) + u'.' + digits.right(2);
    // A result of only zeros loses its minus, so "-0.004" gives "0.00", not "-0.00".
    const bool zero = !std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    return negative && !zero ? u'-' + out : out;
}

QString numberText(const db::ColumnDef& column, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("0.00");
    // Money goes through db::variantToMoney and its own two-decimal text, not through twoDecimals.
    // A value it cannot convert gives "0.00".
    if (column.type == db::ColumnType::Money) {
        const auto m = db::variantToMoney(value);
        return m ? m->toString(2) : QStringLiteral("0.00");
    }
    // A double is written with ten fixed decimals first, so twoDecimals rounds from its digits
    // rather than from its shortest text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return twoDecimals(QString::number(value.toDouble(), 'f', 10));
    return twoDecimals(value.toString());
}

QString sheetNameOf(const QString& name)
{
    QString s = name;
    // Characters a sheet name may not hold become blanks, and the name is cut to 31 characters:
    // "A:B" becomes "A B". A name left empty after trimming becomes "Sheet1".
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\'").contains(c))
            c = u' ';
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

// Reads the table in its order, a page at a time, and hands each row to `take` (which answers
// false to stop). Tables with RCtr are read in RCtr order in pages; others whole, in the order of
// their first column. `ref` is the table as a statement names it.
template <typename Take>
Result readRows(db::Connection& conn, const QString& ref, const QList<ExportColumn>& columns, Take take)
{
    // Paging needs the RCtr column, found without regard to case. Without it, the whole table is
    // read in one statement.
    const bool keyed = std::any_of(columns.begin(), columns.end(),
                                   [](const ExportColumn& c) { return c.returnedName.compare(kRowKey, Qt::CaseInsensitive) == 0; });
    if (!keyed) {
        const QString first = columns.first().returnedName;
        // The first column's name is written into the statement's text, so isSafeName must accept
        // it.
        if (!db::Dialect::isSafeName(first))
            return Result::failure(CannotReadTable(ref), QStringLiteral("Unusable column name \"%1\".").arg(first));
        const auto rows = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(ref, first));
        if (!rows)
            return Result::failure(CannotReadTable(ref), conn.lastError());
        // A callback that answers false stops the read, and the read still counts as a success.
        for (int i = 0; i < rows->size(); ++i)
            if (!take(rows->raw(i)))
                break;
        return Result::success();
    }
    int keyIndex = -1;
    qint64 last = 0;
    bool first = true;
    for (;;) {
        // The first page orders by RCtr with a LIMIT. Each later page takes only rows whose RCtr
        // is above the last one seen, bound as a value. With 12000 rows this reads 5000, 5000 and
        // 2000 rows. With exactly 10000, a third query returns no rows and ends the loop.
        const auto rows = first ? conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY RCtr LIMIT %2").arg(ref).arg(kPageRows))
                                : conn.query(QStringLiteral("SELECT * FROM %1 WHERE RCtr > ? ORDER BY RCtr LIMIT %2").arg(ref).arg(kPageRows),
                                             {last});
        if (!rows)
            return Result::failure(CannotReadTable(ref), conn.lastError());
        first = false;
        // The key's position is taken once, from the first page's columns.
        if (keyIndex < 0)
            keyIndex = rows->columnIndex(kRowKey);
        for (int i = 0; i < rows->size(); ++i)
            if (!take(rows->raw(i)))
                return Result::success();
        if (rows->size() < kPageRows)
            return Result::success();
        // The last row's RCtr, read as a whole number, is where the next page starts.
        last = rows->raw(rows->size() - 1).at(keyIndex).toLongLong();
    }
}

// Passes the share of rows done, as a rounded percent, to the progress display only when it
// changes. With a total of 3, row 1 shows (100+1)/3 = 33 and row 2 shows (200+1)/3 = 67. A total
// of zero shows 100.
class Meter {
public:
    Meter(ExportProgress& p, qint64 total) : p_(p), total_(total) {}
    void row(qint64 n)
    {
        const int percent = total_ > 0 ? static_cast<int>((n * 100 + total_ / 2) / total_) : 100;
        if (percent != shown_) {
            shown_ = percent;
            p_.setMeter(percent);
        }
    }
private:
    ExportProgress& p_;
    qint64 total_;
    int shown_ = -1;
};

// The file a spreadsheet is written into before it takes the target's name, in the target's
// folder. `mode` is what the finished file gets: the permissions of a file it replaces, else
// those of any new file (0666 less the user's umask), so that the spreadsheet is as readable as
// the CSV beside it. The part file has the final permissions for group and others from the
// moment it exists (a private file stays private while it is rewritten); only its owner may
// write it meanwhile, since the writer opens it again (through its descriptor's name).
struct PartFile {
    QString name;
    mode_t mode = 0;
    int fd = -1;   // held open while the spreadsheet is written into it by its handle's name
};

// Creates ".<name>.<random base-36 number>.part" beside the target. O_EXCL never opens an existing
// file, and up to 100 names are tried while the name is taken. A part file that replaces a regular
// file starts at 0600 and takes the old group and other bits. A new file starts at 0666 less the
// umask, and its mode is read back through fstat.
ResultOf<PartFile> createPartFile(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QByteArray stem = QFile::encodeName(target.absoluteDir().filePath(QStringLiteral(".%1.").arg(target.fileName())));
    struct stat existing {};
    // stat follows a link, so a name linking to a regular file also counts as one being replaced.
    // Any other kind of object, or nothing there, counts as a new file.
    const bool replaces = ::stat(QFile::encodeName(fileName).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return ResultOf<PartFile>::failure(createFailure(fileName), QString::fromLocal8Bit(std::strerror(errno)));
        }
        struct stat created {};
        bool ready = ::fstat(fd, &created) == 0;
        PartFile part{QFile::decodeName(name), static_cast<mode_t>(created.st_mode & 07777), fd};
        if (ready && replaces) {
            part.mode = existing.st_mode & 07777;
            // Owner read and write are added so the writer can open the file again. writeSheet
            // sets the exact old mode once writing is done.
            ready = ::fchmod(fd, (part.mode & 0777) | S_IRUSR | S_IWUSR) == 0;
        }
        // When fstat or fchmod fails, the descriptor is closed and the part file removed before
        // the refusal.
        if (!ready) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(name.constData());
            return ResultOf<PartFile>::failure(createFailure(fileName), why);
        }
        return ResultOf<PartFile>::success(part);
    }
    return ResultOf<PartFile>::failure(createFailure(fileName), QStringLiteral("No free name for the file being written."));
}

Result replaceTarget(const QString& tmp, const QString& fileName)
{
    // The target name is checked again right before the rename. On any refusal, the written file
    // is removed.
    if (const Result name = outputName(fileName); !name.ok) {
        QFile::remove(tmp);
        return name;
    }
    // The rename puts the finished file in place of the target in one step, so the target is never
    // left half written.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        return Result::failure(createFailure(fileName), why);
    }
    return Result::success();
}

QStringList headerOf(const QList<ExportColumn>& columns)
{
    QStringList h;
    for (const auto& c : columns)
        h << c.name;
    return h;
}

ResultOf<ExportOutcome> writeText(db::Connection& conn, const QString& ref, const QList<ExportColumn>& columns, bool csv,
                                  qint64 total, const QString& fileName, ExportProgress& progress)
{
    // QSaveFile writes beside the target and replaces it only at commit, so a failed or refused
    // export leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return ResultOf<ExportOutcome>::failure(createFailure(fileName), file.errorString());
    progress.showText(QStringLiteral("Extracting export records ..."));
    progress.setMeter(0);
    ExportOutcome out;
    Meter meter(progress, total);
    if (csv)
        file.write((headerOf(columns).join(u',') + QStringLiteral("\r\n")).toUtf8());
    const Result read = readRows(conn, ref, columns, [&](const QVariantList& row) {
        ++out.rows;
        meter.row(out.rows);
        if (csv) {
            QStringList values;
            values.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                values << CsvValueText(columns[i].column, row.value(i));
            file.write((values.join(u',') + QStringLiteral("\r\n")).toUtf8());
        }
        // A stop request is seen only after the current row is counted and written. The file
        // written so far is then committed, with stopped set in the outcome.
        if (progress.stopRequested()) {
            out.stopped = true;
            return false;
        }
        return true;
    });
    if (!read.ok) {
        file.cancelWriting();
        return ResultOf<ExportOutcome>::failure(read.message, read.detail);
    }
    // The name is checked again just before commit, which replaces whatever is at the target.
    if (const Result name = outputName(fileName); !name.ok) {
        file.cancelWriting();
        return ResultOf<ExportOutcome>::failure(name.message, name.detail);
    }
    if (!file.commit())
        return ResultOf<ExportOutcome>::failure(createFailure(fileName), file.errorString());
    return ResultOf<ExportOutcome>::success(out);
}

ResultOf<ExportOutcome> writeSheet(db::Connection& conn, const QString& ref, const QList<ExportColumn>& columns,
                                   qint64 total, const QString& fileName, ExportProgress& progress, const QString& sheetName)
{
    const auto part = createPartFile(fileName);
    if (!part.ok)
        return ResultOf<ExportOutcome>::failure(part.message, part.detail);
    const QString tmp = part.value.name;
    // The guard closes the descriptor on every return, after the rename too, so the part file
    // stays held open while the library writes it.
    const auto closePart = qScopeGuard([fd = part.value.fd] { ::close(fd); });
    // The library opens its file by name: it is given the part file's own, held open.
    const QString partHandle = DescriptorName(part.value.fd, tmp);
    auto fail = [&](const QString& why) {
        QFile::remove(tmp);
        return ResultOf<ExportOutcome>::failure(createFailure(fileName), why);
    };
    progress.showText(QStringLiteral("Extracting export records ..."));
    progress.setMeter(0);
    // The spreadsheet path takes its data directly from readRows, so its extraction and creation
    // texts follow each other at once.
    progress.showText(QStringLiteral("Creating spreadsheet ..."));
    sheet::SheetWriter book;
    if (!book.open(partHandle, sheetNameOf(sheetName)))
        return fail(book.error());
    progress.showText(QStringLiteral("Inserting Excel data ..."));
    ExportOutcome out;
    Meter meter(progress, total);
    bool written = book.addRow(headerOf(columns));
    const Result read = readRows(conn, ref, columns, [&](const QVariantList& row) {
        // After a failed addRow, written stays false and the next call stops the read.
        // book.error() then explains why.
        if (!written)
            return false;
        QStringList values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            values << SheetValueText(columns[i].column, row.value(i));
        written = book.addRow(values);
        ++out.rows;
        meter.row(out.rows);
        return written;
    });
    if (!read.ok) {
        // On a read failure the book is closed first, then the part file is removed, and the
        // read's own message is reported.
        book.close();
        QFile::remove(tmp);
        return ResultOf<ExportOutcome>::failure(read.message, read.detail);
    }
    if (!written) {
        const QString why = book.error();
        book.close();
        return fail(why);
    }
    progress.showText(QStringLiteral("Saving file ..."));
    if (!book.close())
        return fail(book.error());
    progress.showText(QStringLiteral("Closing Excel ..."));
    // The final mode is set after the library has closed the file. This takes away owner write
    // when the replaced file lacked it.
    if (::fchmod(part.value.fd, part.value.mode) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const Result placed = replaceTarget(tmp, fileName);
    if (!placed.ok)
        return ResultOf<ExportOutcome>::failure(placed.message, placed.detail);
    progress.setMeter(100);
    return ResultOf<ExportOutcome>::success(out);
}

// Builds the whole record set in memory: one field per column, typed through recordset::fieldOf
// when the column is described, else long text holding the value's text. Each value goes through
// typedValue, and the file is written only once every row has converted.
ResultOf<ExportOutcome> writeXml(db::Connection& conn, const QString& ref, const QList<ExportColumn>& columns,
                                 const QString& fileName, ExportProgress& progress)
{
    progress.showText(QStringLiteral("Extracting export records ..."));
    progress.setMeter(0);
    recordset::RecordSet rs;
    for (const auto& c : columns) {
        recordset::Field f;
        if (c.column) {
            f = recordset::fieldOf(*c.column);
        } else {
            f.type = recordset::FieldType::LongText;
        }
        f.name = c.name;
        rs.fields << f;
    }
    QString why;
    const Result read = readRows(conn, ref, columns, [&](const QVariantList& row) {
        QVariantList values;
        values.reserve(rs.fields.size());
        for (int i = 0; i < rs.fields.size(); ++i) {
            const QVariant raw = row.value(i);
            const auto typed = rs.fields[i].type == recordset::FieldType::LongText && !columns[i].column
                                   ? std::optional<QVariant>(raw.isNull() ? QVariant() : QVariant(raw.toString()))
                                   : recordset::typedValue(rs.fields[i], raw, &why);
            if (!typed) {
                // rs.rows.size() + 1 is the 1-based number of the row being converted: a failure
                // in the third row reads "Row 3".
                why = QStringLiteral("Row %1, column %2: %3").arg(rs.rows.size() + 1).arg(rs.fields[i].name, why);
                return false;
            }
            values << *typed;
        }
        rs.rows.push_back(std::move(values));
        return true;
    });
    if (!read.ok)
        return ResultOf<ExportOutcome>::failure(read.message, read.detail);
    // A rejected value stops readRows, which still reports success. The failure is seen here
    // through why.
    if (!why.isEmpty())
        return ResultOf<ExportOutcome>::failure(createFailure(fileName) + u' ' + why, why);
    if (!recordset::writeRecordSetFile(rs, fileName, &why))
        return ResultOf<ExportOutcome>::failure(createFailure(fileName), why);
    progress.setMeter(100);
    ExportOutcome out;
    out.rows = static_cast<qint64>(rs.rows.size());
    return ResultOf<ExportOutcome>::success(out);
}

QString tableRefOf(const ExportSource& source)
{
    // A name that isSafeName refuses gives an empty reference, which callers treat as an
    // unreadable table.
    return db::Dialect::isSafeName(source.table) ? db::Dialect::tableRef(source.table) : QString();
}

} // namespace

QString CannotReadTable(const QString& table)
{
    QString name = table;
    // A quoted reference is shown without its quotes: "\"Deals\"" is shown as Deals.
    if (name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return QStringLiteral("Cannot read the table \"%1\".").arg(name);
}

QStringList ExportFilters()
{
    // ExportTypeOfFilter and ExportFilterOf convert between a filter's position and the type by
    // one, so this order must stay the order of the type values 1 to 4.
    return {QStringLiteral("Halvern Defined Text Files (*.TXT)"), QStringLiteral("Comma Separated Values (*.CSV)"),
            QStringLiteral("XML Data Files (*.XML)"), QStringLiteral("Excel Data (*.XLSX)")};
}

ExportFileType ExportTypeOfFilter(const QString& filter)
{
    const int i = static_cast<int>(ExportFilters().indexOf(filter));
    // An unknown filter, an empty one included, gives None.
    return i < 0 ? ExportFileType::None : static_cast<ExportFileType>(i + 1);
}

QString ExportFilterOf(ExportFileType type)
{
    const int i = static_cast<int>(type);
    return i >= 1 && i <= 4 ? ExportFilters().at(i - 1) : QString();
}

QString ExportExtension(ExportFileType type)
{
    switch (type) {
    case ExportFileType::Txt: return QStringLiteral(".TXT");
    case ExportFileType::Csv: return QStringLiteral(".CSV");
    case ExportFileType::Xml: return QStringLiteral(".XML");
    case ExportFileType::Xlsx: return QStringLiteral(".XLSX");
    case ExportFileType::None: break;
    }
    return {};
}

QString FileExtension(const QString& fileName)
{
    // Only a dot after the last slash or backslash starts an extension, and the dot is kept:
    // "a/b.csv" gives ".csv", and "dir.v2/report" gives "".
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > slash ? fileName.mid(dot) : QString();
}

ExportFileType ExportTypeOfName(const QString& fileName)
{
    const QString ext = FileExtension(fileName).toUpper();
    // Extensions are compared upper-cased, so ".csv" counts. The older ".XLS" extension is taken
    // as XLSX.
    if (ext == u".XLS")
        return ExportFileType::Xlsx;
    for (auto t : {ExportFileType::Txt, ExportFileType::Csv, ExportFileType::Xml, ExportFileType::Xlsx})
        if (ext == ExportExtension(t))
            return t;
    return ExportFileType::None;
}

QString WithExportExtension(const QString& fileName, ExportFileType type)
{
    if (type == ExportFileType::None)
        return fileName;
    const QString ext = FileExtension(fileName);
    // The old extension is replaced: "out.csv" with Xlsx gives "out.XLSX". A name without one gets
    // it appended.
    return fileName.left(fileName.size() - ext.size()) + ExportExtension(type);
}

bool TextExportDefined(const QString& reportLink)
{
    // Only these three report links may export to the text type, compared exactly.
    return reportLink == u"DailyStatusInterface" || reportLink == u"DealExport" || reportLink == u"InsuranceExport";
}

QString ExportValueText(const db::ColumnDef* column, const QVariant& value)
{
    // An undescribed column's value is typed by its variant: null is empty, a boolean is Y or N,
    // anything else is its text through QuotesCommasToBlanks.
    if (!column) {
        if (value.isNull())
            return {};
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("Y") : QStringLiteral("N");
        return QuotesCommasToBlanks(value.toString());
    }
    switch (column->type) {
    case db::ColumnType::VarChar:
    case db::ColumnType::Char:
    case db::ColumnType::Text:
    case db::ColumnType::NText:
        return value.isNull() ? QString() : QuotesCommasToBlanks(value.toString());
    case db::ColumnType::Int:
    case db::ColumnType::SmallInt:
    case db::ColumnType::TinyInt:
    case db::ColumnType::BigInt:
        // A null whole number exports as "0"; a null bit exports as "N".
        return value.isNull() ? QStringLiteral("0") : QString::number(value.toLongLong());
    case db::ColumnType::Bit:
        return !value.isNull() && db::variantToFlag(value) ? QStringLiteral("Y") : QStringLiteral("N");
    case db::ColumnType::Money:
    case db::ColumnType::Decimal:
    case db::ColumnType::Float:
    case db::ColumnType::Real:
        return numberText(*column, value);
    case db::ColumnType::DateTime:
        // Dates take the fixed mm/dd/yyyy form through FormatDateText.
        return FormatDateText(QStringLiteral("mm/dd/yyyy"), db::variantToDateTime(value));
    case db::ColumnType::Image:
        return {};
    }
    return {};
}

QString CsvValueText(const db::ColumnDef* column, const QVariant& value)
{
    QString text = ExportValueText(column, value);
    // CR and LF become spaces, so each CSV row stays on one line.
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QString SheetValueText(const db::ColumnDef* column, const QVariant& value)
{
    QString text = ExportValueText(column, value);
    // A sheet cell keeps its line breaks, made LF only: "a\r\nb" and "a\rb" both give "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

ResultOf<QList<ExportColumn>> ExportColumns(db::Connection& conn, const ExportSource& source)
{
    const QString ref = tableRefOf(source);
    if (ref.isEmpty())
        return ResultOf<QList<ExportColumn>>::failure(CannotReadTable(source.table),
                                                      QStringLiteral("Unusable table name \"%1\".").arg(source.table));
    // "WHERE 1 = 0" returns no rows, but the result still carries the table's column names.
    const auto rows = conn.query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(ref));
    if (!rows)
        return ResultOf<QList<ExportColumn>>::failure(CannotReadTable(source.table), conn.lastError());
    QList<ExportColumn> columns;
    for (const QString& returned : rows->columns()) {
        ExportColumn c;
        c.returnedName = returned;
        // A column the description lacks keeps its returned name and a null column, which the
        // value writers treat as undescribed.
        c.column = source.description ? source.description->column(returned) : nullptr;
        c.name = c.column ? c.column->name : returned;
        columns << c;
    }
    if (columns.isEmpty())
        return ResultOf<QList<ExportColumn>>::failure(CannotReadTable(source.table),
                                                      QStringLiteral("The table \"%1\" has no columns.").arg(source.table));
    return ResultOf<QList<ExportColumn>>::success(columns);
}

ResultOf<qint64> ExportRowCount(db::Connection& conn, const ExportSource& source)
{
    const QString ref = tableRefOf(source);
    // An unusable name skips the query and fails like an empty result.
    const auto rows = ref.isEmpty() ? std::nullopt : conn.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(ref));
    if (!rows || rows->empty())
        return ResultOf<qint64>::failure(CannotReadTable(source.table), conn.lastError());
    return ResultOf<qint64>::success(rows->first().int64(u"n"));
}

ResultOf<ExportOutcome> WriteExportFile(db::Connection& conn, const ExportSource& source, ExportFileType type,
                                        const QString& fileName, ExportProgress& progress, const QString& sheetName)
{
    const auto columns = ExportColumns(conn, source);
    if (!columns.ok)
        return ResultOf<ExportOutcome>::failure(columns.message, columns.detail);
    const auto total = ExportRowCount(conn, source);
    if (!total.ok)
        return ResultOf<ExportOutcome>::failure(total.message, total.detail);
    const QString ref = tableRefOf(source);
    // Type None skips the name check, since it is refused below as an invalid extension.
    if (type != ExportFileType::None)
        if (const Result name = outputName(fileName); !name.ok)
            return ResultOf<ExportOutcome>::failure(name.message, name.detail);
    switch (type) {
    case ExportFileType::Txt:
    case ExportFileType::Csv:
        return writeText(conn, ref, columns.value, type == ExportFileType::Csv, total.value, fileName, progress);
    case ExportFileType::Xlsx:
        // The row limit is checked before any part file is created.
        if (total.value > kMaxSpreadsheetRows)
            return ResultOf<ExportOutcome>::failure(tooManyRows(total.value));
        return writeSheet(conn, ref, columns.value, total.value, fileName, progress, sheetName);
    case ExportFileType::Xml:
        return writeXml(conn, ref, columns.value, fileName, progress);
    case ExportFileType::None: break;
    }
    return ResultOf<ExportOutcome>::failure(QStringLiteral("Invalid file extension \"%1\". Please try again.").arg(FileExtension(fileName)));
}

void ExportReportData(db::Connection& conn, const QString& userId, const ReportRecord& report,
                      const ExportSource& source, ExportProgress& progress)
{
    const QString link = report.ReportLink;
    // The table is read first: a missing one is reported before any file is chosen.
    const auto readable = ExportColumns(conn, source);
    if (!readable.ok) {
        showError(readable.message + (readable.detail.isEmpty() ? QString() : u'\n' + readable.detail));
        return;
    }
    auto stored = PathRowExists(conn, userId, link);
    if (!stored.ok) {
        showError(stored.message);
        return;
    }
    if (!stored.value.has_value()) {
        // First export of this link: the row starts in the Documents folder with the spreadsheet.
        stored.value = FindPathRow(conn, userId, link, QDir(DocumentsFolder()).absolutePath() + u'/',
                                    link + QStringLiteral(".xlsx"), {}, true);
    }
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.caption = QStringLiteral("Export File for ") + link;
    request.filter = ExportFilters().join(QStringLiteral(";;"));
    request.confirmOverwrite = false;
    request.folder = DocumentsFolder();
    if (const auto& row = stored.value) {
        const QString folder = row->path.trimmed();
        // A stored folder in drive-letter form, such as "C:\Reports", is replaced by the Documents
        // folder.
        const bool windowsDrive = folder.size() >= 2 && folder[1] == u':' && folder[0].isLetter();
        if (!folder.isEmpty())
            request.folder = windowsDrive ? DocumentsFolder() : folder;
        if (!row->fileName.trimmed().isEmpty()) {
            request.fileName = row->fileName.trimmed();
            // The filter is chosen from the stored name's extension; an unknown extension gives an
            // empty filter.
            request.selectedFilter = ExportFilterOf(ExportTypeOfName(request.fileName));
        }
    }
    // After each refusal the dialog opens again, starting from the last folder, name and filter
    // chosen. An empty answer ends the export with nothing written.
    for (;;) {
        QString chosenFilter;
        request.chosenFilter = &chosenFilter;
        QString fileName = messages().chooseFile(request);
        if (fileName.isEmpty())
            return;
        const ExportFileType chosenType = ExportTypeOfFilter(chosenFilter);
        // The extension is made to match the chosen filter. With no known filter, the typed
        // extension stays.
        fileName = WithExportExtension(fileName, chosenType);
        const QFileInfo info(fileName);
        request.folder = info.absolutePath();
        request.fileName = info.fileName();
        request.selectedFilter = chosenFilter;
        const QString ext = FileExtension(fileName);
        ExportFileType type = ExportFileType::None;
        // This comparison is exact, unlike ExportTypeOfName. With no known filter, "a.csv" keeps
        // ".csv", which matches no type and is refused.
        for (auto t : {ExportFileType::Txt, ExportFileType::Csv, ExportFileType::Xml, ExportFileType::Xlsx})
            if (ext == ExportExtension(t))
                type = t;
        if (type == ExportFileType::None) {
            showError(QStringLiteral("Invalid file extension \"%1\". Please try again.").arg(ext));
            continue;
        }
        if (type == ExportFileType::Txt && !TextExportDefined(link)) {
            showError(QStringLiteral("A Halvern text file has not been predefined for this report. Please try again."));
            continue;
        }
        if (type == ExportFileType::Xlsx) {
            // A failed count does not refuse here. WriteExportFile counts again and reports its
            // failure.
            const auto total = ExportRowCount(conn, source);
            if (total.ok && total.value > kMaxSpreadsheetRows) {
                showError(tooManyRows(total.value));
                continue;
            }
        }
        const auto written = WriteExportFile(conn, source, type, fileName, progress, link);
        // A failed write ends the export without reopening the dialog and without storing the
        // path.
        if (!written.ok) {
            showError(written.message);
            return;
        }
        const QString folder = QDir(info.absolutePath()).absolutePath();
        // The folder is stored with a trailing slash, along with the current time and the report's
        // date range.
        SavePathRow(conn, userId, link, folder.endsWith(u'/') ? folder : folder + u'/', info.fileName(),
                    QDateTime::currentDateTime(), report.StartDate, report.EndDate);
        return;
    }
}

} // namespace hv::reports
