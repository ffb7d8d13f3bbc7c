/*
 * Views, prints and e-mails the bill-of-lading pages of one bill. PrintControl (control_) holds
 * the pages; setPages loads them and syncLists mirrors its captions, tables and PDF names into the
 * lists. ShowPrintForm arms the dialog with the bill's access callbacks, and the next showEvent
 * runs FormActivate once to read the three recipients and set which controls work. The copy count
 * lives in the bill, read and written through PrintBillAccess, and the field only mirrors it.
 * While mail is sent, sending_ disables almost everything and refuses to close; PrintWindowOf
 * keeps one dialog per main window.
 */
#include "TFormPrint.h"

#include "HelpService.h"
#include "Messages.h"
#include "PathRows.h"
#include "PrinterChoice.h"
#include "RightsMap.h"
#include "RunReportForm.h"
#include "TFormLading.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

namespace {

constexpr int kHelpTopic = 100;
// The data set name passed to every report run.
const QString kDataSet = QStringLiteral("frxDBBOL");

QLabel* fixedText(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}

// Plain-text format shows a name or address containing '<' or '&' as typed, never as rich text.
QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(200);
    return l;
}

QPushButton* button(const char* name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    ui::setHint(b, hint);
    return b;
}

} // namespace

// The mail body is read once here, so a reused dialog keeps what the user typed; PDFs go to the
// documents folder.
TFormPrint::TFormPrint(MainSession& session, QWidget* parent) : QDialog(parent), s_(session)
{
    setObjectName(QStringLiteral("FormPrint"));
    setWindowTitle(QStringLiteral("Halvern Print Control"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildUi();
    // Filled once, when the window is made; later prints keep what the user typed.
    MmoPrintEMailBody->setPlainText(ReadDefaultMailBody(s_.main));
    pdf_.folder = DocumentsFolder();
}

TFormPrint::~TFormPrint() = default;

void TFormPrint::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    Exit1 = file->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    // Exit goes through the reject override, so it commits a typed copy count and is refused
    // during a send.
    connect(Exit1, &QAction::triggered, this, &TFormPrint::reject);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    Help1 = help->addAction(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    // Adding the action to the dialog itself keeps F1 working wherever the focus is in the dialog.
    addAction(Help1);
    connect(Help1, &QAction::triggered, this, &TFormPrint::Help1Click);
    outer->setMenuBar(menuBar);

    // Tool row: close and help.
    auto* tools = new QHBoxLayout;
    BtnClose = new QToolButton(this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BtnClose->setText(QStringLiteral("Close"));
    BtnClose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui::setHint(BtnClose, QStringLiteral("Close and return"));
    connect(BtnClose, &QToolButton::clicked, this, &TFormPrint::reject);
    BtnHelp = new QToolButton(this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    BtnHelp->setText(QStringLiteral("Help"));
    BtnHelp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui::setHint(BtnHelp, QStringLiteral("Help"));
    connect(BtnHelp, &QToolButton::clicked, this, &TFormPrint::Help1Click);
    tools->addWidget(BtnClose);
    tools->addWidget(BtnHelp);
    tools->addStretch(1);
    outer->addLayout(tools);

    auto* intro = fixedText(
        QStringLiteral("BOL Print File(s) have been created. Use this screen for viewing, printing, and e-mailing."), this);
    QFont f = intro->font();
    f.setBold(true);
    intro->setFont(f);
    outer->addWidget(intro);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // ---- left: the pages, view and print ----------------------------------------------------
    auto* printBox = new QGroupBox(this);
    printBox->setObjectName(QStringLiteral("GBPrint"));
    auto* left = new QVBoxLayout(printBox);
    left->addWidget(fixedText(QStringLiteral("BOL Print Files"), printBox, false));
    LBPrintFiles = new QListWidget(printBox);
    LBPrintFiles->setObjectName(QStringLiteral("LBPrintFiles"));
    LBPrintFiles->setMinimumWidth(260);
    left->addWidget(LBPrintFiles, 1);
    // The two hidden lists mirror control_'s work tables and PDF file names, in page order.
    LBPrintFileNames = new QListWidget(printBox);
    LBPrintFileNames->setObjectName(QStringLiteral("LBPrintFileNames"));
    LBPrintFileNames->hide();
    LBPDFFileNames = new QListWidget(printBox);
    LBPDFFileNames->setObjectName(QStringLiteral("LBPDFFileNames"));
    LBPDFFileNames->hide();

    auto* buttons = new QHBoxLayout;
    BtnView = button("BtnView", QStringLiteral("View"), QStringLiteral("View the document"), printBox);
    BtnPrint = button("BtnPrint", QStringLiteral("Print"), QStringLiteral("Print the document"), printBox);
    BtnPrintAll = button("BtnPrintAll", QStringLiteral("Print All"), QStringLiteral("Print all pages"), printBox);
    buttons->addWidget(BtnView);
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnPrintAll);
    buttons->addStretch(1);
    left->addLayout(buttons);

    auto* copiesRow = new QHBoxLayout;
    QLabel* copiesCaption = fixedText(QStringLiteral("Copies to print:"), printBox, false);
    copiesRow->addWidget(copiesCaption);
    EFLaCopies = new QLineEdit(printBox);
    copiesCaption->setBuddy(EFLaCopies);
    EFLaCopies->setObjectName(QStringLiteral("EFLaCopies"));
    EFLaCopies->setMaxLength(4);
    // The validator only allows up to four digits, the empty text included; whether the number is
    // in range is left to ParseCopies when it is committed.
    EFLaCopies->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), EFLaCopies));
    EFLaCopies->setAlignment(Qt::AlignRight);
    // Wide enough for five digits plus room for the frame.
    EFLaCopies->setFixedWidth(EFLaCopies->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 16);
    copiesRow->addWidget(EFLaCopies);
    // A plain container whose two arrow buttons act as a spin box; it is enabled together with the
    // field.
    SpnLaCopies = new QWidget(printBox);
    SpnLaCopies->setObjectName(QStringLiteral("SpnLaCopies"));
    auto* spin = new QVBoxLayout(SpnLaCopies);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    auto* up = new QToolButton(SpnLaCopies);
    up->setObjectName(QStringLiteral("SpnLaCopiesUp"));
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(18, 12);
    auto* down = new QToolButton(SpnLaCopies);
    down->setObjectName(QStringLiteral("SpnLaCopiesDown"));
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(18, 12);
    spin->addWidget(up);
    spin->addWidget(down);
    copiesRow->addWidget(SpnLaCopies);
    copiesRow->addStretch(1);
    left->addLayout(copiesRow);
    left->addWidget(fixedText(
        QStringLiteral("(For \"Print All\" with multiple copies, the output will automatically be collated.)"), printBox));
    body->addWidget(printBox, 2);

    // ---- right: e-mail ----------------------------------------------------------------------
    auto* mailBox = new QGroupBox(QStringLiteral("E-mail BOL and Supplemmentary Pages"), this);
    mailBox->setObjectName(QStringLiteral("GBEMail"));
    auto* right = new QVBoxLayout(mailBox);
    right->addWidget(fixedText(
        QStringLiteral("BOLs may be e-mailed from here. They are sent as PDF (Adobe Acrobat) attachments."), mailBox));
    right->addWidget(fixedText(
        QStringLiteral("In order to e-mail, addresses must be provided via Consignee, Carrier, or Origin maintenance."),
        mailBox));
    right->addSpacing(6);
    right->addWidget(fixedText(QStringLiteral("1. Check the boxes for where you wish e-mails to be sent:"), mailBox));
    auto* boxes = new QGridLayout;
    boxes->setContentsMargins(16, 0, 0, 0);
    // Builds one grid row: check box, name label, e-mail label, storing each new widget in the
    // member passed by reference.
    const auto recipientRow = [&](int row, QCheckBox*& box, const char* boxName, const QString& caption, QLabel*& name,
                                  const char* nameName, QLabel*& email, const char* emailName) {
        box = new QCheckBox(caption, mailBox);
        box->setObjectName(QLatin1String(boxName));
        name = valueLabel(nameName, mailBox);
        email = valueLabel(emailName, mailBox);
        boxes->addWidget(box, row, 0);
        boxes->addWidget(name, row, 1);
        boxes->addWidget(email, row, 2);
    };
    recipientRow(0, CkConsignee, "CkConsignee", QStringLiteral("Consignee"), LblCoName, "LblCoName", LblCoEmail,
                 "LblCoEmail");
    recipientRow(1, CkCarrier, "CkCarrier", QStringLiteral("Carrier"), LblCaName, "LblCaName", LblCaEmail, "LblCaEmail");
    recipientRow(2, CkOrigin, "CkOrigin", QStringLiteral("Origin"), LblOrName, "LblOrName", LblOrEmail, "LblOrEmail");
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(2, 1);
    right->addLayout(boxes);
    right->addSpacing(6);
    QLabel* subjectCaption = fixedText(QStringLiteral("2. Provide an e-mail subject"), mailBox);
    right->addWidget(subjectCaption);
    EFEmailSubject = new QLineEdit(QStringLiteral("Bill of Lading"), mailBox);
    subjectCaption->setBuddy(EFEmailSubject);
    EFEmailSubject->setObjectName(QStringLiteral("EFEmailSubject"));
    EFEmailSubject->setMaxLength(60);
    right->addWidget(EFEmailSubject);
    QLabel* messageCaption = fixedText(QStringLiteral("3. Provide an e-mail message"), mailBox);
    right->addWidget(messageCaption);
    MmoPrintEMailBody = new QPlainTextEdit(mailBox);
    messageCaption->setBuddy(MmoPrintEMailBody);
    MmoPrintEMailBody->setObjectName(QStringLiteral("MmoPrintEMailBody"));
    right->addWidget(MmoPrintEMailBody, 1);
    auto* sendRow = new QHBoxLayout;
    BtnSendEMail = button("BtnSendEMail", QStringLiteral("4. Send The E-Mail(s)"),
                          QStringLiteral("Press this to send the BOL as an email attachment"), mailBox);
    sendRow->addWidget(BtnSendEMail);
    LblEMailStatus = valueLabel("LblEMailStatus", mailBox);
    sendRow->addWidget(LblEMailStatus, 1);
    right->addLayout(sendRow);
    body->addWidget(mailBox, 3);

    connect(LBPrintFiles, &QListWidget::itemDoubleClicked, this, [this] { BtnViewClick(); });
    connect(BtnView, &QPushButton::clicked, this, &TFormPrint::BtnViewClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFormPrint::BtnPrintClick);
    connect(BtnPrintAll, &QPushButton::clicked, this, &TFormPrint::BtnPrintAllClick);
    connect(BtnSendEMail, &QPushButton::clicked, this, &TFormPrint::BtnSendEMailClick);
    connect(up, &QToolButton::clicked, this, &TFormPrint::SpnLaCopiesUpClick);
    connect(down, &QToolButton::clicked, this, &TFormPrint::SpnLaCopiesDownClick);
    // Only text the user changed is committed, and never during a send, when the field is disabled
    // anyway.
    connect(EFLaCopies, &QLineEdit::editingFinished, this, [this] {
        if (!sending_ && EFLaCopies->isModified())
            commitCopies();
    });
    resize(1000, 640);
}

// ---- the run ------------------------------------------------------------------------------------

void TFormPrint::setPages(const QString& laNo, const std::vector<BolPrintPage>& pages)
{
    // The first page is selected so View and Print have a page at once.
    control_.setPages(laNo, pages);
    syncLists();
    if (LBPrintFiles->count() > 0)
        LBPrintFiles->setCurrentRow(0);
}

void TFormPrint::endRun()
{
    control_.endRun();
    syncLists();
}

// The visible list is rebuilt only when the captions differ, because clearing it would lose the
// user's selection; the hidden lists are always refilled.
void TFormPrint::syncLists()
{
    const QStringList captions = control_.captions();
    if (captions != [this] {
            QStringList l;
            for (int i = 0; i < LBPrintFiles->count(); ++i)
                l << LBPrintFiles->item(i)->text();
            return l;
        }()) {
        LBPrintFiles->clear();
        LBPrintFiles->addItems(captions);
    }
    LBPrintFileNames->clear();
    LBPrintFileNames->addItems(control_.tables());
    LBPDFFileNames->clear();
    LBPDFFileNames->addItems(control_.pdfFiles());
}

void TFormPrint::arm(const PrintBillAccess& bill)
{
    bill_ = bill;
    armed_ = true;
}

// The dialog opens maximized and modal; the answer is exec()'s result.
int TFormPrint::ShowPrintForm(const PrintBillAccess& bill)
{
    arm(bill);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

// FormActivate runs only after an arm, so showing the dialog again without one keeps its current
// state.
void TFormPrint::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (armed_)
        FormActivate();
}

// armed_ is cleared first so each arm activates only once.
void TFormPrint::FormActivate()
{
    armed_ = false;
    if (LBPrintFiles->count() > 0)
        LBPrintFiles->setCurrentRow(0);
    showCopies();

    LblEMailStatus->clear();
    // Index i is cast to RecipientKind, so numbers, labels and boxes all keep the order consignee,
    // carrier, origin.
    const std::array<QString, 3> numbers{bill_.coNo, bill_.caNo, bill_.orNo};
    std::array<PrintRecipient, 3> recipients;
    QString error;
    for (int i = 0; i < 3; ++i) {
        QString e;
        recipients[i] = ReadRecipient(s_.main, static_cast<RecipientKind>(i), numbers[i], &e);
        // All three recipients are read even after a failure; only the first error message is kept
        // and shown.
        if (error.isEmpty())
            error = e;
    }
    control_.setRecipients(recipients);
    const std::array<QLabel*, 3> names{LblCoName, LblCaName, LblOrName};
    const std::array<QLabel*, 3> emails{LblCoEmail, LblCaEmail, LblOrEmail};
    for (int i = 0; i < 3; ++i) {
        names[i]->setText(recipients[i].nameLabel);
        emails[i]->setText(recipients[i].emailLabel);
        boxEnabled_[i] = recipients[i].enabled;
    }
    // A bill right of 'V' sets viewOnly_, which turns off the copy controls and the recipient
    // boxes.
    viewOnly_ = s_.rec.Rights.Bill == 'V';
    applyEnabled();
    if (!error.isEmpty())
        showError(error);
}

// Each control is enabled only when no send runs (idle). The page buttons and Send also need at
// least one page; copies need write access and a setCopies callback; each recipient box needs
// write access and a recipient that FormActivate found usable.
void TFormPrint::applyEnabled()
{
    const bool idle = !sending_;
    const bool havePages = LBPrintFiles->count() > 0;
    LBPrintFiles->setEnabled(idle);
    BtnView->setEnabled(idle && havePages);
    BtnPrint->setEnabled(idle && havePages);
    BtnPrintAll->setEnabled(idle && havePages);
    const bool copiesEditable = idle && !viewOnly_ && static_cast<bool>(bill_.setCopies);
    EFLaCopies->setEnabled(copiesEditable);
    SpnLaCopies->setEnabled(copiesEditable);
    const std::array<QCheckBox*, 3> boxes{CkConsignee, CkCarrier, CkOrigin};
    for (int i = 0; i < 3; ++i)
        boxes[i]->setEnabled(idle && !viewOnly_ && boxEnabled_[i]);
    EFEmailSubject->setEnabled(idle);
    MmoPrintEMailBody->setEnabled(idle);
    BtnSendEMail->setEnabled(idle && havePages);
    BtnClose->setEnabled(idle);
    Exit1->setEnabled(idle);
}

// A list can have a current row with nothing selected; that case answers -1 as well, like an empty
// list.
int TFormPrint::selectedPage() const
{
    const int row = LBPrintFiles->currentRow();
    return row >= 0 && LBPrintFiles->currentItem() && LBPrintFiles->currentItem()->isSelected() ? row : -1;
}

// ---- copies -----------------------------------------------------------------------------------

void TFormPrint::showCopies()
{
    // Without a copies callback the field shows 1, and any value is clamped into
    // kMinCopies..kMaxCopies. Clearing the modified flag marks the text as the bill's own, not the
    // user's.
    const int n = bill_.copies ? bill_.copies() : 1;
    EFLaCopies->setText(QString::number(std::clamp(n, kMinCopies, kMaxCopies)));
    EFLaCopies->setModified(false);
}

// Untouched text answers true without parsing. Text that ParseCopies refuses is replaced by the
// bill's value, an error is shown and the answer is false. The bill is written only when the
// number differs from what copies() gives.
bool TFormPrint::commitCopies()
{
    if (!EFLaCopies->isModified())
        return true;
    const auto n = ParseCopies(EFLaCopies->text());
    if (!n) {
        showCopies();
        showError(QLatin1String(kCopiesRefused));
        return false;
    }
    EFLaCopies->setModified(false);
    if (bill_.setCopies && (!bill_.copies || bill_.copies() != *n))
        bill_.setCopies(*n);
    showCopies();
    return true;
}

// The typed text is committed first, so the step starts from it: typing 3 and pressing up commits
// 3, then writes CopiesUp(3). The same holds for the down arrow.
void TFormPrint::SpnLaCopiesUpClick()
{
    if (!commitCopies() || !bill_.setCopies)
        return;
    const int now = bill_.copies ? bill_.copies() : 1;
    const int next = CopiesUp(now);
    if (next != now)
        bill_.setCopies(next);
    showCopies();
}

void TFormPrint::SpnLaCopiesDownClick()
{
    if (!commitCopies() || !bill_.setCopies)
        return;
    const int now = bill_.copies ? bill_.copies() : 1;
    const int next = CopiesDown(now);
    if (next != now)
        bill_.setCopies(next);
    showCopies();
}

// ---- view and print -----------------------------------------------------------------------------

QString TFormPrint::runPage(const BolPrintPage& page, const QString& action)
{
    // When sink_ is set it takes the page and the action instead of the report run.
    if (sink_)
        return sink_(page, action);
    ReportRecord rr;
    rr.ReportLink = page.reportLink;
    rr.Title = QStringLiteral("BOL");
    rr.WorkTable = page.table;
    const QString printer = PrinterToUse(s_.rec);
    component_.print.printerName = printer;
    // Each run prints one copy; more copies come from PrintOrder repeating page numbers in the
    // order it builds.
    component_.print.copies = 1;
    component_.preview.printerName = printer;
    component_.preview.zoomMode = s_.rec.ReportZoom;
    pdf_.fileName = report::exportFileName(page.reportLink, control_.billNo());
    const bool print = action == QLatin1String("PRINT");
    const QString err = report::RunReportForm(this, action, s_.second, mail_, pdf_, !print, s_.main, s_.rec, component_, rr,
                                              kDataSet, false, QStringLiteral("BOL"));
    // The preview's zoom is remembered only after a run that was not a print and gave no error.
    if (!print && err.isEmpty())
        s_.rec.ReportZoom = component_.zoomLeft;
    return err;
}

// Page numbers outside the list are skipped, and each page is made current so the list shows the
// one being run. The first error stops the run, and the busy cursor is dropped before the message
// box appears.
void TFormPrint::printPages(const QList<int>& order, const QString& action)
{
    if (order.isEmpty())
        return;
    std::optional<ui::BusyCursor> busy(std::in_place);
    const auto& pages = control_.pages();
    for (const int p : order) {
        if (p < 0 || p >= static_cast<int>(pages.size()))
            continue;
        LBPrintFiles->setCurrentRow(p);
        const QString err = runPage(pages[static_cast<size_t>(p)], action);
        if (!err.isEmpty()) {
            busy.reset();
            showError(err);
            return;
        }
    }
}

void TFormPrint::BtnViewClick()
{
    if (sending_)
        return;
    const int page = selectedPage();
    if (page < 0)
        return;
    printPages({page}, QStringLiteral("VIEW"));
}

void TFormPrint::BtnPrintClick()
{
    // Each check returns early: a send in progress, no selected page, or refused copy text.
    // PrintOrder gets false as its last argument here and true in Print All.
    if (sending_ || selectedPage() < 0 || !commitCopies())
        return;
    const int copies = bill_.copies ? std::clamp(bill_.copies(), kMinCopies, kMaxCopies) : 1;
    printPages(PrintOrder(static_cast<int>(control_.pages().size()), selectedPage(), copies, false),
               QStringLiteral("PRINT"));
}

void TFormPrint::BtnPrintAllClick()
{
    if (sending_ || selectedPage() < 0 || !commitCopies())
        return;
    const int copies = bill_.copies ? std::clamp(bill_.copies(), kMinCopies, kMaxCopies) : 1;
    printPages(PrintOrder(static_cast<int>(control_.pages().size()), selectedPage(), copies, true),
               QStringLiteral("PRINT"));
    // After Print All the first page is selected again, since printPages left the last page
    // printed as the current one.
    if (LBPrintFiles->count() > 0)
        LBPrintFiles->setCurrentRow(0);
}

// ---- e-mail -----------------------------------------------------------------------------------

void TFormPrint::setStatus(const QString& text)
{
    // repaint draws the status at once, because the send runs inside this slot.
    LblEMailStatus->setText(text);
    LblEMailStatus->repaint();
}

// sending_ is set and the controls disabled before anything else, so no second send, print or
// close can start. Exporter and mail hooks that were set are kept; the gaps are filled with the
// real PDF export and an event-processing callback, so the window keeps painting during the send.
// Afterwards the busy cursor is dropped, the lists are resynced because control_ may have changed
// its PDF names, and the controls are enabled again.
void TFormPrint::BtnSendEMailClick()
{
    if (sending_)
        return;
    sending_ = true;
    applyEnabled();

    PrintControl::EmailRequest request;
    const std::array<QCheckBox*, 3> boxes{CkConsignee, CkCarrier, CkOrigin};
    for (int i = 0; i < 3; ++i)
        request.ticked[static_cast<size_t>(i)] = boxes[i]->isChecked();
    request.subject = EFEmailSubject->text();
    request.bodyField = MmoPrintEMailBody->toPlainText();

    PrintControl::EmailEnv env{s_.main, WorkFolder(), exporter_, mailHooks_};
    if (!env.exportPdf)
        env.exportPdf = [this](const BolPrintPage& page, const QString& path) {
            return ExportBolPagePdf(s_.second, s_.rec.ReportFolder, page, path);
        };
    env.hooks.status = [this](const QString& text) { setStatus(text); };
    if (!env.hooks.keepPainting)
        env.hooks.keepPainting = [] { QCoreApplication::processEvents(); };
    env.hooks.busy = [this](bool on) {
        if (on)
            busy_.emplace();
        else
            busy_.reset();
    };
    control_.email(request, env);
    busy_.reset();
    syncLists();
    sending_ = false;
    applyEnabled();
}

// ---- help and closing -------------------------------------------------------------------------

void TFormPrint::Help1Click() { help::showHelpTopic(kHelpTopic, this); }

// A valid typed count is committed on closing; refused text is dropped without a message.
void TFormPrint::reject()
{
    if (sending_)
        return;   // the pages are being sent: closing would delete them under the transfer
    // A typed number of copies goes into the bill as the field is left; a refused one is dropped.
    if (EFLaCopies->isModified()) {
        if (ParseCopies(EFLaCopies->text()))
            commitCopies();
        showCopies();
    }
    QDialog::reject();
}

// The window's close box is ignored during a send, like Exit and Close.
void TFormPrint::closeEvent(QCloseEvent* event)
{
    if (sending_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- the main window's print window ---------------------------------------------------------

TFormPrint& PrintWindowOf(TFormLading& form)
{
    // Only direct children of the main window are searched. A new dialog is parented to the main
    // window, so it is kept and reused for later prints with everything typed into it.
    if (auto* w = form.findChild<TFormPrint*>(QStringLiteral("FormPrint"), Qt::FindDirectChildrenOnly))
        return *w;
    return *new TFormPrint(form.session(), &form);
}

} // namespace hv::mainprog
