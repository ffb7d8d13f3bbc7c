// Reads a file as the programs read a file a user chose, in a process of its own whose address
// space may be limited, for the tests that check that memory which cannot be had never ends the
// program:
//   import_read_child <orders | import | template> <file> <bytes>
// The orders reader, the file import's checks or a report template's load read the file after the
// address space has been limited to what the process uses by then and <bytes> more (0: no limit).
// Prints "read <size>" or "refused <message> | <detail>" and exits with 0; any other end is the
// fault the tests look for.
#include "ImportRun.h"
#include "OrderFile.h"
#include "Report.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The address space in use: the first figure of /proc/self/statm, in pages.
qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Grows the stack by more than the readers use, so that it never has to grow past the limit
// (which would end the process rather than fail an allocation).
void growStack()
{
    volatile char room[512 * 1024];
    for (size_t i = 0; i < sizeof room; i += 4096)
        room[i] = 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    const QString& kind = a[1];
    const QString& path = a[2];
    const qint64 room = a[3].toLongLong();
    // What the readers need besides the file, made before the limit.
    const hv::import::ImportCatalogue catalogue({{QStringLiteral("CaName"), QStringLiteral("A"), QStringLiteral("Carriers"),
                                                  QStringLiteral("Carrier Name"), false, true}});
    hv::import::ImportDefinition definition;
    definition.file = 1;
    definition.fields = QStringList{QStringLiteral("CaName")};
    hv::report::Report report;
    if (room > 0) {
        growStack();
        const qint64 used = addressSpace();
        const rlimit limit{static_cast<rlim_t>(used + room), static_cast<rlim_t>(used + room)};
        if (used <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            return 3;
    }
    QString refused;   // empty: read
    qint64 size = 0;
    const auto take = [&](const hv::ResultOf<QByteArray>& read) {
        refused = read.ok ? QString() : read.message + QStringLiteral(" | ") + read.detail;
        size = read.value.size();
    };
    if (kind == QLatin1String("orders"))
        take(hv::import::ReadOrderFile(path));
    else if (kind == QLatin1String("import"))
        take(hv::import::CheckImport(definition, catalogue, path));
    else if (kind == QLatin1String("template"))
        size = (refused = report.loadFile(path)).isEmpty() ? QFile(path).size() : 0;
    else
        return 2;
    if (refused.isEmpty())
        std::printf("read %lld\n", static_cast<long long>(size));
    else
        std::printf("refused %s\n", qPrintable(refused));
    return 0;
}
