/*
 * Runs one import of a delimited file, either into a master table or, for bills, into a work copy
 * from which bills are then made. ImportRun forwards to Impl::run, which creates the message table
 * on the main connection, asks for confirmation unless this is a test, and calls filePass. In
 * filePass, each master line is matched, then inserted or updated in its own transaction on the
 * second connection, while bill lines become work rows inserted in batches. billPass then reads
 * the work copy in BOLNo order, piece by piece, groups its rows by BOLLaNo and turns each group
 * into one bill inside a single transaction. A test run stores only messages, but keeps
 * nextCounter and wouldBe so that its messages name the same keys and matches a real run would
 * produce.
 */
#include "ImportRun.h"

#include "BillNumbering.h"
#include "CarrierLines.h"
#include "CreateTables.h"
#include "DelimitedLine.h"
#include "FileBytes.h"
#include "Messages.h"
#include "NewKeys.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "db/Money.h"

#include <QHash>
#include <QSet>

#include <map>

namespace hv::import {

namespace {

// This is also the first piece size of the bill pass; readWorkPiece doubles it when one group
// fills a whole piece.
constexpr int kWorkBatch = 500;      // work-copy rows a batch, written by the file pass and read by the bill pass
constexpr int kMessageBatch = 500;   // messages a batch of a master import
// Bill messages are stored in larger batches than master messages; billPass explains why.
constexpr int kBillMessageBatch = 5000;   // messages a batch of the bill pass

QString timeText(const QDateTime& t)
{
    return FormatDateText(QStringLiteral("mm/dd/yyyy hh:mm:ss"), t);
}

QString alreadyExistsText(const QString& number)
{
    // realBill compares the message of a failed TakeBOLNumber with this exact text to tell a
    // duplicate bill number, which stops the pass, from other failures, which skip only one bill.
    return QStringLiteral("Bill \"%1\" already exists. Please fix Current Value field on Defaults page.").arg(number);
}

// "UPDATE <table> SET a = ?, b = ? WHERE <key> = ?" of described columns.
QString updateSql(const db::TableDef& def, const QStringList& columns, const QString& key)
{
    // requireColumn gives each column the table's own spelling. Parameters bind in column order,
    // with the key value expected last for the WHERE.
    QStringList sets;
    for (const QString& c : columns)
        sets << def.requireColumn(c).name + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(def.name, sets.join(QStringLiteral(", ")),
                                                                 def.requireColumn(key).name);
}

QString foldedLookup(const QString& text)
{
    // Look-up values are compared without trailing blanks and without case, so "Pallet  " and
    // "pallet" count as one value.
    return TrimTrailingBlanks(text).toCaseFolded();
}

// A converted column of a line.
struct Cell {
    QString column;    // the target's spelling
    QString heading;
    QVariant value;
    QString shown;     // the value as the message shows it
};

// The parties of a bill.
struct PartySpec {
    // Every field here is a NUL-terminated name: numberCol, nameCol and postalCol are work-copy
    // columns, while table, keyField, nameField and postalField belong to the party's own table.
    const char* label;        // as the message names it
    const char* numberCol;
    const char* nameCol;
    const char* postalCol;    // "" for none
    const char* table;
    const char* keyField;
    const char* nameField;
    const char* postalField;  // "" for none
    // billField is the Lading column that realBill fills with the resolved party number.
    const char* billField;
    // Only applied in a real run, and only when the row gives the party a name.
    std::vector<std::pair<const char*, const char*>> updates;   // table field := work column
};

const std::vector<PartySpec>& partySpecs()
{
    // There are four parties, resolved in this order for a bill's first row. The remit-to origin
    // is skipped unless partyWanted allows it.
    static const std::vector<PartySpec> specs{
        {"Origin", "BOLOrNo", "BOLShName", "BOLShPostal", "Origins", "OrNo", "OrName", "OrPostal", "LaOrNo",
         {{"OrName", "BOLShName"}, {"OrAddr1", "BOLShAddr1"}, {"OrAddr2", "BOLShAddr2"}, {"OrCity", "BOLShCity"},
          {"OrState", "BOLShState"}, {"OrPostal", "BOLShPostal"}}},
        {"Cons", "BOLCoNo", "BOLToName", "BOLToPostal", "Cons", "CoNo", "CoName", "CoPostal", "LaCoNo",
         {{"CoName", "BOLToName"}, {"CoAddr1", "BOLToAddr1"}, {"CoAddr2", "BOLToAddr2"}, {"CoCity", "BOLToCity"},
          {"CoState", "BOLToState"}, {"CoPostal", "BOLToPostal"}, {"CoAcceptCheck", "BOLLaCoAcceptCheck"},
          {"CoFreightPrepaid", "BOLLaPrepaid"}, {"CoCODPrepaid", "BOLLaCODPrepaid"}}},
        {"Carrier", "BOLCaNo", "BOLCaName", "", "Carriers", "CaNo", "CaName", "", "LaCaNo",
         {{"CaName", "BOLCaName"}, {"CaSCAC", "BOLCaSCAC"}, {"CaNMFC", "BOLLaCaNMFC"}}},
        {"Origin (remit to)", "BOLRemOrNo", "BOLRemName", "BOLRemPostal", "Origins", "OrNo", "OrName", "OrPostal",
         "LaRemitToOrNo",
         {{"OrName", "BOLRemName"}, {"OrAddr1", "BOLRemAddr1"}, {"OrAddr2", "BOLRemAddr2"}, {"OrCity", "BOLRemCity"},
          {"OrState", "BOLRemState"}, {"OrPostal", "BOLRemPostal"}}},
    };
    return specs;
}

// Lading field := work column, as a new bill takes them from its group's first row.
const std::vector<std::pair<const char*, const char*>>& billCopies()
{
    // These columns go into a new Lading row in this order, right after LaNo, LaDate,
    // LaUseCoRefAsRemitTo and LaCopies, taken from the group's first row.
    static const std::vector<std::pair<const char*, const char*>> copies{
        {"LaPrepaid", "BOLLaPrepaid"},         {"LaMasterBOL", "BOLLaMasterBOL"},   {"LaOrSID", "BOLShSID"},
        {"LaOrFOB", "BOLShFOB"},               {"LaCoCID", "BOLToCID"},             {"LaCoFOB", "BOLToFOB"},
        {"LaCoLocNo", "BOLToLocNo"},           {"LaCaNMFC", "BOLLaCaNMFC"},         {"LaCODPrepaid", "BOLLaCODPrepaid"},
        {"LaCoAcceptCheck", "BOLLaCoAcceptCheck"}, {"LaCaTrailer", "BOLCaTrailer"}, {"LaCaSealNos", "BOLCaSealNos"},
        {"LaCaSCAC", "BOLCaSCAC"},             {"LaCaProNo", "BOLCaProNo"},         {"LaSpclInst", "BOLLaSpclInst"},
        {"LaDecVal1", "BOLLaDecVal1"},         {"LaDecVal2", "BOLLaDecVal2"},       {"LaCODAmt", "BOLLaCODAmt"},
    };
    return copies;
}

struct LookupSpec {
    const CarrierLookup* lookup;
    const char* column;    // the work column
    const char* message;
};

const std::vector<LookupSpec>& lookupSpecs()
{
    // The two type columns share one look-up object. Because learned and knownLookups are keyed by
    // table, a value learned from one type column counts as known for the other.
    static const std::vector<LookupSpec> specs{
        {&CarrierLookup::types(), "BOLCFHandType", "*** Type Added: "},
        {&CarrierLookup::types(), "BOLCFPkgType", "*** Type Added: "},
        {&CarrierLookup::descriptions(), "BOLCFDesc", "*** Description Added: "},
        {&CarrierLookup::nmfc(), "BOLCFLTLNMFC", "*** LTL NMFC Added: "},
        {&CarrierLookup::classes(), "BOLCFLTLClass", "*** LTL Class Added: "},
    };
    return specs;
}

} // namespace

ResultOf<QByteArray> CheckImport(const ImportDefinition& def, const ImportCatalogue& catalogue, const QString& filePath)
{
    using R = ResultOf<QByteArray>;
    // A definition must list at least one field, and its target's name field must be both in the
    // list and in the catalogue, before the file is even read.
    if (def.fields.isEmpty())
        return R::failure(QStringLiteral("There are no fields defined to import."));
    const ImportTarget& target = importTarget(def.file);
    if (FindMemoLine(def.fields, target.nameField) < 0 || !catalogue.field(target.table, target.nameField))
        return R::failure(QStringLiteral("The import definition is not complete."));
    // What the name stands for is asked of the opened file alone: a FIFO, a device or a folder
    // is refused by its name; a read that failed where nothing is there (no name at all, too) is
    // a missing file.
    bool missing = false;
    auto read = ReadFileBytes(filePath, kImportFileCap, &missing);
    if (missing)
        return R::failure(QStringLiteral("File does not exist."));
    // Any other failed read, or a file larger than kImportFileCap as ReadFileBytes judges it, is
    // returned as the read gave it.
    return read;
}

struct ImportRun::Impl {
    db::Connection& main;
    db::Connection& second;
    const ImportCatalogue& catalogue;
    ImportDefinition def;
    QString filePath;
    QByteArray bytes;
    RunOptions options;
    RunProgress progress;

    // This is bound in the constructor from def.file. isBill, the key, name and postal fields, and
    // the run name all come from it.
    const ImportTarget& target;
    const db::TableDef* targetDef = nullptr;
    // For master imports this is the target table's own name; for bills, run() gets it from
    // CreateBOLTable.
    QString targetTable;     // the table written (the work copy for bills)
    std::unique_ptr<MessageLog> log;
    RunOutcome out;
    QString failure;         // set when the run cannot go on

    // Bills: work rows waiting for their batch, and the lines that made no work row.
    struct PendingWork {
        QVariantList values;
        int line;
        int messageIndex;   // where a refusal of this row goes among the messages
    };
    QStringList workColumns;
    std::vector<PendingWork> pendingWork;
    // The i-th entry is the file line of the i-th work-copy row in BOLNo order. The bill pass maps
    // a piece position to a file line through workLines[piece.at(i)].
    std::vector<int> workLines;   // file line of every stored work row, in order
    struct RefusedLine {
        QString laNo;
        // This is the position the refused line's row would have had in the work copy. billPass
        // compares it with a group's positions to tell which group the refusal stops.
        int before;   // work rows stored before it
        int line;
    };
    std::vector<RefusedLine> refused;

    // New keys: per table and first letter, the next counter to try. A test run counts on as the
    // real run does, so that it announces the numbers the real run then gives.
    std::map<QString, std::map<QString, int>> nextCounter;

    // What a test run would have written into the party and master tables, per table (folded
    // name): the rows it would have added or renamed, by folded key. Matching in a test run looks
    // here first, so that it finds what the real run would find.
    struct WouldBe {
        QString key;
        QString name;     // folded
        QString postal;   // folded
    };
    std::map<QString, std::map<QString, WouldBe>> wouldBe;

    // Table names are folded, so "Origins" and "origins" share one map.
    std::map<QString, WouldBe>& wouldBeOf(const QString& table) { return wouldBe[table.toCaseFolded()]; }

    void rememberWouldBe(const QString& table, const QString& key, const QString& name, const QString& postal)
    {
        wouldBeOf(table)[key.toCaseFolded()] = {key, name.toCaseFolded(), postal.toCaseFolded()};
    }

    // The first key found by a name (and postal code) query, in a test run as the real run would
    // find it: `found` are the keys the database gives in key order; a row the test run would have
    // changed counts as it would stand. `anyPostal`: the postal code is not compared.
    QString firstMatch(const QString& table, const QStringList& found, const QString& name, const QString& postal,
                       bool anyPostal)
    {
        // Example: found {A000000002, A000000005}. A000000002 was renamed by this test run, and
        // A000000001 was added with the same name. The first loop skips A000000002 and keeps
        // A000000005; the second loop finds A000000001, which sorts lower, so A000000001 is the
        // match.
        const std::map<QString, WouldBe>& changed = wouldBeOf(table);
        QString best;
        for (const QString& k : found)
            if (!changed.count(k.toCaseFolded())) {
                best = k;
                break;
            }
        const QString n = name.toCaseFolded(), p = postal.toCaseFolded();
        for (const auto& [folded, w] : changed)
            if (w.name == n && (anyPostal || w.postal == p)
                && (best.isEmpty() || w.key.compare(best, Qt::CaseInsensitive) < 0))
                best = w.key;
        return best;
    }

    Impl(db::Connection& m, db::Connection& s, const ImportCatalogue& c, ImportDefinition d, QString path, QByteArray b,
         RunOptions o, RunProgress p)
        : main(m), second(s), catalogue(c), def(std::move(d)), filePath(std::move(path)), bytes(std::move(b)),
          options(std::move(o)), progress(std::move(p)), target(importTarget(def.file))
    {
        // Without a clock in the options, the start and end times come from the current time.
        if (!options.now)
            options.now = [] { return QDateTime::currentDateTime(); };
    }

    // Target file 0 is the bill import; every other file number is a master table.
    bool isBill() const { return target.file == 0; }
    void meter(int percent) { if (progress.meter) progress.meter(percent); }
    bool stopAsked() { return progress.stopRequested && progress.stopRequested(); }
    void write(int recNo, const QString& text) { log->WriteXIM(recNo, text); }

    QString keyHeading() const { return catalogue.headingOf(target.keyField); }

    // ---- converting a line ----------------------------------------------------------------------
    // The mapped columns of a line (not the key field), or the reason it is refused.
    ResultOf<std::vector<Cell>> convert(const QStringList& values, bool includeKey)
    {
        using R = ResultOf<std::vector<Cell>>;
        std::vector<Cell> cells;
        // Values beyond the field list, and fields beyond the values, are ignored.
        const qsizetype n = std::min(values.size(), def.fields.size());
        for (qsizetype j = 0; j < n; ++j) {
            const db::ColumnDef* column = targetDef->column(def.fields[j]);
            // A listed field that the target definition does not hold is skipped without a
            // message.
            if (!column)
                continue;
            const bool isKey = column->name.compare(target.keyField, Qt::CaseInsensitive) == 0;
            if (isKey && !includeKey)
                continue;
            const CatalogueField* f = catalogue.field(target.table, column->name);
            const QString heading = f ? f->heading : column->name;
            // A field without a catalogue entry converts as type "A". The first value that fails
            // to convert refuses the whole line.
            const auto v = ConvertValue(*column, f ? f->type : QStringLiteral("A"), heading, values[j]);
            if (!v)
                return R::failure(v.message);
            // shown is the raw file value, trimmed, as the messages echo it.
            cells.push_back({column->name, heading, v.value, values[j].trimmed()});
        }
        return R::success(std::move(cells));
    }

    // ---- new keys ----------------------------------------------------------------------------------
    // Per table (folded name): its new keys, on the connection that writes the table in this run.
    std::map<QString, NewKeys> keyPicks;

    // The first key of the letter and "%9.9d" that the table does not hold.
    ResultOf<QString> newKey(db::Connection& conn, const QString& table, const QString& keyField, const QString& name)
    {
        const QString letter = name.left(1);
        const QString folded = letter.toCaseFolded();
        std::map<QString, int>& counters = nextCounter[table.toCaseFolded()];
        // Each table and folded letter starts at 1. After a key is made, the next call starts one
        // above the counter tried, not above the number NewKeys found.
        int counter = counters.count(folded) ? counters[folded] : 1;
        // One NewKeys per table, built on first use; the connection passed on that first call is
        // the one it keeps.
        NewKeys& picks = keyPicks.try_emplace(table.toCaseFolded(), conn, table, keyField).first->second;
        auto made = picks.first(letter, 9, counter);
        if (made)
            counters[folded] = counter + 1;
        return made;
    }

    // ---- the file pass -------------------------------------------------------------------------------
    void filePass()
    {
        // The lines are decoded one at a time: the file is held once, as its bytes.
        ImportLineReader lines(bytes);
        const QChar delimiter = ImportDelimiter(def.delimiter);
        const qint64 size = bytes.size();
        qint64 sum = 0;
        for (QString line; lines.next(line);) {
            // Lines count from 1. Every line is echoed as "n: text" before it is handled, so later
            // messages for the line follow its echo.
            const int n = ++out.read;
            write(n, QStringLiteral("%1: %2").arg(n).arg(line));
            sum += line.size();
            if (size > 0)
                meter(static_cast<int>(std::min<qint64>(100, sum * 100 / size)));
            if (progress.counter)
                progress.counter(n);
            // Empty lines get the same "Header bypassed" message as the first line of a file with
            // a header.
            if (line.isEmpty() || (n == 1 && def.header)) {
                write(n, QStringLiteral("*** Header bypassed."));
            } else {
                // The split comes before the control-character check, because refuseLine needs the
                // line's BOLLaNo value.
                const QStringList values = SplitDelimitedLine(line, delimiter, Apostrophes::Blanked).values;
                // A control character refuses the whole line before anything of it is written.
                const QString fault = ControlCharacterFault(line, delimiter, n);
                if (!fault.isEmpty())
                    refuseLine(n, values, fault);
                else if (isBill())
                    billLine(n, values);
                else
                    masterLine(n, values);
            }
            // A run failure or a message that could not be stored ends the pass after the line in
            // progress; bill rows still pending are not written.
            if (!failure.isEmpty() || !out.messageError.isEmpty())
                return;
            // Master imports store messages every kMessageBatch. Bill imports store them with each
            // batch of work rows instead, through flushWork.
            if (!isBill() && static_cast<int>(log->unstored().size()) >= kMessageBatch && !flushMessages())
                return;
            // The stop request is checked only after a line has been fully handled. A stop still
            // counts the line as read.
            if (stopAsked()) {
                out.stopped = true;
                break;
            }
        }
        // Stores the last, partial batch of work rows and their messages.
        if (isBill())
            flushWork();
    }

    // Stores the messages so far. When they cannot be stored the run ends after the line in
    // progress: what was written stays, and the outcome carries the messages not stored, so that
    // what the run reports still matches what the database holds.
    bool flushMessages()
    {
        if (log->flush())
            return true;
        // Only the first storing error is kept; an empty error text becomes "unknown error".
        if (out.messageError.isEmpty())
            out.messageError = log->lastError().isEmpty() ? QStringLiteral("unknown error") : log->lastError();
        return false;
    }

    // A line refused before anything of it is written; a bill line also keeps its group from
    // becoming a bill.
    void refuseLine(int n, const QStringList& values, const QString& reason)
    {
        write(n, QStringLiteral("*** Line refused: ") + reason);
        if (isBill())
            refused.push_back({valueAt(values, QStringLiteral("BOLLaNo")),
                               static_cast<int>(workLines.size() + pendingWork.size()), n});
    }

    QString valueAt(const QStringList& values, const QString& field) const
    {
        // def.fields and the split values share positions, so the field's index in the list is
        // also its index among the values.
        const int j = FindMemoLine(def.fields, field);
        return j >= 0 && j < values.size() ? values[j] : QString();
    }

    void masterLine(int n, const QStringList& values)
    {
        const auto cells = convert(values, true);
        if (!cells) {
            write(n, QStringLiteral("*** Line refused: ") + cells.message);
            return;
        }
        // If the key field is listed, the record is found by key. Otherwise it is found by name,
        // and also by postal code when that is listed.
        const bool keyListed = FindMemoLine(def.fields, target.keyField) >= 0;
        const QString keyValue = valueAt(values, target.keyField);
        const db::ColumnDef& nameColumn = targetDef->requireColumn(target.nameField);
        // The name is cut to its column's size, so the query compares against what storing the
        // name would keep.
        const QString name = valueAt(values, target.nameField).left(nameColumn.size);
        // The field that identifies the record must not be blank; for example, a blank key is
        // refused even when a name is given.
        if (keyListed ? keyValue.trimmed().isEmpty() : name.trimmed().isEmpty()) {
            write(n, QStringLiteral("*** Line refused: %1 is empty.")
                         .arg(catalogue.headingOf(keyListed ? target.keyField : target.nameField)));
            return;
        }
        // Find the record, on the main connection.
        QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(target.keyField, target.table);
        QVariantList params;
        const bool postalListed = !target.postalField.isEmpty() && FindMemoLine(def.fields, target.postalField) >= 0;
        const QString postal =
            postalListed ? valueAt(values, target.postalField).left(targetDef->requireColumn(target.postalField).size) : QString();
        if (keyListed) {
            sql += target.keyField + QStringLiteral(" = ?");
            params << keyValue;
        } else {
            sql += target.nameField + QStringLiteral(" = ?");
            params << name;
            if (postalListed) {
                if (postal.isEmpty()) {
                    // An empty postal code matches rows whose postal code is null or empty.
                    sql += QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(target.postalField);
                } else {
                    sql += QStringLiteral(" AND %1 = ?").arg(target.postalField);
                    params << postal;
                }
            }
        }
        // Ordering by key makes foundKeys.value(0) the lowest matching key.
        sql += QStringLiteral(" ORDER BY ") + target.keyField;
        const auto found = main.query(sql, params);
        if (!found) {
            write(n, QStringLiteral("*** Line refused: ") + main.lastError());
            return;
        }
        QStringList foundKeys;
        for (const db::Row r : *found)
            foundKeys << r.text(target.keyField).trimmed();
        QString key = foundKeys.value(0);
        // A key not in the database may still be one this test run would already have added, so
        // the would-be rows are searched by folded key.
        if (options.test && keyListed && key.isEmpty()) {
            const auto& changed = wouldBeOf(target.table);
            const auto it = changed.find(keyValue.toCaseFolded());
            if (it != changed.end())
                key = it->second.key;
        } else if (options.test && !keyListed) {
            // When matching by name, the database keys and the would-be rows are merged by
            // firstMatch.
            key = firstMatch(target.table, foundKeys, name, postal, !postalListed);
        }
        const bool adding = key.isEmpty();
        if (adding && keyListed) {
            // A listed key that was not found is added under that given key.
            key = keyValue;
        } else if (adding) {
            // Without a listed key, a new key is made from the name's first letter.
            const auto made = newKey(main, target.table, target.keyField, name);
            if (!made) {
                write(n, QStringLiteral("*** Line refused: ") + made.message);
                return;
            }
            key = made.value;
        }
        // The key is trimmed in the adding message only.
        write(n, adding ? QStringLiteral("*** New Record. Adding \"%1\".").arg(key.trimmed())
                        : QStringLiteral("*** Record exists. Updating \"%1\".").arg(key));
        std::vector<const Cell*> written;
        for (const Cell& c : cells.value) {
            // The key cell is neither echoed nor set here; storeMaster sets the key itself when
            // adding.
            if (c.column.compare(target.keyField, Qt::CaseInsensitive) == 0)
                continue;
            write(n, QStringLiteral("*** %1 = \"%2\"").arg(c.heading, c.shown));
            written.push_back(&c);
        }
        if (options.test) {
            // A test run records how the row would stand, so that later lines in this run match
            // it.
            rememberWouldBe(target.table, key, name, postal);
        } else {
            const Result stored = storeMaster(key, adding, written);
            if (!stored) {
                write(n, QStringLiteral("*** Line refused: ") + stored.message);
                if (adding && !keyListed)
                    nextCounter[target.table.toCaseFolded()].erase(name.left(1).toCaseFolded());
                return;
            }
        }
        // Test runs count too, and run() reports them as "that would be" added or updated.
        ++(adding ? out.added : out.updated);
    }

    Result storeMaster(const QString& key, bool adding, const std::vector<const Cell*>& cells)
    {
        QStringList columns;
        QVariantList params;
        // Setting a column again replaces its earlier value in place, so the line's own cells
        // override the defaults given to a new row.
        auto set = [&](const QString& column, const QVariant& value) {
            const QString name = targetDef->requireColumn(column).name;
            const qsizetype at = columns.indexOf(name);
            if (at >= 0) {
                params[at] = value;
            } else {
                columns << name;
                params << value;
            }
        };
        if (adding) {
            set(target.keyField, key);
            // New rows get defaults by target file: 1, 2 and 4 each set their own flags. Other
            // files get only the key.
            switch (target.file) {
            case 1: set(QStringLiteral("CaNMFC"), false); break;
            case 2:
                set(QStringLiteral("CoFreightPrepaid"), 0);
                set(QStringLiteral("CoCODPrepaid"), false);
                set(QStringLiteral("CoAcceptCheck"), false);
                break;
            case 4: set(QStringLiteral("CFPDHazmat"), false); break;
            default: break;
            }
        }
        for (const Cell* c : cells)
            set(c->column, c->value);
        // An update with no mapped columns has nothing to write and counts as done.
        if (!adding && columns.isEmpty())
            return Result::success();
        // Each master row is written in its own transaction on the second connection. A failure
        // rolls back only that row.
        db::Transaction t(second);
        bool ok = t.ok();
        if (ok && adding) {
            ok = second.exec(db::Dialect::insertSql(*targetDef, columns), params);
        } else if (ok) {
            // The key is appended last to fill the WHERE placeholder of updateSql.
            params << key;
            ok = second.exec(updateSql(*targetDef, columns, target.keyField), params);
        }
        if (ok && t.commit())
            return Result::success();
        const QString error = second.lastError();
        t.rollback();
        // The database's error text is given when there is one; otherwise a fixed text is used.
        return Result::failure(error.isEmpty() ? QStringLiteral("the row could not be stored.") : error, error);
    }

    // ---- bills: the work copy ----------------------------------------------------------------------------
    void prepareWorkColumns()
    {
        // These nine fixed columns line up, position by position, with the values of workDefaults.
        // Mapped fields follow once each, skipping identity columns and names already present in
        // any case.
        workColumns = QStringList{QStringLiteral("BOLLaDate"),        QStringLiteral("BOLRemUseCoRef"),
                                  QStringLiteral("BOLLaPrepaid"),     QStringLiteral("BOLLaMasterBOL"),
                                  QStringLiteral("BOLShFOB"),         QStringLiteral("BOLToFOB"),
                                  QStringLiteral("BOLLaCaNMFC"),      QStringLiteral("BOLLaCODPrepaid"),
                                  QStringLiteral("BOLLaCoAcceptCheck")};
        for (const QString& f : def.fields) {
            const db::ColumnDef* c = targetDef->column(f);
            if (c && !c->identity && !workColumns.contains(c->name, Qt::CaseInsensitive))
                workColumns << c->name;
        }
    }

    QVariantList workDefaults() const
    {
        // Defaults in fixed-column order: the date at the activation date's midnight,
        // BOLRemUseCoRef false, BOLLaPrepaid 1, four false flags, and the last two
        // (BOLLaCoAcceptCheck among them) true. Every mapped column starts null.
        QVariantList v{QDateTime(options.activationDate, QTime(0, 0)), false, 1, false, false, false, false, true, true};
        while (v.size() < workColumns.size())
            v << QVariant();
        return v;
    }

    void billLine(int n, const QStringList& values)
    {
        const auto cells = convert(values, false);
        if (!cells) {
            refuseLine(n, values, cells.message);
            return;
        }
        QVariantList row = workDefaults();
        for (const Cell& c : cells.value) {
            write(n, QStringLiteral("*** %1 = \"%2\"").arg(c.heading, c.shown));
            // Each converted cell replaces the default at its column's position in workColumns.
            row[workColumns.indexOf(c.column)] = c.value;
        }
        // messageIndex is the message count just after this line's echo and values, so a later
        // refusal from flushWork lands right after them.
        pendingWork.push_back({row, n, log->count()});
        if (static_cast<int>(pendingWork.size()) >= kWorkBatch)
            flushWork();
    }

    void flushWork()
    {
        // With no rows waiting, only the messages are stored.
        if (pendingWork.empty()) {
            flushMessages();
            return;
        }
        std::vector<QVariantList> rows;
        rows.reserve(pendingWork.size());
        for (const PendingWork& p : pendingWork)
            rows.push_back(p.values);
        {
            db::Transaction t(second, db::TxMode::Bulk);
            // The whole batch goes in one bulk transaction. On success, the rows' file lines are
            // added to workLines in the same order.
            if (t.ok() && second.insertRows(*targetDef, targetTable, workColumns, rows) && t.commit()) {
                for (const PendingWork& p : pendingWork)
                    workLines.push_back(p.line);
                pendingWork.clear();
                flushMessages();
                return;
            }
        }
        // The database refused a row of the batch: store them one by one.
        const QString sql = db::Dialect::insertSql(*targetDef, targetTable, workColumns);
        std::vector<std::pair<int, QString>> refusals;   // message index, text
        for (const PendingWork& p : pendingWork) {
            db::Transaction t(second);
            if (t.ok() && second.exec(sql, p.values) && t.commit()) {
                workLines.push_back(p.line);
                continue;
            }
            const QString error = second.lastError();
            t.rollback();
            refusals.push_back({p.messageIndex, QStringLiteral("*** Line refused: ") + error});
            const int at = workColumns.indexOf(QStringLiteral("BOLLaNo"));
            refused.push_back({at >= 0 ? p.values[at].toString() : QString(), static_cast<int>(workLines.size()), p.line});
        }
        pendingWork.clear();
        // Refusals are inserted from last to first, so that earlier indexes stay valid. With
        // refusals at 10 and 20, inserting at 20 first leaves 10 in place; the other order would
        // move the second one to 21.
        for (auto it = refusals.rbegin(); it != refusals.rend(); ++it) {
            const auto& [index, text] = *it;
            // The refusal follows the line's own messages.
            log->insertAt(index, 0, text);
        }
        flushMessages();
    }

    // ---- bills: the bill pass ------------------------------------------------------------------------
    struct Defaults {
        // The bill counter is read from a money column and turned into a whole number by dividing
        // its raw value by Money::Scale.
        qint64 counter = 0;
        int eanLength = 7;
        QString prefix;
        QString origins;
        QVariant copies;
    };

    // Look-up values known to be in their tables, per table.
    QHash<QString, QSet<QString>> knownLookups;
    // Learns the values that are not known yet, reading each table once (again after a bill that
    // learned values was rolled back).
    LookupLearner lookupLearner{second};

    bool readLookups()
    {
        // Several specs share a table, so each table is read once, and tables already known are
        // not read again.
        for (const LookupSpec& s : lookupSpecs()) {
            const QString table = QString::fromLatin1(s.lookup->table);
            if (knownLookups.contains(table))
                continue;
            const QString column = schema::requireColumn(table, QString::fromLatin1(s.lookup->column)).name;
            const auto rows = second.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(column, table));
            if (!rows)
                return false;
            QSet<QString>& known = knownLookups[table];
            for (const db::Row r : *rows)
                known.insert(foldedLookup(r.text(column)));
        }
        return true;
    }

    // The work copy in BOLNo order, read a piece at a time (each piece a statement of its own,
    // between bills), so that only the rows around the bill in progress are held: `rows` are the
    // rows from position `first` (from 0, in that order) on, read after the row with BOLNo
    // `before` (null: from the start).
    struct WorkPiece {
        db::Rows rows;
        int first = 0;
        QVariant before;
        int at(int i) const { return first + i; }
    };

    // Reads up to `limit` rows of the work copy from position `first` on, the row before it having
    // BOLNo `before` (null at the start).
    bool readWorkPiece(WorkPiece& piece, int first, const QVariant& before, int limit)
    {
        // The table name goes into the SQL text through tableRef; the value after which to
        // continue and the limit are bound.
        const QString table = db::Dialect::tableRef(targetTable);
        auto rows = before.isNull()
                        ? second.query(QStringLiteral("SELECT * FROM %1 ORDER BY BOLNo LIMIT ?").arg(table), {limit})
                        : second.query(QStringLiteral("SELECT * FROM %1 WHERE BOLNo > ? ORDER BY BOLNo LIMIT ?").arg(table),
                                       {before, limit});
        if (!rows) {
            failure = QStringLiteral("The imported lines could not be read: %1").arg(second.lastError());
            return false;
        }
        piece.rows = std::move(*rows);
        piece.first = first;
        piece.before = before;
        return true;
    }

    // The recNo of bill messages: 0, as the run's own. The messages are stored between bills,
    // once kBillMessageBatch are waiting; when they cannot be, the rest wait for the end of the
    // run (see run()).
    void billPass()
    {
        if (progress.meterCaption)
            progress.meterCaption(QStringLiteral("Processing Bills"));
        meter(0);
        WorkPiece piece;
        int limit = kWorkBatch;
        // An empty work copy, or one that cannot be read, makes no bills. A failed read also sets
        // failure.
        if (!readWorkPiece(piece, 0, QVariant(), limit) || piece.rows.empty())
            return;
        const auto defaults = second.query(QStringLiteral(
            "SELECT DefNo, DefNoEANLength, DefNoPrefix, DefOrigins, DefCopies FROM Defaults"));
        if (!defaults || defaults->empty()) {
            failure = QStringLiteral("The Defaults row could not be read.");
            return;
        }
        Defaults d;
        {
            const db::Row r = defaults->first();
            // The whole-number counter starts the numbering of a test run; a real run takes its
            // numbers from TakeBOLNumber instead.
            d.counter = r.money(u"DefNo").raw() / Money::Scale;
            d.eanLength = r.int32(u"DefNoEANLength", 7);
            d.prefix = r.text(u"DefNoPrefix");
            d.origins = r.text(u"DefOrigins");
            d.copies = r.value(u"DefCopies");
        }
        // Only a real run learns look-up values, so only a real run reads the look-up tables.
        if (!options.test && !readLookups()) {
            failure = QStringLiteral("The look-up lists could not be read: %1").arg(second.lastError());
            return;
        }
        // Every stored work row is a row of the copy, in the same order.
        const int count = static_cast<int>(workLines.size());
        bool storing = true;
        for (;;) {
            const int n = piece.rows.size();
            // Fewer rows than asked for means the copy ends within this piece.
            const bool last = n < limit;   // the copy ends within this piece
            int start = 0;
            while (start < n) {
                int end = start + 1;
                const QVariant laNo = piece.rows[start].value(u"BOLLaNo");
                // A group is a run of consecutive rows with equal BOLLaNo.
                while (end < n && piece.rows[end].value(u"BOLLaNo") == laNo)
                    ++end;
                // A group that reaches the end of a full piece may continue, so it is left for the
                // next read.
                if (end == n && !last)
                    break;   // the group may go on in the next piece
                const QString groupNo = laNo.toString();
                const RefusedLine* bad = nullptr;
                for (const RefusedLine& r : refused)
                    if (r.laNo == groupNo && r.before >= piece.at(start) && r.before <= piece.at(end)) {
                        bad = &r;
                        break;
                    }
                bool go = true;
                if (bad) {
                    write(0, QString());
                    write(0, QStringLiteral("*** Bill group \"%1\" not imported: line %2 was refused.").arg(groupNo).arg(bad->line));
                    // A refused group writes nothing to the database; its rows only move the meter
                    // and check for a stop.
                    for (int i = start; i < end && go; ++i)
                        go = afterRow(piece.at(i), count);
                } else {
                    go = options.test ? testBill(piece, start, end, count, d) : realBill(piece, start, end, count, d);
                }
                // A stop, a duplicate bill number or a run failure ends the pass.
                if (!go || !failure.isEmpty())
                    return;
                // Storing messages between bills is dear on the embedded database (the bills'
                // reads that follow fault their pages in again), so it is done in large batches.
                if (storing && static_cast<int>(log->unstored().size()) >= kBillMessageBatch)
                    storing = log->flush();
                start = end;
            }
            if (last)
                return;
            // The next piece starts with the group that may go on; a group longer than a whole
            // piece is read in a longer one.
            if (start == 0)
                limit *= 2;
            // The next read continues after the last row of the finished groups; when no group
            // finished, it uses the piece's own starting point.
            const QVariant before = start > 0 ? piece.rows[start - 1].value(u"BOLNo") : piece.before;
            if (!readWorkPiece(piece, piece.at(start), before, limit))
                return;
        }
    }

    // Meter and stop question after a row; false when the user stops.
    bool afterRow(int index, int count)
    {
        // Example: row index 49 of 200 shows 25 percent.
        meter(static_cast<int>(qint64(index + 1) * 100 / count));
        if (stopAsked()) {
            out.stopped = true;
            return false;
        }
        return true;
    }

    // The bill of rows [start, end) of the piece; `count` is the number of rows in the copy.
    bool testBill(const WorkPiece& piece, int start, int end, int count, Defaults& d)
    {
        // A test run numbers bills from the Defaults counter and only advances its local copy, so
        // consecutive test bills get consecutive numbers.
        const QString number = MakeBOLNumber(d.eanLength, d.prefix, d.counter);
        ++d.counter;
        write(0, QString());
        write(0, QStringLiteral("Processing Bill ") + number);
        const auto existing = second.query(QStringLiteral("SELECT LaNo FROM Lading WHERE LaNo = ?"), {number});
        // A number already in Lading stops the test pass with the same error a real run would
        // show. A failed query goes on as if the number were free.
        if (existing && !existing->empty()) {
            showError(alreadyExistsText(number));
            return false;
        }
        int orderNo = 0, carrierNo = 0;
        for (int i = start; i < end; ++i) {
            const db::Row r = piece.rows[i];
            if (i == start) {
                for (const PartySpec& p : partySpecs())
                    if (partyWanted(p, r)) {
                        int added = 0, updated = 0;
                        // In a test run, parties only write their messages and would-be rows; the
                        // counts are thrown away.
                        resolveParty(p, r, true, added, updated);
                    }
            }
            // The row's file line comes from workLines at its position in the copy.
            lines(r, number, orderNo, carrierNo, true, workLines[static_cast<size_t>(piece.at(i))]);
            if (!afterRow(piece.at(i), count))
                return false;
        }
        return true;
    }

    static bool partyWanted(const PartySpec& p, const db::Row& r)
    {
        // The remit-to origin is used only when the consignee reference is not taken as remit-to
        // and a remit-to name or number is given; all other parties are always wanted.
        if (QLatin1String(p.label) == QLatin1String("Origin (remit to)"))
            return !r.flag(u"BOLRemUseCoRef") && (!r.text(u"BOLRemName").isEmpty() || !r.text(u"BOLRemOrNo").isEmpty());
        return true;
    }

    // The party's number (empty: none), with its message; in a real run also its row. False on a
    // database failure (second.lastError()).
    bool resolveParty(const PartySpec& p, const db::Row& r, bool test, int& added, int& updated, QString* number = nullptr)
    {
        const QString table = QString::fromLatin1(p.table);
        const QString keyField = schema::requireColumn(table, QString::fromLatin1(p.keyField)).name;
        const QString nameField = schema::requireColumn(table, QString::fromLatin1(p.nameField)).name;
        const QString givenNo = r.text(QString::fromLatin1(p.numberCol));
        const QString name = r.text(QString::fromLatin1(p.nameCol));
        const QString postal = *p.postalCol ? r.text(QString::fromLatin1(p.postalCol)) : QString();
        QString party;
        bool onFile = false;
        // A given number is looked up by key. In a real run, a number not on file leaves the bill
        // without that party. A test run also accepts a key it would have added.
        if (!givenNo.isEmpty()) {
            const auto rows = second.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(keyField, table), {givenNo});
            if (!rows)
                return false;
            if (!rows->empty()) {
                party = rows->first().text(keyField);
                onFile = true;
            } else if (test) {
                const auto& changed = wouldBeOf(table);
                const auto it = changed.find(givenNo.toCaseFolded());
                if (it != changed.end()) {
                    party = it->second.key;
                    onFile = true;
                }
            }
        } else if (!name.isEmpty()) {
            QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(keyField, table, nameField);
            QVariantList params{name};
            if (!postal.isEmpty()) {
                sql += QStringLiteral(" AND %1 = ?").arg(schema::requireColumn(table, QString::fromLatin1(p.postalField)).name);
                params << postal;
            }
            sql += QStringLiteral(" ORDER BY ") + keyField;
            const auto rows = second.query(sql, params);
            if (!rows)
                return false;
            QStringList found;
            for (const db::Row f : *rows)
                found << f.text(keyField);
            // A real run takes the lowest matching key; a test run also weighs its would-be rows.
            party = test ? firstMatch(table, found, name, postal, postal.isEmpty()) : found.value(0);
            onFile = !party.isEmpty();
            if (!onFile) {
                const auto made = newKey(second, table, keyField, name);
                if (!made)
                    return false;
                party = made.value;
            }
        }
        if (number)
            *number = party;
        if (party.isEmpty())
            return true;
        write(0, QStringLiteral("*** %1 with number \"%2\" used.").arg(QString::fromLatin1(p.label), party));
        // The would-be row is recorded only when a name is given, as the real run updates only
        // then.
        if (test) {
            // What the real run writes: the name and postal code of the party (always given for a new one).
            if (!name.isEmpty())
                rememberWouldBe(table, party, name, postal);
            return true;
        }
        const db::TableDef& def = schema::requireTable(table);
        // A new party row is inserted with only its key. The update below then fills in its
        // details.
        if (!onFile) {
            if (!second.exec(db::Dialect::insertSql(def, {keyField}), {party}))
                return false;
            ++added;
        }
        // Details are written only when the row gives a name. A party found by number alone is
        // used as it stands, and only a party with a name adds to the updated count.
        if (!name.isEmpty()) {
            QStringList columns;
            QVariantList params;
            for (const auto& [field, column] : p.updates) {
                columns << QString::fromLatin1(field);
                params << r.value(QString::fromLatin1(column));
            }
            // The hazmat statement is copied only to the shipper origin, and only when the row
            // gives one.
            if (table == QLatin1String("Origins") && QLatin1String(p.label) == QLatin1String("Origin")
                && !r.text(u"BOLLaOrHazmatStmt").isEmpty()) {
                columns << QStringLiteral("OrHazmatStmt");
                params << r.value(u"BOLLaOrHazmatStmt");
            }
            params << party;
            if (!second.exec(updateSql(def, columns, keyField), params))
                return false;
            ++updated;
        }
        return true;
    }

    // The order and carrier lines of a row (and, in a real run, its look-up values). False on a
    // database failure.
    bool lines(const db::Row& r, const QString& bill, int& orderNo, int& carrierNo, bool test, int line,
               int* added = nullptr, QHash<QString, QSet<QString>>* learned = nullptr)
    {
        (void)line;
        // An order line is made when any order column has a value. CISubNo counts from 1 within
        // the bill.
        if (!r.text(u"BOLCIOrderNo").isEmpty() || !r.text(u"BOLCIInfo").isEmpty() || r.int64(u"BOLCIPkgs") != 0
            || r.int64(u"BOLCIWeight") != 0 || r.int64(u"BOLCIPallet") != 0) {
            ++orderNo;
            write(0, QStringLiteral("*** Customer Order Information #%1").arg(orderNo));
            if (!test) {
                static const QString sql = db::Dialect::insertSql(
                    schema::requireTable(u"CustOrderInfo"),
                    {QStringLiteral("CILaNo"), QStringLiteral("CISubNo"), QStringLiteral("CIOrderNo"), QStringLiteral("CIPkgs"),
                     QStringLiteral("CIWeight"), QStringLiteral("CIInfo"), QStringLiteral("CIPallet")});
                // CIPallet is stored as true only when BOLCIPallet is exactly 1.
                if (!second.exec(sql, {bill, orderNo, r.value(u"BOLCIOrderNo"), r.value(u"BOLCIPkgs"), r.value(u"BOLCIWeight"),
                                       r.value(u"BOLCIInfo"), r.int64(u"BOLCIPallet") == 1}))
                    return false;
                ++*added;
            }
        }
        // A carrier line is made when any carrier column has a value or the hazmat flag is set.
        // CFSubNo counts from 1 within the bill.
        if (!r.text(u"BOLCFHandType").isEmpty() || !r.text(u"BOLCFPkgType").isEmpty() || !r.text(u"BOLCFDesc").isEmpty()
            || !r.text(u"BOLCFLTLNMFC").isEmpty() || !r.text(u"BOLCFLTLClass").isEmpty() || r.int64(u"BOLCFHandQty") != 0
            || r.int64(u"BOLCFPkgQty") != 0 || r.int64(u"BOLCFWeight") != 0 || r.flag(u"BOLCFHazmat")) {
            ++carrierNo;
            write(0, QStringLiteral("*** Carrier Information #%1").arg(carrierNo));
            if (!test) {
                static const QString sql = db::Dialect::insertSql(
                    schema::requireTable(u"CarInfo"),
                    {QStringLiteral("CFLaNo"), QStringLiteral("CFSubNo"), QStringLiteral("CFHandQty"), QStringLiteral("CFHandType"),
                     QStringLiteral("CFPkgQty"), QStringLiteral("CFPkgType"), QStringLiteral("CFWeight"), QStringLiteral("CFHazmat"),
                     QStringLiteral("CFDesc"), QStringLiteral("CFLTLNMFC"), QStringLiteral("CFLTLClass")});
                if (!second.exec(sql, {bill, carrierNo, r.value(u"BOLCFHandQty"), r.value(u"BOLCFHandType"), r.value(u"BOLCFPkgQty"),
                                       r.value(u"BOLCFPkgType"), r.value(u"BOLCFWeight"), r.flag(u"BOLCFHazmat"),
                                       r.value(u"BOLCFDesc"), r.value(u"BOLCFLTLNMFC"), r.value(u"BOLCFLTLClass")}))
                    return false;
                ++*added;
                for (const LookupSpec& s : lookupSpecs()) {
                    const QString value = r.text(QString::fromLatin1(s.column));
                    const QString table = QString::fromLatin1(s.lookup->table);
                    const QString folded = foldedLookup(value);
                    // A value is skipped if it is blank, already known before this bill, or
                    // already learned in this bill.
                    if (folded.trimmed().isEmpty() || knownLookups[table].contains(folded) || (*learned)[table].contains(folded))
                        continue;
                    // Added values are counted and announced. NotNeeded values are remembered so
                    // they are not asked again. Any other result leaves the value unremembered, so
                    // a later row asks again.
                    const auto result = lookupLearner.learn(*s.lookup, value);
                    if (result == CarrierLines::Learned::Added) {
                        (*learned)[table].insert(folded);
                        ++*added;
                        write(0, QString::fromLatin1(s.message) + LookupLearner::storedText(value));
                    } else if (result == CarrierLines::Learned::NotNeeded) {
                        (*learned)[table].insert(folded);   // already there, or too long to offer
                    }
                }
            }
        }
        return true;
    }

    // The default origin of a new bill by the first character of DefOrigins.
    bool defaultOrigin(const Defaults& d, QVariant& orNo, QVariant& hazmat)
    {
        // "F" takes the origin with the lowest number and "H" the origin numbered "Home". Any
        // other rule leaves orNo and hazmat null.
        const QString rule = d.origins.left(1);
        if (rule == QLatin1String("F")) {
            const auto rows = second.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins ORDER BY OrNo LIMIT 1"));
            if (!rows)
                return false;
            if (!rows->empty()) {
                orNo = rows->first().value(u"OrNo");
                hazmat = rows->first().value(u"OrHazmatStmt");
            }
        } else if (rule == QLatin1String("H")) {
            const auto rows =
                second.query(QStringLiteral("SELECT OrNo, OrHazmatStmt FROM Origins WHERE OrNo = ? ORDER BY OrNo"), {QStringLiteral("Home")});
            if (!rows)
                return false;
            // Only a row whose number is exactly "Home" is taken; if several are, the last one
            // wins.
            for (const db::Row r : *rows)
                if (r.text(u"OrNo") == QLatin1String("Home")) {
                    orNo = r.value(u"OrNo");
                    hazmat = r.value(u"OrHazmatStmt");
                }
        }
        return true;
    }

    bool realBill(const WorkPiece& piece, int start, int end, int count, Defaults& d)
    {
        const int firstLine = workLines[static_cast<size_t>(piece.at(start))];
        // Every failure below rolls the whole group back, so its statements run plain.
        db::Transaction group(second, db::TxMode::Bulk);
        if (!group.ok()) {
            // No number has been taken yet, so the message names an empty bill.
            write(firstLine, QStringLiteral("*** Bill \"\" not imported, nothing of it kept: ") + second.lastError());
            return true;
        }
        const auto taken = TakeBOLNumber(second);
        if (!taken) {
            group.rollback();
            const QString& made = taken.value.number;
            // Only a duplicate number stops the whole pass, with an error shown. Any other
            // numbering failure skips this group and the pass goes on.
            if (!made.isEmpty() && taken.message == alreadyExistsText(made)) {
                write(0, QString());
                write(0, QStringLiteral("Processing Bill ") + made);
                showError(taken.message);
                return false;
            }
            write(firstLine, QStringLiteral("*** Bill \"%1\" not imported, nothing of it kept: %2").arg(made, taken.message));
            return true;
        }
        const QString number = taken.value.number;
        write(0, QString());
        write(0, QStringLiteral("Processing Bill ") + number);
        // added starts at 1 for the bill's own Lading row.
        int added = 1, updated = 0;
        QHash<QString, QSet<QString>> learned;
        // The counters are kept so that the keys of a rolled-back bill are offered again to later
        // bills.
        const auto keptCounters = nextCounter;
        int failedLine = firstLine;
        // On failure, the error is read first, the group is rolled back, the counters are restored
        // and the learner forgets if this bill learned anything. The message names the line being
        // processed, and returning true lets the pass go on.
        auto fail = [&]() {
            const QString error = second.lastError();
            group.rollback();
            nextCounter = keptCounters;
            if (!learned.isEmpty())
                lookupLearner.forget();
            write(failedLine, QStringLiteral("*** Bill \"%1\" not imported, nothing of it kept: %2").arg(number, error));
            return true;
        };
        int orderNo = 0, carrierNo = 0;
        for (int i = start; i < end; ++i) {
            const db::Row r = piece.rows[i];
            failedLine = workLines[static_cast<size_t>(piece.at(i))];
            if (i == start) {
                QVariant orNo, hazmat;
                if (!defaultOrigin(d, orNo, hazmat))
                    return fail();
                QVariantMap parties;
                for (const PartySpec& p : partySpecs()) {
                    if (!partyWanted(p, r))
                        continue;
                    QString partyNo;
                    if (!resolveParty(p, r, false, added, updated, &partyNo))
                        return fail();
                    if (!partyNo.isEmpty())
                        parties[QString::fromLatin1(p.billField)] = partyNo;
                }
                // An origin resolved from the row replaces the default origin, and the row's
                // hazmat statement then goes with it.
                if (parties.contains(QStringLiteral("LaOrNo"))) {
                    orNo = parties[QStringLiteral("LaOrNo")];
                    hazmat = r.value(u"BOLLaOrHazmatStmt");
                }
                // The bill's row, inserted once its parties are settled.
                QStringList columns{QStringLiteral("LaNo")};
                QVariantList params{number};
                const QDateTime date = r.dateTime(u"BOLLaDate");
                columns << QStringLiteral("LaDate") << QStringLiteral("LaUseCoRefAsRemitTo") << QStringLiteral("LaCopies");
                // An invalid date falls back to the activation date at midnight;
                // LaUseCoRefAsRemitTo is stored as "Y" or "N".
                params << (date.isValid() ? date : QDateTime(options.activationDate, QTime(0, 0)))
                       << (r.flag(u"BOLRemUseCoRef") ? QStringLiteral("Y") : QStringLiteral("N")) << d.copies;
                for (const auto& [field, column] : billCopies()) {
                    columns << QString::fromLatin1(field);
                    params << r.value(QString::fromLatin1(column));
                }
                columns << QStringLiteral("LaCODEnabled") << QStringLiteral("LaOrNo") << QStringLiteral("LaOrHazmatStmt")
                        << QStringLiteral("LaCoNo") << QStringLiteral("LaCaNo") << QStringLiteral("LaRemitToOrNo");
                // LaCODEnabled is true when the COD amount is not zero. Parties that were not
                // resolved are stored as null.
                params << (r.money(u"BOLLaCODAmt").raw() != 0) << orNo << hazmat << parties.value(QStringLiteral("LaCoNo"))
                       << parties.value(QStringLiteral("LaCaNo")) << parties.value(QStringLiteral("LaRemitToOrNo"));
                // The column list is the same for every bill, so the statement is built once.
                static const QString sql = db::Dialect::insertSql(schema::requireTable(u"Lading"), columns);
                if (!second.exec(sql, params))
                    return fail();
            }
            if (!lines(r, number, orderNo, carrierNo, false, failedLine, &added, &learned))
                return fail();
            // A stop undoes the bill just as a failure does, but writes no message; returning
            // false ends the pass.
            if (!afterRow(piece.at(i), count)) {
                group.rollback();
                nextCounter = keptCounters;
                lookupLearner.forget();
                return false;
            }
        }
        if (!group.commit())
            return fail();
        // Counts and learned look-up values count only once the bill has committed.
        out.added += added;
        out.updated += updated;
        for (auto it = learned.begin(); it != learned.end(); ++it)
            knownLookups[it.key()].unite(it.value());
        return true;
    }

    // ---- the run -----------------------------------------------------------------------------------------
    ResultOf<RunOutcome> run()
    {
        using R = ResultOf<RunOutcome>;
        if (isBill()) {
            // Bills go into a new work copy on the second connection, whose name is written into
            // targetTable and reported in the outcome.
            if (!CreateBOLTable(targetTable, true, false, second, false))
                return R::failure(QStringLiteral("The work table could not be created: %1").arg(second.lastError()));
            out.workTable = targetTable;
            targetDef = &schema::bolTable();
            prepareWorkColumns();
        } else {
            targetDef = &schema::requireTable(target.table);
            targetTable = targetDef->name;
        }
        meter(0);
        if (progress.counter)
            progress.counter(0);
        QString messages;
        // The message table is a work copy on the main connection, and every message of the run is
        // written there.
        if (!CreateXIntImportMsgsTable(messages, true, false, main))
            return R::failure(QStringLiteral("The message table could not be created: %1").arg(main.lastError()));
        out.messageTable = messages;
        log = std::make_unique<MessageLog>(main, messages);
        if (options.test) {
            write(0, QStringLiteral("TEST  TEST  TEST  TEST  TEST  TEST  TEST  TEST"));
        } else if (askWarning(QStringLiteral("This will update data files. Are you sure?"), MsgButtons::YesNoCancel)
                   != MsgAnswer::Yes) {
            out.confirmed = false;
        }
        if (out.confirmed) {
            write(0, QStringLiteral("Importing File \"%1\" into %2.").arg(filePath, target.runName));
            write(0, QString());
            write(0, QStringLiteral("Start: ") + timeText(options.now()));
            write(0, QString());
            filePass();
            if (!failure.isEmpty())
                return R::failure(failure);
            // A stop or a message-storing error marks the run as cut short; for bills, it also
            // skips the bill pass.
            const bool cut = out.stopped || !out.messageError.isEmpty();
            if (cut)
                write(0, QStringLiteral("ABORTING......"));
            meter(100);
            write(0, QString());
            write(0, QStringLiteral("End Import: ") + timeText(options.now()));
            if (isBill()) {
                // For bills, the file pass's counts are discarded; the bill pass counts added and
                // updated rows instead.
                out.added = out.updated = 0;
                if (!cut)
                    billPass();
                if (!failure.isEmpty()) {
                    // A failed bill pass still tries to store its messages before reporting the
                    // failure.
                    flushMessages();
                    return R::failure(failure);
                }
            }
        }
        write(0, QString());
        write(0, QStringLiteral("Records read: %1").arg(out.read));
        const QString mode = options.test ? QStringLiteral(" that would be ") : QStringLiteral(" ");
        write(0, QStringLiteral("Records%1added: %2").arg(mode).arg(out.added));
        write(0, QStringLiteral("Records%1updated: %2").arg(mode).arg(out.updated));
        // One more try: the messages kept since a failure are stored in order when it passed.
        if (log->flush())
            out.messageError.clear();
        else if (out.messageError.isEmpty())
            out.messageError = log->lastError();
        // Any messages that could not be stored go back with the outcome, in order.
        out.unstored = log->unstored();
        return R::success(out);
    }
};

ImportRun::ImportRun(db::Connection& main, db::Connection& second, const ImportCatalogue& catalogue, ImportDefinition def,
                     QString filePath, QByteArray fileBytes, RunOptions options, RunProgress progress)
    : d_(std::make_unique<Impl>(main, second, catalogue, std::move(def), std::move(filePath), std::move(fileBytes),
                                std::move(options), std::move(progress)))
{
}

ImportRun::~ImportRun() = default;

ResultOf<RunOutcome> ImportRun::run()
{
    return d_->run();
}

} // namespace hv::import
