#pragma once
// Lines of delimited import files: decoding the file's bytes and cutting a line into values.
// Plain Qt Core, no state; the file import and the order import share it.
//
// A line is read value by value from the left, with the delimiter D:
//  - a value whose first character is a double quote or an apostrophe is quoted with that
//    character; it holds everything up to the next same quote (a doubled quote inside stands for
//    one quote), or up to the end of the line when none closes it; the character just after the
//    closing quote is skipped (it is taken to be D);
//  - a plain value ends before the next D or at the end of the line;
//  - a line ending with D (also right after a closing quote) has one more, empty, value;
//  - every value loses its trailing blanks (leading blanks stay); the file import also turns
//    every apostrophe into a blank first, so that no value ends in a blank.
// Quotes never span lines.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>

namespace hv {

enum class Apostrophes { Blanked, Kept };

struct SplitLine {
    QStringList values;
    // With a maximum count: the index in the line where reading stopped after that many values
    // (where the next value would start); 0 when the line ended first or there is no maximum.
    qsizetype position = 0;
};

// The values of a line. `maxCount` above 0 stops after that many values.
SplitLine SplitDelimitedLine(const QString& line, QChar delimiter, Apostrophes apostrophes, int maxCount = 0);

// The order import's form: `lines` cleared and filled with the values (apostrophes kept);
// `position` as SplitLine::position.
void ParseData(const QString& line, QChar delimiter, QStringList& lines, int maxCount, qsizetype& position);

// The delimiter of an import definition's choice: 0 ",", 1 ";", 2 tab; anything else ",".
QChar ImportDelimiter(int choice);

// A file's bytes as text, line by line: a line whose bytes are valid UTF-8 is read as UTF-8, any
// other line as Windows-1252, so that one stray byte spoils only its own line. A byte-order mark
// at the start of the file is dropped, and so is a 0x1A as the file's very last byte (the old
// end-of-file mark); line ends are kept as they are.
QString DecodeImportText(const QByteArray& bytes);

// The lines of a file's bytes one at a time: the lines ImportLines(DecodeImportText(bytes)) gives
// all at once, each decoded as it is read, so that a file is never held as text too. The bytes
// must outlive the reader.
class ImportLineReader {
public:
    explicit ImportLineReader(QByteArrayView bytes);
    // The next line into `line`; false (and `line` untouched) at the end of the file.
    bool next(QString& line);

private:
    QByteArrayView rest_;
};

// Control characters have no place in an imported value: NUL, 0x01 to 0x1F, DEL (0x7F) and the
// C1 controls 0x80 to 0x9F (among them the five Windows-1252 bytes that have no character). The
// delimiter is the one exception (a tab-delimited file). The index of the first one in the line,
// or -1 when there is none.
qsizetype FirstControlCharacter(const QString& line, QChar delimiter);

// The refusal of a line holding a control character, naming the line, the column (the value,
// from 1, in which the character stands) and the character: "Line 3, column 2 holds the control
// character 0x01."; the empty text for a line without one.
QString ControlCharacterFault(const QString& line, QChar delimiter, int lineNumber);

// The text with every control character but the tab shown by a picture, so that a line echoed
// to the user shows where each one stands: C0 by its own picture (U+2400 to U+241F), DEL by
// U+2421, and the C1 controls, which have no pictures of their own, by U+2426. One character
// stays one character.
QString ControlPictures(QString text);

// The lines of a decoded file: CR LF, LF or CR end a line; a last line without an end counts,
// an empty last piece after the final line end does not.
QStringList ImportLines(const QString& text);

} // namespace hv
