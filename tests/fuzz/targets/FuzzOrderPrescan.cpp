// libFuzzer target: any bytes as an order file, with and without a header line. The prescan must
// never crash, and every line a walk of the checked file gives (as many as the prescan counted)
// must hold 32 values with an order number, every value fitting its field, every quantity and
// weight fitting 32 bits, and no control character in it.
#include "DelimitedLine.h"
#include "OrderFile.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = hv::ImportLines(hv::DecodeImportText(bytes));
    for (bool header : {false, true}) {
        const auto r = hv::import::PrescanOrderFile(bytes, header);
        if (!r.ok) {
            if (r.message.isEmpty())
                std::abort();
            continue;
        }
        int previous = 0, walked = 0;
        auto cursor = r.value.lines();
        for (hv::import::OrderFileLine l; cursor.next(l); ++walked) {
            if (l.values.size() != hv::import::kOrderFileColumns || l.values[0].isEmpty() || l.number <= previous
                || l.number > lines.size() || (header && l.number == 1))
                std::abort();
            if (!hv::import::OrderLineFault(l.values, l.number).isEmpty())
                std::abort();
            if (hv::FirstControlCharacter(lines[l.number - 1], u',') >= 0)
                std::abort();
            const hv::import::OrderCarrierValues c = hv::import::OrderCarrierValuesOf(l.values);
            for (qint64 v : {c.handQty, c.pkgQty, c.weight})
                if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                    std::abort();
            if (c.desc.size() != 6 || c.handType.size() > 5 || c.pkgType.size() > 5 || c.nmfc.size() > 10 || c.ltlClass.size() > 6)
                std::abort();
            previous = l.number;
        }
        if (walked != r.value.size())
            std::abort();
    }
    return 0;
}
