/*
 * Builds the Default Values screen: a tabbed form whose edits and radio groups are bound by two
 * FieldBinder objects, fields_ to the row DefaultsEditor edits and settings_ to its settings
 * table. FormActivate opens the editor, gives both rows to the binders, loads them and sets
 * editability from the user's Defaults right. Until that finishes, loaded_ stays false, so edits
 * caused by loading do not enable Save. Each edit a binder reports goes to FieldChange, which
 * enables Save and refreshes the lading number sample. SBSaveClick pushes the focused widget's
 * pending text into both binders before asking the editor to save, and canClose offers to save
 * while Save is enabled.
 */
#include "TFormDefaults.h"

#include "FieldBinder.h"
#include "LookupCombo.h"
#include "LookupSource.h"
#include "Messages.h"
#include "RowsModel.h"
#include "StatusPanel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::maint {

namespace {

// Setting the buddy ties the label's shortcut to the field it names, so focus moves to that field.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Grey hint text placed beside a field; it is not bound to anything.
QLabel* note(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #505050;"));
    return l;
}

QGroupBox* heading(QWidget* parent, const QString& title)
{
    return new QGroupBox(title, parent);
}

} // namespace

TFormDefaults::TFormDefaults(db::Connection& main, db::Connection&, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Default Values"), 50, Save, parent), main_(main), rec_(rec), editor_(main, rec)
{
    setObjectName(QStringLiteral("TFormDefaults"));
    fields_ = new ui::FieldBinder(editor_.row().table(), this);
    fields_->setObjectName(QStringLiteral("DefaultsFields"));
    fields_->setEmptyValues(ui::EmptyValues::NullStaysNull);
    settings_ = new ui::FieldBinder(DefaultsEditor::settingsTable(), this);
    settings_->setObjectName(QStringLiteral("SettingsFields"));
    settings_->setEmptyValues(ui::EmptyValues::NullStaysNull);
    // Both binders send edits to FieldChange; text a binder will not store is reported in an error
    // box quoting what was typed.
    for (ui::FieldBinder* b : {fields_, settings_}) {
        connect(b, &ui::FieldBinder::edited, this, &TFormDefaults::FieldChange);
        connect(b, &ui::FieldBinder::refused, this, [](const QString&, const QString& text) {
            showError(QStringLiteral("\"%1\" cannot be stored here.").arg(text));
        });
    }
    // OriginsLU feeds the Bill page's remit-to lookup combo. Its rows are filled in FormActivate;
    // only its columns are set here.
    OriginsLU = new ui::RowsModel(this);
    OriginsLU->setObjectName(QStringLiteral("OriginsLU"));
    {
        const struct {
            const char* title;
            int width;
        } shown[] = {{"Name", 30}, {"Number", 10}, {"Address", 30}, {"City", 20}, {"St/Pr", 5}, {"Country", 14}, {"Phone", 14}};
        // Titles and widths pair with LookupSource's keys by position, so the entries in shown
        // must follow the order of the Origins columns.
        const QStringList keys = LookupSource::columns(LookupList::Origins);
        QList<ui::GridColumn> columns;
        for (int i = 0; i < keys.size(); ++i) {
            ui::GridColumn g;
            g.key = keys[i];
            g.title = QString::fromLatin1(shown[i].title);
            g.widthChars = shown[i].width;
            columns << g;
        }
        OriginsLU->setColumns(columns);
    }
    // The triggered signal drops SBSaveClick's bool result; only canClose uses it.
    connect(saveCommand(), &QAction::triggered, this, [this] { SBSaveClick(); });

    NBook = new QTabWidget(body());
    NBook->setObjectName(QStringLiteral("NBook"));
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(6, 6, 6, 6);
    bodyLayout->addWidget(NBook);
    const QStringList noYes = {QStringLiteral("No"), QStringLiteral("Yes")};
    const QStringList yesNo = {QStringLiteral("Yes"), QStringLiteral("No")};
    const QVariantList flagValues = {true, false};
    const QVariantList zeroOne = {QStringLiteral("0"), QStringLiteral("1")};

    // ---- General ----------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("General"), QStringLiteral("PgGeneral"));
        auto* v = new QVBoxLayout(p);
        QGroupBox* numbers = heading(p, QStringLiteral("Lading Number Settings"));
        auto* g = new QGridLayout(numbers);
        EFDefNoEANLength = new QLineEdit(numbers);
        EFDefNoEANLength->setObjectName(QStringLiteral("EFDefNoEANLength"));
        // Width is four average characters plus 14 pixels for the frame, the same formula field()
        // applies.
        EFDefNoEANLength->setFixedWidth(fontMetrics().averageCharWidth() * 4 + 14);
        // The binder accepts 0 to 11, wider than the 6 to 11 the note beside it states.
        fields_->int16(EFDefNoEANLength, u"DefNoEANLength", 0, 11);
        EFDefNoPrefix = field(numbers, fields_, QStringLiteral("EFDefNoPrefix"), QStringLiteral("DefNoPrefix"), 13);
        // The prefix may be empty or up to 11 digits; letters cannot be typed.
        EFDefNoPrefix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), EFDefNoPrefix));
        EFDefNo = new QLineEdit(numbers);
        EFDefNo->setObjectName(QStringLiteral("EFDefNo"));
        EFDefNo->setFixedWidth(fontMetrics().averageCharWidth() * 12 + 14);
        EFDefNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), EFDefNo));
        // A stored counter is shown as its whole number; the field writes only what is typed.
        fields_->custom(
            EFDefNo, u"DefNo",
            [this](const QVariant& v) {
                // The stored value goes through double to qint64, so a stored 1234.0 shows as
                // "1234". Comparing first keeps setText from resetting the cursor and firing
                // textChanged when the value is unchanged.
                const QString shown = v.isNull() ? QString() : QString::number(static_cast<qint64>(v.toDouble()));
                if (EFDefNo->text() != shown)
                    EFDefNo->setText(shown);
            },
            [this]() -> QVariant { return EFDefNo->text().isEmpty() ? QVariant() : QVariant(EFDefNo->text().toLongLong()); });
        // A custom binding is written explicitly on each keystroke. textEdited fires only for
        // typing, not for setText during load, so loading never writes back. An empty field writes
        // null; otherwise "0042" writes 42.
        connect(EFDefNo, &QLineEdit::textEdited, this, [this] { fields_->store(EFDefNo); });
        LblDefNo = new QLabel(numbers);
        LblDefNo->setObjectName(QStringLiteral("LblDefNo"));
        LblDefNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // textChanged also fires on load, so the sample follows both loaded and typed values.
        for (QLineEdit* e : {EFDefNoEANLength, EFDefNoPrefix, EFDefNo})
            connect(e, &QLineEdit::textChanged, this, &TFormDefaults::showSample);
        g->addWidget(caption(numbers, QStringLiteral("EAN/UCC Company Prefix Length"), EFDefNoEANLength), 0, 0);
        g->addWidget(EFDefNoEANLength, 0, 1);
        g->addWidget(note(numbers, QStringLiteral("(Standard is 7, but may be 6 through 11 digits)")), 0, 2);
        g->addWidget(caption(numbers, QStringLiteral("EAN/UCC Company Prefix"), EFDefNoPrefix), 1, 0);
        g->addWidget(EFDefNoPrefix, 1, 1);
        g->addWidget(note(numbers, QStringLiteral("(If no EAN/UCC prefix, use the number \"4\")")), 1, 2);
        g->addWidget(caption(numbers, QStringLiteral("Next BOL # to Use"), EFDefNo), 2, 0);
        g->addWidget(EFDefNo, 2, 1);
        auto* sample = new QHBoxLayout;
        sample->addWidget(new QLabel(QStringLiteral("Sample:"), numbers));
        sample->addWidget(LblDefNo);
        sample->addStretch(1);
        g->addLayout(sample, 2, 2);
        g->setColumnStretch(3, 1);
        v->addWidget(numbers);

        QGroupBox* startUp = heading(p, QStringLiteral("Start-Up"));
        auto* s = new QHBoxLayout(startUp);
        // noYes paired with zeroOne: "No" writes "0" and "Yes" writes "1" to STARTUP_DEFPRINTER.
        // Settings values are stored as text.
        QGroupBox* printer = radioGroup(startUp, settings_, QStringLiteral("RGSUDefPrinter"), QStringLiteral("Ask to set default printer?"),
                                        QStringLiteral("STARTUP_DEFPRINTER"), noYes, zeroOne);
        ui::setHint(printer, QStringLiteral("Ask to set default printer on start-up?"));
        s->addWidget(printer);
        s->addStretch(1);
        v->addWidget(startUp);

        QGroupBox* country = heading(p, QStringLiteral("U.S. / Canada Settings"));
        auto* c = new QGridLayout(country);
        c->addWidget(radioGroup(country, settings_, QStringLiteral("RGDefWeightLbl"), QStringLiteral("Weight"), QStringLiteral("WEIGHTLBL"),
                                {QStringLiteral("lbs (pounds)"), QStringLiteral("kg (kilograms)")}, zeroOne),
                     0, 0);
        c->addWidget(radioGroup(country, settings_, QStringLiteral("RGDefCheck"), QStringLiteral("Check"), QStringLiteral("CHECK"),
                                {QStringLiteral("Check"), QStringLiteral("Cheque")}, zeroOne),
                     0, 1);
        c->addWidget(radioGroup(country, settings_, QStringLiteral("RGDefLiability"), QStringLiteral("Liability Limitation Statement"),
                                QStringLiteral("LIABILITY"),
                                {QStringLiteral("U.S. : \"NOTE  Liability Limitation for losss or damage ...\""),
                                 QStringLiteral("Canada: \"We here by agree to the terms and conditions ...\"")},
                                zeroOne),
                     1, 0, 1, 3);
        // The language group is bound to DefLang but hidden, so its value is loaded with the row
        // yet cannot be changed on this screen.
        QGroupBox* lang = radioGroup(country, fields_, QStringLiteral("RGDefLang"), QString(), QStringLiteral("DefLang"),
                                     {QStringLiteral("English"), QString::fromUtf8("Français")}, {0, 1});
        lang->setVisible(false);
        c->setColumnStretch(2, 1);
        v->addWidget(country);
        v->addStretch(1);
    }
    // ---- Bill -------------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("Bill"), QStringLiteral("PgBill"));
        auto* v = new QVBoxLayout(p);
        // The choice is stored as one letter: N, H or F, by button position.
        v->addWidget(radioGroup(p, fields_, QStringLiteral("RGDefOrigins"), QStringLiteral("On new bills, set Origin to:"),
                                QStringLiteral("DefOrigins"),
                                {QStringLiteral("Nothing"), QStringLiteral("\"Home\" Origin"), QStringLiteral("First Origin in file")},
                                {QStringLiteral("N"), QStringLiteral("H"), QStringLiteral("F")}));
        auto* lu = new ui::LookupCombo(p);
        lu->setObjectName(QStringLiteral("LULaRemitToOrNo"));
        // The combo shows OrName but binds the OrNo key column of each origin row.
        lu->setList(OriginsLU, QStringLiteral("OrNo"), QStringLiteral("OrName"));
        lu->setDialogCaption(QStringLiteral("Lookup Origin"));
        lu->comboBox()->setMinimumContentsLength(24);
        auto* remove = new QToolButton(p);
        remove->setObjectName(QStringLiteral("BtnBillRemitToOrNoDel"));
        remove->setText(QStringLiteral("X"));
        remove->setAccessibleName(QStringLiteral("Remove"));
        ui::setHint(remove, QStringLiteral("Removes this reference"));
        fields_->lookupDialog(lu, remove, u"DefLaRemitToOrNo").reloadAfterStore();   // Remove shows the emptied field
        v->addWidget(caption(p, QStringLiteral("On new bills, set \"Third Party Freight Charges Bill To\""), lu->comboBox()));
        auto* h = new QHBoxLayout;
        h->addWidget(lu);
        h->addWidget(remove);
        h->addStretch(1);
        v->addLayout(h);
        v->addStretch(1);
    }
    // ---- Print ------------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("Print"), QStringLiteral("PgPrint"));
        auto* g = new QGridLayout(p);
        EFDefCopies = new QLineEdit(p);
        EFDefCopies->setObjectName(QStringLiteral("EFDefCopies"));
        EFDefCopies->setFixedWidth(fontMetrics().averageCharWidth() * 6 + 14);
        // The binder allows 0 to 9999, while the arrow buttons in stepCopies only move within 1 to
        // 9999.
        fields_->int32(EFDefCopies, u"DefCopies", 0, 9999);
        auto* spin = new QWidget(p);
        spin->setObjectName(QStringLiteral("SpnDefCopies"));
        ui::setHint(spin, QStringLiteral("+ / -"));
        auto* sh = new QVBoxLayout(spin);
        sh->setContentsMargins(0, 0, 0, 0);
        sh->setSpacing(0);
        // Each tuple gives the button name, arrow and step. The init-capture step = step is needed
        // because structured bindings cannot be captured directly before C++20.
        for (const auto& [name, arrow, step] : {std::tuple{"SpnDefCopiesUp", Qt::UpArrow, 1}, std::tuple{"SpnDefCopiesDown", Qt::DownArrow, -1}}) {
            auto* b = new QToolButton(spin);
            b->setObjectName(QString::fromLatin1(name));
            b->setArrowType(arrow);
            b->setAccessibleName(step > 0 ? QStringLiteral("+") : QStringLiteral("-"));
            b->setFixedSize(18, 11);
            ui::setHint(b, QStringLiteral("+ / -"));
            connect(b, &QToolButton::clicked, this, [this, step = step] { stepCopies(step); });
            sh->addWidget(b);
        }
        auto* copies = new QHBoxLayout;
        copies->addWidget(caption(p, QStringLiteral("On new bills, copies to print:"), EFDefCopies));
        copies->addWidget(EFDefCopies);
        copies->addWidget(spin);
        copies->addStretch(1);
        g->addLayout(copies, 0, 0, 1, 2);
        // yesNo with flagValues: the first button, "Yes", writes true and "No" writes false.
        g->addWidget(radioGroup(p, fields_, QStringLiteral("RGDefBOLBarcode"), QStringLiteral("Generate BOL Barcodes?"),
                                QStringLiteral("DefBOLBarcode"), yesNo, flagValues),
                     1, 0);
        g->addWidget(radioGroup(p, fields_, QStringLiteral("RGDefProBarcode"), QStringLiteral("Generate Pro Number Barcodes?"),
                                QStringLiteral("DefProBarcode"), yesNo, flagValues),
                     1, 1);
        auto* memo = new QPlainTextEdit(p);
        memo->setObjectName(QStringLiteral("MmoDefPrintEMailBody"));
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(90);
        fields_->memo(memo, u"DefPrintEMailBody");
        g->addWidget(caption(p, QStringLiteral("Default E-Mail Message"), memo), 2, 0, 1, 2);
        g->addWidget(memo, 3, 0, 1, 2);
        g->addWidget(radioGroup(p, settings_, QStringLiteral("RGPalletLabelOrder"), QStringLiteral("Field to use for Pallet Label \"Ref #\""),
                                QStringLiteral("PALLETLABELORDER"),
                                {QStringLiteral("SID (Shipper ID)"), QStringLiteral("CID (Consignee ID)")}, zeroOne),
                     4, 0);
        g->addWidget(radioGroup(p, fields_, QStringLiteral("RGDefLabelPrintCarrier"), QStringLiteral("Print Carrier on Pallet Labels?"),
                                QStringLiteral("DefLabelPrintCarrier"), yesNo, flagValues),
                     4, 1);
        g->addWidget(radioGroup(p, settings_, QStringLiteral("RGPalletLabelQty"), QStringLiteral("How to print Pallet Label quantity?"),
                                QStringLiteral("PALLETLABELQTY"),
                                {QStringLiteral("One full page of labels with \"Qty: nn\""),
                                 QStringLiteral("One label per handling unit with \"nn of nn\"")},
                                zeroOne),
                     5, 0, 1, 2);
        g->setColumnStretch(2, 1);
        g->setRowStretch(6, 1);
    }
    // ---- Consignees -------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("Consignees"), QStringLiteral("PgConsignees"));
        auto* v = new QVBoxLayout(p);
        // Collect, Prepaid and 3rd Party write "0", "1" and "2". These are the same numbers the
        // consignee row uses for CoFreightPrepaid, but stored as text.
        v->addWidget(radioGroup(p, settings_, QStringLiteral("RGCoFreightPrepaid"), QStringLiteral("Freight"), QStringLiteral("CONS_FREIGHT"),
                                {QStringLiteral("Collect"), QStringLiteral("Prepaid"), QStringLiteral("3rd Party")},
                                {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        v->addStretch(1);
    }
    // ---- Folders ----------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("Folders"), QStringLiteral("PgFolders"));
        auto* v = new QVBoxLayout(p);
        QGroupBox* box = heading(p, QStringLiteral("Drives && Paths of System Folders"));
        auto* bv = new QVBoxLayout(box);
        // Read-only, so the folder changes only through Browse and pickFolder.
        DLBQueryDirFolder = field(box, fields_, QStringLiteral("DLBQueryDirFolder"), QStringLiteral("DefQueryFolder"), 60);
        DLBQueryDirFolder->setReadOnly(true);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), box);
        browse->setObjectName(QStringLiteral("BtnQueryDirBrowse"));
        connect(browse, &QPushButton::clicked, this, &TFormDefaults::pickFolder);
        bv->addWidget(new QLabel(QStringLiteral("Location of Query Folder (for report templates)"), box));
        auto* h = new QHBoxLayout;
        h->addWidget(caption(box, QStringLiteral("Folder"), DLBQueryDirFolder));
        h->addWidget(DLBQueryDirFolder);
        h->addWidget(browse);
        h->addStretch(1);
        bv->addLayout(h);
        v->addWidget(box);
        v->addStretch(1);
    }
    // ---- E-mail -----------------------------------------------------------------------------
    {
        QWidget* p = page(QStringLiteral("E-mail"), QStringLiteral("PgEMail"));
        auto* v = new QVBoxLayout(p);
        QGroupBox* box = heading(p, QStringLiteral("E-mail Settings"));
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel(QStringLiteral("Provide all fields denoted by a *"), box), 0, 0, 1, 2);
        int row = 1;
        // The lambda captures row by reference and advances it, so each call takes the next grid
        // row below the heading label at row 0.
        const auto line = [&](const char* name, const char* key, const QString& text, int chars) {
            QLineEdit* e = field(box, settings_, QString::fromLatin1(name), QString::fromLatin1(key), chars);
            g->addWidget(caption(box, text, e), row, 0);
            g->addWidget(e, row++, 1, Qt::AlignLeft);
            return e;
        };
        line("EFEMailAddress", "EMAIL_ADDRESS", QStringLiteral("* Your E-mail Address"), 40);
        line("EFEMailName", "EMAIL_NAME", QStringLiteral("* E-mail \"From\" Name"), 40);
        line("EFEMailOrg", "EMAIL_ORG", QStringLiteral("Organization Name"), 40);
        line("EFEMailSMTP", "EMAIL_SMTP", QStringLiteral("* Outgoing Mail Server"), 40);
        QLineEdit* port = line("EFEMailSMTPPort", "EMAIL_SMTP_PORT", QStringLiteral("* Outgoing Mail Port"), 7);
        // The port accepts up to five digits; there is no numeric range check.
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), port));
        g->addWidget(radioGroup(box, settings_, QStringLiteral("RGEMailAuth"),
                                QStringLiteral("Does your Outgoing Mail Server require authentication?"), QStringLiteral("EMAIL_AUTH"),
                                {QStringLiteral("No authentication is required"),
                                 QStringLiteral("User name and password authentication is required")},
                                zeroOne),
                     row++, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("If so, please provide the following:"), box), row++, 0, 1, 2);
        line("EFEMailAuthName", "EMAIL_AUTH_NAME", QStringLiteral("Authentication User Name"), 40);
        auto* pswd = new QLineEdit(box);
        pswd->setObjectName(QStringLiteral("EFEMailAuthPswd"));
        pswd->setFixedWidth(fontMetrics().averageCharWidth() * 40 + 14);
        settings_->password(pswd, u"EMAIL_AUTH_PSWD");   // stored as typed
        g->addWidget(caption(box, QStringLiteral("Authentication Password"), pswd), row, 0);
        g->addWidget(pswd, row++, 1, Qt::AlignLeft);
        g->setColumnStretch(2, 1);
        v->addWidget(box);
        v->addStretch(1);
    }
}

TFormDefaults::~TFormDefaults() = default;

// Tabs appear in call order, so General is index 0, the tab FormActivate selects.
QWidget* TFormDefaults::page(const QString& title, const QString& name)
{
    auto* p = new QWidget(NBook);
    p->setObjectName(name);
    NBook->addTab(p, title);
    return p;
}

// Width is chars average character widths plus 14 pixels; e.g. 40 gives room for about forty
// characters.
QLineEdit* TFormDefaults::field(QWidget* parent, ui::FieldBinder* binder, const QString& name, const QString& column, int chars)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(fontMetrics().averageCharWidth() * chars + 14);
    binder->text(e, column);
    return e;
}

// Unlike the helper in TFormCons.cpp, this one stacks the buttons vertically and binds the group
// itself. values[i] is what button i writes.
QGroupBox* TFormDefaults::radioGroup(QWidget* parent, ui::FieldBinder* binder, const QString& name, const QString& title,
                                     const QString& column, const QStringList& items, const QVariantList& values)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* group = new QButtonGroup(box);
    auto* v = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        v->addWidget(b);
    }
    binder->radio(group, column, values, box);
    return box;
}

// Reads the origin lookup rows first; if that read fails, the model keeps the rows it already had.
void TFormDefaults::FormActivate()
{
    DisplayMessage(QStringLiteral("Opening Files..."), true);
    // Cleared first so the loads below, which fire edit signals, cannot enable Save.
    loaded_ = false;
    if (const auto rows = LookupSource(main_).read(LookupList::Origins))
        OriginsLU->setRows(*rows);
    // If the editor fails to open, both binders and Save are disabled and the method returns
    // before any row is attached or loaded.
    if (const Result opened = editor_.open(); !opened) {
        DisplayMessage(QString(), false);
        showError(opened.message);
        fields_->setEditable(false);
        settings_->setEditable(false);
        saveCommand()->setEnabled(false);
        return;
    }
    // Rows must be attached before load, or the binders have nothing to read.
    fields_->setRow(&editor_.row());
    settings_->setRow(&editor_.settings());
    fields_->load();
    settings_->load();
    // Called explicitly after load so the sample matches the loaded values.
    showSample();
    NBook->setCurrentIndex(0);
    // Only the 'E' right allows editing. The copy arrows and Browse are not binder widgets, so
    // they are enabled by object name.
    const bool edit = rec_.Rights.Defaults == 'E';
    fields_->setEditable(edit);
    settings_->setEditable(edit);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().startsWith(u"SpnDefCopies") || w->objectName() == u"BtnQueryDirBrowse")
            w->setEnabled(edit);
    // Save starts disabled; loaded_ goes true only afterwards, so later edits are the user's own.
    saveCommand()->setEnabled(false);
    loaded_ = true;
    DisplayMessage(QString(), false);
}

// Save is enabled only after loading finishes and only for the 'E' right; the sample is refreshed
// in either case.
void TFormDefaults::FieldChange()
{
    if (loaded_)
        saveCommand()->setEnabled(rec_.Rights.Defaults == 'E');
    showSample();
}

// The sample is built by DefaultsEditor from the three fields' current text, not from the stored
// row, so it changes while typing.
void TFormDefaults::showSample()
{
    LblDefNo->setText(DefaultsEditor::sample(EFDefNoEANLength->text(), EFDefNoPrefix->text(), EFDefNo->text()));
}

// The dialog opens at the stored folder. An empty answer means nothing was chosen and nothing
// changes.
void TFormDefaults::pickFolder()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Folder;
    request.caption = QStringLiteral("Location of Query Folder (for report templates)");
    request.folder = editor_.row().value(QStringLiteral("DefQueryFolder")).toString();
    const QString folder = messages().chooseFile(request);
    if (folder.isEmpty())
        return;
    // The editor writes the chosen folder into the row. The fields are then reloaded to show it,
    // and FieldChange enables Save.
    if (const Result picked = editor_.pickFolder(folder); !picked) {
        showError(picked.message);
        return;
    }
    fields_->load();
    FieldChange();
}

// Steps from the stored count, not the field text. Going up stops at 9999 and going down stops at
// 1: with 1 and step -1 the function returns, and 9998 with +1 gives 9999.
void TFormDefaults::stepCopies(int step)
{
    const qint64 copies = editor_.row().value(QStringLiteral("DefCopies")).toLongLong();
    if ((step > 0 && copies > 9998) || (step < 0 && copies < 2))
        return;
    EFDefCopies->setText(QString::number(copies + step));
    // The new text is written through the binder; FieldChange runs only if the binder accepted it.
    if (fields_->store(EFDefCopies))
        FieldChange();
}

// Refuses when the editor is not open or the user lacks the 'E' right, and returns false because
// nothing was written.
bool TFormDefaults::SBSaveClick()
{
    if (!editor_.isOpen() || rec_.Rights.Defaults != 'E')
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared so edit signals raised by committing the focused widget do not re-enable Save.
    loaded_ = false;
    // Commits the focused widget's pending text to both binders, so a value still being typed is
    // included in the save.
    if (QWidget* focus = QApplication::focusWidget()) {
        fields_->commit(focus);
        settings_->commit(focus);
    }
    const Result saved = editor_.save();
    QApplication::restoreOverrideCursor();
    // On failure only fields_ is reloaded, and Save is re-enabled so the user can retry.
    if (!saved) {
        loaded_ = true;
        fields_->load();
        showError(saved.message);
        saveCommand()->setEnabled(true);
        return false;
    }
    fields_->load();
    settings_->load();
    saveCommand()->setEnabled(false);
    loaded_ = true;
    return true;
}

// Commits the focused widget first, so a value typed but not yet stored still counts as a change.
// An enabled Save marks unsaved changes.
bool TFormDefaults::canClose()
{
    if (QWidget* focus = QApplication::focusWidget()) {
        fields_->commit(focus);
        settings_->commit(focus);
    }
    if (!saveCommand()->isEnabled())
        return true;
    // Yes closes only if the save succeeds; No discards; Cancel, or any other answer, keeps the
    // screen open.
    switch (askWarning(QStringLiteral("Save Your Changes?"), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        return SBSaveClick();
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

} // namespace hv::maint
