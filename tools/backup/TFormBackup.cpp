/*
 * Builds the main window of a backup and restore tool and drives the work through free functions
 * it calls: LoadStartup, RunBackup, UnzipArchive and RunRestore. The constructor only builds four
 * tab pages, Control, Backup, Restore #1 and Restore #2. The first show defers FormActivate, which
 * opens the database connection, loads the startup data and fills the backup grid. A restore takes
 * three steps in order: locate the archive, unzip it, which fills restoreList_ and enables the
 * Restore #2 tab, then restore the marked tables. Both grids share fillGrid and gridClicked, and
 * the gridEvents_ flag makes their signal handlers ignore signals raised while a grid is being
 * rebuilt.
 */
#include "TFormBackup.h"

#include "ConnectionSettings.h"
#include "HelpService.h"
#include "Messages.h"
#include "SetupWidgets.h"
#include "StatusPanel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::backup {

using setup::makeButton;
using setup::makeHeading;
using setup::makeText;

namespace {

// The help topic opened by both the Help menu item and F1.
constexpr int kHelpTopic = 240;
// The header title of the column a grid is sorted by takes this colour; fillGrid gives every other
// title the palette's highlight colour.
const QColor kSortTitle(0x00, 0x80, 0x80);   // teal

// A read-only folder or file field; `accessibleName` names it where no caption stands before it.
QLineEdit* makeField(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessibleName);
    e->setReadOnly(true);
    // QLineEdit cuts any longer text at 100 characters, including text set by setText, and the
    // backup, unzip and restore steps read these fields back.
    e->setMaxLength(100);
    e->setMinimumWidth(420);
    return e;
}

QProgressBar* makeMeter(const QString& name, QWidget* parent)
{
    auto* m = new QProgressBar(parent);
    m->setObjectName(name);
    // The progress callbacks write percentages here; QProgressBar leaves its value unchanged when
    // asked to set a value outside 0 to 100.
    m->setRange(0, 100);
    m->setValue(0);
    return m;
}

QLabel* makeLabel(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(300);
    return l;
}

QLabel* makeTitle(const QString& text, QWidget* parent)
{
    auto* l = makeHeading(text, parent);
    QFont f = l->font();
    // Scales the heading's own point size, so a 10 pt heading becomes 13 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

QString folderOf(const QString& path)
{
    // Gives the absolute folder that holds `path`, passed through WithSlash as the program keeps
    // its folders. For example, "D:/bk/Lading.zip" gives "D:/bk" plus the delimiter. A relative
    // path is resolved against the current working directory.
    return WithSlash(QFileInfo(path).absolutePath());
}

} // namespace

// Builds the menus, pages and status panel only; the database is not touched until FormActivate
// runs after the first show.
TFormBackup::TFormBackup(const QString& programFolder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFormBackup"));
    setWindowTitle(QStringLiteral("Halvern Backup / Restore"));
    // The program's message boxes carry the same title.
    QGuiApplication::setApplicationDisplayName(windowTitle());
    // This program keeps its program folder with a trailing delimiter.
    rec_.ProgramFolder = WithSlash(QFileInfo(programFolder).absoluteFilePath());

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit1 = fileMenu->addAction(QStringLiteral("E&xit"));
    exit1->setObjectName(QStringLiteral("Exit1"));
    exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(exit1, &QAction::triggered, this, &TFormBackup::Exit1Click);
    QAction* help1 = menuBar()->addAction(QStringLiteral("Help"));
    help1->setObjectName(QStringLiteral("Help1"));
    connect(help1, &QAction::triggered, this, &TFormBackup::Help1Click);
    // A window-wide F1 shortcut that reaches the same slot as the Help menu item.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &TFormBackup::Help1Click);

    NBook_ = new QTabWidget(this);
    NBook_->setObjectName(QStringLiteral("NBook"));
    // The tab order fixes the indices used elsewhere: 1 is Backup and 3 is Restore #2, which
    // setTabEnabled and setCurrentIndex address by number. Reordering these calls would break
    // them.
    NBook_->addTab(makeControlPage(), QStringLiteral("Control"));
    NBook_->addTab(makeBackupPage(), QStringLiteral("Backup"));
    NBook_->addTab(makeRestore1Page(), QStringLiteral("Restore #1"));
    NBook_->addTab(makeRestore2Page(), QStringLiteral("Restore #2"));
    setCentralWidget(NBook_);

    PnlMessage_ = new hv::ui::StatusPanel(this);
    PnlMessage_->setObjectName(QStringLiteral("PnlMessage"));
    statusBar()->addWidget(PnlMessage_, 1);
    statusBar()->setSizeGripEnabled(false);
    // Restore #2 stays disabled until an unzip succeeds; BtnRestoreUnzipClick is the only place
    // that enables it.
    NBook_->setTabEnabled(3, false);
}

TFormBackup::~TFormBackup() = default;

// Builds an empty list with one column per title; fillGrid adds the rows. With editing off, a box
// changes only through the list it mirrors, by gridClicked or by a refill.
QTableWidget* TFormBackup::makeGrid(const QString& name, const QString& hint, const QStringList& titles)
{
    auto* g = new QTableWidget(0, static_cast<int>(titles.size()), this);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab and Shift+Tab leave the list for the next or previous control (the buttons beside it);
    // the arrows move within it.
    g->setTabKeyNavigation(false);
    g->verticalHeader()->hide();
    // Clickable titles raise sectionClicked, which each page's handler uses to re-sort and refill
    // its grid.
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table name column takes the spare width and the flag columns fit their contents.
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    g->setMinimumWidth(420);
    hv::ui::setHint(g, hint);
    return g;
}

QWidget* TFormBackup::makeControlPage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(makeText(QStringLiteral("Before backing up, please mark which files you wish to include."), page));
    auto* row = new QHBoxLayout();
    DBGADOQyWBackupControl_ = makeGrid(QStringLiteral("DBGADOQyWBackupControl"), QStringLiteral("Table to include in backup"),
                                       {QStringLiteral("Table Name"), QStringLiteral("Found By\nWildcard"), QStringLiteral("Backup?")});
    // Stays hidden until FormActivate has filled it from the startup data.
    DBGADOQyWBackupControl_->hide();
    row->addWidget(DBGADOQyWBackupControl_, 2);
    auto* buttons = new QVBoxLayout();
    BtnMarkAll_ = makeButton(QStringLiteral("Mark all Tables"), QStringLiteral("BtnMarkAll"), QStringLiteral("Marks all tables"), page);
    BtnUnmarkAll_ = makeButton(QStringLiteral("Clear all Marks"), QStringLiteral("BtnUnmarkAll"), QStringLiteral("Clears all marked tables"), page);
    buttons->addWidget(BtnMarkAll_);
    buttons->addWidget(BtnUnmarkAll_);
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch(1);
    outer->addLayout(row, 1);
    connect(BtnMarkAll_, &QPushButton::clicked, this, &TFormBackup::BtnMarkAllClick);
    connect(BtnUnmarkAll_, &QPushButton::clicked, this, &TFormBackup::BtnUnmarkAllClick);
    // Maps the clicked column to a sort key: 1 (wildcard) sorts by StartsWith, 2 ("Backup?") by
    // Check, and any other column by name. The grid is then rebuilt, with the remembered table
    // kept current.
    connect(DBGADOQyWBackupControl_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        backupSort_ = column == 1 ? SortColumn::StartsWith : column == 2 ? SortColumn::Check : SortColumn::File;
        fillGrid(DBGADOQyWBackupControl_, backupList_, backupSort_, backupRemembered_, false);
    });
    // Only a click in column 2 toggles a table's backup mark; the wildcard column is display only.
    connect(DBGADOQyWBackupControl_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { gridClicked(DBGADOQyWBackupControl_, backupList_, row, column, 2); });
    // The first argument is the new current row. Its table name is remembered so that a later
    // refill selects the same table again after sorting. The handler ignores the row changes that
    // fillGrid itself causes while gridEvents_ is false.
    connect(DBGADOQyWBackupControl_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (gridEvents_ && row >= 0 && row < static_cast<int>(backupList_.size()))
            backupRemembered_ = backupList_[static_cast<size_t>(row)].Bkup_File;
    });
    return page;
}

QWidget* TFormBackup::makeBackupPage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(makeTitle(QStringLiteral("Backup Halvern Files"), page));
    auto* msg = makeText(QStringLiteral("Use the \"Choose Destination Folder\" button to choose where you would like the backup file placed."),
                         page, QStringLiteral("LblBkupMsg"));
    outer->addWidget(msg);
    auto* folderRow = new QHBoxLayout();
    EFHDDBackupPath_ = makeField(QStringLiteral("EFHDDBackupPath"), QStringLiteral("Backup folder"), page);
    BtnFileDest_ = makeButton(QStringLiteral("Choose Folder Destination"), QStringLiteral("BtnFileDest"),
                              QStringLiteral("Press this to change the folder destination to which to backup."), page);
    folderRow->addWidget(BtnFileDest_);
    folderRow->addWidget(EFHDDBackupPath_, 1);
    folderRow->addStretch();
    outer->addLayout(folderRow);
    outer->addWidget(makeText(QStringLiteral("Press the \"Create Backup File\" button to complete the backup process."), page));
    BtnHDDBackup_ = makeButton(QStringLiteral("Create Backup File"), QStringLiteral("BtnHDDBackup"),
                               QStringLiteral("Press this to create the backup file."), page);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(BtnHDDBackup_);
    buttonRow->addStretch();
    outer->addLayout(buttonRow);

    // The label and meter in this group are written by the table and exportMeter callbacks of
    // BtnHDDBackupClick, the label in the ZIP group by zipLabel.
    auto* export_ = new QGroupBox(QStringLiteral("Data Export Progress"), page);
    auto* e = new QVBoxLayout(export_);
    LblBackupProgress_ = makeLabel(QStringLiteral("LblBackupProgress"), export_);
    MtrBackupProgress_ = makeMeter(QStringLiteral("MtrBackupProgress"), export_);
    e->addWidget(LblBackupProgress_);
    e->addWidget(MtrBackupProgress_);
    auto* zip = new QGroupBox(QStringLiteral("ZIP Compression Progress"), page);
    auto* z = new QVBoxLayout(zip);
    LblFile_ = makeLabel(QStringLiteral("LblFile"), zip);
    z->addWidget(LblFile_);
    auto* panels = new QHBoxLayout();
    panels->addWidget(export_, 1);
    panels->addWidget(zip, 1);
    panels->addStretch(1);
    outer->addLayout(panels);
    outer->addStretch();
    connect(BtnFileDest_, &QPushButton::clicked, this, &TFormBackup::BtnFileDestClick);
    connect(BtnHDDBackup_, &QPushButton::clicked, this, &TFormBackup::BtnHDDBackupClick);
    return page;
}

QWidget* TFormBackup::makeRestore1Page()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(makeTitle(QStringLiteral("Restore Files"), page));
    outer->addWidget(makeText(QStringLiteral("(Page 1)"), page));
    auto* type = new QGroupBox(QStringLiteral("1. Please select the type of restore:"), page);
    type->setObjectName(QStringLiteral("RGRestoreType"));
    auto* t = new QVBoxLayout(type);
    RGRestoreFull_ = new QRadioButton(QStringLiteral("Full - Deletes all existing data before restoring files."), type);
    RGRestoreReplace_ = new QRadioButton(QStringLiteral("Replace Only - Replaces existing data only. (Any new records would be added.)"), type);
    // Full is the default, and FormActivate sets it again on the first activation.
    RGRestoreFull_->setChecked(true);
    t->addWidget(RGRestoreFull_);
    t->addWidget(RGRestoreReplace_);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(type);
    typeRow->addStretch();
    outer->addLayout(typeRow);
    outer->addWidget(makeText(QStringLiteral("\"Full\" is used when completely restoring data from a full backup."), page));

    auto* locate = new QHBoxLayout();
    locate->addWidget(makeHeading(QStringLiteral("2."), page));
    BtnLocBkupFile_ = makeButton(QStringLiteral("Locate Lading.zip Backup File"), QStringLiteral("BtnLocBkupFile"),
                                 QStringLiteral("Press this to locate the backup file."), page);
    EFOpenFileName_ = makeField(QStringLiteral("EFOpenFileName"), QStringLiteral("Backup file"), page);
    locate->addWidget(BtnLocBkupFile_);
    locate->addWidget(EFOpenFileName_, 1);
    locate->addStretch();
    outer->addLayout(locate);

    auto* explain = new QHBoxLayout();
    explain->addWidget(makeHeading(QStringLiteral("3."), page));
    explain->addWidget(makeText(QStringLiteral("Halvern needs to \"unzip\" the contents of the backup file before they can be restored."), page));
    explain->addStretch();
    outer->addLayout(explain);
    outer->addWidget(makeText(QStringLiteral("Please choose a folder on your hard drive in which Halvern can temporarily unzip these files:"), page));
    auto* dest = new QHBoxLayout();
    BtnRestoreDest_ = makeButton(QStringLiteral("Choose Temporary Folder"), QStringLiteral("BtnRestoreDest"),
                                 QStringLiteral("Press this to select the folder destination to which to unzip."), page);
    EFRestorePath_ = makeField(QStringLiteral("EFRestorePath"), QStringLiteral("Temporary folder"), page);
    dest->addWidget(BtnRestoreDest_);
    dest->addWidget(EFRestorePath_, 1);
    dest->addStretch();
    outer->addLayout(dest);

    auto* unzip = new QHBoxLayout();
    unzip->addWidget(makeHeading(QStringLiteral("4."), page));
    BtnRestoreUnzip_ = makeButton(QStringLiteral("Unzip the Backup File"), QStringLiteral("BtnRestoreUnzip"),
                                  QStringLiteral("Press this to unzip the selected backup file."), page);
    unzip->addWidget(BtnRestoreUnzip_);
    auto* progress = new QGroupBox(QStringLiteral("Unzip Progress"), page);
    auto* p = new QVBoxLayout(progress);
    LblUnzipFile_ = makeLabel(QStringLiteral("LblUnzipFile"), progress);
    p->addWidget(LblUnzipFile_);
    unzip->addWidget(progress);
    unzip->addStretch();
    outer->addLayout(unzip);
    outer->addWidget(makeText(QStringLiteral("Halvern will record the file(s) found during the unzip on the next page. Please go to the "
                                             "next page after the unzip process has been completed."),
                              page));
    outer->addStretch();
    connect(BtnLocBkupFile_, &QPushButton::clicked, this, &TFormBackup::BtnLocBkupFileClick);
    connect(BtnRestoreDest_, &QPushButton::clicked, this, &TFormBackup::BtnRestoreDestClick);
    connect(BtnRestoreUnzip_, &QPushButton::clicked, this, &TFormBackup::BtnRestoreUnzipClick);
    return page;
}

QWidget* TFormBackup::makeRestore2Page()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(makeTitle(QStringLiteral("Restore Files"), page));
    outer->addWidget(makeText(QStringLiteral("(Page 2)"), page));
    auto* when = new QHBoxLayout();
    when->addWidget(new QLabel(QStringLiteral("These files were backed up:"), page));
    LblOrigBkupDate_ = makeLabel(QStringLiteral("LblOrigBkupDate"), page);
    when->addWidget(LblOrigBkupDate_);
    when->addStretch();
    outer->addLayout(when);
    auto* row = new QHBoxLayout();
    DBGADOQyWRestoreControl_ = makeGrid(QStringLiteral("DBGADOQyWRestoreControl"), QStringLiteral("Table to include in restore"),
                                        {QStringLiteral("Table Name"), QStringLiteral("Restore?")});
    row->addWidget(DBGADOQyWRestoreControl_, 2);
    auto* side = new QVBoxLayout();
    BtnRestMarkAll_ = makeButton(QStringLiteral("Mark all Tables"), QStringLiteral("BtnRestMarkAll"), QStringLiteral("Marks all tables"), page);
    BtnRestUnmarkAll_ = makeButton(QStringLiteral("Clear all Marks"), QStringLiteral("BtnRestUnmarkAll"), QStringLiteral("Clears all marked tables"), page);
    side->addWidget(BtnRestMarkAll_);
    side->addWidget(BtnRestUnmarkAll_);
    side->addWidget(makeText(QStringLiteral("If doing a full restore, please mark all files."), page));
    BtnRestFiles_ = makeButton(QStringLiteral("Restore Marked Files"), QStringLiteral("BtnRestFiles"), QStringLiteral("Restores only those files marked"), page);
    side->addWidget(BtnRestFiles_);
    auto* progress = new QGroupBox(QStringLiteral("File Restore Progress"), page);
    auto* p = new QVBoxLayout(progress);
    LblRestFileProgress_ = makeLabel(QStringLiteral("LblRestFileProgress"), progress);
    MtrRestFileProgress_ = makeMeter(QStringLiteral("MtrRestFileProgress"), progress);
    // Two meters: MtrRestFileProgress_ follows the current table and MtrRestProgress_ the whole
    // restore, fed by fileMeter and overallMeter in BtnRestFilesClick.
    MtrRestProgress_ = makeMeter(QStringLiteral("MtrRestProgress"), progress);
    p->addWidget(LblRestFileProgress_);
    p->addWidget(MtrRestFileProgress_);
    p->addWidget(new QLabel(QStringLiteral("Overall"), progress));
    p->addWidget(MtrRestProgress_);
    side->addWidget(progress);
    side->addWidget(makeText(QStringLiteral("When both speed bars are at 100%, the restore will be complete."), page));
    side->addStretch();
    row->addLayout(side, 1);
    row->addStretch(1);
    outer->addLayout(row, 1);
    connect(BtnRestMarkAll_, &QPushButton::clicked, this, &TFormBackup::BtnRestMarkAllClick);
    connect(BtnRestUnmarkAll_, &QPushButton::clicked, this, &TFormBackup::BtnRestUnmarkAllClick);
    connect(BtnRestFiles_, &QPushButton::clicked, this, &TFormBackup::BtnRestFilesClick);
    // This grid has no wildcard column, so column 1 ("Restore?") sorts by Check and any other
    // column sorts by name.
    connect(DBGADOQyWRestoreControl_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        restoreSort_ = column == 1 ? SortColumn::Check : SortColumn::File;
        fillGrid(DBGADOQyWRestoreControl_, restoreList_, restoreSort_, restoreRemembered_, true);
    });
    // Only a click in column 1 toggles a table's restore mark.
    connect(DBGADOQyWRestoreControl_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { gridClicked(DBGADOQyWRestoreControl_, restoreList_, row, column, 1); });
    connect(DBGADOQyWRestoreControl_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (gridEvents_ && row >= 0 && row < static_cast<int>(restoreList_.size()))
            restoreRemembered_ = restoreList_[static_cast<size_t>(row)].Bkup_File;
    });
    return page;
}

// Sorts `list` in place and then rebuilds every cell from it, so the list stays the source of
// truth and row i always shows list[i]. Signals raised during the rebuild, such as current cell
// changes from setRowCount and setCurrentCell, are ignored by the handlers because gridEvents_ is
// false until the end.
void TFormBackup::fillGrid(QTableWidget* grid, ControlList& list, SortColumn sort, QString& remembered, bool restore)
{
    DisplayMessage(QStringLiteral("Loading table names ..."), true);
    gridEvents_ = false;
    SortList(list, sort);
    // Builds a checkable cell whose box shows the given flag.
    auto check = [](bool on) {
        auto* item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    // Resizing to the list's length drops surplus rows, and setItem replaces each remaining cell's
    // old item.
    grid->setRowCount(static_cast<int>(list.size()));
    int current = 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const ControlRow& r = list[static_cast<size_t>(i)];
        grid->setItem(i, 0, new QTableWidgetItem(r.Bkup_File));
        if (restore) {
            grid->setItem(i, 1, check(r.Bkup_Check));
        } else {
            auto* wildcard = check(r.Bkup_StartsWith);
            wildcard->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);   // shown only
            grid->setItem(i, 1, wildcard);
            grid->setItem(i, 2, check(r.Bkup_Check));
        }
        // Picks the row of the remembered table after sorting. For example, remembered "B" in a
        // sorted list [A, B, C] gives row 1. If the name is absent, row 0 stays current, and if it
        // appears twice, the last match wins.
        if (r.Bkup_File == remembered)
            current = i;
    }
    // Check maps to column 1 on the restore grid and to column 2 on the backup grid; StartsWith is
    // only set on the backup grid, where it is column 1.
    const int sortColumn = sort == SortColumn::File ? 0 : sort == SortColumn::StartsWith ? 1 : (restore ? 1 : 2);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem* title = grid->horizontalHeaderItem(c))
            title->setForeground(c == sortColumn ? kSortTitle : palette().color(QPalette::Highlight));
    // On an empty list no cell is made current.
    if (!list.empty())
        grid->setCurrentCell(current, 0);
    gridEvents_ = true;
    DisplayMessage(QStringLiteral("Ready."), false);
}

// Toggles the mark of the clicked table when the click lands in `checkColumn` of a valid row;
// clicks elsewhere or during a refill are ignored.
void TFormBackup::gridClicked(QTableWidget* grid, ControlList& list, int row, int column, int checkColumn)
{
    if (!gridEvents_ || column != checkColumn || row < 0 || row >= static_cast<int>(list.size()))
        return;
    ControlRow& r = list[static_cast<size_t>(row)];
    // Flips the flag in the list first and then sets the box from the flag rather than toggling
    // the box. The box and the list therefore end up the same, whatever state the box was in when
    // it was clicked.
    r.Bkup_Check = !r.Bkup_Check;
    gridEvents_ = false;
    grid->item(row, column)->setCheckState(r.Bkup_Check ? Qt::Checked : Qt::Unchecked);
    gridEvents_ = true;
}

// Clearing the tool tip first keeps the full text of an earlier note from outlasting it.
void TFormBackup::DisplayMessage(const QString& text, bool busy)
{
    PnlMessage_->setToolTip(QString());
    PnlMessage_->displayMessage(text, busy);
}

void TFormBackup::sayNote(const QString& note)
{
    // An empty note simply clears the status panel.
    if (note.isEmpty()) {
        DisplayMessage(QString(), false);
        return;
    }
    // Red, and kept from the hints of the controls under the mouse until the next status text; the
    // whole text also in the panel's tool tip (the panel may be narrower) and in the log.
    DisplayMessage(note, true);
    PnlMessage_->restoreCursor();
    PnlMessage_->setToolTip(note);
    qWarning("%s", qPrintable(note));
}

// Forwards to setup::keepPainting. Every progress callback below calls it after changing a widget,
// so the window can repaint during the long synchronous calls.
void TFormBackup::keepPainting()
{
    setup::keepPainting();
}

// These are the controls handed to setup::BusyGuard for the length of a backup, unzip or restore:
// the tab bar, the menu bar, both grids and every button and radio button on the pages. A control
// added to a page belongs here if it must not be used during that work.
QList<QWidget*> TFormBackup::runControls() const
{
    return {NBook_->tabBar(), menuBar(), DBGADOQyWBackupControl_, DBGADOQyWRestoreControl_, BtnMarkAll_, BtnUnmarkAll_, BtnRestMarkAll_,
            BtnRestUnmarkAll_, BtnFileDest_, BtnHDDBackup_, RGRestoreFull_, RGRestoreReplace_, BtnLocBkupFile_, BtnRestoreDest_,
            BtnRestoreUnzip_, BtnRestFiles_};
}

// The first show defers FormActivate through a zero timer, so it runs from the event loop once the
// show has finished. Later shows only set the status back to "Ready".
void TFormBackup::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (firstActivation_) {
        firstActivation_ = false;
        QTimer::singleShot(0, this, &TFormBackup::FormActivate);
    } else {
        DisplayMessage(QStringLiteral("Ready"), false);
    }
}

// Shows the error, then closes the window from the event loop. The close passes through
// closeEvent.
void TFormBackup::closeFailed(const QString& message)
{
    PnlMessage_->restoreCursor();
    showError(message);
    DisplayMessage(QStringLiteral("Not Ready"), false);
    QTimer::singleShot(0, this, &QWidget::close);
}

// Opens the database connection if it is not already open and resets the progress widgets. It then
// loads the startup data, fills the work folders and the backup grid, and ends on the Backup tab.
void TFormBackup::FormActivate()
{
    firstActivation_ = false;
    DisplayMessage(QStringLiteral("Finding Halvern Files ..."), true);
    NBook_->setTabEnabled(3, false);
    if (!conn_.isOpen())
        ConnectDatabase(rec_, conn_);
    // Without a connection nothing else can run, so the window closes after the message.
    if (!conn_.isOpen()) {
        closeFailed(QStringLiteral("Cannot connect with Halvern. Contact system support."));
        return;
    }
    DisplayMessage(QStringLiteral("Creating backup control ..."), true);
    RGRestoreFull_->setChecked(true);
    // Clears the progress labels and meters left by any earlier run.
    for (QLabel* l : {LblBackupProgress_, LblFile_, LblUnzipFile_, LblRestFileProgress_, LblOrigBkupDate_})
        l->clear();
    for (QProgressBar* m : {MtrBackupProgress_, MtrRestFileProgress_, MtrRestProgress_})
        m->setValue(0);
    const auto s = LoadStartup(conn_, [this](const QString& text) {
        DisplayMessage(text, true);
        keepPainting();
    });
    // A failed load keeps the window open with "Not Ready", unlike a failed connection, which
    // closes it.
    if (!s.ok) {
        PnlMessage_->restoreCursor();
        showError(s.message);
        DisplayMessage(QStringLiteral("Not Ready"), false);
        return;
    }
    startup_ = s.value;
    backupList_ = startup_.backupList;
    // The last backup's archive as it was stored, or its folder.
    const QString dest = startup_.backupDest.path;
    // A stored path ending in ".zip" is shown as the archive, and its folder becomes the starting
    // folder for locating one. For example, "D:/bk/Lading.zip" shows as is and gives
    // archiveFolder_ "D:/bk" with the delimiter, while "D:/bk" gives that folder with the
    // delimiter in both places.
    EFOpenFileName_->setText(dest.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ? dest : WithSlash(dest));
    archiveFolder_ = dest.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ? folderOf(dest) : WithSlash(dest);
    // Both the backup destination and the unzip folder start from the same stored work folder.
    EFHDDBackupPath_->setText(WithSlash(startup_.backupWork.path));
    EFRestorePath_->setText(WithSlash(startup_.backupWork.path));
    // Remembers the first table as loaded. After fillGrid sorts the list by name, that table is
    // selected wherever it lands.
    backupRemembered_ = backupList_.empty() ? QString() : backupList_.front().Bkup_File;
    fillGrid(DBGADOQyWBackupControl_, backupList_, SortColumn::File, backupRemembered_, false);
    DBGADOQyWBackupControl_->show();
    DisplayMessage(QStringLiteral("Creating restore control ..."), true);
    // Opens on the Backup tab.
    NBook_->setCurrentIndex(1);
    DisplayMessage(QStringLiteral("Ready"), false);
}

// Sets or clears every mark in the chosen list, then rebuilds its grid with the current sort and
// selection. The "Ready." shown by fillGrid replaces "Setting ...".
void TFormBackup::markGrid(bool restore, bool mark)
{
    DisplayMessage(QStringLiteral("Setting ..."), true);
    if (restore) {
        MarkAll(restoreList_, mark);
        fillGrid(DBGADOQyWRestoreControl_, restoreList_, restoreSort_, restoreRemembered_, true);
    } else {
        MarkAll(backupList_, mark);
        fillGrid(DBGADOQyWBackupControl_, backupList_, backupSort_, backupRemembered_, false);
    }
}

void TFormBackup::BtnMarkAllClick() { markGrid(false, true); }
void TFormBackup::BtnUnmarkAllClick() { markGrid(false, false); }
void TFormBackup::BtnRestMarkAllClick() { markGrid(true, true); }
void TFormBackup::BtnRestUnmarkAllClick() { markGrid(true, false); }

// A save-mode dialog with a suggested file name lets the user pick a folder by picking a file name
// in it; only the folder is kept. Overwrite confirmation is off because no file is written here.
// Cancelling leaves the field as it was. The new folder is passed to SaveWorkFolder with the
// connection from both the backup and the restore page.
void TFormBackup::chooseWorkFolder(QLineEdit* field, const QString& fileName)
{
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::Save;
    r.caption = QStringLiteral("Choose Folder");
    r.folder = field->text();
    r.fileName = fileName;
    r.filter = QStringLiteral("PKZIP Files (*.ZIP *.zip);;All Files (*)");
    r.confirmOverwrite = false;
    const QString chosen = messages().chooseFile(r);
    if (chosen.isEmpty())
        return;
    // For example, "E:/work/Lading.zip" sets the field to "E:/work" with the delimiter.
    field->setText(folderOf(chosen));
    SaveWorkFolder(conn_, field->text());
}

void TFormBackup::BtnFileDestClick()
{
    chooseWorkFolder(EFHDDBackupPath_, QString::fromLatin1(kArchiveName));
}

void TFormBackup::BtnHDDBackupClick()
{
    // Switches to the Backup tab and repaints before the guard is taken, so the progress widgets
    // are in view while RunBackup runs.
    NBook_->setCurrentIndex(1);
    keepPainting();
    // The guard lives to the end of the function and so covers RunBackup and the handling of its
    // result.
    setup::BusyGuard busy(runControls());
    BackupProgress progress;
    progress.table = [this](const QString& t) {
        LblBackupProgress_->setText(t);
        keepPainting();
    };
    progress.exportMeter = [this](int p) {
        MtrBackupProgress_->setValue(p);
        keepPainting();
    };
    progress.zipLabel = [this](const QString& t) {
        LblFile_->setText(t);
        keepPainting();
    };
    progress.status = [this](const QString& t) {
        DisplayMessage(t, true);
        keepPainting();
    };
    // Passes the backup list with its current marks and the destination folder as shown in the
    // field.
    const auto result = RunBackup(conn_, backupList_, EFHDDBackupPath_->text(), progress);
    PnlMessage_->restoreCursor();
    if (!result.ok) {
        DisplayMessage(QString(), false);
        showError(result.message);
        return;
    }
    // An empty note clears the panel. The new archive becomes the restore page's file and starting
    // folder, so a restore can follow without locating it.
    sayNote(result.value.note);
    EFOpenFileName_->setText(result.value.archivePath);
    archiveFolder_ = folderOf(result.value.archivePath);
}

void TFormBackup::BtnLocBkupFileClick()
{
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::Open;
    r.caption = QStringLiteral("Locate Halvern Backup File");
    // The dialog opens in the folder of the last archive located, backed up or loaded at startup,
    // and the choice updates that folder.
    r.folder = archiveFolder_;
    r.fileName = QString::fromLatin1(kArchiveName);
    r.filter = QStringLiteral("Compressed Files (*.zip *.ZIP)");
    const QString chosen = messages().chooseFile(r);
    if (chosen.isEmpty())
        return;
    EFOpenFileName_->setText(chosen);
    archiveFolder_ = folderOf(chosen);
}

void TFormBackup::BtnRestoreDestClick()
{
    // Suggests the current archive's own file name, for example "Old.zip" from "D:/bk/Old.zip",
    // and the default archive name when the field is empty.
    const QString archive = QFileInfo(EFOpenFileName_->text()).fileName();
    chooseWorkFolder(EFRestorePath_, archive.isEmpty() ? QString::fromLatin1(kArchiveName) : archive);
}

void TFormBackup::BtnRestoreUnzipClick()
{
    // The checks run in this order, and each stops the unzip with its own message. isDir is false
    // both for a missing path and for a file.
    if (EFOpenFileName_->text().trimmed().isEmpty()) {
        showError(QStringLiteral("Please locate the lading.zip backup file."));
        return;
    }
    if (EFRestorePath_->text().trimmed().isEmpty()) {
        showError(QStringLiteral("Please choose the folder destination."));
        return;
    }
    if (!QFileInfo(EFRestorePath_->text()).isDir()) {
        showError(QStringLiteral("The folder destination does not exist."));
        return;
    }
    // The Restore #2 tab is disabled and restoreList_ is cleared before unzipping, so a failed
    // unzip leaves nothing from an earlier archive to restore.
    NBook_->setTabEnabled(3, false);
    DisplayMessage(QStringLiteral("Unzipping files ..."), true);
    restoreList_.clear();
    // Hands the previous unzip result to RemoveUnzipFolder, as closeEvent does, before a new unzip
    // replaces unzipped_.
    RemoveUnzipFolder(unzipped_);
    ResultOf<Unzipped> result;
    {
        setup::BusyGuard busy(runControls());
        result = UnzipArchive(EFOpenFileName_->text(), EFRestorePath_->text(), backupList_, startup_.backupControl, nullptr,
                              [this](const QString& table) {
                                  LblUnzipFile_->setText(table);
                                  keepPainting();
                              });
    }
    PnlMessage_->restoreCursor();
    if (!result.ok) {
        showError(result.message);
        LblUnzipFile_->setText(QStringLiteral("Unzip Aborted."));
        DisplayMessage(QString(), false);
        return;
    }
    LblUnzipFile_->setText(QStringLiteral("Unzip Completed."));
    DisplayMessage(QStringLiteral("Creating restore control table ..."), true);
    // unzipped_ is kept for RunRestore and for RemoveUnzipFolder at the next unzip or on close.
    unzipped_ = result.value;
    restoreList_ = unzipped_.restoreList;
    restoreRemembered_ = restoreList_.empty() ? QString() : restoreList_.front().Bkup_File;
    // Builds the restore grid sorted by name, with the first unzipped table selected.
    fillGrid(DBGADOQyWRestoreControl_, restoreList_, SortColumn::File, restoreRemembered_, true);
    LblOrigBkupDate_->setText(BackupMomentText(unzipped_.prefix));
    // Only a successful unzip enables and opens the Restore #2 tab.
    NBook_->setTabEnabled(3, true);
    NBook_->setCurrentIndex(3);
    sayNote(unzipped_.note);
}

// Restores the marked tables from the last unzip. Replace Only is used when its radio button is
// checked and Full otherwise, and the guard covers the whole call.
void TFormBackup::BtnRestFilesClick()
{
    setup::BusyGuard busy(runControls());
    DisplayMessage(QStringLiteral("Restoring files ...."), true);
    RestoreProgress progress;
    progress.table = [this](const QString& t) {
        LblRestFileProgress_->setText(t);
        keepPainting();
    };
    progress.fileMeter = [this](int p) {
        MtrRestFileProgress_->setValue(p);
        keepPainting();
    };
    progress.overallMeter = [this](int p) {
        MtrRestProgress_->setValue(p);
        keepPainting();
    };
    RunRestore(conn_, restoreList_, RGRestoreReplace_->isChecked() ? RestoreType::ReplaceOnly : RestoreType::Full, unzipped_, progress);
    PnlMessage_->restoreCursor();
    DisplayMessage(QString(), false);
}

void TFormBackup::Exit1Click()
{
    // Closing passes through closeEvent, as closing from the window frame does.
    close();
}

void TFormBackup::Help1Click()
{
    hv::help::showHelpTopic(kHelpTopic, this);
}

void TFormBackup::closeEvent(QCloseEvent* event)
{
    // Handles the last unzip result as BtnRestoreUnzipClick does before a new unzip, then always
    // lets the window close.
    RemoveUnzipFolder(unzipped_);
    event->accept();
}

} // namespace hv::backup
