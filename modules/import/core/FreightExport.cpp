/*
 * Builds the freight accrual export: it reads shipped, unexported bills with their carrier lines
 * and writes each row as a comma-separated Windows-1252 line. ExportFreight writes every line to a
 * temporary file in the target folder. Then, in one transaction, it marks each bill exported,
 * moves any file at the chosen name aside, renames the temporary file into place and commits,
 * undoing the earlier steps on any failure. Rows must arrive grouped by bill, because a bill's
 * first line is found by comparing its LaNo with the row before.
 */
#include "FreightExport.h"
#include "FileBytes.h"
#include "TextRoutines.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

namespace hv::import {

namespace {

// The outer joins keep a bill whose carrier, consignee, origin or carrier lines are missing, with
// those columns empty. Ordering by bill and then line number keeps each bill's lines together,
// which the first-of-bill test in FreightFileBytes and ExportFreight needs.
const QString kSelection = QStringLiteral(
    "SELECT Lading.LaNo, Lading.LaDate, Lading.LaCaNo, Lading.LaCoNo, Lading.LaOrNo, Lading.LaExported, Lading.LaRating, "
    "Lading.LaFreightCharges, Lading.LaCaSCAC, Lading.LaDiv, Lading.LaDept, Carriers.CaName, "
    "Cons.CoName AS CoName, Cons.CoCity AS CoCity, Cons.CoPostal, Cons.CoAddr1, Cons.CoState, "
    "Origins.OrName, Origins.OrPostal, CarInfo.CFSubNo, CarInfo.CFWeight, CarInfo.CFLTLClass, CarInfo.CFHandQty, "
    "CarInfo.CFHandType, CarInfo.CFPkgQty, CarInfo.CFPkgType, CarInfo.CFDesc, CarInfo.CFHazmat, CarInfo.CFLTLNMFC "
    "FROM (((Lading LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo) "
    "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo) "
    "LEFT OUTER JOIN Origins ON Lading.LaOrNo = Origins.OrNo) "
    "LEFT OUTER JOIN CarInfo ON Lading.LaNo = CarInfo.CFLaNo "
    "WHERE (Lading.LaShipped = 1) AND (Lading.LaExported = 0) "
    "ORDER BY Lading.LaNo, CarInfo.CFSubNo");

const QString kNothingMarked = QStringLiteral("No bill was marked as exported.");

// A text field: in double quotes, with every double quote of the value a blank.
QString quoted(const QString& value)
{
    return u'"' + ReplaceDelimiters(value, true, QStringLiteral(" "), false, {}, false, {}) + u'"';
}

// A date as zero-padded month/day/four-digit year; an invalid or missing date gives an empty,
// unquoted field.
QString dateField(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    return QString::asprintf("%02d/%02d/%04d", d.month(), d.day(), d.year());
}

} // namespace

ResultOf<db::Rows> ReadFreightSelection(db::Connection& main)
{
    auto rows = main.query(kSelection);
    if (!rows)
        return ResultOf<db::Rows>::failure(QStringLiteral("The shipped bills could not be read: %1").arg(main.lastError()),
                                           main.lastError());
    return ResultOf<db::Rows>::success(std::move(*rows));
}

// A folder path ending in "freight.txt" gives "freight.csv", and "report" gives "report.csv". With
// "a.b.txt" only the last extension counts, giving "a.b.csv", and "x.Csv" is kept as it is.
QString FreightFileName(const QString& chosen)
{
    QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return name + QStringLiteral(".csv");
    if (name.mid(dot).toUpper() == u".CSV")
        return name;
    return name.left(dot) + QStringLiteral(".csv");
}

// Counts significant digits, skipping leading zeros in either part, and whole-part digits. While
// both are 15 or less the plain text is used, so "0.05" counts one digit and "1234567890123.45"
// counts fifteen.
QString GeneralNumber(Money amount)
{
    const QString plain = amount.toPlainString();
    int digits = 0;
    int whole = 0;
    bool leading = true;
    bool inFraction = false;
    for (const QChar c : plain) {
        if (c == u'.') {
            inFraction = true;
            continue;
        }
        if (!c.isDigit())
            continue;
        if (!inFraction && !(leading && c == u'0'))
            ++whole;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    if (digits <= 15 && whole <= 15)
        return plain;
    // Beyond fifteen digits the amount is rounded as the general format rounds it.
    QString g = QString::number(amount.toDouble(), 'g', 15);
    const qsizetype e = g.indexOf(u'e');
    if (e >= 0) {
        QString exponent = g.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        exponent.remove(u'+').remove(u'-');
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        g = g.left(e) + QStringLiteral("E") + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return g;
}

// Numeric columns are written bare and text columns quoted, and the hazmat flag becomes a quoted Y
// or N. Only a bill's first line carries its charges and rating, so a column total counts each
// bill once.
QString FreightLine(const db::Row& r, bool firstOfBill)
{
    const auto number = [&](const char* column) { return QString::number(r.int64(QString::fromLatin1(column))); };
    const auto text = [&](const char* column) { return quoted(r.text(QString::fromLatin1(column))); };
    QStringList f;
    f << text("CoPostal") << text("OrPostal") << number("CFWeight") << text("CFLTLClass") << text("CaName")
      << text("LaNo") << number("CFHandQty") << text("CFHandType") << number("CFPkgQty") << text("CFPkgType")
      << text("CFDesc") << dateField(r.dateTime(u"LaDate")) << text("CoName") << text("CoAddr1") << text("CoCity")
      << text("CoState") << (firstOfBill ? GeneralNumber(r.money(u"LaFreightCharges")) : QStringLiteral("0"))
      << quoted(r.flag(u"CFHazmat") ? QStringLiteral("Y") : QStringLiteral("N")) << text("CFLTLNMFC")
      << (firstOfBill ? GeneralNumber(r.money(u"LaRating")) : QStringLiteral("0")) << text("LaCaSCAC") << text("LaDiv")
      << text("LaDept");
    return f.join(u',');
}

// A line starts a bill when it is the first row or its LaNo differs from the row before, which is
// the same test ExportFreight uses.
QByteArray FreightFileBytes(const db::Rows& rows)
{
    QByteArray out;
    QString previous;
    for (int i = 0; i < rows.size(); ++i) {
        const QString bill = rows[i].text(u"LaNo");
        out += ToWindows1252(FreightLine(rows[i], i == 0 || bill != previous));
        out += "\r\n";
        previous = bill;
    }
    return out;
}

ResultOf<FreightExportDone> ExportFreight(db::Connection& main, const db::Rows& rows, const QString& folder,
                                          const QString& fileName, const QDateTime& exportTime,
                                          const std::function<void(int)>& progress)
{
    using Answer = ResultOf<FreightExportDone>;
    FreightExportDone done;
    done.fullName = QDir(folder).filePath(fileName);
    const QString cannotCreate =
        QStringLiteral("Cannot create file \"%1.\" Make sure path is not write protected.").arg(done.fullName);

    // The file takes the chosen name by a rename, which would replace a FIFO or a device's link
    // there: only a plain file (or a link to one) or nothing at the name is taken, looked at
    // before anything is written and again right before the name is taken.
    const auto outputName = [&] { return LookAtOutputName(done.fullName, cannotCreate); };
    if (const Result name = outputName(); !name.ok)
        return Answer::failure(name.message, name.detail);
    // The lines go to a temporary file beside the chosen one; it is removed on every way out
    // but the rename.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".~freight-XXXXXX.tmp")));
    // A missing folder or a temporary file that cannot be opened both give the cannot-create
    // message, with the open error as detail.
    if (!QFileInfo(folder).isDir() || !temp.open())
        return Answer::failure(cannotCreate, temp.errorString());
    QString previous;
    QStringList bills;
    // Each bill is listed when its first line is written. A bill whose rows are not contiguous
    // would be listed twice, and its second update would find it already marked and fail the
    // export.
    for (int i = 0; i < rows.size(); ++i) {
        const QString bill = rows[i].text(u"LaNo");
        const bool first = i == 0 || bill != previous;
        if (first)
            bills << bill;
        QByteArray line = ToWindows1252(FreightLine(rows[i], first));
        line += "\r\n";
        if (temp.write(line) != line.size())
            return Answer::failure(QStringLiteral("Cannot write file \"%1\": %2. %3").arg(done.fullName, temp.errorString(), kNothingMarked),
                                   temp.errorString());
        previous = bill;
        // The percentage of rows written, rounded down: three rows report 33, 66 and 100, and no
        // rows give no call.
        if (progress)
            progress(static_cast<int>((i + 1) * 100LL / rows.size()));
    }
    // A short write, a failed flush or an error left by close stops the export while the database
    // is untouched; the temporary file goes when temp leaves scope.
    if (!temp.flush())
        return Answer::failure(QStringLiteral("Cannot write file \"%1\": %2. %3").arg(done.fullName, temp.errorString(), kNothingMarked),
                               temp.errorString());
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return Answer::failure(QStringLiteral("Cannot write file \"%1\": %2. %3").arg(done.fullName, temp.errorString(), kNothingMarked),
                               temp.errorString());
    done.lines = rows.size();
    done.bills = static_cast<int>(bills.size());

    db::Transaction t(main);
    if (!t.ok())
        return Answer::failure(QStringLiteral("The bills could not be marked as exported: %1").arg(main.lastError()), main.lastError());
    for (const QString& bill : bills) {
        // The LaExported = 0 guard makes the update touch no row when another export marked the
        // bill or it was deleted since the selection. rowsAffected is then 0 and the whole export
        // is abandoned.
        if (!main.exec(QStringLiteral("UPDATE Lading SET LaExported = 1, LaExportDate = ? WHERE LaNo = ? AND LaExported = 0"),
                       {exportTime, bill})) {
            const QString error = main.lastError();
            t.rollback();
            return Answer::failure(QStringLiteral("The bills could not be marked as exported: %1. No file was created.").arg(error), error);
        }
        if (main.rowsAffected() != 1) {
            t.rollback();
            return Answer::failure(QStringLiteral("Bill \"%1\" has been exported or removed meanwhile. No file was created and no "
                                                  "bill was marked as exported.")
                                       .arg(bill));
        }
    }

    // A file of the chosen name is set aside until the transaction has committed.
    if (const Result name = outputName(); !name.ok) {
        t.rollback();
        return Answer::failure(name.message, name.detail);
    }
    QString kept;
    // isSymLink is checked as well, because exists follows a link and is false for a link whose
    // target is gone.
    if (QFileInfo::exists(done.fullName) || QFileInfo(done.fullName).isSymLink()) {
        // A temporary file is opened only to reserve a free name in the folder, then removed so
        // the existing file can be renamed onto that name.
        QTemporaryFile name(QDir(folder).filePath(QStringLiteral(".~freight-old-XXXXXX.tmp")));
        if (!name.open()) {
            t.rollback();
            return Answer::failure(cannotCreate, name.errorString());
        }
        kept = name.fileName();
        name.close();
        name.remove();
        if (!QFile::rename(done.fullName, kept)) {
            t.rollback();
            return Answer::failure(cannotCreate, QStringLiteral("the existing file could not be replaced"));
        }
    }
    const auto restore = [&] {
        if (!kept.isEmpty())
            QFile::rename(kept, done.fullName);
    };
    // The transaction is still open here, so rolling it back undoes the marks before the old file
    // is restored.
    if (!temp.rename(done.fullName)) {
        const QString error = temp.errorString();
        t.rollback();
        restore();
        return Answer::failure(cannotCreate, error);
    }
    temp.setAutoRemove(false);   // it is the chosen file now
    // If the commit fails, the new file is deleted and the old one restored, so the folder and the
    // bills end as they were.
    if (!t.commit()) {
        const QString error = main.lastError();
        QFile::remove(done.fullName);
        restore();
        return Answer::failure(QStringLiteral("The bills could not be marked as exported: %1. No file was created.").arg(error), error);
    }
    if (!kept.isEmpty())
        QFile::remove(kept);
    return Answer::success(done);
}

} // namespace hv::import
