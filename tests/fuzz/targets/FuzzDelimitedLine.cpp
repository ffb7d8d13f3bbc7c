// Fuzz target: file bytes decoded, cut into lines (all at once and one at a time, alike), each
// line split with every delimiter, with apostrophes blanked and kept, with and without a maximum
// count. Properties: no value ends in a blank; a maximum is never exceeded and the stop position
// lies within the line; the values of a plain line without quotes put back together with the
// delimiter give the line back, up to the trailing blanks each value loses; a line is refused for
// a control character exactly when it holds one, naming a column the line has.
#include "DelimitedLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int maxCount = data[0] % 6;   // 0: no maximum
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = hv::DecodeImportText(bytes);
    const QStringList lines = hv::ImportLines(text);
    // The reader gives the same lines one at a time.
    hv::ImportLineReader reader(bytes);
    QString read;
    for (const QString& line : lines)
        check(reader.next(read) && read == line);
    check(!reader.next(read));
    for (const QString& line : lines) {
        check(!line.contains(u'\n') && !line.contains(u'\r'));
        for (int choice = 0; choice < 3; ++choice) {
            const QChar d = hv::ImportDelimiter(choice);
            for (const auto mode : {hv::Apostrophes::Blanked, hv::Apostrophes::Kept}) {
                const hv::SplitLine all = hv::SplitDelimitedLine(line, d, mode);
                for (const QString& v : all.values) {
                    check(!v.endsWith(u' '));
                    if (mode == hv::Apostrophes::Blanked)
                        check(!v.contains(u'\''));
                }
                check(all.position == 0);
                const hv::SplitLine some = hv::SplitDelimitedLine(line, d, mode, maxCount);
                if (maxCount > 0) {
                    check(some.values.size() <= maxCount);
                    check(some.position >= 0 && some.position <= line.size());
                    for (qsizetype i = 0; i < some.values.size(); ++i)
                        check(some.values[i] == all.values[i]);
                }
                if (!line.contains(u'"') && !line.contains(u'\'') && !line.contains(u' ') && !line.isEmpty())
                    check(all.values.join(d) == line);
            }
            // A line is refused exactly when it holds a control character (C0, DEL, C1; the
            // delimiter excepted), at the first one, and the refusal names a column the line has.
            const qsizetype control = hv::FirstControlCharacter(line, d);
            const QString fault = hv::ControlCharacterFault(line, d, 1);
            check((control < 0) == fault.isEmpty());
            qsizetype first = -1;
            for (qsizetype i = 0; i < line.size() && first < 0; ++i) {
                const char16_t u = line[i].unicode();
                if (line[i] != d && (u < 0x20 || (u >= 0x7F && u <= 0x9F)))
                    first = i;
            }
            check(control == first);
            if (control >= 0) {
                const qsizetype columns = std::max<qsizetype>(1, hv::SplitDelimitedLine(line, d, hv::Apostrophes::Kept).values.size());
                const qsizetype column = fault.section(u' ', 3, 3).toLongLong();
                check(column >= 1 && column <= columns);
            }
            QStringList lines{QStringLiteral("old")};
            qsizetype position = -1;
            hv::ParseData(line, d, lines, maxCount, position);
            check(position >= 0 && position <= line.size());
        }
    }
    return 0;
}
