/*
 * Builds and drives the dataset builder window. The constructor lays out the widgets and connects
 * each button to its slot. The first show posts FormActivate, which clears the password fields and
 * tries to connect. A successful connection marks the tables that already exist and reveals the
 * rebuild panel; until then, create and rebuild return at once. Create and rebuild act on the
 * highlighted table under a BusyGuard and afterwards re-mark that one item. "Create all" runs the
 * single create through runEveryTable and reads each outcome back from lastResult_. Closing the
 * window always disconnects.
 */
#include "TFormBuild.h"

#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "DatabaseAdmin.h"
#include "Messages.h"
#include "SetupCore.h"
#include "TableDefs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::setup {

namespace {

QGroupBox* makePanel(QWidget* parent, const QString& objectName)
{
    auto* f = new QGroupBox(parent);
    f->setObjectName(objectName);
    return f;
}

} // namespace

TFormBuild::TFormBuild(const QString& programFolder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFormBuild"));
    setWindowTitle(QStringLiteral("Halvern Dataset Builder"));
    // The password buttons pass this folder to UpdateSettingsPassword.
    rec_.ProgramFolder = programFolder;

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit1 = fileMenu->addAction(QStringLiteral("E&xit"));
    exit1->setObjectName(QStringLiteral("Exit1"));
    connect(exit1, &QAction::triggered, this, &TFormBuild::Exit1Click);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(18, 12, 18, 8);
    outer->setSpacing(10);

    // Heading and connection.
    auto* intro = makeHeading(QStringLiteral("This program is used to create the EMPTY datasets used by Halvern (tm)."), central);
    QFont big = intro->font();
    // The intro heading is drawn at 1.25 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    intro->setFont(big);
    outer->addWidget(intro);
    auto* connRow = new QHBoxLayout();
    btnConnect_ = makeButton(QStringLiteral("Connect "), QStringLiteral("BtnConnect"), QStringLiteral("Connect to Halvern"), central);
    lblConnected_ = new QLabel(QStringLiteral("Not connected"), central);
    lblConnected_->setObjectName(QStringLiteral("LblConnected"));
    connRow->addWidget(btnConnect_);
    connRow->addWidget(lblConnected_);
    connRow->addStretch();
    outer->addLayout(connRow);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(24);
    outer->addLayout(columns, 1);

    // Left: the numbered steps.
    auto* steps = new QVBoxLayout();
    steps->setSpacing(6);
    columns->addLayout(steps);
    steps->addWidget(makeHeading(QStringLiteral("1.  Tables"), central));
    steps->addWidget(makeText(QStringLiteral("A checkmark beside the table indicates that the table already exists."), central));
    // Two columns, filled top to bottom.
    files_ = makeTableList(BuildTableList(), 2, central);
    steps->addWidget(files_);
    steps->addSpacing(6);
    steps->addWidget(makeHeading(QStringLiteral("2."), central));
    steps->addWidget(makeText(QStringLiteral("To create a single table, highlight it in the list above and press this:"), central));
    btnCreateSingle_ = makeButton(QStringLiteral("Create Single Table"), QStringLiteral("BtnCreateSingle"),
                                  QStringLiteral("Will create the highlighted table only"), central);
    steps->addWidget(btnCreateSingle_);
    steps->addSpacing(6);
    steps->addWidget(makeHeading(QStringLiteral("3. To create ALL tables, press this:"), central));
    btnCreateAll_ = makeButton(QStringLiteral("Create ALL Tables"), QStringLiteral("BtnCreateAll"), QStringLiteral("Creates ALL tables"), central);
    steps->addWidget(btnCreateAll_);
    steps->addSpacing(6);
    auto* exitRow = new QHBoxLayout();
    exitRow->addWidget(makeHeading(QStringLiteral("4."), central));
    btnExit_ = makeButton(QStringLiteral("Exit"), QStringLiteral("SBExit"), QStringLiteral("Exit"), central);
    exitRow->addWidget(btnExit_);
    exitRow->addStretch();
    steps->addLayout(exitRow);
    steps->addStretch();

    // Right: rebuild and password.
    auto* right = new QVBoxLayout();
    right->setSpacing(12);
    columns->addLayout(right, 1);
    auto* rebuild = makePanel(central, QStringLiteral("PnlRebuild"));
    pnlRebuild_ = rebuild;
    auto* rv = new QVBoxLayout(rebuild);
    rv->addWidget(makeHeading(QStringLiteral("Existing Table Rebuild"), rebuild));
    rv->addWidget(makeText(QStringLiteral("Existing tables may be rebuilt. Rebuilding a table should correct errors in the "
                                          "table's SQL definition and/or structure."), rebuild));
    auto* noOne = makeHeading(QStringLiteral("NO ONE SHOULD BE IN HALVERN DURING A REBUILD."), rebuild);
    noOne->setStyleSheet(QStringLiteral("color: #c00000;"));
    rv->addWidget(noOne);
    rv->addWidget(makeText(QStringLiteral("To rebuild a table, highlight it in the window and click \"Rebuild.\""), rebuild));
    mtrRebuild_ = new QProgressBar(rebuild);
    mtrRebuild_->setObjectName(QStringLiteral("MtrRebuild"));
    mtrRebuild_->setRange(0, 100);
    // The meter stays hidden until the first progress report of a rebuild.
    mtrRebuild_->setVisible(false);
    rv->addWidget(mtrRebuild_);
    btnRebuild_ = makeButton(QStringLiteral("Rebuild"), QStringLiteral("BtnRebuild"),
                             QStringLiteral("Will rebuild the highlighted table only"), rebuild);
    rv->addWidget(btnRebuild_);
    // The rebuild panel is shown only once BtnConnectClick has opened a connection.
    rebuild->setVisible(false);
    right->addWidget(rebuild);

    pnlPswd_ = new PasswordPanel(QStringLiteral("WARNING! READ THIS FIRST"), central);
    right->addWidget(pnlPswd_);
    right->addStretch();

    auto* copyright = new QLabel(QString::fromLatin1(kCopyright), central);
    copyright->setObjectName(QStringLiteral("LblCopyright"));
    outer->addWidget(copyright);

    connect(btnConnect_, &QPushButton::clicked, this, &TFormBuild::BtnConnectClick);
    connect(btnCreateSingle_, &QPushButton::clicked, this, &TFormBuild::BtnCreateSingleClick);
    connect(btnCreateAll_, &QPushButton::clicked, this, &TFormBuild::BtnCreateAllClick);
    connect(btnRebuild_, &QPushButton::clicked, this, &TFormBuild::BtnRebuildClick);
    // The Exit button and the menu item share one slot, so both paths close through closeEvent.
    connect(btnExit_, &QPushButton::clicked, this, &TFormBuild::Exit1Click);
    connect(pnlPswd_->updateButton(), &QPushButton::clicked, this, &TFormBuild::BtnUpdateINIClick);
    connect(pnlPswd_->removeButton(), &QPushButton::clicked, this, &TFormBuild::BtnRemovePswdClick);
}

TFormBuild::~TFormBuild() = default;

QList<QWidget*> TFormBuild::actionControls() const
{
    // These are the controls each BusyGuard disables. The list and the menu bar are included so
    // that neither the highlighted table nor the window can be changed during a run.
    return {btnConnect_, btnCreateSingle_, btnCreateAll_, btnRebuild_, btnExit_, files_,
            pnlPswd_->updateButton(), pnlPswd_->removeButton(), menuBar()};
}

void TFormBuild::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs only once, so hiding and showing the window again neither clears the password fields
    // nor reconnects.
    if (firstActivation_) {
        firstActivation_ = false;
        // After the window has been painted once.
        QTimer::singleShot(0, this, &TFormBuild::FormActivate);
    }
}

void TFormBuild::FormActivate()
{
    pnlPswd_->clear();
    BtnConnectClick();
}

void TFormBuild::BtnConnectClick()
{
    // A second click, or FormActivate after a manual connect, does nothing while the connection is
    // open.
    if (conn_.isOpen())
        return;
    {
        // The braces end the guard, which re-enables the controls and restores the cursor before
        // the outcome is shown.
        BusyGuard busy(actionControls());
        ConnectForBuild(rec_, conn_);
    }
    if (conn_.isOpen()) {
        lblConnected_->setText(QStringLiteral("Connected"));
        refreshMarks();
        pnlRebuild_->setVisible(true);
    } else {
        lblConnected_->setText(QStringLiteral("Not connected"));
    }
}

void TFormBuild::refreshMarks()
{
    // The table names are fetched once. Each list item is then compared with every name, ignoring
    // case.
    const QStringList existing = conn_.userTables();
    for (int i = 0; i < files_->count(); ++i) {
        QListWidgetItem* item = files_->item(i);
        bool found = false;
        for (const QString& t : existing)
            found = found || t.compare(item->text(), Qt::CaseInsensitive) == 0;
        item->setCheckState(found ? Qt::Checked : Qt::Unchecked);
    }
    // Highlights the first table, so a single create or rebuild has a target straight away.
    if (files_->count() > 0)
        files_->setCurrentRow(0);
}

void TFormBuild::markItem(QListWidgetItem* item, bool created)
{
    // A reported creation checks the item without querying. Otherwise TableExists decides, so a
    // failed create still shows a table that existed before.
    item->setCheckState(created || TableExists(conn_, item->text()) ? Qt::Checked : Qt::Unchecked);
}

void TFormBuild::BtnCreateSingleClick()
{
    const QString table = highlighted(files_);
    if (!conn_.isOpen() || table.isEmpty())
        return;
    // Reset first, so a highlighted name that is not among the permanent table names leaves false.
    // runEveryTable reads that as a failure.
    lastResult_ = false;
    BusyGuard busy(actionControls());
    for (const QString& name : schema::permanentTableNames()) {
        // Exact, case-sensitive match, unlike the case-insensitive comparison in refreshMarks.
        if (name == table) {
            QString created = table;
            lastResult_ = FindTableRoutine(name)(created, false, true, conn_);
            break;
        }
    }
    // Runs while the guard is still alive; keepPainting then repaints the new mark.
    markItem(files_->currentItem(), lastResult_);
    keepPainting();
}

void TFormBuild::BtnCreateAllClick()
{
    if (!conn_.isOpen())
        return;
    // runEveryTable has already made the row current, so BtnCreateSingleClick picks that table up
    // through highlighted(). Each call takes and releases its own BusyGuard.
    runEveryTable(files_, [this] {
        BtnCreateSingleClick();
        return lastResult_;
    });
}

void TFormBuild::BtnRebuildClick()
{
    const QString table = highlighted(files_);
    if (!conn_.isOpen() || table.isEmpty())
        return;
    bool ok = false;
    {
        BusyGuard busy(actionControls());
        // Starts at -1 so that the first report, even 0, shows the meter. Repeated percentages
        // skip the repaint: reports of 0, 0, 5 give two updates.
        int shown = -1;
        ok = RebuildTable(table, conn_, [&](int percent) {
            if (percent == shown)
                return;
            shown = percent;
            mtrRebuild_->setVisible(true);
            mtrRebuild_->setValue(percent);
            keepPainting();
        });
    }
    // The message is shown after the guard has ended, so the cursor is normal and the controls are
    // enabled again.
    if (ok)
        showInfo(QStringLiteral("Table successfully rebuilt."));
    else
        showInfo(QStringLiteral("Table not rebuilt. Check to make sure you are connected to Halvern and that the table exists."));
    mtrRebuild_->setVisible(false);
    // Passing false makes markItem query the database, so the mark shows whether the table exists
    // after the rebuild, whatever its outcome.
    markItem(files_->currentItem(), false);
}

void TFormBuild::BtnUpdateINIClick()
{
    const auto r = UpdateSettingsPassword(rec_.ProgramFolder, PasswordAction::Update, pnlPswd_->password()->text(),
                                          pnlPswd_->retype()->text(),
                                          QStringLiteral("The HalvernConnect.ini file has been successfully updated. Please "
                                                         "try to connect again."));
    // Focus goes to the field the user must correct: an empty retype goes to the second field, and
    // the other input errors go to the first. Any other result leaves the focus where it is.
    if (r == PasswordResult::EmptyRetype)
        pnlPswd_->retype()->setFocus();
    else if (r == PasswordResult::EmptyPassword || r == PasswordResult::Mismatch || r == PasswordResult::NotSingleByte
             || r == PasswordResult::TooLong)
        pnlPswd_->password()->setFocus();
}

void TFormBuild::BtnRemovePswdClick()
{
    UpdateSettingsPassword(rec_.ProgramFolder, PasswordAction::Remove, {}, {},
                           QStringLiteral("The HalvernConnect.ini file has been successfully updated. Please try to "
                                          "connect again."));
}

void TFormBuild::Exit1Click()
{
    close();
}

void TFormBuild::closeEvent(QCloseEvent* event)
{
    // Runs on every close, including the window's close box. The event is always accepted, so
    // closing is never refused.
    DisconnectDatabase(rec_, conn_);
    event->accept();
}

} // namespace hv::setup
