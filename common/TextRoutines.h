#pragma once
// Small routines every program uses: dates as text, scrambled text, time-stamped names,
// files, links and blanks.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

namespace hv {

// A date-time at or before 30 December 1899 (or invalid) gives the empty text; an empty format
// means "mm/dd/yyyy". Letters are case-insensitive: d dd ddd dddd m mm mmm mmmm yy yyyy h hh
// n nn s ss z zzz, "m"/"mm" after an hour mean minutes, "am/pm" gives AM or PM; text between
// quotes is copied; "/" and ":" stay as they are; month and day names are English.
QString FormatDateText(const QString& format, const QDateTime& value);

// Scrambled text: per character a three-digit number (code plus the system's addend) and a
// three-digit filler, then one random digit; n characters give 6n + 1 digits. Only single-byte
// (Latin-1) characters can be scrambled: others are scrambled as "?" (callers refuse such input
// first, see IsSingleByteText).
QString ScrambleText(const QString& plain);
// Reads the groups at positions 1, 7, 13, ... while at least four characters remain from a
// group's start. Text that is not a well-formed scrambled value gives the empty text.
QString UnscrambleText(const QString& scrambled);
bool IsSingleByteText(const QString& text);
// The message for a value that holds characters outside the single-byte range.
QString SingleByteOnlyMessage(const QString& what);

// prefix + the local time as "MMDDYYYYHHMMSSZZZ". Within one process every call gives a later
// stamp than the call before (a millisecond is added where the clock has not moved on).
QString TimeStampName(const QString& prefix);
// The stamp of a given moment, for tests and for reading names back.
QString TimeStampText(const QDateTime& when);

int DaysInMonth(int month, int year);
bool DeleteFileIfExists(const QString& fileName);
// Opens a file, a web address or a mail link ("MAILTO:" + address) with the desktop's default
// program; a program file runs with `parameters` in `folder` (its own folder when empty). A file
// that does not exist is a failure, never taken for a web address. On failure shows "Program <file> in directory <folder> was not successfully
// launched. Please contact support." and answers false.
bool LaunchProgram(QWidget* window, const QString& fileOrLink, const QString& parameters = {},
                   const QString& folder = {}, int showCommand = 1);
QString PadRight(const QString& text, int length);
// Removes blanks (character 32 only) from the end.
QString TrimTrailingBlanks(const QString& text);
QString ApostrophesToBlanks(const QString& text);

// `count` blanks; the empty text when count is 0 or less.
QString Blanks(int count);
// An amount as order files write it: blanks, "$", "," and "%" are dropped, and the whole rest
// must be a decimal number (optional sign, a point as decimal separator whatever the locale,
// optional exponent). Anything else ("1250lbs", "(5)", "inf", "nan", "0x1A", an empty rest, a
// number too large for a double) gives 0. The result is always finite.
double ParseAmount(const QString& text);
// The text with every double quote, apostrophe and comma replaced by its replacement where its
// flag is set (a replacement may be empty or longer than one character); everything else copied.
QString ReplaceDelimiters(const QString& text, bool replaceQuote, const QString& quoteBy,
                          bool replaceApostrophe, const QString& apostropheBy, bool replaceComma,
                          const QString& commaBy);
// The 0-based index of the first line equal to `text` without regard to case, -1 when none is.
int FindMemoLine(const QStringList& lines, const QString& text);

} // namespace hv
