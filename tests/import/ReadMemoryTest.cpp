// A file under its cap whose memory cannot be had, read by each reader of a file a user chose (the
// order file, the file import's checks, a report template) in a child process whose address space
// is limited to less than the file's size: the read is answered as a failure that names the file,
// and the process goes on to its normal end. Without the limit the same file is read.
#include "ImportRun.h"
#include "OrderFile.h"
#include "ReportFixtures.h"
#include "Report.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ReadWithLittleMemory, AFailedAllocationIsAnsweredAndNeverEndsTheProgram)
{
    QTemporaryDir dir;
    const QString orders = dir.filePath(QStringLiteral("orders.csv"));
    const QString carriers = dir.filePath(QStringLiteral("carriers.csv"));
    const QString report = dir.filePath(QStringLiteral("Big.fr3"));
    ASSERT_TRUE(hvtest::writeSparseFile(orders, hv::import::kOrderFileCap - (1 << 20)));
    ASSERT_TRUE(hvtest::writeSparseFile(carriers, hv::import::kImportFileCap - (4 << 20)));
    // A template that loads: blank lines after the report (a hole would not be XML).
    const QByteArray xml = QByteArray(hvtest::registerTemplate) + QByteArray(hv::report::kTemplateFileCap - (1 << 20), '\n');
    QFile t(report);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    ASSERT_EQ(t.write(xml), xml.size());
    t.close();
    const struct {
        const char* kind;
        QString path;
        qint64 size;
        QString refusal;
    } cases[] = {
        {"orders", orders, hv::import::kOrderFileCap - (1 << 20),
         QStringLiteral("Cannot open file \"%1\": there is not enough memory to read the file's 15 MiB. | there is not enough memory to read the file's 15 MiB").arg(orders)},
        {"import", carriers, hv::import::kImportFileCap - (4 << 20),
         QStringLiteral("Cannot open file \"%1\": there is not enough memory to read the file's 60 MiB. | there is not enough memory to read the file's 60 MiB").arg(carriers)},
        {"template", report, xml.size(),
         QStringLiteral("The report template \"%1\" cannot be read: there is not enough memory to read the file's 3 MiB.").arg(report)},
    };
    for (const auto& c : cases) {
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (limited ? " limited" : ""));
            QProcess child;
            // Room for a third of the file beside what the process holds by then.
            child.start(QStringLiteral(HV_READ_CHILD),
                        {QLatin1String(c.kind), c.path, QString::number(limited ? c.size / 3 : 0)});
            ASSERT_TRUE(child.waitForFinished(120000));
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
                      limited ? QStringLiteral("refused ") + c.refusal : QStringLiteral("read %1").arg(c.size));
        }
    }
}

} // namespace
