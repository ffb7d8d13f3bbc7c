#pragma once
// The open bill and the commands of the bill list and the bill pages, without any window.
//
// The open bill is an edit buffer (hv::RowDraft) of its Lading row: opening or making a bill
// takes a snapshot, edits change only the buffer, and saving writes the changed columns in one
// short transaction that checks that the row still exists and that none of those columns was
// changed meanwhile. Nothing is held open in the database while a bill is open, so lines,
// look-up lists, print tables, modules and other workstations write without waiting. The
// buffer is read and saved on the session's bill connection; every other statement runs on the
// main connection, the recent-bill captions on the second.
//
// Questions and messages go through the message service (hv::ask, hv::showError, ...).
#include "MainSession.h"
#include "RowDraft.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace hv::mainprog {

// The parties a bill names, each chosen from a look-up list.
enum class BillParty { Origin, Consignee, Carrier, RemitTo };

class BillController {
public:
    enum class SaveOutcome { Saved, NothingToSave, RowGone, Conflict, Failed };
    enum class CloseOutcome { Closed, Cancelled };
    enum class RecentOutcome { Opened, Cancelled, Missing, NotAllowed };

    struct BatchResult {
        bool confirmed = false;       // the user answered Yes
        QStringList done;             // bills deleted or moved
        QStringList failed;           // bills that could not be, named in the message shown
    };

    struct RecentItem {
        int index = 0;                // 0 to 9: the entry of SystemRecord.RecentBOLs
        QString number;
        QString caption;              // the number padded to 17, two blanks and the consignee's name
    };

    explicit BillController(MainSession& session);

    MainSession& session() { return s_; }

    // ---- the open bill -----------------------------------------------------------------------
    bool isOpen() const { return draft_.isOpen(); }
    QString billNo() const;
    // The changed marker: set by every edit, cleared by a save that stored (or had nothing to
    // store), by opening, making and closing a bill.
    bool isChanged() const { return isOpen() && changed_; }
    const RowDraft& draft() const { return draft_; }
    QVariant value(const QString& column) const { return draft_.value(column); }
    // Highest line numbers of the open bill (0 when it has none).
    int lastCISubNo() const { return lastCISubNo_; }
    int lastCFSubNo() const { return lastCFSubNo_; }
    // Reads the two highest line numbers again (the line pages call it after a line command).
    void refreshLineNumbers();

    // Changes a field of the open bill and sets the changed marker. False when no bill is open
    // (or the stored table lacks the column); a column Lading's description does not hold throws
    // db::UnknownColumn in every build type.
    bool setValue(const QString& column, const QVariant& value);
    // Text fields: the empty text is stored as NULL (unless the stored value is an empty text).
    bool setText(const QString& column, const QString& text);
    void markChanged();

    // ---- new, copy, open, save, close ----------------------------------------------------------
    // Numbers and inserts a new bill with its defaults and opens it. False (the user was told
    // why) when it could not be made; the previous bill is closed either way.
    bool newBill();
    // A new bill with every column of the listed bill but its number, date (today), history,
    // exported flag and export date, and with its order and carrier lines (carrier lines without
    // their inventory link); the row and its lines are copied in one transaction.
    bool copyBill(const QString& listedNo);
    // Opens the bill. False when it does not exist (nothing is said) or cannot be read (the
    // error is shown).
    bool openBill(const QString& billNo);
    // Writes the changed columns. Saved and NothingToSave clear the changed marker; otherwise
    // the user has been told why, nothing was written, and the bill stays changed.
    SaveOutcome save();
    // With unsaved changes asks "Save your changes?" (Yes, No, Cancel): Cancel, or Yes with a
    // save that failed, keeps the bill open and changed.
    CloseOutcome close();
    // Drops the open bill and its unsaved changes without a question.
    void discard();
    // A recent-bill item: asks about unsaved changes like close, then opens the bill; a bill
    // that no longer exists leaves no bill open and is told.
    RecentOutcome openRecent(const QString& billNo);

    // ---- parties and their copies ----------------------------------------------------------------
    // The user chose a party (empty: none): stores its number and copies from its master row:
    // the origin's statement; the consignee's COD terms, freight terms, check acceptance,
    // statement (only into an empty one) and special instructions; the carrier's COD fee, SCAC
    // and NMFC flag. The third party bill-to copies nothing. False when no bill is open or a
    // value could not be stored in the edit buffer.
    bool chooseParty(BillParty party, const QString& number);
    // Empties the party's number; what was copied from it stays.
    bool removeParty(BillParty party);
    static QString partyColumn(BillParty party);
    // Reads the bill's origin, consignee, carrier and third party numbers again (a maintenance
    // screen may have renamed one), keeping the user's edits of the other fields.
    bool reloadPartyNumbers();

    // ---- statement and instructions ------------------------------------------------------------
    bool eraseHazmatStatement();
    bool eraseSpecialInstructions();
    // Load from the master row named by the bill's consignee (origin) number; false, and nothing
    // changes, when the bill names none or the row does not exist.
    bool loadHazmatFromConsignee();
    bool loadHazmatFromOrigin();
    bool loadSpecialInstructionsFromConsignee();
    bool setCODEnabled(bool enabled);

    // ---- saved special instructions --------------------------------------------------------------
    // The first free number of ascending numbers: the k-th number (from 1) is expected to be k;
    // the first k whose number is greater is taken, else the count plus one.
    static int NextSavedInstructionNo(const QList<int>& ascending);
    // Stores the bill's special instructions (as they stand in the edit buffer) under the next
    // number, found inside the insert's transaction. The new number, or 0 when it failed (the
    // error is shown). The window saves the bill first, as its save button does.
    int addSavedInstruction();
    // The bill's special instructions := the saved text of that number.
    bool useSavedInstruction(int number);
    // Asks 'Delete #<number>. Are You Sure?' and deletes it on Yes.
    bool deleteSavedInstruction(int number);

    // ---- bill list commands -------------------------------------------------------------------
    // Asks (one bill: 'Delete "<number>". Are You Sure?', several: "Delete multiple records. Are
    // you sure?"), then deletes each bill with its order and carrier lines in one transaction of
    // its own. Bills that could not be deleted are named in a message.
    BatchResult deleteBills(const QStringList& numbers);
    // Asks "Move selected bill(s) to history. Are you sure?", then sets each bill's history flag.
    BatchResult moveToHistory(const QStringList& numbers);

    // ---- recent bills -------------------------------------------------------------------------
    // The entries of SystemRecord.RecentBOLs whose bills exist, with their menu captions.
    QList<RecentItem> recentItems();

    // Whether the user's bills letter allows a command: making, copying and deleting bills need
    // 'E'; opening, saving and moving to history need 'E' or 'V'.
    bool mayCreate() const { return s_.rec.Rights.Bill == 'E'; }
    bool mayOpen() const { return s_.rec.Rights.Bill == 'E' || s_.rec.Rights.Bill == 'V'; }

private:
    bool openDraft(const QString& billNo);
    void openLines();
    void afterOpened();
    bool setMasterValue(const QString& column, const QString& table, const QString& keyColumn, const QString& key,
                        const QString& masterColumn);
    std::optional<db::Rows> masterRow(const QString& table, const QString& keyColumn, const QString& key,
                                      const QStringList& columns);
    bool copyRowAndLines(const QString& fromNo, const QString& toNo, QString& error);

    MainSession& s_;
    RowDraft draft_;
    bool changed_ = false;
    int lastCISubNo_ = 0;
    int lastCFSubNo_ = 0;
};

} // namespace hv::mainprog
