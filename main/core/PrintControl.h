#pragma once
// The print control window's decisions, without any window: the pages of the current print
// run, the copies, the order in which pages are printed, the three recipients and the e-mail
// command. The window (TFormPrint) renders this state and forwards its commands.
#include "BolMail.h"
#include "BolPrint.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace hv::mainprog {

// ---- Copies -------------------------------------------------------------------------------------

inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 9999;

// The spinner: up adds 1 below 9999, down subtracts 1 above 1.
int CopiesUp(int copies);
int CopiesDown(int copies);
// A typed value: 1 to 9999 (blanks around it are ignored); nothing for anything else (empty,
// 0, letters, signs).
std::optional<int> ParseCopies(const QString& text);
inline constexpr const char* kCopiesRefused = "Copies to print must be a number from 1 to 9999.";

// ---- Print order -------------------------------------------------------------------------------

// The pages (0-based) that print, in order: `all` prints every page once per copy, collated
// (0, 1, 2, 0, 1, 2); otherwise the selected page `copies` times. Empty when there is no page or
// no valid selection.
QList<int> PrintOrder(int pageCount, int selected, int copies, bool all);

// ---- Recipients -------------------------------------------------------------------------------

enum class RecipientKind { Consignee = 0, Carrier = 1, Origin = 2 };

struct PrintRecipient {
    RecipientKind kind = RecipientKind::Consignee;
    QString number;       // the bill's LaCoNo, LaCaNo or LaOrNo
    bool found = false;   // the master row exists
    QString name;
    QString email;
    // What the two labels show.
    QString nameLabel;
    QString emailLabel;
    // The box can be ticked: the bill names the party, its row exists, it has an address.
    bool enabled = false;
};

// "No Consignee Assigned", "No Carrier Assigned", "No Origin Assigned".
QString NotAssignedText(RecipientKind kind);
inline constexpr const char* kNoEmailAddress = "(No e-mail address specified.)";

// Reads the name and e-mail address of the party from its master row (Cons, Carriers,
// Origins). An empty number: not assigned. A number whose row is gone shows the number and no
// address. Database failures leave the box disabled and are answered in `error`.
PrintRecipient ReadRecipient(db::Connection& conn, RecipientKind kind, const QString& number, QString* error = nullptr);

// The e-mail body of a new print window: the defaults' DefPrintEMailBody (empty when none).
QString ReadDefaultMailBody(db::Connection& conn);

// ---- The print run -------------------------------------------------------------------------

// The pages of one print run and their PDF files (made by the first e-mail of the run and
// reused by later ones).
class PrintControl {
public:
    PrintControl() = default;
    ~PrintControl();
    PrintControl(const PrintControl&) = delete;
    PrintControl& operator=(const PrintControl&) = delete;

    // A new run: the page lists are replaced, the PDF list starts empty (earlier PDF files are
    // deleted).
    void setPages(const QString& laNo, const std::vector<BolPrintPage>& pages);
    // The run is over: the PDF files are deleted and the lists emptied. The page tables belong to
    // the print command, which drops them.
    void endRun();

    const QString& billNo() const { return laNo_; }
    const std::vector<BolPrintPage>& pages() const { return pages_; }
    QStringList captions() const;
    QStringList tables() const;
    const QStringList& pdfFiles() const { return pdfFiles_; }

    // ---- recipients and the e-mail command -------------------------------------------------
    void setRecipients(const std::array<PrintRecipient, 3>& recipients) { recipients_ = recipients; }
    const std::array<PrintRecipient, 3>& recipients() const { return recipients_; }

    struct EmailRequest {
        std::array<bool, 3> ticked{};   // consignee, carrier, origin as the boxes show
        QString subject;
        QString bodyField;
    };
    struct EmailEnv {
        db::Connection& pathConn;     // the "$SYS" rows
        QString pdfFolder;            // where the PDF files go (the per-user work folder)
        BolPdfExporter exportPdf;     // lays out and writes one page
        BolMailHooks hooks;
    };
    enum class EmailOutcome { NoRecipient, SettingsMissing, Invalid, PdfFailed, NoConnection, NotSent, Sent };

    // The e-mail command: a ticked and enabled box, the settings in order, the input checked,
    // the PDF files of the run (made once), then one message per recipient in the order
    // consignee, carrier, origin. Every failure is told through the message service and the
    // status is cleared; success leaves the status "E-mail(s) sent.".
    EmailOutcome email(const EmailRequest& request, EmailEnv& env);
    // The recipients the command would send to (ticked and enabled), in order.
    std::vector<BolMailRecipient> chosenRecipients(const std::array<bool, 3>& ticked) const;

private:
    QString laNo_;
    std::vector<BolPrintPage> pages_;
    QStringList pdfFiles_;
    std::array<PrintRecipient, 3> recipients_{};
};

} // namespace hv::mainprog
