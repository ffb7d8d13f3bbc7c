/*
 * Builds the main window and runs its life from start-up to shut-down. The constructor lays out
 * the menus, the tool bar, a page stack (a welcome page, the bill list panel and the bill
 * notebook), the Print page's commands and the status panel, and fills the start-up hooks with
 * callbacks into this window. Rights, visibility and enabled state are all set by object name
 * through control(), which looks for a QAction first and a widget second. With autoStart, the
 * start-up runs once the window is first shown and painted. Every way of ending (Exit, the close
 * box, a start-up that answers Stop) passes once through runClosingSteps, guarded by closing_.
 */
#include "TFormLading.h"
#include "BillListPanel.h"
#include "BillNotebook.h"
#include "BolPrintCommand.h"
#include "LabelCommands.h"
#include "LinePages.h"
#include "ModuleCommands.h"
#include "PathRows.h"
#include "PrinterChoice.h"
#include "RightsMap.h"
#include "TFormLogon.h"
#include "TextRoutines.h"

#include "HelpService.h"
#include "HelpWindow.h"
#include "Messages.h"
#include "StatusPanel.h"

#include <QAction>
#include <QToolButton>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace hv::mainprog {

namespace {

// The executable's folder, normalised by cleanPath so it has no trailing separator or "." parts;
// it becomes the session's ProgramFolder and the base of the help folder.
QString programFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

// The icon drawn at exactly `size` (and twice that on high-resolution screens). A tool button
// draws its icon at the icon's own size and puts the caption under it, so an icon that exists
// only smaller would lift its caption above the others; such an icon is scaled up.
QIcon iconOfSize(const QIcon& icon, const QSize& size)
{
    QIcon out;
    // Both ratios go into one icon so Qt can pick the 2x pixmap on high-resolution screens; for
    // the tool bar's 24x24 size the pixmaps are 24x24 and 48x48 device pixels.
    for (const qreal ratio : {1.0, 2.0}) {
        const QSize pixels = size * ratio;
        // QIcon::pixmap does not enlarge, so an icon that only has a 16x16 image returns 16x16
        // here; that differs from 24x24 and is scaled up, keeping the aspect ratio.
        QPixmap pixmap = icon.pixmap(size, ratio);
        if (pixmap.size() != pixels)
            pixmap = pixmap.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Without the ratio the 48x48 pixmap would count as 48x48 logical pixels; with ratio 2 it
        // stands for the same 24x24 logical size as the first one.
        pixmap.setDevicePixelRatio(ratio);
        out.addPixmap(pixmap);
    }
    return out;
}

} // namespace

// Order matters: the program folder is set before the help folder is built from it, and buildPages
// must run before buildPrintCommands, which asks NBBill for its print frame. The hooks capture
// `this`, so they hold only while this window exists.
TFormLading::TFormLading(QWidget* parent, bool autoStart)
    : QMainWindow(parent), autoStart_(autoStart)
{
    setObjectName(QStringLiteral("TFormLading"));
    setWindowTitle(QStringLiteral("Halvern (tm)"));
    session_.rec.ProgramFolder = programFolder();
    session_.today = QDate::currentDate();
    // The help folder is the "help" folder inside the program folder.
    help::HelpService::instance().setHelpFolder(QDir(session_.rec.ProgramFolder).filePath(QStringLiteral("help")));

    buildMenus();
    buildToolBar();
    buildPages();
    buildPrintCommands();
    wireBills();
    PnlMessage = new ui::StatusPanel(this);
    PnlMessage->setObjectName(QStringLiteral("PnlMessage"));
    statusBar()->addWidget(PnlMessage, 1);
    statusBar()->setSizeGripEnabled(true);

    // These callbacks let RunStartup show messages, restore the cursor, open help, log on and set
    // up the printer without knowing this window's type.
    hooks_.displayMessage = [this](const QString& text, bool busy) { DisplayMessage(text, busy); };
    hooks_.defaultCursor = [this] { PnlMessage->restoreCursor(); };
    hooks_.showHelp = [this](int topic) { help::showHelpTopic(topic, this); };
    // Each log-on builds a fresh modal TFormLogon; the hook answers what Logon() answers, true
    // only when a user logged on.
    hooks_.logon = [this](MainSession& s) {
        TFormLogon logon(s, this);
        return logon.Logon();
    };
    hooks_.printerSetup = [this](MainSession& s) { RunPrinterSetup(s.rec, this); };
    // The work folder is read once here and handed later to RunShutdown by runClosingSteps.
    hooks_.workFolder = WorkFolder();
    new ModuleCommands(this);   // the module commands and About (ModuleCommands.cpp)
    InstallLineWindows(this);   // the predefined carrier information pick window (LinePages.cpp)
    // The tool bar stays hidden until runStartup gets past log-on and rights, so none of its
    // commands can be pressed before then.
    ToolBar1->hide();
    resize(1100, 760);
}

// The pages are deleted here because members are destroyed before the QWidget base deletes its
// children: left to the base, the pages would outlive bills_, the controller they hold a reference
// to.
TFormLading::~TFormLading()
{
    // The bill pages use the bill controller, which is a member: they go first.
    delete PnlBillLU;
    delete NBBill;
}

// `icon` is a QStyle::StandardPixmap passed as an int. The icon is redrawn at the bar's icon size
// so every caption sits at the same height, and the hint serves as both tool tip and status tip.
// The action is owned by the window, not the bar.
QAction* TFormLading::addCommand(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, int icon)
{
    auto* a = new QAction(iconOfSize(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), bar->iconSize()), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    bar->addAction(a);
    // widgetForAction gives the tool button Qt made for the action; the 40x40 minimum gives all
    // buttons a common footprint.
    if (QWidget* w = bar->widgetForAction(a))
        w->setMinimumSize(40, 40);
    return a;
}

// The object name is what control() and the rights look for. An empty hint leaves the status tip
// unset.
QAction* TFormLading::menuItem(QMenu* menu, const QString& name, const QString& caption, const QString& hint)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    return a;
}

// Only Printer Setup, Exit and Help are connected here; the other items only carry object names,
// through which control() and the rights reach them.
void TFormLading::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    menuItem(file, QStringLiteral("RefreshFiles1"), QStringLiteral("Refresh Files"), QStringLiteral("Refresh look up files"));
    file->addSeparator();
    menuItem(file, QStringLiteral("Import1"), QStringLiteral("Import"));
    menuItem(file, QStringLiteral("ImportOrders1"), QStringLiteral("Import Orders"));
    menuItem(file, QStringLiteral("ExportFreightforAccrual1"), QStringLiteral("Export Freight for Accrual"));
    file->addSeparator();
    connect(menuItem(file, QStringLiteral("PrinterSetup1"), QStringLiteral("Printer Setup")), &QAction::triggered, this,
            &TFormLading::PrinterSetupClick);
    file->addSeparator();
    QAction* exit = menuItem(file, QStringLiteral("Exit1"), QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(exit, &QAction::triggered, this, &TFormLading::Exit1Click);
    // The separator above the recent bills stays hidden until GetLastBOLs finds at least one.
    lastBOLsSep_ = file->addSeparator();
    lastBOLsSep_->setObjectName(QStringLiteral("LastBOLsSep"));
    lastBOLsSep_->setVisible(false);
    // Ten slots named with two zero-padded digits: i = 3 gives "LastBOLs03", i = 10 gives
    // "LastBOLs10". lastBOLs_[0] is LastBOLs01, and GetLastBOLs fills the slots by list position.
    for (int i = 1; i <= 10; ++i) {
        QAction* a = menuItem(file, QStringLiteral("LastBOLs%1").arg(i, 2, 10, QLatin1Char('0')), QString());
        a->setVisible(false);
        lastBOLs_ << a;
    }
    // These are plain actions on the menu bar itself, with no drop-down menu.
    for (const auto& [name, caption] : {std::pair{"Origins1", "Origins"}, {"Carriers1", "Carriers"}, {"Consignees1", "Consignees"},
                                        {"Reports1", "Reports"}, {"Inventory1", "Inventory"}}) {
        QAction* a = menuBar()->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
    }
    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    menuItem(tools, QStringLiteral("Preferences1"), QStringLiteral("Preferences"));
    tools->addSeparator();
    menuItem(tools, QStringLiteral("Defaults1"), QStringLiteral("Defaults"));
    menuItem(tools, QStringLiteral("Security1"), QStringLiteral("Security"));
    menuItem(tools, QStringLiteral("ChangePassword1"), QStringLiteral("Change Password"));
    tools->addSeparator();
    menuItem(tools, QStringLiteral("PredefinedCarrierInformation1"), QStringLiteral("Predefined Carrier Information"));
    // The sub-menu's own action gets the name, so the rights can hide or disable the whole
    // sub-menu at once.
    QMenu* lookups = tools->addMenu(QStringLiteral("Look Up Maintenance"));
    lookups->menuAction()->setObjectName(QStringLiteral("LookUpMaintenance1"));
    menuItem(lookups, QStringLiteral("CarrierDescriptions1"), QStringLiteral("Carrier Description"));
    menuItem(lookups, QStringLiteral("CarrierLTLClass1"), QStringLiteral("Carrier LTL Class"));
    menuItem(lookups, QStringLiteral("CarrierLTLNMFC1"), QStringLiteral("Carrier LTL NMFC"));
    menuItem(lookups, QStringLiteral("CarrierTypeCodes1"), QStringLiteral("Carrier Type Codes"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("HelpMenu1"));
    QAction* h = menuItem(help, QStringLiteral("Help2"), QStringLiteral("Help"));
    h->setShortcut(QKeySequence(Qt::Key_F1));
    connect(h, &QAction::triggered, this, &TFormLading::Help2Click);
    menuItem(help, QStringLiteral("About1"), QStringLiteral("About"));
    menuItem(help, QStringLiteral("CheckForUpdates1"), QStringLiteral("Check For Updates"));
}

// The bar has a fixed position, 24x24 icons and captions under them; Exit and Help are the only
// buttons connected here.
void TFormLading::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Tools"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(addCommand(ToolBar1, QStringLiteral("SBExit"), QStringLiteral("X"), QStringLiteral("Exit"), QStyle::SP_DialogCloseButton),
            &QAction::triggered, this, &TFormLading::Exit1Click);
    ToolBar1->addSeparator();
    QAction* post = addCommand(ToolBar1, QStringLiteral("BtnBillPost"), QStringLiteral("Save"), QStringLiteral("Press this to save your changes"),
                               QStyle::SP_DialogSaveButton);
    // Save starts disabled; after start-up only the bill commands turn it on (applyRights leaves
    // its enabled state alone).
    post->setEnabled(false);
    addCommand(ToolBar1, QStringLiteral("BtnBillAdd"), QStringLiteral("New"), QStringLiteral("Start a new Bill of Lading"), QStyle::SP_FileIcon);
    addCommand(ToolBar1, QStringLiteral("BtnBillEdit"), QStringLiteral("Bills"),
               QStringLiteral("Open an existing Bill of Lading from the list"), QStyle::SP_FileDialogDetailedView);
    ToolBar1->addSeparator();
    addCommand(ToolBar1, QStringLiteral("SBOrigins"), QStringLiteral("Origins"), QStringLiteral("Origins"), QStyle::SP_DirHomeIcon);
    addCommand(ToolBar1, QStringLiteral("SBCarriers"), QStringLiteral("Carriers"), QStringLiteral("Carriers"), QStyle::SP_DriveNetIcon);
    addCommand(ToolBar1, QStringLiteral("SBCons"), QStringLiteral("Consignees"), QStringLiteral("Consignees"), QStyle::SP_DirLinkIcon);
    addCommand(ToolBar1, QStringLiteral("SBCarInfoPD"), QStringLiteral("Predefined"), QStringLiteral("Predefined Carrier Information Data"),
               QStyle::SP_FileDialogListView);
    addCommand(ToolBar1, QStringLiteral("SBReports"), QStringLiteral("Reports"), QStringLiteral("Reports"), QStyle::SP_FileDialogContentsView);
    addCommand(ToolBar1, QStringLiteral("SBDefaults"), QStringLiteral("Defaults"), QStringLiteral("Defaults"), QStyle::SP_ComputerIcon);
    addCommand(ToolBar1, QStringLiteral("SBInventory"), QStringLiteral("Inventory"), QStringLiteral("Inventory"), QStyle::SP_DriveHDIcon);
    addCommand(ToolBar1, QStringLiteral("SBImport"), QStringLiteral("Import"), QStringLiteral("Import"), QStyle::SP_ArrowDown);
    addCommand(ToolBar1, QStringLiteral("SBImportOrders"), QStringLiteral("Orders"), QStringLiteral("Import order(s) to create BOL(s)"),
               QStyle::SP_ArrowRight);
    ToolBar1->addSeparator();
    connect(addCommand(ToolBar1, QStringLiteral("SBHelp"), QStringLiteral("Help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton),
            &QAction::triggered, this, &TFormLading::Help2Click);
}

// bills_ must exist before the list panel and the notebook, since both receive a reference to it.
// The three pages go into the stack in the order welcome, list, notebook.
void TFormLading::buildPages()
{
    pages_ = new QStackedWidget(this);
    emptyPage_ = new QWidget(pages_);
    emptyPage_->setObjectName(QStringLiteral("EmptyPage"));
    auto* el = new QVBoxLayout(emptyPage_);
    auto* title = new QLabel(QStringLiteral("Halvern"), emptyPage_);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    // The title uses three times the default point size, e.g. 9 pt becomes 27 pt.
    f.setPointSize(f.pointSize() * 3);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #2f5f8f;"));
    auto* sub = new QLabel(QStringLiteral("Bills of lading: press New to start a bill, or Bills to open one from the list."), emptyPage_);
    sub->setAlignment(Qt::AlignCenter);
    sub->setStyleSheet(QStringLiteral("color: #555555;"));
    // Stretch factors 2 and 3 split the spare height 2:3, so the title block sits a little above
    // the middle.
    el->addStretch(2);
    el->addWidget(title);
    el->addWidget(sub);
    el->addStretch(3);
    bills_ = std::make_unique<BillController>(session_);
    PnlBillLU = new BillListPanel(session_, *bills_, pages_);
    NBBill = new BillNotebook(session_, *bills_, pages_);
    pages_->addWidget(emptyPage_);
    pages_->addWidget(PnlBillLU);
    pages_->addWidget(NBBill);
    setCentralWidget(pages_);
}

// The bill-of-lading group and the label panel are added under the notebook's print frame, and the
// frame's note is hidden. Print Bill hands CreateBOLPrintFiles the open bill's number and a
// callback that saves the bill through BtnBillPostClick, which answers false when the bill stays
// unsaved.
void TFormLading::buildPrintCommands()
{
    QFrame* frame = NBBill->printCommandsFrame();
    // findChild searches the whole frame; when no note is found nothing is hidden.
    if (QWidget* note = frame->findChild<QWidget*>(QStringLiteral("PnlPrintCommandsNote")))
        note->hide();
    auto* bol = new QGroupBox(QStringLiteral("Bill of Lading"), frame);
    bol->setObjectName(QStringLiteral("GBBOLPrint"));
    auto* print = new QToolButton(bol);
    print->setObjectName(QStringLiteral("SBBOLPortrait"));
    print->setText(QStringLiteral("Print Bill"));
    print->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    print->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    print->setToolTip(QStringLiteral("Print Bill"));
    print->setStatusTip(QStringLiteral("Print Bill"));
    print->setMinimumHeight(32);
    auto* bolLayout = new QHBoxLayout(bol);
    bolLayout->addWidget(print);
    bolLayout->addStretch(1);
    connect(print, &QToolButton::clicked, this, [this] {
        CreateBOLPrintFiles(*this, bills().billNo(), [this] { return BtnBillPostClick(); });
    });
    frame->layout()->addWidget(bol);
    frame->layout()->addWidget(new LabelPrintPanel(*this, frame));
    // The frame's layout must be a QVBoxLayout for this cast; the final stretch keeps the groups
    // packed at the top.
    static_cast<QVBoxLayout*>(frame->layout())->addStretch(1);
}

void TFormLading::showEmptyPage() { pages_->setCurrentWidget(emptyPage_); }
void TFormLading::showBillList() { pages_->setCurrentWidget(PnlBillLU); }
void TFormLading::showNotebook() { pages_->setCurrentWidget(NBBill); }

// Actions come first because tool-bar buttons and menu items are QActions; a name used by both an
// action and a widget gives the action. findChild searches recursively, so controls inside the
// notebook pages are found too. The answer is null when nothing has the name.
QObject* TFormLading::control(const QString& name) const
{
    if (QAction* a = findChild<QAction*>(name))
        return a;
    return findChild<QWidget*>(name);
}

// A name that matches nothing is ignored; the same holds for setControlEnabled.
void TFormLading::setControlVisible(const QString& name, bool visible)
{
    QObject* o = control(name);
    if (auto* a = qobject_cast<QAction*>(o))
        a->setVisible(visible);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setVisible(visible);
}

void TFormLading::setControlEnabled(const QString& name, bool enabled)
{
    QObject* o = control(name);
    if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(enabled);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(enabled);
}

// For an action this is its own visible flag; for a widget, isHidden is true only when the widget
// itself was hidden, not when an ancestor is. An unknown name answers false.
bool TFormLading::isHidden(const QString& name) const
{
    QObject* o = control(name);
    if (auto* a = qobject_cast<QAction*>(o))
        return !a->isVisible();
    if (auto* w = qobject_cast<QWidget*>(o))
        return w->isHidden();
    return false;
}

// An unknown name answers false, like isHidden.
bool TFormLading::isDisabled(const QString& name) const
{
    QObject* o = control(name);
    if (auto* a = qobject_cast<QAction*>(o))
        return !a->isEnabled();
    if (auto* w = qobject_cast<QWidget*>(o))
        return !w->isEnabled();
    return false;
}

// Lists each name the rights know that control() cannot find in this window.
QStringList TFormLading::missingRightsControls() const
{
    QStringList missing;
    for (const QString& name : AllRightsControls())
        if (!control(name))
            missing << name;
    return missing;
}

// Each control named by the rights is shown unless the rights hide it and enabled unless they
// disable it, with three exceptions: the recent-bill slots, the notebook's visibility and the Save
// button's enabled state. Change Password then follows the session's security flag whatever the
// rights say, and updateBillButtons runs last.
void TFormLading::applyRights()
{
    const RightsEffect e = EffectOfRights(session_.rec.Rights);
    for (const QString& name : AllRightsControls()) {
        if (name.startsWith(u"LastBOLs"))
            continue;   // the recent-bill items show only the bills that exist (GetLastBOLs)
        // The notebook is shown and hidden by the page stack, never by the rights.
        if (name != u"NBBill")
            setControlVisible(name, !e.hidden.contains(name));
        if (name != u"BtnBillPost")
            setControlEnabled(name, !e.disabled.contains(name));
    }
    // The recent-bill slots skipped above still take their enabled state from the rights here.
    for (QAction* a : lastBOLs_)
        a->setEnabled(!e.disabled.contains(a->objectName()));
    setControlVisible(QStringLiteral("ChangePassword1"), session_.security);
    updateBillButtons();
}

void TFormLading::DisplayMessage(const QString& text, bool busy)
{
    PnlMessage->displayMessage(text, busy);
}

int TFormLading::helpTopic() const
{
    if (pages_->currentWidget() == PnlBillLU)
        return 150;
    if (pages_->currentWidget() == NBBill)
        return 100;
    return 40;
}

void TFormLading::Help2Click()
{
    help::showHelpTopic(helpTopic(), this);
}

void TFormLading::PrinterSetupClick()
{
    RunPrinterSetup(session_.rec, this);
}

// Every slot is hidden first, so a bill that dropped off the recent list leaves no stale entry.
// Each RecentItem goes into the slot at item.index, which must lie in 0..9 as there are ten slots;
// its bill number is kept as the action's data.
void TFormLading::GetLastBOLs()
{
    for (QAction* a : lastBOLs_)
        a->setVisible(false);
    const QList<BillController::RecentItem> items = bills_->recentItems();
    for (const BillController::RecentItem& item : items) {
        QAction* a = lastBOLs_[item.index];
        a->setText(item.caption);
        a->setData(item.number);
        a->setVisible(true);
    }
    lastBOLsSep_->setVisible(!items.isEmpty());
}

// firstActivation_ is cleared so a later showEvent never starts again, even when runStartup was
// called directly. The welcome page is shown before the start-up's dialogs and messages.
StartupResult TFormLading::runStartup()
{
    firstActivation_ = false;
    showEmptyPage();
    RememberDefaultPrinter(session_.rec);
    const StartupResult r = RunStartup(session_, hooks_);
    // runClosingSteps sets closing_ before close(), so closeEvent skips the open-bill question and
    // the shut-down runs only once; exit(1) ends the event loop with code 1.
    if (r == StartupResult::Stop) {
        // The program ends, and the window closes as every time: with its closing clean-up.
        runClosingSteps();
        close();
        QCoreApplication::exit(1);
        return r;
    }
    applyRights();
    GetLastBOLs();
    billsAfterStartup();
    ToolBar1->show();
    // Save is forced off at the end, whatever updateBillButtons set.
    setControlEnabled(QStringLiteral("BtnBillPost"), false);
    DisplayMessage(QString(), false);
    return r;
}

// Only the first show of an autoStart window starts anything; the zero timer waits until the event
// loop has handled the show.
void TFormLading::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (autoStart_ && firstActivation_) {
        firstActivation_ = false;
        QTimer::singleShot(0, this, [this] { startWhenPainted(0); });
    }
}

// Worked case: a window never exposed is polled at 0, 10, ... 1990 ms; the call with 2000 ms is no
// longer below the limit, so the start-up runs about two seconds late. Without a native window
// handle it runs at once.
void TFormLading::startWhenPainted(int waitedMs)
{
    // The start-up connects only once the window is on the screen and painted, so that a server
    // that does not answer leaves a window saying what it waits for, not an empty one. A window
    // that is not shown on the screen within the limit (another desktop) starts all the same.
    constexpr int pollMs = 10;
    constexpr int limitMs = 2000;
    if (closing_)
        return;   // closed while it waited
    const QWindow* w = windowHandle();
    if (w && !w->isExposed() && waitedMs < limitMs) {
        QTimer::singleShot(pollMs, this, [this, waitedMs] { startWhenPainted(waitedMs + pollMs); });
        return;
    }
    // repaint paints at once, before runStartup may block on the server.
    repaint();
    runStartup();
}

// Exit closes when Save is disabled or the notebook is not shown; otherwise it refuses with a
// message. close() still passes through closeEvent's question.
void TFormLading::Exit1Click()
{
    if (isDisabled(QStringLiteral("BtnBillPost")) || pages_->currentWidget() != NBBill) {
        close();
        return;
    }
    showError(QStringLiteral("Changes not saved. Please save before exiting."));
}

// When closing_ is already set (a stopped start-up), the question is skipped and the clean-up
// returns at once.
void TFormLading::closeEvent(QCloseEvent* event)
{
    // Unsaved changes of the open bill are never dropped silently: Cancel keeps the window.
    if (!closing_ && !confirmCloseWithOpenBill()) {
        event->ignore();
        return;
    }
    runClosingSteps();
    event->accept();
}

// closing_ is set before the shut-down, so a second call returns at once and a pending
// startWhenPainted stops.
void TFormLading::runClosingSteps()
{
    if (closing_)
        return;
    closing_ = true;
    DisplayMessage(QStringLiteral("Eliminating old work files ..."), true);
    RunShutdown(session_, hooks_.workFolder);
    DisplayMessage(QString(), false);
}

} // namespace hv::mainprog
