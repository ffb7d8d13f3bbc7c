#pragma once
// A workbook of one sheet written row by row to an XLSX file (libxlsxwriter, constant-memory
// mode: each row goes to a temporary file as soon as the next one starts, so the memory used does
// not grow with the rows). Every cell is a text cell.
#include <QString>
#include <QStringList>
#include <memory>

namespace hv::sheet {

// Rows of a sheet, the header row included.
inline constexpr qint64 kMaxSheetRows = 1048576;
// Characters of one cell; longer texts are cut.
inline constexpr int kMaxCellText = 32767;

class SheetWriter {
public:
    SheetWriter();
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Starts the workbook `path` with one sheet named `sheetName`; its temporary files go to
    // `tmpFolder` (the system's when empty). False, with the reason in error(), on failure.
    bool open(const QString& path, const QString& sheetName, const QString& tmpFolder = {});
    // Writes the next row, one text cell a value from the first column on; an empty text leaves
    // its cell empty. False past the last row of a sheet or when the library refuses a cell.
    bool addRow(const QStringList& cells);
    // Writes the file and reads it back: false, with the reason, when it could not be written or
    // does not hold every row (the library's temporary files could not be written, a full disk).
    bool close();
    // Rows written so far.
    qint64 rows() const { return row_; }
    const QString& error() const { return error_; }

private:
    struct Book;
    std::unique_ptr<Book> book_;
    bool verify(const QString& path);

    QString path_;
    qint64 row_ = 0;
    qint64 filledRows_ = 0;   // rows with at least one cell: the rows the file holds
    QString error_;
};

} // namespace hv::sheet
