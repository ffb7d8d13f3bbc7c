/*
 * Holds the logic behind the print-and-send window: stepping and parsing the copy count, the page
 * order to print, reading each recipient with its e-mail, the default mail body, and PrintControl.
 * PrintControl holds the pages of one bill-of-lading run and the PDF files made from them.
 * setPages starts a run, and endRun and the destructor delete that run's PDFs. email checks
 * recipients and mail settings first, makes the PDFs at most once per run, reuses them on later
 * sends, and then sends.
 */
#include "PrintControl.h"

#include "Messages.h"

#include <QRegularExpression>

namespace hv::mainprog {

// The result always stays in kMinCopies..kMaxCopies: at the maximum it stays there, and a count
// below the minimum jumps to the minimum.
int CopiesUp(int copies) { return copies < kMaxCopies ? std::max(copies + 1, kMinCopies) : kMaxCopies; }

int CopiesDown(int copies) { return copies > kMinCopies ? std::min(copies - 1, kMaxCopies) : kMinCopies; }

std::optional<int> ParseCopies(const QString& text)
{
    // One to four digits after trimming, so signs, inner spaces and longer numbers are refused
    // before toInt; the range is checked next.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int n = t.toInt();
    if (n < kMinCopies || n > kMaxCopies)
        return std::nullopt;
    return n;
}

QList<int> PrintOrder(int pageCount, int selected, int copies, bool all)
{
    QList<int> order;
    // Bad input gives an empty order. `selected` must be a valid page even when every page is
    // printed.
    if (pageCount <= 0 || selected < 0 || selected >= pageCount || copies < 1)
        return order;
    // With 3 pages, all pages and 2 copies, the order is 0,1,2,0,1,2; with one page, `selected` is
    // repeated `copies` times.
    for (int c = 0; c < copies; ++c) {
        if (all)
            for (int p = 0; p < pageCount; ++p)
                order << p;
        else
            order << selected;
    }
    return order;
}

QString NotAssignedText(RecipientKind kind)
{
    switch (kind) {
    case RecipientKind::Consignee:
        return QStringLiteral("No Consignee Assigned");
    case RecipientKind::Carrier:
        return QStringLiteral("No Carrier Assigned");
    case RecipientKind::Origin:
        break;
    }
    // Origin and any value outside the enum get the origin text.
    return QStringLiteral("No Origin Assigned");
}

PrintRecipient ReadRecipient(db::Connection& conn, RecipientKind kind, const QString& number, QString* error)
{
    PrintRecipient r;
    r.kind = kind;
    r.number = number.trimmed();
    if (r.number.isEmpty()) {
        r.nameLabel = NotAssignedText(kind);
        return r;
    }
    // Table and column names come from this fixed list only.
    static const char* const sql[] = {
        "SELECT CoName, CoEMail FROM Cons WHERE CoNo = ?",
        "SELECT CaName, CaEMail FROM Carriers WHERE CaNo = ?",
        "SELECT OrName, OrEMail FROM Origins WHERE OrNo = ?",
    };
    const auto rows = conn.query(QLatin1String(sql[static_cast<int>(kind)]), {r.number});
    // On a database error, the number stands in as the name, and `found` and `email` stay unset.
    if (!rows) {
        if (error)
            *error = conn.lastError();
        r.nameLabel = r.number;
        r.emailLabel = QLatin1String(kNoEmailAddress);
        return r;
    }
    if (rows->empty()) {
        // The bill names a party that has been deleted: nothing to send to.
        r.nameLabel = r.number;
        r.emailLabel = QLatin1String(kNoEmailAddress);
        return r;
    }
    r.found = true;
    // The columns are read by position because each table names them differently.
    r.name = rows->first().text(rows->columns().at(0));
    r.email = rows->first().text(rows->columns().at(1)).trimmed();
    r.nameLabel = r.name;
    r.emailLabel = r.email.isEmpty() ? QString::fromLatin1(kNoEmailAddress) : r.email;
    // Only a recipient with an e-mail address is enabled, and chosenRecipients skips any that are
    // not.
    r.enabled = !r.email.isEmpty();
    return r;
}

QString ReadDefaultMailBody(db::Connection& conn)
{
    const auto rows = conn.query(QStringLiteral("SELECT DefPrintEMailBody FROM Defaults"));
    // A failed query and a missing Defaults row both give an empty body; only the first row is
    // used.
    if (!rows || rows->empty())
        return {};
    return rows->first().text(u"DefPrintEMailBody");
}

// ---- PrintControl -----------------------------------------------------------------------------

PrintControl::~PrintControl() { DeleteFiles(pdfFiles_); }

void PrintControl::setPages(const QString& laNo, const std::vector<BolPrintPage>& pages)
{
    // Ending the previous run first deletes its PDFs, so the next email remakes them from the new
    // pages.
    endRun();
    laNo_ = laNo;
    pages_ = pages;
}

void PrintControl::endRun()
{
    DeleteFiles(pdfFiles_);
    pdfFiles_.clear();
    pages_.clear();
    laNo_.clear();
}

QStringList PrintControl::captions() const
{
    QStringList list;
    for (const BolPrintPage& p : pages_)
        list << p.caption;
    return list;
}

QStringList PrintControl::tables() const
{
    QStringList list;
    for (const BolPrintPage& p : pages_)
        list << p.table;
    return list;
}

// `ticked` is matched to recipients_ by index; a ticked recipient without an address is left out.
std::vector<BolMailRecipient> PrintControl::chosenRecipients(const std::array<bool, 3>& ticked) const
{
    std::vector<BolMailRecipient> list;
    for (size_t i = 0; i < recipients_.size(); ++i)
        if (ticked[i] && recipients_[i].enabled)
            list.push_back({recipients_[i].email, recipients_[i].name});
    return list;
}

PrintControl::EmailOutcome PrintControl::email(const EmailRequest& request, EmailEnv& env)
{
    const auto status = [&](const QString& text) {
        if (env.hooks.status)
            env.hooks.status(text);
    };
    const std::vector<BolMailRecipient> recipients = chosenRecipients(request.ticked);
    if (recipients.empty()) {
        showError(QLatin1String(kMailNoRecipient));
        return EmailOutcome::NoRecipient;
    }

    status(QLatin1String(kMailStatusSettings));
    QString message;
    const auto settings = ReadBolMailSettings(env.pathConn, &message);
    if (!settings) {
        showError(message);
        status({});
        return EmailOutcome::SettingsMissing;
    }
    // Everything that goes into a header is checked before any file is made or anything sent:
    // line breaks are refused, addresses must be addresses.
    QString problem = mail::checkSettings(*settings);
    // The check stops at the first problem found, so only that one is shown.
    for (size_t i = 0; problem.isEmpty() && i < recipients.size(); ++i)
        problem = mail::checkMessage({recipients[i].address, recipients[i].name, request.subject, {}, {}});
    if (!problem.isEmpty()) {
        showError(problem);
        status({});
        return EmailOutcome::Invalid;
    }

    // The PDFs are made once per run; later sends reuse the files until setPages or endRun deletes
    // them.
    if (pdfFiles_.isEmpty()) {
        status(QLatin1String(kMailStatusPdf));
        QString err;
        if (env.hooks.busy)
            env.hooks.busy(true);
        const bool made = MakeBolPdfFiles(pages_, laNo_, env.pdfFolder, env.exportPdf, pdfFiles_, &err);
        if (env.hooks.busy)
            env.hooks.busy(false);
        if (!made) {
            showError(QLatin1String(kMailPdfFailed) + QStringLiteral("\n\n") + err);
            status({});
            return EmailOutcome::PdfFailed;
        }
    }

    status(QLatin1String(kMailStatusSending));
    const BolMailOutcome sent =
        SendBolMails(*settings, recipients, request.subject, BolMailBody(request.bodyField), pdfFiles_, env.hooks);
    // NotSent, and any value not listed here, ends as NotSent with the status cleared.
    switch (sent) {
    case BolMailOutcome::Sent:
        status(QLatin1String(kMailStatusDone));
        return EmailOutcome::Sent;
    case BolMailOutcome::Invalid:
        status({});
        return EmailOutcome::Invalid;
    case BolMailOutcome::NoConnection:
        status({});
        return EmailOutcome::NoConnection;
    case BolMailOutcome::NotSent:
        break;
    }
    status({});
    return EmailOutcome::NotSent;
}

} // namespace hv::mainprog
