// The open bill as an edit buffer, and the commands of the bill list and the bill pages, driven
// without a window on both backends.
#include "BillFixture.h"
#include "BillNumbering.h"

#include <QElapsedTimer>

using namespace hv;
using namespace hv::mainprog;

namespace {

using Outcome = BillController::SaveOutcome;

// Fixture for the bill controller tests; each TEST_P runs once per backend through the
// HV_BOTH_BACKENDS instantiation at the end, and bills, msgs, session and the helpers addBill,
// text, count, scalar, exec and conn come from hvtest::BillDbTest.
class BillControllerTest : public hvtest::BillDbTest {
protected:
    // Opens a stored bill (made by addBill) and checks that it opened unchanged.
    void open(const QString& no)
    {
        // On failure the shown messages are joined into the assertion text, so the reason the open
        // was refused appears in the test output; a fatal assertion here leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(bills->openBill(no)) << qPrintable(msgs.texts().join(u'\n'));
        // Tests that edit after opening rely on this: isChanged turns true only because of their
        // own edit, never because of the open.
        ASSERT_FALSE(bills->isChanged());
    }
};

TEST_P(BillControllerTest, NewBillIsNumberedFilledWithDefaultsAndJoinsTheRecentList)
{
    // The joined messages explain a refused newBill; with no bill the remaining checks would be
    // meaningless, hence ASSERT.
    ASSERT_TRUE(bills->newBill()) << qPrintable(msgs.texts().join(u'\n'));
    const QString no = bills->billNo();
    // The expected number is built with the same MakeBOLNumber routine, so the arguments must
    // match the numbering state the fixture sets up.
    EXPECT_EQ(no, MakeBOLNumber(7, QStringLiteral("0614141"), 41));
    EXPECT_TRUE(session.billOpen);
    // The defaults filled in below do not mark the bill changed, because they are already stored,
    // as the read through the other connection shows.
    EXPECT_FALSE(bills->isChanged());
    // LaDate takes the session's day at midnight, not the current time.
    EXPECT_EQ(db::variantToDateTime(bills->value(QStringLiteral("LaDate"))), QDateTime(session.today, QTime(0, 0)));
    EXPECT_EQ(bills->value(QStringLiteral("LaOrNo")).toString(), QStringLiteral("HOME"));
    EXPECT_EQ(bills->value(QStringLiteral("LaPrepaid")).toInt(), 1);
    EXPECT_EQ(session.rec.RecentBOLs[0].str(), no);
    // A bill without order lines reports 0 as its last order sub number.
    EXPECT_EQ(bills->lastCISubNo(), 0);
    // The defaults are stored at once: another workstation sees them.
    EXPECT_EQ(text(QStringLiteral("LaOrNo"), no), QStringLiteral("HOME"));
    // Creating a bill shows no message at all.
    EXPECT_TRUE(msgs.shown.empty());
}

// While the open bill has an unsaved change, lines, look-up values and print tables are written
// on the other connections without waiting; the save afterwards stores the bill's change, and
// nothing else is lost.
TEST_P(BillControllerTest, OtherWritesGoOnWhileTheBillIsChanged)
{
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
    open(QStringLiteral("B1"));
    // The edit lives only in the buffer; the other workstation's read further down must still see
    // the column empty.
    ASSERT_TRUE(bills->setText(QStringLiteral("LaCaTrailer"), QStringLiteral("TRL-77")));
    EXPECT_TRUE(bills->isChanged());
    // Nothing is held open in the database while the bill is changed.
    for (db::Connection* c : {&session.main, &session.bill, &session.second})
        EXPECT_FALSE(c->inTransaction()) << qPrintable(c->role());

    // Times the writes below; if any of them had to wait for a lock held by the open bill, the
    // elapsed time would pass the 5000 ms bound checked after them.
    QElapsedTimer clock;
    clock.start();
    // Order and car lines are written on session.main, look-up values on the same connection, and
    // the print table on session.second, so every connection is tried while the bill is changed.
    ASSERT_TRUE(session.main.exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs) VALUES (?, ?, ?, ?)"),
                                  {QStringLiteral("B1"), 1, QStringLiteral("PO-1"), 4}))
        << qPrintable(session.main.lastError());
    ASSERT_TRUE(session.main.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc, CFWeight) VALUES (?, ?, ?, ?)"),
                                  {QStringLiteral("B1"), 1, QStringLiteral("Bolts"), 120}));
    ASSERT_TRUE(session.main.exec(QStringLiteral("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)"), {QStringLiteral("Bolts")}));
    // The work table is created fresh here so the later count proves the save neither drops nor
    // empties it.
    ASSERT_TRUE(session.second.exec(QStringLiteral("CREATE TABLE WORKBILLTEST (BOLLaNo VARCHAR(30), BOLPage INTEGER)")))
        << qPrintable(session.second.lastError());
    ASSERT_TRUE(session.second.exec(QStringLiteral("INSERT INTO WORKBILLTEST (BOLLaNo, BOLPage) VALUES (?, ?)"), {QStringLiteral("B1"), 1}));
    // Another workstation edits the same bill's other fields and reads it.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaCaProNo = ? WHERE LaNo = ?"), {QStringLiteral("PRO-5"), QStringLiteral("B1")}));
    // The other workstation sees the stored row, so the unsaved trailer number is still empty
    // there.
    EXPECT_TRUE(text(QStringLiteral("LaCaTrailer"), QStringLiteral("B1")).isEmpty());
    // A write that took longer than five seconds is taken as one that waited for the open bill.
    EXPECT_LT(clock.elapsed(), 5000) << "a write waited for the open bill";

    // The save must succeed even though LaCaProNo was changed underneath it, because the buffer
    // did not touch that column.
    EXPECT_EQ(bills->save(), Outcome::Saved);
    EXPECT_FALSE(bills->isChanged());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(text(QStringLiteral("LaCaTrailer"), QStringLiteral("B1")), QStringLiteral("TRL-77"));
    EXPECT_EQ(text(QStringLiteral("LaCaProNo"), QStringLiteral("B1")), QStringLiteral("PRO-5"));
    // Each count stays at one: the save writes only the Lading row and leaves the other tables'
    // rows alone.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo WHERE CILaNo = ?"), {QStringLiteral("B1")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo WHERE CFLaNo = ?"), {QStringLiteral("B1")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM LookCarDesc")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM WORKBILLTEST")), 1);
    // The buffer now holds the row as stored, the other workstation's change included.
    EXPECT_EQ(bills->value(QStringLiteral("LaCaProNo")).toString(), QStringLiteral("PRO-5"));
}

// Another connection changes LaDept and LaRating after the open; the save of LaCaSealNos must not
// put the buffer's old values of those columns back.
TEST_P(BillControllerTest, SaveKeepsTheColumnsOthersChangedMeanwhile)
{
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
    open(QStringLiteral("B1"));
    bills->setText(QStringLiteral("LaCaSealNos"), QStringLiteral("S-1, S-2"));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaDept = ?, LaRating = ? WHERE LaNo = ?"),
                            {QStringLiteral("SALES"), QVariant::fromValue(Money::fromWhole(310)), QStringLiteral("B1")}));
    // Saved, not Conflict: the columns changed meanwhile are not the one this buffer changed.
    EXPECT_EQ(bills->save(), Outcome::Saved);
    EXPECT_EQ(text(QStringLiteral("LaCaSealNos"), QStringLiteral("B1")), QStringLiteral("S-1, S-2"));
    EXPECT_EQ(text(QStringLiteral("LaDept"), QStringLiteral("B1")), QStringLiteral("SALES"));
    EXPECT_EQ(db::variantToMoney(scalar(QStringLiteral("SELECT LaRating FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")})),
              Money::fromWhole(310));
}

// A save that cannot store the change says why, writes nothing and keeps the bill changed.
TEST_P(BillControllerTest, SaveThatCannotStoreKeepsTheBillChanged)
{
    // One failing save per row: the column and value set in the buffer, an optional statement run
    // meanwhile, the outcome expected and a piece of the single message shown.
    struct Case {
        const char* name;
        const char* column;
        const char* value;
        const char* meanwhile;   // run by another workstation before the save
        Outcome outcome;
        const char* says;
    };
    // Conflict comes from both sides changing LaCaTrailer, RowGone from deleting the bill, and
    // Failed from a value the case name calls too long for LaDiv, with nothing run meanwhile.
    const Case cases[] = {
        {"same field changed", "LaCaTrailer", "MINE", "UPDATE Lading SET LaCaTrailer = 'THEIRS' WHERE LaNo = 'B1'", Outcome::Conflict,
         "Someone else changed"},
        {"bill deleted", "LaCaTrailer", "MINE", "DELETE FROM Lading WHERE LaNo = 'B1'", Outcome::RowGone, "no longer exists"},
        {"value too long", "LaDiv", "TOO LONG", nullptr, Outcome::Failed, "could not be saved"},
    };
    // Each case rebuilds B1 from scratch; all Lading rows are deleted first so the previous case's
    // row, or its absence, does not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Lading"));
        addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
        open(QStringLiteral("B1"));
        // Cleared after the open so exactly the save's message is counted.
        msgs.clear();
        // LaCaSealNos is set in every case as a field nobody else touches, to prove the failed
        // save wrote no part of the change.
        bills->setText(QStringLiteral("LaCaSealNos"), QStringLiteral("SEAL"));
        bills->setText(QString::fromLatin1(c.column), QString::fromLatin1(c.value));
        // A null statement skips the concurrent write, as in the too-long case.
        if (c.meanwhile)
            exec(QString::fromLatin1(c.meanwhile));
        EXPECT_EQ(bills->save(), c.outcome);
        // A fatal assertion inside the loop ends the whole test, so later cases do not run after a
        // wrong message count.
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(msgs.last().contains(QString::fromLatin1(c.says))) << qPrintable(msgs.last());
        EXPECT_TRUE(bills->isChanged());
        EXPECT_TRUE(bills->isOpen());
        // Nothing of the save was written, not even the field nobody else touched.
        EXPECT_TRUE(text(QStringLiteral("LaCaSealNos"), QStringLiteral("B1")).isEmpty());
        // Drops the buffer so the next case's open starts with no bill open and no change.
        bills->discard();
    }
}

TEST_P(BillControllerTest, CloseAsksAboutUnsavedChanges)
{
    // The answer to the close question, whether the bill should then be closed, and the LaCaProNo
    // text expected in the database afterwards.
    struct Case {
        MsgAnswer answer;
        bool closed;
        const char* stored;
    };
    // Cancel keeps the bill open and changed with nothing stored; No closes without storing; Yes
    // stores PRO-9 and then closes.
    for (const Case& c : {Case{MsgAnswer::Cancel, false, ""}, Case{MsgAnswer::No, true, ""}, Case{MsgAnswer::Yes, true, "PRO-9"}}) {
        exec(QStringLiteral("DELETE FROM Lading"));
        addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
        open(QStringLiteral("B1"));
        bills->setText(QStringLiteral("LaCaProNo"), QStringLiteral("PRO-9"));
        // Cleared after the edit so the close question is the only message counted.
        msgs.clear();
        msgs.answer(c.answer);
        // Any outcome other than Closed counts as not closed.
        const bool closed = bills->close() == BillController::CloseOutcome::Closed;
        EXPECT_EQ(closed, c.closed);
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Save your changes?"));
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Warning);
        EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(bills->isOpen(), !c.closed);
        EXPECT_EQ(session.billOpen, !c.closed);
        // A closed bill no longer reports a change, whether the change was saved or dropped.
        EXPECT_EQ(bills->isChanged(), !c.closed);
        EXPECT_EQ(text(QStringLiteral("LaCaProNo"), QStringLiteral("B1")), QString::fromLatin1(c.stored));
        // Resets the controller for the next case whichever way the close went.
        bills->discard();
    }
    // An unchanged bill closes without a question.
    open(QStringLiteral("B1"));
    msgs.clear();
    // The unchanged bill from the last open closes with Closed and no question.
    EXPECT_EQ(bills->close(), BillController::CloseOutcome::Closed);
    EXPECT_TRUE(msgs.shown.empty());
}

// Yes to the close question starts a save; when that save ends in a conflict the close is
// cancelled rather than dropping the edit.
TEST_P(BillControllerTest, YesToSaveThatFailsKeepsTheBillOpen)
{
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
    open(QStringLiteral("B1"));
    bills->setText(QStringLiteral("LaCaTrailer"), QStringLiteral("MINE"));
    // Another connection changes the same column first, which makes the save a conflict.
    exec(QStringLiteral("UPDATE Lading SET LaCaTrailer = ? WHERE LaNo = ?"), {QStringLiteral("THEIRS"), QStringLiteral("B1")});
    msgs.answer(MsgAnswer::Yes);
    EXPECT_EQ(bills->close(), BillController::CloseOutcome::Cancelled);
    EXPECT_TRUE(bills->isOpen());
    EXPECT_TRUE(bills->isChanged());
    // The other workstation's value is still stored; the failed save wrote nothing.
    EXPECT_EQ(text(QStringLiteral("LaCaTrailer"), QStringLiteral("B1")), QStringLiteral("THEIRS"));
}

// The copied bill is inserted directly with history, export and shipped flags set and an export
// date, so the copy shows which of them are reset and which are kept.
TEST_P(BillControllerTest, CopyIsANewBillWithTheLinesButNotExportedAndWithoutStock)
{
    const QString listed = QStringLiteral("00614141000000123");
    exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaOrNo, LaCaNo, LaPrepaid, LaCODAmt, LaCODEnabled, LaSpclInst, "
                        "LaTrackStatus, LaHistory, LaShipped, LaExported, LaExportDate, LaCaSCAC, LaPrintStyle) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {listed, QDateTime(QDate(2025, 11, 2), QTime(0, 0)), QStringLiteral("ACME"), QStringLiteral("HOME"), QStringLiteral("RAIL"), 2,
          QVariant::fromValue(Money::fromRaw(1234567)), 1, QStringLiteral("Dock 4"), 3, 1, 1, 1,
          QDateTime(QDate(2025, 11, 3), QTime(9, 15, 2)), QStringLiteral("RPRL"), 1});
    // Order sub numbers 1, 2 and 5 leave a gap, so the copy is checked to keep the numbers rather
    // than renumber them.
    for (int sub : {1, 2, 5})
        exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {listed, sub, QStringLiteral("PO-%1").arg(sub), sub * 2, sub * 100, sub % 2, QStringLiteral("info %1").arg(sub)});
    // Car sub numbers 1 and 3 also leave a gap; CFInvNo is past the 32-bit range, so a 64-bit
    // value is written, and the three inventory columns are set so their clearing in the copy can
    // be seen.
    for (int sub : {1, 3})
        exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFDesc, CFWeight, CFHazmat, CFLTLClass, CFInvItemNo, CFInvNo, CFInvQty) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {listed, sub, sub, QStringLiteral("Pallet %1").arg(sub), 500 + sub, 1, QStringLiteral("85"), QStringLiteral("ITEM-%1").arg(sub),
              qint64(9000000000LL + sub), 7});

    // copyBill stores the new bill and opens it in the buffer.
    ASSERT_TRUE(bills->copyBill(listed)) << qPrintable(msgs.texts().join(u'\n'));
    const QString copy = bills->billNo();
    EXPECT_NE(copy, listed);
    // The copy is stored already, so the buffer opens unchanged.
    EXPECT_FALSE(bills->isChanged());
    EXPECT_EQ(session.rec.RecentBOLs[0].str(), copy);
    // The last sub numbers are the highest ones copied, 5 and 3, not the line counts 3 and 2.
    EXPECT_EQ(bills->lastCISubNo(), 5);
    EXPECT_EQ(bills->lastCFSubNo(), 3);

    const auto row = conn().query(QStringLiteral("SELECT * FROM Lading WHERE LaNo = ?"), {copy});
    ASSERT_TRUE(row && row->size() == 1);
    const db::Row r = row->first();
    // The copy is dated the session's day at midnight, not the source's date.
    EXPECT_EQ(r.dateTime(u"LaDate"), QDateTime(session.today, QTime(0, 0)));
    // History, exported and the export date are cleared, while LaShipped and the remaining fields
    // below are carried over from the source.
    EXPECT_FALSE(r.flag(u"LaHistory"));
    EXPECT_FALSE(r.flag(u"LaExported"));
    EXPECT_TRUE(r.isNull(u"LaExportDate"));
    EXPECT_TRUE(r.flag(u"LaShipped"));
    EXPECT_EQ(r.text(u"LaCoNo"), QStringLiteral("ACME"));
    EXPECT_EQ(r.int32(u"LaPrepaid"), 2);
    EXPECT_EQ(r.money(u"LaCODAmt"), Money::fromRaw(1234567));
    EXPECT_TRUE(r.flag(u"LaCODEnabled"));
    EXPECT_EQ(r.text(u"LaSpclInst"), QStringLiteral("Dock 4"));
    EXPECT_EQ(r.int32(u"LaTrackStatus"), 3);
    EXPECT_EQ(r.int32(u"LaPrintStyle"), 1);

    const auto ci = conn().query(QStringLiteral("SELECT CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo FROM CustOrderInfo "
                                                "WHERE CILaNo = ? ORDER BY CISubNo"),
                                 {copy});
    ASSERT_TRUE(ci);
    // All three order lines are copied, read back in sub-number order.
    ASSERT_EQ(ci->size(), 3);
    const int subs[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        const db::Row l = (*ci)[i];
        EXPECT_EQ(l.int32(u"CISubNo"), subs[i]);
        EXPECT_EQ(l.text(u"CIOrderNo"), QStringLiteral("PO-%1").arg(subs[i]));
        EXPECT_EQ(l.int32(u"CIWeight"), subs[i] * 100);
        EXPECT_EQ(l.flag(u"CIPallet"), subs[i] % 2 == 1);
        EXPECT_EQ(l.text(u"CIInfo"), QStringLiteral("info %1").arg(subs[i]));
    }
    const auto cf = conn().query(QStringLiteral("SELECT * FROM CarInfo WHERE CFLaNo = ? ORDER BY CFSubNo"), {copy});
    ASSERT_TRUE(cf);
    ASSERT_EQ(cf->size(), 2);
    for (const db::Row l : *cf) {
        // Description and weight are derived from each line's own sub number, which proves the
        // line data moved together with its number.
        EXPECT_EQ(l.text(u"CFDesc"), QStringLiteral("Pallet %1").arg(l.int32(u"CFSubNo")));
        EXPECT_EQ(l.int32(u"CFWeight"), 500 + l.int32(u"CFSubNo"));
        EXPECT_TRUE(l.flag(u"CFHazmat"));
        // The inventory item, number and quantity are left null on every copied car line.
        EXPECT_TRUE(l.isNull(u"CFInvItemNo"));
        EXPECT_TRUE(l.isNull(u"CFInvNo"));
        EXPECT_TRUE(l.isNull(u"CFInvQty"));
    }
    // The listed bill and its lines are as they were.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo WHERE CFLaNo = ? AND CFInvQty = 7"), {listed}), 2);
    // The source still has both LaExported and LaHistory set.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNo = ? AND LaExported = 1 AND LaHistory = 1"), {listed}), 1);
}

TEST_P(BillControllerTest, CopyOfABillThatIsGoneLeavesNothingBehind)
{
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
    // Copying a number with no Lading row fails and leaves no bill open.
    ASSERT_FALSE(bills->copyBill(QStringLiteral("GONE")));
    EXPECT_FALSE(bills->isOpen());
    ASSERT_EQ(msgs.shown.size(), 1u);
    // The single message names the missing number.
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("GONE"))) << qPrintable(msgs.last());
    // Only B1 remains: the failed copy stored no new row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 1);
}

TEST_P(BillControllerTest, ChoosingPartiesCopiesTheirSettings)
{
    // B1 starts without a consignee, and its statement, instructions and LaPrepaid are set just
    // after.
    addBill(QStringLiteral("B1"), {});
    exec(QStringLiteral("UPDATE Lading SET LaOrHazmatStmt = ?, LaSpclInst = ?, LaPrepaid = 1 WHERE LaNo = ?"),
         {QStringLiteral("Bill statement"), QStringLiteral("Bill instructions"), QStringLiteral("B1")});
    open(QStringLiteral("B1"));

    // A consignee keeps the bill's statement but always replaces the instructions.
    ASSERT_TRUE(bills->chooseParty(BillParty::Consignee, QStringLiteral("ZED")));
    EXPECT_TRUE(bills->isChanged());
    EXPECT_EQ(bills->value(QStringLiteral("LaCoNo")).toString(), QStringLiteral("ZED"));
    EXPECT_EQ(bills->value(QStringLiteral("LaOrHazmatStmt")).toString(), QStringLiteral("Bill statement"));
    EXPECT_TRUE(bills->value(QStringLiteral("LaSpclInst")).toString().isEmpty());
    // The prepaid value and the two flags are the settings the fixture stores for consignee ZED,
    // copied over the bill's own.
    EXPECT_EQ(bills->value(QStringLiteral("LaPrepaid")).toInt(), 2);
    EXPECT_TRUE(db::variantToFlag(bills->value(QStringLiteral("LaCODPrepaid"))));
    EXPECT_TRUE(db::variantToFlag(bills->value(QStringLiteral("LaCoAcceptCheck"))));

    // An origin without a statement empties the bill's.
    bills->chooseParty(BillParty::Origin, QStringLiteral("WEST"));
    EXPECT_TRUE(bills->value(QStringLiteral("LaOrHazmatStmt")).toString().isEmpty());
    // Now the statement is empty, so the consignee's is taken.
    bills->chooseParty(BillParty::Consignee, QStringLiteral("ACME"));
    // With the bill's statement empty, the consignee's statement fills it; the instructions and
    // LaPrepaid are replaced as with ZED.
    EXPECT_EQ(bills->value(QStringLiteral("LaOrHazmatStmt")).toString(), QStringLiteral("Consignee statement"));
    EXPECT_EQ(bills->value(QStringLiteral("LaSpclInst")).toString(), QStringLiteral("Call before delivery"));
    EXPECT_EQ(bills->value(QStringLiteral("LaPrepaid")).toInt(), 0);

    // The carrier copies its SCAC, COD fee and NMFC flag from the fixture's RAIL row.
    bills->chooseParty(BillParty::Carrier, QStringLiteral("RAIL"));
    EXPECT_EQ(bills->value(QStringLiteral("LaCaSCAC")).toString(), QStringLiteral("RPRL"));
    EXPECT_EQ(db::variantToMoney(bills->value(QStringLiteral("LaCODFee"))), Money::fromRaw(125000));
    EXPECT_TRUE(db::variantToFlag(bills->value(QStringLiteral("LaCaNMFC"))));

    // The third party bill-to copies nothing; removing a party keeps what it copied.
    bills->chooseParty(BillParty::RemitTo, QStringLiteral("WEST"));
    // The bill-to number is set, and no other field is compared after it.
    EXPECT_EQ(bills->value(QStringLiteral("LaRemitToOrNo")).toString(), QStringLiteral("WEST"));
    EXPECT_TRUE(bills->removeParty(BillParty::Carrier));
    // Removing the carrier nulls LaCaNo and leaves the SCAC it copied.
    EXPECT_TRUE(bills->value(QStringLiteral("LaCaNo")).isNull());
    EXPECT_EQ(bills->value(QStringLiteral("LaCaSCAC")).toString(), QStringLiteral("RPRL"));

    // Loading reads the master row named by the bill's own number.
    EXPECT_TRUE(bills->loadHazmatFromOrigin());   // WEST has no statement
    EXPECT_TRUE(bills->value(QStringLiteral("LaOrHazmatStmt")).toString().isEmpty());
    // The consignee number is ACME, so its statement is loaded.
    EXPECT_TRUE(bills->loadHazmatFromConsignee());
    EXPECT_EQ(bills->value(QStringLiteral("LaOrHazmatStmt")).toString(), QStringLiteral("Consignee statement"));
    bills->removeParty(BillParty::Consignee);
    bills->eraseSpecialInstructions();
    // With no consignee there is nothing to load, so the call fails and the erased instructions
    // stay null.
    EXPECT_FALSE(bills->loadSpecialInstructionsFromConsignee());
    EXPECT_TRUE(bills->value(QStringLiteral("LaSpclInst")).isNull());

    // The save stores the copied SCAC and the removed consignee as NULL, with no message.
    ASSERT_EQ(bills->save(), Outcome::Saved);
    EXPECT_EQ(text(QStringLiteral("LaCaSCAC"), QStringLiteral("B1")), QStringLiteral("RPRL"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LaCoNo FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}).isNull());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(BillControllerTest, RenamedPartyNumbersAreReadAgainWithoutLosingEdits)
{
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"), QStringLiteral("HOME"));
    open(QStringLiteral("B1"));
    // An unsaved edit that must survive the re-read of the party numbers.
    bills->setText(QStringLiteral("LaCaTrailer"), QStringLiteral("T-7"));
    // A maintenance screen renames the consignee and its bills follow.
    exec(QStringLiteral("UPDATE Lading SET LaCoNo = ? WHERE LaCoNo = ?"), {QStringLiteral("ACME2"), QStringLiteral("ACME")});
    // Only the party numbers are read again; the rest of the buffer keeps its edits.
    ASSERT_TRUE(bills->reloadPartyNumbers());
    EXPECT_EQ(bills->value(QStringLiteral("LaCoNo")).toString(), QStringLiteral("ACME2"));
    EXPECT_EQ(bills->value(QStringLiteral("LaCaTrailer")).toString(), QStringLiteral("T-7"));
    // The trailer edit keeps the bill changed after the re-read.
    EXPECT_TRUE(bills->isChanged());
    // The rename was taken into the buffer, so the save finds no conflict and stores both values.
    EXPECT_EQ(bills->save(), Outcome::Saved);
    EXPECT_EQ(text(QStringLiteral("LaCoNo"), QStringLiteral("B1")), QStringLiteral("ACME2"));
    EXPECT_EQ(text(QStringLiteral("LaCaTrailer"), QStringLiteral("B1")), QStringLiteral("T-7"));
}

TEST(BillNumbers, SavedInstructionTakesTheFirstFreeNumber)
{
    struct Case {
        QList<int> stored;
        int next;
    };
    // The first free number is the smallest positive one not stored: {} gives 1, {1, 2, 4} gives
    // 3, {2, 3} gives 1 and {1, 3, 4, 9} gives 2.
    const Case cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 3, 4, 9}, 2}, {{1}, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(BillController::NextSavedInstructionNo(c.stored), c.next);
}

TEST_P(BillControllerTest, SavedInstructionsAreAddedUsedAndDeleted)
{
    // Numbers 1, 2 and 4 are stored, so 3 is the first gap.
    for (int n : {1, 2, 4})
        exec(QStringLiteral("INSERT INTO SpclInst (SINo, SIText) VALUES (?, ?)"), {n, QStringLiteral("saved %1").arg(n)});
    addBill(QStringLiteral("B1"), QStringLiteral("ACME"));
    open(QStringLiteral("B1"));
    bills->setText(QStringLiteral("LaSpclInst"), QStringLiteral("Use the north gate"));
    // The buffer's instructions are stored under the first free number, 3.
    EXPECT_EQ(bills->addSavedInstruction(), 3);
    // With 1 to 4 taken, the next free number is 5.
    EXPECT_EQ(bills->addSavedInstruction(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SIText FROM SpclInst WHERE SINo = 3")).toString(), QStringLiteral("Use the north gate"));

    // The stored text of number 4 replaces the buffer's instructions.
    ASSERT_TRUE(bills->useSavedInstruction(4));
    EXPECT_EQ(bills->value(QStringLiteral("LaSpclInst")).toString(), QStringLiteral("saved 4"));
    // A number with no stored row is refused.
    EXPECT_FALSE(bills->useSavedInstruction(77));

    msgs.answer(MsgAnswer::No);
    // No to the question deletes nothing and returns false.
    EXPECT_FALSE(bills->deleteSavedInstruction(2));
    msgs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(bills->deleteSavedInstruction(2));
    // The question is asked on each delete, with the same text both times.
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Delete #2. Are You Sure?"), QStringLiteral("Delete #2. Are You Sure?")}));
    // Five rows were stored (1 to 5) and number 2 is gone, leaving four.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SpclInst")), 4);
    // The freed number 2 is the first gap again and is reused.
    EXPECT_EQ(bills->addSavedInstruction(), 2);
}

TEST_P(BillControllerTest, DeleteKeepsABillThatFailsWithItsLinesAndNamesIt)
{
    // Each bill gets two order lines and two car lines, as the counts at the end expect.
    for (const char* no : {"A1", "B2", "C3"})
        addBill(QString::fromLatin1(no), QStringLiteral("ACME"), {}, {}, false, 2, 2);
    // A trigger on each backend makes deleting B2 fail with the text "bill B2 is protected", while
    // the other bills delete normally.
    if (backend() == db::Backend::SQLite) {
        exec(QStringLiteral("CREATE TRIGGER keep_b2 BEFORE DELETE ON Lading WHEN OLD.LaNo = 'B2' "
                            "BEGIN SELECT RAISE(ABORT, 'bill B2 is protected'); END"));
    } else {
        exec(QStringLiteral("CREATE FUNCTION keep_b2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF OLD.LaNo = 'B2' THEN RAISE EXCEPTION 'bill B2 is protected'; END IF; RETURN OLD; END $$"));
        exec(QStringLiteral("CREATE TRIGGER keep_b2 BEFORE DELETE ON Lading FOR EACH ROW EXECUTE FUNCTION keep_b2()"));
    }
    // One bill: its own question; No deletes nothing.
    msgs.answer(MsgAnswer::No);
    // A single bill gets its own question naming it; No returns unconfirmed and keeps all three
    // rows.
    EXPECT_FALSE(bills->deleteBills({QStringLiteral("A1")}).confirmed);
    EXPECT_EQ(msgs.last(), QStringLiteral("Delete \"A1\". Are You Sure?"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 3);

    msgs.clear();
    // Several bills share one question; the failure of B2 does not stop A1 and C3 from being
    // deleted.
    const auto r = bills->deleteBills({QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
    EXPECT_TRUE(r.confirmed);
    // Deleted and failed numbers are both listed in selection order.
    EXPECT_EQ(r.done, (QStringList{QStringLiteral("A1"), QStringLiteral("C3")}));
    EXPECT_EQ(r.failed, QStringList{QStringLiteral("B2")});
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Delete multiple records. Are you sure?"));
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    // The error message names only the failed bill and carries the database's reason, taken from
    // the trigger.
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.shown[1].text.contains(QStringLiteral("\"B2\""))) << qPrintable(msgs.shown[1].text);
    EXPECT_FALSE(msgs.shown[1].text.contains(QStringLiteral("A1")));
    EXPECT_TRUE(msgs.shown[1].text.contains(QStringLiteral("protected"))) << qPrintable(msgs.shown[1].text);

    // B2 keeps its row and both kinds of lines, and the line totals equal B2's, so the lines of A1
    // and C3 were deleted with their bills.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LaNo FROM Lading")).toString(), QStringLiteral("B2"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo WHERE CILaNo = 'B2'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo WHERE CFLaNo = 'B2'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo")), 2);
}

TEST_P(BillControllerTest, MoveToHistoryAsksAndNamesBillsThatAreGone)
{
    addBill(QStringLiteral("A1"), QStringLiteral("ACME"));
    addBill(QStringLiteral("B2"), QStringLiteral("ACME"));
    msgs.answer(MsgAnswer::Cancel);
    // Cancel leaves every bill out of history.
    EXPECT_FALSE(bills->moveToHistory({QStringLiteral("A1")}).confirmed);
    EXPECT_EQ(msgs.shown.back().kind, MsgKind::Warning);
    EXPECT_EQ(msgs.last(), QStringLiteral("Move selected bill(s) to history. Are you sure?"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaHistory = 1")), 0);

    msgs.clear();
    // A1 is moved; GONE has no row and is reported as failed.
    const auto r = bills->moveToHistory({QStringLiteral("A1"), QStringLiteral("GONE")});
    EXPECT_EQ(r.done, QStringList{QStringLiteral("A1")});
    EXPECT_EQ(r.failed, QStringList{QStringLiteral("GONE")});
    // Two messages: the question and then the one naming the missing bill.
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("\"GONE\""))) << qPrintable(msgs.last());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaHistory = 1")), 1);
}

TEST_P(BillControllerTest, RecentBillsAreCaptionedAndAClickOnAGoneBillSaysSo)
{
    addBill(QStringLiteral("00614141000000017"), QStringLiteral("ACME"));
    addBill(QStringLiteral("00614141000000024"), {});
    addBill(QStringLiteral("00614141000000031"), QStringLiteral("NOSUCH"));
    // The first slot names a bill with no row, so it gets no item.
    session.rec.RecentBOLs[0] = QStringLiteral("00614141000000099");   // deleted long ago
    session.rec.RecentBOLs[1] = QStringLiteral("00614141000000017");
    session.rec.RecentBOLs[2] = QStringLiteral("00614141000000024");
    session.rec.RecentBOLs[3] = QStringLiteral("00614141000000031");
    // Items are built only for bills that exist, and each keeps its slot in RecentBOLs as its
    // index.
    const auto items = bills->recentItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].index, 1);
    // A bill whose consignee exists is captioned with its number, two spaces and the consignee's
    // name; no consignee, or an unknown one like NOSUCH, leaves the number alone.
    EXPECT_EQ(items[0].caption, QStringLiteral("00614141000000017  Acme Supply"));
    EXPECT_EQ(items[1].caption, QStringLiteral("00614141000000024"));
    EXPECT_EQ(items[2].caption, QStringLiteral("00614141000000031"));

    // A click while the open bill has changes asks first; Cancel stays, No drops the changes.
    open(QStringLiteral("00614141000000024"));
    // The open bill's unsaved edit makes openRecent ask before switching.
    bills->setText(QStringLiteral("LaCaTrailer"), QStringLiteral("T1"));
    msgs.answer(MsgAnswer::Cancel);
    // Cancel keeps the current bill open with its edit.
    EXPECT_EQ(bills->openRecent(QStringLiteral("00614141000000017")), BillController::RecentOutcome::Cancelled);
    EXPECT_EQ(bills->billNo(), QStringLiteral("00614141000000024"));
    EXPECT_TRUE(bills->isChanged());
    msgs.answer(MsgAnswer::No);
    // No drops the edit and opens the chosen bill.
    EXPECT_EQ(bills->openRecent(QStringLiteral("00614141000000017")), BillController::RecentOutcome::Opened);
    EXPECT_EQ(bills->billNo(), QStringLiteral("00614141000000017"));
    EXPECT_FALSE(bills->isChanged());
    // The dropped trailer edit was never stored.
    EXPECT_TRUE(text(QStringLiteral("LaCaTrailer"), QStringLiteral("00614141000000024")).isEmpty());
    // The bill just opened moves to the front of the recent list.
    EXPECT_EQ(session.rec.RecentBOLs[0].str(), QStringLiteral("00614141000000017"));

    // A bill deleted meanwhile: no bill stays open, and the user is told.
    exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {QStringLiteral("00614141000000031")});
    msgs.clear();
    // Opening a recent bill that was deleted meanwhile reports Missing, leaves no bill open and
    // shows one message naming it.
    EXPECT_EQ(bills->openRecent(QStringLiteral("00614141000000031")), BillController::RecentOutcome::Missing);
    EXPECT_FALSE(bills->isOpen());
    EXPECT_FALSE(session.billOpen);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("The bill \"00614141000000031\" no longer exists.")});
}

TEST_P(BillControllerTest, BillsLetterLimitsTheCommands)
{
    addBill(QStringLiteral("A1"), QStringLiteral("ACME"));
    // With Bill rights 'V', creating, copying and deleting are refused without a message, while
    // opening, saving and moving to history are still allowed.
    session.rec.Rights.Bill = 'V';
    EXPECT_FALSE(bills->newBill());
    EXPECT_FALSE(bills->copyBill(QStringLiteral("A1")));
    EXPECT_FALSE(bills->deleteBills({QStringLiteral("A1")}).confirmed);
    EXPECT_TRUE(msgs.shown.empty());
    ASSERT_TRUE(bills->openBill(QStringLiteral("A1")));
    // Setting LaShipped and saving is allowed under 'V'.
    bills->setValue(QStringLiteral("LaShipped"), true);
    EXPECT_EQ(bills->save(), Outcome::Saved);
    bills->discard();
    EXPECT_TRUE(bills->moveToHistory({QStringLiteral("A1")}).confirmed);

    // With 'S', opening, opening a recent bill and moving to history are all refused, again
    // silently.
    session.rec.Rights.Bill = 'S';
    msgs.clear();
    EXPECT_FALSE(bills->openBill(QStringLiteral("A1")));
    EXPECT_EQ(bills->openRecent(QStringLiteral("A1")), BillController::RecentOutcome::NotAllowed);
    EXPECT_FALSE(bills->moveToHistory({QStringLiteral("A1")}).confirmed);
    EXPECT_TRUE(msgs.shown.empty());
    // No command under either letter removed the bill.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 1);
}

// Instantiates every TEST_P above for the SQLite and the other backend.
HV_BOTH_BACKENDS(BillControllerTest);

} // namespace
