/*
 * Builds the print queue page of the reports window: command buttons, a grid of the queue rows
 * read for moduleUser_, and a context menu, all wired to handlers that call the queue routines on
 * the main connection and then reload. load is the one path that fills the grid. It clears
 * listLoaded_ and marksEditable_ while the rows change, so selection signals and mark clicks
 * during a reload are ignored, and remembered_ carries an entry number so the same entry is
 * current again afterwards. The commands work from the current row's Queue_FileNo through
 * currentEntry, which answers 0 when no row is current.
 */
#include "PrintQueuePage.h"
#include "ReportRuns.h"
#include "QueryCatalogue.h"

#include "DataGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "ModuleScreen.h"
#include "PrintQueue.h"
#include "RowsModel.h"
#include "RunReportForm.h"
#include "StatusPanel.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::reports {

namespace {

// The entry number is the grid's key: locateKey finds the remembered entry by it, and the commands
// act on it.
const QString kFileNo = QStringLiteral("Queue_FileNo");
// The mark column. Clicking a cell in it toggles the stored mark through setMark.
const QString kCheck = QStringLiteral("Queue_Check");
// Compared with moduleUser_ to decide whether the context menu offers anything for a row.
const QString kUserId = QStringLiteral("Queue_UserID");
// The data set the queue's report templates read.
const QString kDataSet = QStringLiteral("frxDBDataset");

// Passing SP_CustomBase leaves the button without an icon. Every button expands sideways, so the
// buttons share the width of their grid cells.
QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                           QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::setHint(b, hint);
    return b;
}

// The window's message panel as the export's progress, when the "Reports" page gives none.
class PanelProgress final : public ExportProgress {
public:
    // Forwards each progress text to the window's message panel. It is used only when the Reports
    // page supplies no panel of its own.
    explicit PanelProgress(modules::ModuleScreen& window) : window_(window) {}
    void showText(const QString& text) override { window_.DisplayMessage(text, true); }

private:
    modules::ModuleScreen& window_;
};

} // namespace

PrintQueuePage::PrintQueuePage(db::Connection& main, const SystemRecord& rec, const QString& moduleUser,
                               modules::ModuleScreen& window, QWidget* parent)
    : QWidget(parent), main_(main), rec_(rec), moduleUser_(moduleUser), window_(window)
{
    setObjectName(QStringLiteral("PgPrintQueue"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);

    auto* commands = new QHBoxLayout;
    commands->setSpacing(4);
    // These four act on the highlighted entry and sit in a 2 by 2 grid. The six below act on
    // marked or all entries and sit in a 2 by 3 grid.
    SBQueueView = commandButton(this, "SBQueueView", QStringLiteral("View/Print Entry"),
                                QStringLiteral("View and print the highlighted Queue entry"), QStyle::SP_FileDialogContentsView);
    SBQueueDelete = commandButton(this, "SBQueueDelete", QStringLiteral("Delete Entry"),
                                  QStringLiteral("Delete the highlighted Queue entry"), QStyle::SP_TrashIcon);
    SBQueueExport = commandButton(this, "SBQueueExport", QStringLiteral("Export Entry"), QStringLiteral("Export"),
                                  QStyle::SP_DialogSaveButton);
    SBQueueMove = commandButton(this, "SBQueueMove", QStringLiteral("Move to Other User"),
                                QStringLiteral("Move this print queue entry to a different Vestrel user"), QStyle::SP_ArrowForward);
    auto* single = new QGridLayout;
    single->setSpacing(4);
    single->addWidget(SBQueueView, 0, 0);
    single->addWidget(SBQueueExport, 0, 1);
    single->addWidget(SBQueueDelete, 1, 0);
    single->addWidget(SBQueueMove, 1, 1);
    commands->addLayout(single);
    commands->addSpacing(16);

    SBQueueMarkAll = commandButton(this, "SBQueueMarkAll", QStringLiteral("Mark All"), QStringLiteral("Mark all Queue entries"),
                                   QStyle::SP_DialogApplyButton);
    SBQueueUnmarkALl = commandButton(this, "SBQueueUnmarkALl", QStringLiteral("Unmark All"),
                                     QStringLiteral("Clear marks on all Queue entries"), QStyle::SP_DialogResetButton);
    SBQueuePrintMarked = commandButton(this, "SBQueuePrintMarked", QStringLiteral("Print Marked"),
                                       QStringLiteral("Print all marked Queue entries"), QStyle::SP_FileIcon);
    SBQueuePrintAll = commandButton(this, "SBQueuePrintAll", QStringLiteral("Print All Entries"),
                                    QStringLiteral("Print all Queue entries"), QStyle::SP_FileDialogDetailedView);
    SBQueueDeleteMarked = commandButton(this, "SBQueueDeleteMarked", QStringLiteral("Delete Marked"),
                                        QStringLiteral("Delete all marked Queue entries"), QStyle::SP_DialogDiscardButton);
    SBQueueDeleteAll = commandButton(this, "SBQueueDeleteAll", QStringLiteral("Delete All Entries"),
                                     QStringLiteral("Delete all Queue entries"), QStyle::SP_TrashIcon);
    auto* all = new QGridLayout;
    all->setSpacing(4);
    all->addWidget(SBQueueMarkAll, 0, 0);
    all->addWidget(SBQueueUnmarkALl, 1, 0);
    all->addWidget(SBQueuePrintMarked, 0, 1);
    all->addWidget(SBQueuePrintAll, 1, 1);
    all->addWidget(SBQueueDeleteMarked, 0, 2);
    all->addWidget(SBQueueDeleteAll, 1, 2);
    commands->addLayout(all);
    commands->addStretch(1);
    v->addLayout(commands);

    auto* note = new QLabel(QStringLiteral("Reports remain in the print queue until you delete them."), this);
    note->setObjectName(QStringLiteral("LblQueueNote"));
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    v->addWidget(note);

    DBGADOQyQueue = new ui::DataGrid(this);
    DBGADOQyQueue->setObjectName(QStringLiteral("DBGADOQyQueue"));
    // Column order and widths as shown. Only the Queue_Check column reacts to clicks.
    DBGADOQyQueue->setColumns({
        {kCheck, QStringLiteral("x"), {}, {}, 3, ui::ColumnKind::Flag},
        {kFileNo, QStringLiteral("No."), {}, {}, 6, ui::ColumnKind::Integer},
        {QStringLiteral("Queue_Title"), QStringLiteral("Title"), {}, {}, 40},
        {QStringLiteral("Queue_RunDate"), QStringLiteral("When Run"), {}, {}, 19, ui::ColumnKind::DateTime},
        {QStringLiteral("Queue_StartDate"), QStringLiteral("Start\nDate"), {}, {}, 11, ui::ColumnKind::Date},
        {QStringLiteral("Queue_EndDate"), QStringLiteral("End\nDate"), {}, {}, 11, ui::ColumnKind::Date},
        {QStringLiteral("Queue_Records"), QStringLiteral("Recs"), {}, {}, 8, ui::ColumnKind::Integer, 0, true},
        {QStringLiteral("Queue_ReportLink"), QStringLiteral("Report\nLink"), {}, {}, 24},
    });
    DBGADOQyQueue->setTitleLines(2);
    // The key column must be the one whose value currentEntry reads; otherwise locateKey in load
    // would not find remembered entries.
    DBGADOQyQueue->setKeyColumn(kFileNo);
    DBGADOQyQueue->setSortColumn(kFileNo);
    DBGADOQyQueue->setSortTitleColors(QColor(0, 128, 128), Qt::white);   // teal
    DBGADOQyQueue->verticalHeader()->hide();
    DBGADOQyQueue->horizontalHeader()->setStretchLastSection(true);
    DBGADOQyQueue->setAccessibleName(QStringLiteral("Print queue"));
    ui::setHint(DBGADOQyQueue, QStringLiteral("Print queue"));
    v->addWidget(DBGADOQyQueue, 1);

    connect(DBGADOQyQueue, &ui::DataGrid::titleClicked, this, &PrintQueuePage::DBGADOQyQueueTitleButtonClick);
    // The remembered entry follows the user's row changes only once the list is loaded, so the row
    // changes that setRows causes during load cannot overwrite it.
    connect(DBGADOQyQueue, &ui::DataGrid::currentRowChanged, this, [this](int) {
        if (listLoaded_ && DBGADOQyQueue->currentRow() >= 0)
            remembered_ = currentEntry();
    });
    connect(DBGADOQyQueue, &ui::DataGrid::rowActivated, this, [this](int) { SBQueueViewClick(); });
    // A click passes the row and the column's key; DBGADOQyQueueCellClick ignores every column but
    // the mark.
    connect(DBGADOQyQueue, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            DBGADOQyQueueCellClick(index.row(), DBGADOQyQueue->rowsModel()->column(index.column()).key);
    });

    connect(SBQueueView, &QToolButton::clicked, this, &PrintQueuePage::SBQueueViewClick);
    // The button asks before deleting; the menu's Delete Entry (below) passes false and deletes
    // without asking.
    connect(SBQueueDelete, &QToolButton::clicked, this, [this] { SBQueueDeleteClick(true); });
    connect(SBQueueMarkAll, &QToolButton::clicked, this, [this] { SBQueueMarkAllClick(true); });
    connect(SBQueueUnmarkALl, &QToolButton::clicked, this, [this] { SBQueueMarkAllClick(false); });
    connect(SBQueuePrintMarked, &QToolButton::clicked, this, [this] { SBQueuePrintMarkedClick(true); });
    connect(SBQueuePrintAll, &QToolButton::clicked, this, [this] { SBQueuePrintMarkedClick(false); });
    connect(SBQueueDeleteMarked, &QToolButton::clicked, this, [this] { SBQueueDeleteMarkedClick(true); });
    connect(SBQueueDeleteAll, &QToolButton::clicked, this, [this] { SBQueueDeleteMarkedClick(false); });
    connect(SBQueueExport, &QToolButton::clicked, this, &PrintQueuePage::SBQueueExportClick);
    connect(SBQueueMove, &QToolButton::clicked, this, &PrintQueuePage::SBQueueMoveClick);

    PUQueuePopup = new QMenu(this);
    PUQueuePopup->setObjectName(QStringLiteral("PUQueuePopup"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* a = PUQueuePopup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    ViewPrintEntry1 = item("ViewPrintEntry1", QStringLiteral("View/Print Entry"));
    DeleteEntry1 = item("DeleteEntry1", QStringLiteral("Delete Entry"));
    ExportEntry1 = item("ExportEntry1", QStringLiteral("Export Entry"));
    MoveEntry1 = item("MoveEntry1", QStringLiteral("Move Entry"));
    // Checkable, and its text and check are set from the current row each time the menu opens.
    MarkEntry1 = item("MarkEntry1", QStringLiteral("Unmarked"));
    MarkEntry1->setCheckable(true);
    connect(ViewPrintEntry1, &QAction::triggered, this, &PrintQueuePage::SBQueueViewClick);
    connect(DeleteEntry1, &QAction::triggered, this, [this] { SBQueueDeleteClick(false); });
    connect(ExportEntry1, &QAction::triggered, this, &PrintQueuePage::SBQueueExportClick);
    connect(MoveEntry1, &QAction::triggered, this, &PrintQueuePage::SBQueueMoveClick);
    connect(MarkEntry1, &QAction::triggered, this, &PrintQueuePage::MarkEntry1Click);
    DBGADOQyQueue->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on a row makes that row current before the menu is prepared, so the menu's
    // visibility and mark state match it. A click on empty space keeps the current row.
    connect(DBGADOQyQueue, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = DBGADOQyQueue->indexAt(pos);
        if (index.isValid())
            DBGADOQyQueue->setCurrentRow(index.row());
        PUQueuePopupPopup();
        PUQueuePopup->popup(DBGADOQyQueue->viewport()->mapToGlobal(pos));
    });
}

PrintQueuePage::~PrintQueuePage() = default;

void PrintQueuePage::activate()
{
    // Each activation reloads the queue sorted by entry number, whatever sort was used before.
    DBGADOQyQueueTitleButtonClick(kFileNo);
}

void PrintQueuePage::reload()
{
    // Keeps the last chosen sort and, through remembered_, the current entry.
    load(sortField_);
}

void PrintQueuePage::DBGADOQyQueueTitleButtonClick(const QString& column)
{
    // Only a title matching one of QueueSortFields, with case ignored, reloads. The list's own
    // spelling is what gets stored in sortField_; other titles do nothing.
    for (const QString& f : QueueSortFields())
        if (f.compare(column, Qt::CaseInsensitive) == 0)
            load(f);
}

void PrintQueuePage::load(const QString& sortField)
{
    window_.DisplayMessage(QStringLiteral("Loading queue ..."), true);
    // Cleared first so that row changes and mark clicks during the reload are ignored.
    listLoaded_ = false;
    marksEditable_ = false;
    sortField_ = sortField;
    DBGADOQyQueue->setSortColumn(sortField);
    auto rows = QueueRows(main_, moduleUser_, sortField);
    // On a failed read the error is shown and the grid is emptied rather than left showing old
    // rows.
    if (!rows) {
        window_.DisplayMessage(QString(), false);
        showError(rows.message);
        rows.value = db::Rows();
    }
    rows_ = std::move(rows.value);
    DBGADOQyQueue->setRows(rows_);
    if (DBGADOQyQueue->rowsModel()->size() > 0) {
        // When there is no remembered entry, or it is gone, the first row becomes current. For
        // example, if entry 17 was deleted elsewhere, locateKey fails and row 0 is chosen.
        if (remembered_ <= 0 || !DBGADOQyQueue->locateKey(QString::number(remembered_)))
            DBGADOQyQueue->setCurrentRow(0);
        remembered_ = currentEntry();
        // Marks can change only when there is at least one row; an empty queue leaves this false.
        marksEditable_ = true;
    }
    listLoaded_ = true;
    window_.DisplayMessage(QString(), false);
}

int PrintQueuePage::currentEntry() const
{
    // 0 stands for no entry; every command returns early on it.
    return DBGADOQyQueue->currentRow() >= 0 ? DBGADOQyQueue->currentValue(kFileNo).toInt() : 0;
}

bool PrintQueuePage::currentMark() const
{
    return DBGADOQyQueue->currentRow() >= 0 && DBGADOQyQueue->currentValue(kCheck).toBool();
}

void PrintQueuePage::setMark(bool mark)
{
    const int entry = currentEntry();
    // Refused during a load, on an empty list, or with no current row.
    if (!marksEditable_ || entry <= 0)
        return;
    // Remembered so that the reload below lands on the same entry again.
    remembered_ = entry;
    if (const Result r = SetQueueMark(main_, entry, mark); !r)
        showError(r.message);
    // Reloads even after a failure, so the grid shows the mark as stored.
    reload();
}

void PrintQueuePage::DBGADOQyQueueCellClick(int row, const QString& column)
{
    // Row bounds are checked against the model, so a stale index from a click made before a reload
    // does nothing.
    if (!listLoaded_ || column.compare(kCheck, Qt::CaseInsensitive) != 0 || row < 0
        || row >= DBGADOQyQueue->rowsModel()->size())
        return;
    if (DBGADOQyQueue->currentRow() != row)
        DBGADOQyQueue->setCurrentRow(row);
    // The mark is read from the clicked row, which is made current first.
    setMark(!currentMark());
}

void PrintQueuePage::MarkEntry1Click()
{
    setMark(!currentMark());
}

void PrintQueuePage::PUQueuePopupPopup()
{
    const int row = DBGADOQyQueue->currentRow();
    // The row indexes rows_, the same list the grid was given. When the entry belongs to another
    // user, every action is hidden and the menu offers nothing.
    const bool own = row >= 0 && row < rows_.size()
        && rows_[row].text(kUserId).compare(moduleUser_, Qt::CaseInsensitive) == 0;
    for (QAction* a : PUQueuePopup->actions())
        a->setVisible(own);
    const bool marked = own && currentMark();
    MarkEntry1->setChecked(marked);
    MarkEntry1->setText(marked ? QStringLiteral("Marked") : QStringLiteral("Unmarked"));
}

QString PrintQueuePage::runEntry(int fileNo, const QString& action)
{
    // Callers treat an empty answer as success; any other answer is the message to show.
    const auto entry = QueueEntryRecord(main_, fileNo);
    if (!entry)
        return entry.message;
    const QString title = entry.value.Title.str();
    // The view and print commands both run an entry through here, with the entry's title passed
    // along.
    return report::RunReportForm(&window_, action, main_, mail_, pdf_, action != u"PRINT", main_, rec_, component_,
                                 entry.value, kDataSet, false, title);
}

void PrintQueuePage::SBQueueViewClick()
{
    const int entry = currentEntry();
    if (entry <= 0)
        return;
    const QString error = runEntry(entry, QStringLiteral("VIEW"));
    if (!error.isEmpty())
        showError(error);
}

void PrintQueuePage::SBQueueDeleteClick(bool askFirst)
{
    const int entry = currentEntry();
    if (entry <= 0)
        return;
    if (askFirst
        && ask(QStringLiteral("Deleting report \"%1.\"  Are You Sure?").arg(DBGADOQyQueue->currentValue(QStringLiteral("Queue_Title")).toString()),
               MsgButtons::YesNoCancel)
            != MsgAnswer::Yes)
        return;
    // The grid then stands on the row that followed the deleted one.
    const int row = DBGADOQyQueue->currentRow();
    if (const Result r = DeleteQueueEntry(main_, entry); !r)
        showError(r.message);
    // Cleared so that load starts on row 0; the lines below then pick the row by its index.
    remembered_ = 0;
    // Reloads even when the delete failed, so the grid shows what remains.
    reload();
    const int rows = DBGADOQyQueue->rowsModel()->size();
    if (rows > 0) {
        // Stays at the same index, clamped to the end. For example, deleting index 2 of 5 rows
        // lands on the former index 3, and deleting index 4 of 5 lands on the new last row, index
        // 3.
        DBGADOQyQueue->setCurrentRow(std::min(row, rows - 1));
        remembered_ = currentEntry();
    }
}

void PrintQueuePage::SBQueueMarkAllClick(bool mark)
{
    // Needs a current entry, so it does nothing on an empty grid, although the marks apply to all
    // of moduleUser_'s entries.
    if (currentEntry() <= 0)
        return;
    // A failure changes nothing and is not shown.
    SetQueueMarks(main_, moduleUser_, mark);
    reload();
}

void PrintQueuePage::SBQueueDeleteMarkedClick(bool markedOnly)
{
    if (currentEntry() <= 0)
        return;
    const QList<int> chosen = ConfirmQueueSelection(main_, moduleUser_, markedOnly, QueueCommand::Delete);
    // An empty choice ends the command without a message or a reload.
    if (chosen.isEmpty())
        return;
    window_.DisplayMessage(QStringLiteral("Purging queue entries ..."), true);
    // The outcome is not checked; the reload shows which entries remain.
    DeleteQueueEntryList(main_, chosen);
    reload();
}

void PrintQueuePage::SBQueuePrintMarkedClick(bool markedOnly)
{
    if (currentEntry() <= 0)
        return;
    const QList<int> chosen = ConfirmQueueSelection(main_, moduleUser_, markedOnly, QueueCommand::Print);
    if (chosen.isEmpty())
        return;
    window_.DisplayMessage(QStringLiteral("Printing queue entries ..."), true);
    // An entry that cannot be printed (its table is gone, its template missing) does not stop
    // the others; the failures are listed at the end.
    QStringList failures;
    // Entries are printed in the order chosen. Each failure is listed with its entry number, for
    // example "12: " followed by the message.
    for (int entry : chosen) {
        const QString error = runEntry(entry, QStringLiteral("PRINT"));
        if (!error.isEmpty())
            failures << QStringLiteral("%1: %2").arg(entry).arg(error);
    }
    window_.DisplayMessage(QString(), false);
    if (!failures.isEmpty())
        showError(QStringLiteral("These queue entries were not printed:\n") + failures.join(u'\n'));
}

void PrintQueuePage::SBQueueExportClick()
{
    const int entryNo = currentEntry();
    if (entryNo <= 0)
        return;
    const auto entry = QueueEntryRecord(main_, entryNo);
    if (!entry) {
        showError(entry.message);
        return;
    }
    // The export shows its progress on the "Reports" page's panel, then the queue comes back.
    QTabWidget* book = nullptr;
    // Walks up the parents to the nearest tab widget. When there is none, or it has no PgReports
    // page, the current page stays shown.
    for (QWidget* w = parentWidget(); w && !book; w = w->parentWidget())
        book = qobject_cast<QTabWidget*>(w);
    QWidget* reportsPage = book ? book->findChild<QWidget*>(QStringLiteral("PgReports")) : nullptr;
    if (book && reportsPage)
        book->setCurrentWidget(reportsPage);
    // The entry's table described as a run defines it, so that the headers keep their spelling
    // on PostgreSQL (which returns names in lower case); without it the names stay as returned.
    std::optional<db::TableDef> description;
    // Any failure to read the catalogue or describe the table leaves description empty, and the
    // export goes on without it.
    if (auto catalogue = ReadQueryCatalogue(main_); catalogue)
        if (auto described = DescribeExtractTable(main_, entry.value.WorkTable, catalogue.value); described)
            description = std::move(described.value);
    // panel_.show may be unset or may answer null; the window's own panel is then used. own lives
    // until the export returns.
    ExportProgress* shown = panel_.show ? panel_.show(QStringLiteral("Data Export")) : nullptr;
    PanelProgress own(window_);
    // The export runs as rec_'s user, which may differ from moduleUser_.
    ExportReportData(main_, rec_.UserID.str(), entry.value, {entry.value.WorkTable, description ? &*description : nullptr},
                     shown ? *shown : own);
    if (panel_.hide)
        panel_.hide();
    window_.DisplayMessage(QString(), false);
    // Goes back to the queue page only when a tab widget was found.
    if (book)
        book->setCurrentWidget(this);
}

void PrintQueuePage::SBQueueMoveClick()
{
    const int entry = currentEntry();
    if (entry <= 0)
        return;
    const MsgAnswer which = ask(QStringLiteral("If you wish to move ALL print queue entries, select the \"ALL\" button. "
                                               "Otherwise, press \"Ok\" to move just this one entry."),
                                MsgButtons::OkCancelAll);
    // Ok moves this entry, All moves every entry; any other answer ends the command.
    if (which != MsgAnswer::Ok && which != MsgAnswer::All)
        return;
    const auto users = QueueMoveUsers(main_);
    if (!users) {
        showError(users.message);
        return;
    }
    ui::RowsModel list;
    list.setColumns({{QStringLiteral("User_ID"), QStringLiteral("I. D."), {}, {}, 12},
                     {QStringLiteral("User_Name"), QStringLiteral("Name"), {}, {}, 30}});
    list.setRows(users.value);
    // The lookup lists the users by User_ID, and the chosen key is that ID.
    ui::LookupDialog SDUsers(&list, QStringLiteral("User_ID"), QStringLiteral("User_ID"), {}, this);
    SDUsers.setObjectName(QStringLiteral("SDUsers"));
    SDUsers.setWindowTitle(QStringLiteral("Halvern Users"));
    if (SDUsers.exec() != QDialog::Accepted)
        return;
    const QString picked = SDUsers.chosenKey();
    // An empty pick ends the command without moving anything.
    if (picked.isEmpty())
        return;
    // nullopt asks MoveQueueEntries to move all of moduleUser_'s entries; otherwise only the
    // current one moves.
    const Result r = MoveQueueEntries(main_, moduleUser_, picked, which == MsgAnswer::All ? std::nullopt : std::optional<int>(entry));
    if (!r)
        showError(r.message);
    // Reloads even after a failed move, so the grid shows where the entries stand.
    reload();
}

} // namespace hv::reports
