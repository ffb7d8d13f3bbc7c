/*
 * Writes an XLSX workbook of one sheet through libxlsxwriter, then reads the finished file back
 * with libzip to check it. open creates the workbook and its sheet, addRow writes text cells one
 * row at a time, and close writes the file and calls verify. verify compares the row elements
 * found in the sheet's XML with filledRows_, which addRow keeps. Calls go open, addRow any number
 * of times, then close; the destructor closes a workbook left open.
 */
#include "SheetWriter.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>
#include <zip.h>

namespace hv::sheet {

struct SheetWriter::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    QByteArray tmpdir;   // must live as long as the workbook
};

SheetWriter::SheetWriter() = default;

SheetWriter::~SheetWriter()
{
    // The library frees a workbook only by closing it, which writes what it holds to its file:
    // callers that give up write under a temporary name and remove that file.
    if (book_ && book_->workbook) {
        lxw_workbook* wb = book_->workbook;
        book_->workbook = nullptr;
        workbook_close(wb);
    }
}

bool SheetWriter::open(const QString& path, const QString& sheetName, const QString& tmpFolder)
{
    error_.clear();
    row_ = 0;
    filledRows_ = 0;
    path_ = path;
    book_ = std::make_unique<Book>();
    // An empty folder means the system's temporary folder.
    book_->tmpdir = QDir::toNativeSeparators(tmpFolder.isEmpty() ? QDir::tempPath() : tmpFolder).toLocal8Bit();
    lxw_workbook_options options{};
    // Constant-memory mode needs rows in increasing order; addRow keeps to that by only ever
    // moving row_ forward.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = book_->tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    // The library writes the file at path only when the workbook is closed.
    book_->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book_->workbook) {
        error_ = QStringLiteral("The workbook could not be started.");
        book_.reset();
        return false;
    }
    book_->sheet = workbook_add_worksheet(book_->workbook, sheetName.isEmpty() ? nullptr : sheetName.toUtf8().constData());
    if (!book_->sheet) {
        error_ = QStringLiteral("The sheet \"%1\" could not be added.").arg(sheetName);
        // book_ is kept, so close or the destructor still closes the workbook.
        return false;
    }
    return true;
}

bool SheetWriter::addRow(const QStringList& cells)
{
    if (!book_ || !book_->sheet) {
        error_ = QStringLiteral("The workbook is not open.");
        return false;
    }
    // row_ counts from 0, so rows 0 to 1048575 are written and the 1048577th call fails.
    if (row_ >= kMaxSheetRows) {
        error_ = QStringLiteral("A sheet holds at most %1 rows.").arg(kMaxSheetRows);
        return false;
    }
    if (cells.size() > LXW_COL_MAX) {
        error_ = QStringLiteral("A sheet holds at most %1 columns.").arg(LXW_COL_MAX);
        return false;
    }
    bool filled = false;
    for (int c = 0; c < cells.size(); ++c) {
        const QString& text = cells[c];
        // An empty text writes no cell, and a row without cells is not in the file; filledRows_
        // counts only the rows verify can find.
        if (text.isEmpty())
            continue;
        filled = true;
        // The cut counts UTF-16 units of the QString, not UTF-8 bytes.
        const QByteArray utf8 = (text.size() > kMaxCellText ? text.left(kMaxCellText) : text).toUtf8();
        const lxw_error e = worksheet_write_string(book_->sheet, static_cast<lxw_row_t>(row_), static_cast<lxw_col_t>(c),
                                                   utf8.constData(), nullptr);
        if (e != LXW_NO_ERROR) {
            error_ = QStringLiteral("Row %1, column %2: %3").arg(row_ + 1).arg(c + 1).arg(QString::fromUtf8(lxw_strerror(e)));
            return false;
        }
    }
    ++row_;
    if (filled)
        ++filledRows_;
    return true;
}

bool SheetWriter::close()
{
    if (!book_ || !book_->workbook) {
        error_ = QStringLiteral("The workbook is not open.");
        return false;
    }
    lxw_workbook* wb = book_->workbook;
    // Clearing the pointer and dropping book_ make a second close fail with "not open" and leave
    // the destructor nothing to close.
    book_->workbook = nullptr;
    const lxw_error e = workbook_close(wb);
    book_.reset();
    if (e != LXW_NO_ERROR) {
        error_ = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    // A close the library reports as good still fails when the read-back finds fewer or more rows.
    return verify(path_);
}

bool SheetWriter::verify(const QString& path)
{
    const QString incomplete = QStringLiteral("The file was not written completely (is the disk full?).");
    int zipError = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipError);
    if (!archive) {
        error_ = incomplete;
        return false;
    }
    zip_file_t* sheet = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
    qint64 rows = 0;
    QByteArray carry;
    QByteArray tail;   // the last bytes of the sheet
    bool readOk = sheet != nullptr;
    if (sheet) {
        // Counts the row elements, also those split between two reads.
        static const QByteArray rowTag("<row ");
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const zip_int64_t n = zip_fread(sheet, buffer.data(), buffer.size());
            if (n < 0) {
                readOk = false;
                break;
            }
            if (n == 0)
                break;
            // The bytes carried over are too few to hold a whole tag, so no tag is counted twice.
            const QByteArray chunk = carry + QByteArray(buffer.constData(), static_cast<qsizetype>(n));
            rows += chunk.count(rowTag);
            // The last four bytes (tag length 5 minus 1) join the next read, so "<ro" at the end
            // of one read and "w " at the start of the next still count once.
            carry = chunk.right(rowTag.size() - 1);
            tail = (tail + chunk).right(64);
        }
        zip_fclose(sheet);
    }
    zip_close(archive);
    // A missing part leaves readOk false; the check also fails when the count differs from
    // filledRows_ or the XML ends early.
    if (!readOk || rows != filledRows_ || !tail.trimmed().endsWith("</worksheet>")) {
        error_ = incomplete;
        return false;
    }
    return true;
}

} // namespace hv::sheet
