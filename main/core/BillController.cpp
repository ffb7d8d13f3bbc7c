/*
 * Holds the one open bill of lading as a row draft over the Lading table, with a changed flag and
 * the highest line sub-numbers of the open bill. Opening a bill, whether new, copied or picked by
 * number, first discards the current draft without asking, then opens the draft and runs
 * afterOpened; openRecent goes through close() first, so unsaved changes are offered for saving.
 * Saving goes through the draft, which reports a deleted row or a clash with another user's
 * changes. Choosing a party copies fields from its master row into the draft. The list commands
 * (delete, move to history) and the saved special instructions work on the database directly, one
 * transaction per item.
 */
#include "BillController.h"

#include "BillNumbering.h"
#include "Messages.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

namespace hv::mainprog {

namespace {

// One problem per line, so a batch command can report all its failures in a single message.
QString joinedProblems(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n'));
}

// NULL and an empty string both count as empty. chooseParty uses this to decide whether the
// consignee's hazmat statement may fill the bill's.
bool isEmptyText(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty();
}

// An INSERT of every described column of the table, with one "?" per column.
QString insertAllColumns(const db::TableDef& def)
{
    // copyRowAndLines builds each value list by walking def.columns, so it relies on columnNames()
    // listing the columns in that same order.
    return db::Dialect::insertSql(def, def.columnNames());
}

} // namespace

// The draft is tied to the Lading description; requireTable throws when that table is not
// described.
BillController::BillController(MainSession& session)
    : s_(session), draft_(schema::requireTable(u"Lading"))
{
}

QString BillController::billNo() const
{
    // The draft's first key value is the bill number; when no bill is open the answer is an empty
    // string.
    return isOpen() ? draft_.keyValues().value(0).toString() : QString();
}

bool BillController::setValue(const QString& column, const QVariant& value)
{
    // An unknown column throws (db::UnknownColumn); false when no bill is open or the stored
    // table lacks the column.
    if (!isOpen() || !draft_.setValue(column, value))
        return false;
    changed_ = true;
    return true;
}

bool BillController::setText(const QString& column, const QString& text)
{
    if (!isOpen())
        return false;
    // Empty text keeps an empty string that is already stored, so it does not turn into NULL. For
    // example, a stored "" is written back as "", while a stored "ABC" or NULL becomes NULL.
    if (text.isEmpty()) {
        const QVariant stored = draft_.storedValue(column);
        return setValue(column, !stored.isNull() && stored.toString().isEmpty() ? stored : QVariant());
    }
    return setValue(column, text);
}

void BillController::markChanged()
{
    // For edits made outside setValue; it does nothing while no bill is open.
    if (isOpen())
        changed_ = true;
}

// ---- new, copy, open, save, close ------------------------------------------------------------

bool BillController::openDraft(const QString& billNo)
{
    // A bill that is missing leaves lastError empty and shows no message, so callers such as
    // openRecent can word that case themselves.
    if (draft_.open(s_.bill, {billNo}))
        return true;
    if (!draft_.lastError().isEmpty())
        showError(QStringLiteral("The bill \"%1\" could not be read: %2").arg(billNo, draft_.lastError()));
    return false;
}

void BillController::openLines()
{
    const QString no = billNo();
    // MAX over no lines gives NULL, and toInt turns it into 0, so a bill without lines starts both
    // counters at 0.
    lastCISubNo_ = s_.main.scalar(QStringLiteral("SELECT MAX(CISubNo) FROM CustOrderInfo WHERE CILaNo = ?"), {no}).toInt();
    lastCFSubNo_ = s_.main.scalar(QStringLiteral("SELECT MAX(CFSubNo) FROM CarInfo WHERE CFLaNo = ?"), {no}).toInt();
}

void BillController::refreshLineNumbers()
{
    if (isOpen())
        openLines();
}

void BillController::afterOpened()
{
    // The order matters: the flags are reset first, then the line counters are read from the now
    // open draft, and only then is the bill added to the recent list.
    changed_ = false;
    s_.billOpen = true;
    openLines();
    AddRecentBOL(billNo(), s_.rec);
}

bool BillController::newBill()
{
    if (!mayCreate())
        return false;
    // Any unsaved changes of the current bill are dropped here without a question, so callers must
    // already have offered to save them.
    discard();
    QString no;
    // CreateNewBOL hands back the new bill's number in no; on failure nothing is opened and the
    // old draft stays discarded.
    if (!CreateNewBOL(s_.main, no))
        return false;
    // A failure here has been told; the bill exists with its number and opens all the same.
    ApplyBOLDefaults(s_.main, no, s_.rec, s_.today.isValid() ? s_.today : QDate::currentDate());
    if (!openDraft(no))
        return false;
    afterOpened();
    return true;
}

bool BillController::copyRowAndLines(const QString& fromNo, const QString& toNo, QString& error)
{
    // All of it runs in one transaction: the source row's values overwrite the already numbered
    // row toNo, then every line is inserted again under toNo. Any failure rolls everything back
    // and leaves the reason in error.
    db::Connection& c = s_.main;
    db::Transaction t(c);
    auto fail = [&](const QString& text) {
        // An empty text means "use the connection's last error".
        error = text.isEmpty() ? c.lastError() : text;
        t.rollback();
        return false;
    };
    if (!t.ok())
        return fail({});
    const auto source = c.query(QStringLiteral("SELECT * FROM Lading WHERE LaNo = ?"), {fromNo});
    if (!source)
        return fail({});
    if (source->empty())
        return fail(QStringLiteral("the bill \"%1\" no longer exists.").arg(fromNo));
    const db::Row from = source->first();
    const QDate today = s_.today.isValid() ? s_.today : QDate::currentDate();

    // The row: every described column of the listed bill, with the copy's own number, date,
    // history, exported flag and export date.
    const db::TableDef& lading = schema::requireTable(u"Lading");
    QStringList sets;
    QVariantList params;
    for (const db::ColumnDef& col : lading.columns) {
        if (col.name == u"LaNo")
            continue;
        QVariant v = from.value(col.name);
        // The copy is dated today at midnight; when the session has a date of its own, that date
        // is used instead of the clock.
        if (col.name == u"LaDate")
            v = QDateTime(today, QTime(0, 0));
        else if (col.name == u"LaHistory" || col.name == u"LaExported")
            v = false;
        else if (col.name == u"LaExportDate")
            v = QVariant();
        sets << col.name + QStringLiteral(" = ?");
        params << v;
    }
    // The last parameter belongs to the WHERE clause, after one value for each SET column.
    params << toNo;
    if (!c.exec(QStringLiteral("UPDATE Lading SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE LaNo = ?"), params))
        return fail({});
    // Anything other than exactly one updated row means the freshly numbered bill is gone, and the
    // copy is abandoned.
    if (c.rowsAffected() != 1)
        return fail(QStringLiteral("the new bill \"%1\" is missing.").arg(toNo));

    // The lines keep their numbers; carrier lines lose their inventory link, since the copy took
    // no stock.
    struct LineTable { const char* table; const char* billColumn; const char* subColumn; QStringList cleared; };
    const LineTable lines[] = {
        {"CustOrderInfo", "CILaNo", "CISubNo", {}},
        {"CarInfo", "CFLaNo", "CFSubNo", {QStringLiteral("CFInvItemNo"), QStringLiteral("CFInvNo"), QStringLiteral("CFInvQty")}},
    };
    for (const LineTable& lt : lines) {
        // Every table and column name is resolved against the descriptions before any query runs;
        // an unknown name throws rather than building bad SQL.
        const db::TableDef& def = schema::requireTable(QString::fromLatin1(lt.table));
        const QString billColumn = def.requireColumn(QString::fromLatin1(lt.billColumn)).name;
        for (const QString& cleared : lt.cleared)
            def.requireColumn(cleared);
        // Reading in sub-number order inserts the copied lines in the same order as the source's
        // lines.
        const auto rows = c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3")
                                      .arg(def.name, billColumn, def.requireColumn(QString::fromLatin1(lt.subColumn)).name),
                                  {fromNo});
        if (!rows)
            return fail({});
        const QString insert = insertAllColumns(def);
        for (const db::Row line : *rows) {
            QVariantList values;
            for (const db::ColumnDef& col : def.columns) {
                // The bill column takes the new number and the cleared columns become NULL. Every
                // other column, the sub-number included, is copied unchanged.
                if (col.name == billColumn)
                    values << toNo;
                else if (lt.cleared.contains(col.name))
                    values << QVariant();
                else
                    values << line.value(col.name);
            }
            if (!c.exec(insert, values))
                return fail({});
        }
    }
    if (!t.commit())
        return fail({});
    return true;
}

bool BillController::copyBill(const QString& listedNo)
{
    if (!mayCreate() || listedNo.isEmpty())
        return false;
    discard();
    QString no;
    if (!CreateNewBOL(s_.main, no))
        return false;
    QString error;
    // The row was created by CreateNewBOL outside copyRowAndLines' transaction, so the rollback
    // there does not remove it.
    if (!copyRowAndLines(listedNo, no, error)) {
        // The numbered row holds nothing of the copy: take it away again.
        {
            db::Transaction t(s_.main);
            if (t.ok() && s_.main.exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {no}))
                t.commit();
        }
        showError(QStringLiteral("The bill \"%1\" could not be copied: %2").arg(listedNo, error));
        return false;
    }
    // The copy is opened like any other bill: read into the draft, then afterOpened.
    if (!openDraft(no))
        return false;
    afterOpened();
    return true;
}

bool BillController::openBill(const QString& billNo)
{
    // An empty number or missing open rights refuse before the current bill is discarded, so it
    // stays open.
    if (!mayOpen() || billNo.isEmpty())
        return false;
    discard();
    if (!openDraft(billNo))
        return false;
    afterOpened();
    return true;
}

BillController::SaveOutcome BillController::save()
{
    if (!isOpen())
        return SaveOutcome::NothingToSave;
    // On RowGone and Conflict changed_ stays set, so a later close() asks again rather than
    // dropping the edits silently.
    switch (draft_.save(s_.bill)) {
    case RowDraft::SaveResult::Saved:
        changed_ = false;
        return SaveOutcome::Saved;
    case RowDraft::SaveResult::NothingToSave:
        changed_ = false;
        return SaveOutcome::NothingToSave;
    case RowDraft::SaveResult::RowGone:
        showError(QStringLiteral("The bill \"%1\" no longer exists: it was deleted after you opened it. Your changes were not saved.")
                      .arg(billNo()));
        return SaveOutcome::RowGone;
    case RowDraft::SaveResult::Conflict:
        showError(QStringLiteral("Someone else changed fields of the bill \"%1\" that you changed too, after you opened it. "
                                 "Your changes were not saved. Close the bill without saving and open it again to see "
                                 "the other changes.")
                      .arg(billNo()));
        return SaveOutcome::Conflict;
    case RowDraft::SaveResult::Failed:
        // Failed, and any result not listed above, reaches the generic message after the switch.
        break;
    }
    showError(QStringLiteral("Your changes to the bill \"%1\" could not be saved: %2").arg(billNo(), draft_.lastError()));
    return SaveOutcome::Failed;
}

BillController::CloseOutcome BillController::close()
{
    // Without changes the bill closes at once. Yes closes only after a save that stored the
    // changes or found nothing to store; No drops the changes; Cancel and any other answer keep
    // the bill open.
    if (isChanged()) {
        const MsgAnswer a = askWarning(QStringLiteral("Save your changes?"), MsgButtons::YesNoCancel);
        if (a == MsgAnswer::Yes) {
            const SaveOutcome r = save();
            if (r != SaveOutcome::Saved && r != SaveOutcome::NothingToSave)
                return CloseOutcome::Cancelled;
        } else if (a != MsgAnswer::No) {
            return CloseOutcome::Cancelled;
        }
    }
    discard();
    return CloseOutcome::Closed;
}

void BillController::discard()
{
    // Only the in-memory state is reset; nothing is written to the database.
    draft_.close();
    changed_ = false;
    lastCISubNo_ = 0;
    lastCFSubNo_ = 0;
    s_.billOpen = false;
}

BillController::RecentOutcome BillController::openRecent(const QString& billNo)
{
    // Refused until startup is done, and when the user may not open bills.
    if (!s_.startupDone || !mayOpen())
        return RecentOutcome::NotAllowed;
    if (close() == CloseOutcome::Cancelled)
        return RecentOutcome::Cancelled;
    if (openBill(billNo))
        return RecentOutcome::Opened;
    // A read error was already shown by openDraft; an empty error means the bill was simply not
    // found.
    if (draft_.lastError().isEmpty())
        showError(QStringLiteral("The bill \"%1\" no longer exists.").arg(billNo));
    return RecentOutcome::Missing;
}

// ---- parties ---------------------------------------------------------------------------------

QString BillController::partyColumn(BillParty party)
{
    // RemitTo, and any value not listed, maps to the remit-to origin column.
    switch (party) {
    case BillParty::Origin:
        return QStringLiteral("LaOrNo");
    case BillParty::Consignee:
        return QStringLiteral("LaCoNo");
    case BillParty::Carrier:
        return QStringLiteral("LaCaNo");
    case BillParty::RemitTo:
        break;
    }
    return QStringLiteral("LaRemitToOrNo");
}

std::optional<db::Rows> BillController::masterRow(const QString& table, const QString& keyColumn, const QString& key,
                                                  const QStringList& columns)
{
    // Table and column names are this file's own constants, resolved against the descriptions
    // (an unknown one throws).
    const db::TableDef& def = schema::requireTable(table);
    QStringList names;
    for (const QString& c : columns)
        names << def.requireColumn(c).name;
    auto rows = s_.main.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(names.join(QStringLiteral(", ")), def.name, def.requireColumn(keyColumn).name),
                              {key});
    // A failed query and a missing row both answer nullopt, so callers may take first() of any row
    // set they get.
    if (!rows || rows->empty())
        return std::nullopt;
    return rows;
}

bool BillController::chooseParty(BillParty party, const QString& number)
{
    if (!isOpen())
        return false;
    // Every copy is tried; the answer is false when one of them could not be stored.
    bool ok = setText(partyColumn(party), number);
    // An empty number clears the party column and copies nothing from any master row.
    if (number.isEmpty())
        return ok;
    const auto copy = [&](const db::Row& m, const char* column, const char16_t* masterColumn) {
        // setValue is placed before && ok so that it still runs after an earlier copy failed; ok
        // only records that a failure happened.
        ok = setValue(QLatin1String(column), m.value(masterColumn)) && ok;
    };
    switch (party) {
    case BillParty::Origin:
        // When the master row is missing, nothing is copied and the answer reflects only the write
        // of the number.
        if (const auto r = masterRow(QStringLiteral("Origins"), QStringLiteral("OrNo"), number, {QStringLiteral("OrHazmatStmt")}))
            copy(r->first(), "LaOrHazmatStmt", u"OrHazmatStmt");
        break;
    case BillParty::Consignee:
        if (const auto r = masterRow(QStringLiteral("Cons"), QStringLiteral("CoNo"), number,
                                     {QStringLiteral("CoCODPrepaid"), QStringLiteral("CoFreightPrepaid"), QStringLiteral("CoAcceptCheck"),
                                      QStringLiteral("CoHazmatStmt"), QStringLiteral("CoSpclInst")})) {
            const db::Row m = r->first();
            copy(m, "LaCODPrepaid", u"CoCODPrepaid");
            copy(m, "LaPrepaid", u"CoFreightPrepaid");
            copy(m, "LaCoAcceptCheck", u"CoAcceptCheck");
            // The consignee's statement only fills an empty one. For example, after an origin
            // whose statement is "X", choosing a consignee keeps "X".
            if (isEmptyText(value(QStringLiteral("LaOrHazmatStmt"))))
                copy(m, "LaOrHazmatStmt", u"CoHazmatStmt");
            copy(m, "LaSpclInst", u"CoSpclInst");
        }
        break;
    case BillParty::Carrier:
        if (const auto r = masterRow(QStringLiteral("Carriers"), QStringLiteral("CaNo"), number,
                                     {QStringLiteral("CaCODFee"), QStringLiteral("CaSCAC"), QStringLiteral("CaNMFC")})) {
            const db::Row m = r->first();
            copy(m, "LaCODFee", u"CaCODFee");
            copy(m, "LaCaSCAC", u"CaSCAC");
            copy(m, "LaCaNMFC", u"CaNMFC");
        }
        break;
    case BillParty::RemitTo:
        break;
    }
    return ok;
}

bool BillController::reloadPartyNumbers()
{
    if (!isOpen())
        return false;
    // Re-reads only the four party number columns from the stored row, leaving the draft's other
    // edits in place.
    return draft_.reload(s_.bill, {partyColumn(BillParty::Origin), partyColumn(BillParty::Consignee), partyColumn(BillParty::Carrier),
                                   partyColumn(BillParty::RemitTo)});
}

bool BillController::removeParty(BillParty party)
{
    return setValue(partyColumn(party), QVariant());
}

// ---- statement and instructions ------------------------------------------------------------

bool BillController::eraseHazmatStatement()
{
    return setValue(QStringLiteral("LaOrHazmatStmt"), QVariant());
}

bool BillController::eraseSpecialInstructions()
{
    return setValue(QStringLiteral("LaSpclInst"), QVariant());
}

bool BillController::setMasterValue(const QString& column, const QString& table, const QString& keyColumn, const QString& key,
                                    const QString& masterColumn)
{
    // False with no open bill, an empty key or no master row; in those cases the bill column is
    // left as it was.
    if (!isOpen() || key.isEmpty())
        return false;
    const auto r = masterRow(table, keyColumn, key, {masterColumn});
    if (!r)
        return false;
    return setValue(column, r->first().value(masterColumn));
}

bool BillController::loadHazmatFromConsignee()
{
    return setMasterValue(QStringLiteral("LaOrHazmatStmt"), QStringLiteral("Cons"), QStringLiteral("CoNo"),
                          value(QStringLiteral("LaCoNo")).toString(), QStringLiteral("CoHazmatStmt"));
}

bool BillController::loadHazmatFromOrigin()
{
    return setMasterValue(QStringLiteral("LaOrHazmatStmt"), QStringLiteral("Origins"), QStringLiteral("OrNo"),
                          value(QStringLiteral("LaOrNo")).toString(), QStringLiteral("OrHazmatStmt"));
}

bool BillController::loadSpecialInstructionsFromConsignee()
{
    return setMasterValue(QStringLiteral("LaSpclInst"), QStringLiteral("Cons"), QStringLiteral("CoNo"),
                          value(QStringLiteral("LaCoNo")).toString(), QStringLiteral("CoSpclInst"));
}

bool BillController::setCODEnabled(bool enabled)
{
    return setValue(QStringLiteral("LaCODEnabled"), enabled);
}

// ---- saved special instructions --------------------------------------------------------------

int BillController::NextSavedInstructionNo(const QList<int>& ascending)
{
    // Gives the first gap in an ascending 1-based list. For example, [1,2,4] gives 3 (at k=3 the
    // entry 4 is greater than 3), [1,2,3] gives 4, and an empty list gives 1.
    for (int k = 1; k <= ascending.size(); ++k)
        if (ascending[k - 1] > k)
            return k;
    return static_cast<int>(ascending.size()) + 1;
}

int BillController::addSavedInstruction()
{
    if (!isOpen())
        return 0;
    // The bill's current special instructions are stored under a new number; 0 is returned on
    // failure.
    const QVariant text = value(QStringLiteral("LaSpclInst"));
    db::Connection& c = s_.main;
    QString error;
    // Another workstation may take the same number between our read and our insert; the key
    // refuses the second insert, and the number is then chosen again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        db::Transaction t(c);
        if (!t.ok()) {
            error = c.lastError();
            break;
        }
        const auto rows = c.query(QStringLiteral("SELECT SINo FROM SpclInst ORDER BY SINo"));
        if (!rows) {
            error = c.lastError();
            break;
        }
        QList<int> numbers;
        for (const db::Row r : *rows)
            numbers << r.int32(u"SINo");
        // The numbers are read again on each attempt, so a retry sees the number another
        // workstation just took.
        const int number = NextSavedInstructionNo(numbers);
        if (c.exec(QStringLiteral("INSERT INTO SpclInst (SINo, SIText) VALUES (?, ?)"), {number, text}) && t.commit())
            return number;
        // A failed insert or commit leads to another attempt. After three failures the last error
        // is shown.
        error = c.lastError();
    }
    showError(QStringLiteral("The special instructions could not be added to the file: %1").arg(error));
    return 0;
}

bool BillController::useSavedInstruction(int number)
{
    if (!isOpen())
        return false;
    // The number is passed as text because masterRow takes a string key.
    const auto r = masterRow(QStringLiteral("SpclInst"), QStringLiteral("SINo"), QString::number(number), {QStringLiteral("SIText")});
    if (!r)
        return false;
    return setValue(QStringLiteral("LaSpclInst"), r->first().value(u"SIText"));
}

bool BillController::deleteSavedInstruction(int number)
{
    if (!isOpen())
        return false;
    // Both No and Cancel leave the saved instructions untouched.
    if (ask(QStringLiteral("Delete #%1. Are You Sure?").arg(number), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return false;
    db::Transaction t(s_.main);
    if (t.ok() && s_.main.exec(QStringLiteral("DELETE FROM SpclInst WHERE SINo = ?"), {number}) && t.commit())
        return true;
    showError(QStringLiteral("The saved instructions #%1 could not be deleted: %2").arg(number).arg(s_.main.lastError()));
    return false;
}

// ---- bill list commands ------------------------------------------------------------------------

BillController::BatchResult BillController::deleteBills(const QStringList& numbers)
{
    // Nothing is asked when the list is empty or the user may not create bills; confirmed stays
    // false in those cases.
    BatchResult result;
    if (numbers.isEmpty() || !mayCreate())
        return result;
    // The question names the bill only when exactly one is selected.
    const QString question = numbers.size() > 1 ? QStringLiteral("Delete multiple records. Are you sure?")
                                                 : QStringLiteral("Delete \"%1\". Are You Sure?").arg(numbers.first());
    if (ask(question, MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return result;
    result.confirmed = true;
    db::Connection& c = s_.main;
    QStringList problems;
    for (const QString& no : numbers) {
        db::Transaction t(c);
        // The bill row and its two line tables are deleted in one transaction per bill. A failure
        // rolls back only that bill, and the loop goes on with the rest.
        const bool ok = t.ok() && c.exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {no})
            && c.exec(QStringLiteral("DELETE FROM CustOrderInfo WHERE CILaNo = ?"), {no})
            && c.exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ?"), {no}) && t.commit();
        if (ok) {
            result.done << no;
        } else {
            problems << QStringLiteral("\"%1\": %2").arg(no, c.lastError());
            result.failed << no;
            t.rollback();
        }
    }
    if (!problems.isEmpty())
        showError(QStringLiteral("These bills could not be deleted; they are kept with their lines:\n%1").arg(joinedProblems(problems)));
    return result;
}

BillController::BatchResult BillController::moveToHistory(const QStringList& numbers)
{
    BatchResult result;
    if (numbers.isEmpty() || !mayOpen())
        return result;
    if (askWarning(QStringLiteral("Move selected bill(s) to history. Are you sure?"), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return result;
    result.confirmed = true;
    db::Connection& c = s_.main;
    QStringList problems;
    for (const QString& no : numbers) {
        db::Transaction t(c);
        // The error is taken right after the update, before rowsAffected or commit could change
        // what lastError reports.
        bool ok = t.ok() && c.exec(QStringLiteral("UPDATE Lading SET LaHistory = 1 WHERE LaNo = ?"), {no});
        QString error = c.lastError();
        // Zero updated rows means the bill was deleted meanwhile; this is reported as a failure,
        // not counted as done.
        if (ok && c.rowsAffected() == 0) {
            ok = false;
            error = QStringLiteral("the bill no longer exists.");
        }
        if (ok && !t.commit()) {
            ok = false;
            error = c.lastError();
        }
        if (ok) {
            result.done << no;
        } else {
            t.rollback();
            problems << QStringLiteral("\"%1\": %2").arg(no, error);
            result.failed << no;
        }
    }
    if (!problems.isEmpty())
        showError(QStringLiteral("These bills could not be moved to history:\n%1").arg(joinedProblems(problems)));
    return result;
}

// ---- recent bills -------------------------------------------------------------------------------

QList<BillController::RecentItem> BillController::recentItems()
{
    QList<RecentItem> items;
    // The second connection is preferred when open; with neither connection open the list is
    // empty.
    db::Connection& c = s_.second.isOpen() ? s_.second : s_.main;
    if (!c.isOpen())
        return items;
    // Each item keeps its slot index i, so empty slots and bills no longer found leave gaps in the
    // indexes rather than shifting them.
    for (int i = 0; i < static_cast<int>(s_.rec.RecentBOLs.size()); ++i) {
        const QString no = s_.rec.RecentBOLs[static_cast<size_t>(i)].str();
        if (no.isEmpty())
            continue;
        const auto rows = c.query(QStringLiteral("SELECT Lading.LaNo, Lading.LaCoNo, Cons.CoNo, Cons.CoName FROM Lading "
                                                 "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo WHERE Lading.LaNo = ?"),
                                  {no});
        if (!rows || rows->empty())
            continue;
        const db::Row r = rows->first();
        // The caption is the number padded to 17 characters. The consignee's name follows after
        // two spaces only when the bill has a consignee number that matched a Cons row.
        QString caption = PadRight(no, 17);
        if (!r.text(u"LaCoNo").isEmpty() && !r.isNull(u"CoNo"))
            caption += QStringLiteral("  ") + r.text(u"CoName");
        items.push_back({i, no, caption});
    }
    return items;
}

} // namespace hv::mainprog
