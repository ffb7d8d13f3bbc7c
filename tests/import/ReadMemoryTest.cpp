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
#include <QRegularExpression>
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
    // A file whose size the system does not tell (0), read in pieces as it comes: the child's own
    // environment, made larger than the room it is given. The refusal names the size being read
    // when the memory ran out, not the size told.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (int i = 0; i < 12; ++i)
        environment.insert(QStringLiteral("HV_ROOM_%1").arg(i), QString(120000, u'x'));
    qint64 environmentSize = 0;
    for (const QString& e : environment.toStringList())
        environmentSize += e.toLocal8Bit().size() + 1;
    const QString grown = QStringLiteral("/proc/self/environ");
    const QString grownRefusal =
        QRegularExpression::escape(QStringLiteral("Cannot open file \"%1\": there is not enough memory to read the file's ").arg(grown))
        + QStringLiteral("([1-9][0-9]* [KM]iB)")
        + QRegularExpression::escape(QStringLiteral(". | there is not enough memory to read the file's ")) + QStringLiteral("\\1");
    const struct {
        const char* kind;
        QString path;
        qint64 size;
        QString refusal;   // a pattern for the environment, whose pieces the room decides
    } cases[] = {
        {"orders", orders, hv::import::kOrderFileCap - (1 << 20),
         QStringLiteral("Cannot open file \"%1\": there is not enough memory to read the file's 15 MiB. | there is not enough memory to read the file's 15 MiB").arg(orders)},
        {"import", carriers, hv::import::kImportFileCap - (4 << 20),
         QStringLiteral("Cannot open file \"%1\": there is not enough memory to read the file's 60 MiB. | there is not enough memory to read the file's 60 MiB").arg(carriers)},
        {"template", report, xml.size(),
         QStringLiteral("The report template \"%1\" cannot be read: there is not enough memory to read the file's 3 MiB.").arg(report)},
        {"orders", grown, environmentSize, grownRefusal},
    };
    for (const auto& c : cases) {
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (limited ? " limited" : ""));
            QProcess child;
            if (c.path == grown)
                child.setProcessEnvironment(environment);
            // Room for a third of the file beside what the process holds by then.
            child.start(QStringLiteral(HV_READ_CHILD),
                        {QLatin1String(c.kind), c.path, QString::number(limited ? c.size / 3 : 0)});
            ASSERT_TRUE(child.waitForFinished(120000));
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
            const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
            if (limited && c.path == grown) {
                const QRegularExpression refusal(u'^' + QRegularExpression::escape(QStringLiteral("refused ")) + c.refusal + u'$');
                EXPECT_TRUE(refusal.match(said).hasMatch()) << said.toStdString();
                continue;
            }
            EXPECT_EQ(said, limited ? QStringLiteral("refused ") + c.refusal : QStringLiteral("read %1").arg(c.size));
        }
    }
}

} // namespace
