/*
 * Builds the table load window: a connect button, a checkable list of the minimum-data tables,
 * buttons to load the highlighted table or all of them, and an exit. The window tries to connect
 * once after its first show, marks each listed table Checked when it exists in the database, and
 * loads a table from its XML file in the program folder through LoadTable, marking it
 * PartiallyChecked after a successful load. rec_ and conn_ are shared by every handler; closing
 * the window disconnects them, whether through the menu, the Exit button or the window frame.
 */
#include "TFormLoad.h"

#include "ConnectionSettings.h"
#include "DatabaseAdmin.h"
#include "Messages.h"
#include "SetupCore.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::setup {

TFormLoad::TFormLoad(const QString& programFolder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFormLoad"));
    setWindowTitle(QStringLiteral("Halvern Table Load"));
    // This program keeps its program folder with a trailing delimiter.
    rec_.ProgramFolder = QDir(programFolder).absolutePath() + u'/';
    dataFolder_ = programFolder;

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit1 = fileMenu->addAction(QStringLiteral("E&xit"));
    exit1->setObjectName(QStringLiteral("Exit1"));
    // The menu's Exit and the Exit button share Exit1Click, which goes through close() and so
    // through closeEvent.
    connect(exit1, &QAction::triggered, this, &TFormLoad::Exit1Click);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(18, 12, 18, 8);
    outer->setSpacing(8);

    auto* intro = makeHeading(QStringLiteral("This program loads the Halvern tables with minimum data."), central);
    QFont big = intro->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    intro->setFont(big);
    outer->addWidget(intro);
    outer->addWidget(makeText(QStringLiteral("(Dataset Build must have been performed before this.)"), central));
    outer->addSpacing(6);

    auto* connRow = new QHBoxLayout();
    connRow->addWidget(makeHeading(QStringLiteral("1."), central));
    btnConnect_ = makeButton(QStringLiteral("Connect "), QStringLiteral("BtnConnect"), QStringLiteral("Connects to Halvern"), central);
    lblConnected_ = new QLabel(QStringLiteral("Not connected"), central);
    lblConnected_->setObjectName(QStringLiteral("LblConnected"));
    connRow->addWidget(btnConnect_);
    connRow->addWidget(lblConnected_);
    connRow->addStretch();
    outer->addLayout(connRow);

    outer->addWidget(makeHeading(QStringLiteral("Tables"), central));
    outer->addWidget(makeText(QStringLiteral("A checkmark beside the table indicates that the table already exists. Grayed "
                                             "marks indicate the load has been completed."), central));
    files_ = makeTableList(MinimumDataTables(), 1, central);
    outer->addWidget(files_);
    outer->addSpacing(6);

    outer->addWidget(makeHeading(QStringLiteral("2."), central));
    outer->addWidget(makeText(QStringLiteral("To load a single table, highlight it in the list above and press this:"), central));
    btnLoadSingle_ = makeButton(QStringLiteral("Load Single Table"), QStringLiteral("BtnLoadSingle"),
                                QStringLiteral("Loads the highlighted table"), central);
    outer->addWidget(btnLoadSingle_);
    outer->addSpacing(6);
    outer->addWidget(makeHeading(QStringLiteral("3. To load  ALL tables, press this:"), central));
    btnLoadAll_ = makeButton(QStringLiteral("Load ALL Tables"), QStringLiteral("BtnLoadAll"), QStringLiteral("Loads all tables"), central);
    outer->addWidget(btnLoadAll_);
    outer->addSpacing(6);
    auto* exitRow = new QHBoxLayout();
    exitRow->addWidget(makeHeading(QStringLiteral("4."), central));
    btnExit_ = makeButton(QStringLiteral("Exit"), QStringLiteral("SBExit"), QStringLiteral("Exit"), central);
    exitRow->addWidget(btnExit_);
    exitRow->addStretch();
    outer->addLayout(exitRow);
    outer->addStretch();

    auto* copyright = new QLabel(QString::fromLatin1(kCopyright), central);
    copyright->setObjectName(QStringLiteral("LblCopyright"));
    outer->addWidget(copyright);

    connect(btnConnect_, &QPushButton::clicked, this, &TFormLoad::BtnConnectClick);
    connect(btnLoadSingle_, &QPushButton::clicked, this, &TFormLoad::BtnLoadSingleClick);
    connect(btnLoadAll_, &QPushButton::clicked, this, &TFormLoad::BtnLoadAllClick);
    connect(btnExit_, &QPushButton::clicked, this, &TFormLoad::Exit1Click);
}

// The controls handed to BusyGuard while a connect or a load runs, the menu bar included.
QList<QWidget*> TFormLoad::actionControls() const
{
    return {btnConnect_, btnLoadSingle_, btnLoadAll_, btnExit_, files_, menuBar()};
}

void TFormLoad::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The flag makes the automatic connect happen on the first show only; later shows do not try
    // again.
    if (firstActivation_) {
        firstActivation_ = false;
        // A zero-delay timer runs FormActivate from the event loop after showEvent returns, so the
        // window is already shown when the connect attempt and its messages come.
        QTimer::singleShot(0, this, &TFormLoad::FormActivate);
    }
}

void TFormLoad::FormActivate()
{
    BtnConnectClick();
}

void TFormLoad::BtnConnectClick()
{
    // Once connected, pressing Connect again neither reconnects nor refreshes the check marks.
    if (conn_.isOpen())
        return;
    {
        // The inner scope ends the guard before the labels and list are updated.
        BusyGuard busy(actionControls());
        ConnectDatabase(rec_, conn_);
    }
    if (!conn_.isOpen()) {
        lblConnected_->setText(QStringLiteral("Not connected"));
        return;
    }
    lblConnected_->setText(QStringLiteral("Connected"));
    // Each item's mark reflects whether its table exists, which needs the open connection, so it
    // is only set after a successful connect.
    for (int i = 0; i < files_->count(); ++i) {
        QListWidgetItem* item = files_->item(i);
        item->setCheckState(TableExists(conn_, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    // Selecting the first row gives Load Single Table a highlighted table without a click.
    if (files_->count() > 0)
        files_->setCurrentRow(0);
}

void TFormLoad::BtnLoadSingleClick()
{
    const QString table = highlighted(files_);
    // Nothing happens without a connection or with nothing highlighted.
    if (!conn_.isOpen() || table.isEmpty())
        return;
    BusyGuard busy(actionControls());
    // AtRead checks the table and asks about existing rows before the file is read, so a missing
    // file is reported after the user has answered that question.
    lastResult_ = LoadTable(table, dataFolder_, conn_, FileCheck::AtRead);
    QListWidgetItem* item = files_->currentItem();
    // PartiallyChecked is the grayed mark for a table loaded in this run; after a failure the mark
    // is recomputed from whether the table exists.
    if (lastResult_)
        item->setCheckState(Qt::PartiallyChecked);   // grayed: loaded in this run
    else
        item->setCheckState(TableExists(conn_, table) ? Qt::Checked : Qt::Unchecked);
    keepPainting();
}

void TFormLoad::BtnLoadAllClick()
{
    if (!conn_.isOpen())
        return;
    // The lambda gives runEveryTable the outcome of loading whatever row is highlighted when it is
    // called, read back from lastResult_ because BtnLoadSingleClick returns nothing.
    runEveryTable(files_, [this] {
        BtnLoadSingleClick();
        return lastResult_;
    });
}

void TFormLoad::Exit1Click()
{
    close();
}

void TFormLoad::closeEvent(QCloseEvent* event)
{
    // The close is always accepted, after the connection is released.
    DisconnectDatabase(rec_, conn_);
    event->accept();
}

} // namespace hv::setup
