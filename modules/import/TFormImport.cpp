/*
 * Maintains import definitions and runs imports with them. A grid lists the definitions; the shown
 * one lives in draft_, a RowDraft that binder_ ties to the General tab, while the Fields tab edits
 * the ordered column list stored in ImpDefFields. loading_ mutes grid and binder signals during
 * changes made in code, the Save action's enabled state serves as the unsaved-edits flag, and
 * settleEdits must succeed before another definition is shown. importRun checks and saves the
 * definition, runs ImportRun with progress callbacks, and shows the stored and unstored messages
 * that BtnPrintClick prints.
 */
#include "TFormImport.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "ImportDefinitions.h"
#include "ImportRun.h"
#include "Messages.h"
#include "PlainTextPrint.h"
#include "RowsModel.h"
#include "StatusPanel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::import {

namespace {

// Icon-only tool button; the hint serves as tooltip, status tip and accessible name, so a button
// showing only an icon still has a readable name.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAccessibleName(hint);
    return b;
}

// One radio button per item in a titled box; button ids are the item indices 0, 1, ..., object
// names are name plus index, and group receives the QButtonGroup, which the box owns.
QGroupBox* radioGroup(QWidget* parent, QButtonGroup*& group, const QString& name, const QString& title,
                      const QStringList& items)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto* v = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        v->addWidget(b);
    }
    v->addStretch(1);
    return box;
}

QString saveQuestion() { return QStringLiteral("Save Your Changes?"); }

} // namespace

TFormImport::TFormImport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern File Import"), 180, Save | Delete, parent), main_(main), second_(second),
      rec_(rec), draft_(std::make_unique<RowDraft>(ImportDefinitions::draft()))
{
    setObjectName(QStringLiteral("FormImport"));
    // folder_ is where the open dialog starts; it later follows the shown definition's stored path
    // and the file last imported.
    folder_ = QDir::homePath();

    // Tool bar: X, Save, New, Copy, Delete, Help.
    SBNew = new QAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New"), this);
    SBNew->setObjectName(QStringLiteral("SBNew"));
    SBNew->setToolTip(QStringLiteral("Add a new import definition"));
    SBNew->setStatusTip(SBNew->toolTip());
    SBCopy = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Copy"), this);
    SBCopy->setObjectName(QStringLiteral("SBCopy"));
    SBCopy->setToolTip(QStringLiteral("Copy an import definition"));
    SBCopy->setStatusTip(SBCopy->toolTip());
    // Inserting before the Delete action puts New and Copy ahead of Delete in the tool bar.
    toolBar()->insertAction(deleteCommand(), SBNew);
    toolBar()->insertAction(deleteCommand(), SBCopy);
    connect(saveCommand(), &QAction::triggered, this, &TFormImport::SBSaveClick);
    connect(SBNew, &QAction::triggered, this, &TFormImport::SBNewClick);
    connect(SBCopy, &QAction::triggered, this, &TFormImport::SBCopyClick);
    connect(deleteCommand(), &QAction::triggered, this, &TFormImport::SBDeleteClick);

    auto* split = new QSplitter(Qt::Horizontal, body());
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(4, 4, 4, 4);
    bodyLayout->addWidget(split);

    // The list.
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new ui::DataGrid(left);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Import definitions"));
    DBGrid1->setColumns({ui::GridColumn{QStringLiteral("ImpDefName"), QStringLiteral("Name"), {}, {}, 30},
                         ui::GridColumn{QStringLiteral("ImpDefFile"), QStringLiteral("File"), {}, {}, 5, ui::ColumnKind::Integer},
                         ui::GridColumn{QStringLiteral("ImpDefNo"), QStringLiteral("No."), {}, {}, 5, ui::ColumnKind::Integer}});
    // Hidden but still the key column, which locate and listRowChanged use to find definitions by
    // number.
    DBGrid1->setColumnHidden(2, true);   // the number identifies the row; it is not shown
    DBGrid1->setKeyColumn(QStringLiteral("ImpDefNo"));
    PnlList = new QLabel(QStringLiteral("(None defined)"), left);
    PnlList->setObjectName(QStringLiteral("PnlList"));
    PnlList->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(DBGrid1, 1);
    // Grid and placeholder share the list area; readList shows exactly one of them.
    leftLayout->addWidget(PnlList, 1);
    // Clicking the Name title sorts by name and any other title sorts by file; readList(shown_)
    // keeps the shown definition selected, and titles are ignored during a run.
    connect(DBGrid1, &ui::DataGrid::titleClicked, this, [this](const QString& key) {
        if (running_)
            return;
        sortByName_ = key.compare(QLatin1String("ImpDefName"), Qt::CaseInsensitive) == 0;
        readList(shown_);
    });
    connect(DBGrid1, &ui::DataGrid::currentRowChanged, this, &TFormImport::listRowChanged);

    // The shown definition.
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    PnlName = new QLabel(right);
    PnlName->setObjectName(QStringLiteral("PnlName"));
    PnlName->setStyleSheet(QStringLiteral("QLabel { color: blue; font-weight: bold; font-size: 12pt; }"));
    rightLayout->addWidget(PnlName);
    PageControl1 = new QTabWidget(right);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    rightLayout->addWidget(PageControl1, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);

    binder_ = std::make_unique<ui::FieldBinder>(draft_->table());
    binder_->setEmptyValues(ui::EmptyValues::NullStaysNull);

    // General.
    TabGeneral = new QWidget(PageControl1);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto* general = new QGridLayout(TabGeneral);
    auto* nameLabel = new QLabel(QStringLiteral("Name"), TabGeneral);
    auto* EFImpDefName = new QLineEdit(TabGeneral);
    EFImpDefName->setObjectName(QStringLiteral("EFImpDefName"));
    nameLabel->setBuddy(EFImpDefName);
    binder_->text(EFImpDefName, u"ImpDefName");
    general->addWidget(nameLabel, 0, 0);
    general->addWidget(EFImpDefName, 0, 1, 1, 3);
    QGroupBox* file = radioGroup(TabGeneral, RGFile, QStringLiteral("RGFile"), QStringLiteral("File"),
                                 {QStringLiteral("BOL"), QStringLiteral("Carriers"), QStringLiteral("Consignees"),
                                  QStringLiteral("Origins"), QStringLiteral("Predefined Carrier Info.")});
    // The value lists map button ids to stored values: ids 0-4 store 0-4, and for the header Yes
    // stores true and No false.
    binder_->radio(RGFile, u"ImpDefFile", {0, 1, 2, 3, 4}, file);
    QGroupBox* type = radioGroup(TabGeneral, RGType, QStringLiteral("RGType"), QStringLiteral("Type"), {QStringLiteral("CSV / TXT")});
    binder_->radio(RGType, u"ImpDefType", {0}, type);
    QGroupBox* delimiter = radioGroup(TabGeneral, RGDelimiter, QStringLiteral("RGDelimiter"), QStringLiteral("Delimiter"),
                                      {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("Tab")});
    binder_->radio(RGDelimiter, u"ImpDefDelimiter", {0, 1, 2}, delimiter);
    QGroupBox* header = radioGroup(TabGeneral, RGHeader, QStringLiteral("RGHeader"), QStringLiteral("Header Present?"),
                                   {QStringLiteral("Yes"), QStringLiteral("No")});
    binder_->radio(RGHeader, u"ImpDefHeader", {true, false}, header);
    general->addWidget(file, 1, 0, 1, 2);
    general->addWidget(type, 1, 2);
    general->addWidget(delimiter, 1, 3);
    general->addWidget(header, 2, 2);
    general->setRowStretch(3, 1);
    general->setColumnStretch(4, 1);
    PageControl1->addTab(TabGeneral, QStringLiteral("General"));

    // Fields.
    TabFields = new QWidget(PageControl1);
    TabFields->setObjectName(QStringLiteral("TabFields"));
    auto* fields = new QGridLayout(TabFields);
    auto* defLabel = new QLabel(QStringLiteral("Import Definition"), TabFields);
    LBFields = new QListWidget(TabFields);
    LBFields->setObjectName(QStringLiteral("LBFields"));
    LBFields->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
    defLabel->setBuddy(LBFields);
    auto* offeredLabel = new QLabel(QStringLiteral("Fields"), TabFields);
    LBQyFields = new QListWidget(TabFields);
    LBQyFields->setObjectName(QStringLiteral("LBQyFields"));
    offeredLabel->setBuddy(LBQyFields);
    SBAddField = toolButton(TabFields, QStringLiteral("SBAddField"), QStringLiteral("<"), QStringLiteral("Add selected field"),
                            QStyle::SP_ArrowLeft);
    SBAddFieldIgnore = toolButton(TabFields, QStringLiteral("SBAddFieldIgnore"), QStringLiteral("X"),
                                  QStringLiteral("Insert \"Ignore Field\" spacer"), QStyle::SP_DialogDiscardButton);
    // The spacer button drops the standard icon and shows its "X" text instead.
    SBAddFieldIgnore->setIcon(QIcon());
    SBAddFieldIgnore->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SBMoveFieldUp = toolButton(TabFields, QStringLiteral("SBMoveFieldUp"), QStringLiteral("Up"),
                               QStringLiteral("Move selected field up"), QStyle::SP_ArrowUp);
    SBMoveFieldDown = toolButton(TabFields, QStringLiteral("SBMoveFieldDown"), QStringLiteral("Down"),
                                 QStringLiteral("Move selected field down"), QStyle::SP_ArrowDown);
    SBFieldDelete = toolButton(TabFields, QStringLiteral("SBFieldDelete"), QStringLiteral("Delete"),
                               QStringLiteral("Delete selected field"), QStyle::SP_TrashIcon);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QToolButton* b : {SBAddField, SBAddFieldIgnore, SBMoveFieldUp, SBMoveFieldDown, SBFieldDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    fields->addWidget(defLabel, 0, 0);
    fields->addWidget(offeredLabel, 0, 2);
    fields->addWidget(LBFields, 1, 0);
    fields->addLayout(buttons, 1, 1);
    fields->addWidget(LBQyFields, 1, 2);
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(2, 1);
    PageControl1->addTab(TabFields, QStringLiteral("Fields"));
    connect(SBAddField, &QToolButton::clicked, this, &TFormImport::SBAddFieldClick);
    // A double click on an offered field adds it just as the add button does.
    connect(LBQyFields, &QListWidget::itemDoubleClicked, this, &TFormImport::SBAddFieldClick);
    connect(SBAddFieldIgnore, &QToolButton::clicked, this, &TFormImport::SBAddFieldIgnoreClick);
    connect(SBMoveFieldUp, &QToolButton::clicked, this, &TFormImport::SBMoveFieldUpClick);
    connect(SBMoveFieldDown, &QToolButton::clicked, this, &TFormImport::SBMoveFieldDownClick);
    connect(SBFieldDelete, &QToolButton::clicked, this, &TFormImport::SBFieldDeleteClick);

    // Import.
    TabImport = new QWidget(PageControl1);
    TabImport->setObjectName(QStringLiteral("TabImport"));
    auto* import = new QVBoxLayout(TabImport);
    auto* step1 = new QHBoxLayout;
    auto* one = new QLabel(QStringLiteral("1."), TabImport);
    BtnLocateFile = new QPushButton(QStringLiteral("Locate file to be imported"), TabImport);
    BtnLocateFile->setObjectName(QStringLiteral("BtnLocateFile"));
    one->setBuddy(BtnLocateFile);
    step1->addWidget(one);
    step1->addWidget(BtnLocateFile);
    step1->addStretch(1);
    LblImportFileName = new QLabel(TabImport);
    LblImportFileName->setObjectName(QStringLiteral("LblImportFileName"));
    LblImportFileName->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    auto* step2 = new QHBoxLayout;
    auto* two = new QLabel(QStringLiteral("2."), TabImport);
    BtnImportTest = new QPushButton(QStringLiteral("Test Import"), TabImport);
    BtnImportTest->setObjectName(QStringLiteral("BtnImportTest"));
    BtnImport = new QPushButton(QStringLiteral("Import the file"), TabImport);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    two->setBuddy(BtnImportTest);
    step2->addWidget(two);
    step2->addWidget(BtnImportTest);
    step2->addWidget(BtnImport);
    step2->addStretch(1);
    PnlProgress = new QGroupBox(TabImport);
    PnlProgress->setObjectName(QStringLiteral("PnlProgress"));
    auto* progress = new QHBoxLayout(PnlProgress);
    LblMeter = new QLabel(PnlProgress);
    LblMeter->setObjectName(QStringLiteral("LblMeter"));
    ProgressBar1 = new QProgressBar(PnlProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    LblCounter = new QLabel(PnlProgress);
    LblCounter->setObjectName(QStringLiteral("LblCounter"));
    // Wide enough for a seven-digit record count.
    LblCounter->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    SBImportStop = new QPushButton(QStringLiteral("Stop"), PnlProgress);
    SBImportStop->setObjectName(QStringLiteral("SBImportStop"));
    progress->addWidget(ProgressBar1, 1);
    progress->addWidget(LblMeter);
    progress->addWidget(LblCounter);
    progress->addWidget(SBImportStop);
    // Progress and results stay hidden until a run starts; importRun shows them.
    PnlProgress->setVisible(false);
    PnlResults = new QGroupBox(QStringLiteral("Import Results && Messages"), TabImport);
    PnlResults->setObjectName(QStringLiteral("PnlResults"));
    auto* results = new QVBoxLayout(PnlResults);
    DBGADOXIntImportMsgs = new ui::DataGrid(PnlResults);
    DBGADOXIntImportMsgs->setObjectName(QStringLiteral("DBGADOXIntImportMsgs"));
    DBGADOXIntImportMsgs->setAccessibleName(QStringLiteral("Import Results & Messages"));
    DBGADOXIntImportMsgs->setColumns({ui::GridColumn{QStringLiteral("XIM_RecNo"), QStringLiteral("Rec. #"), {}, {}, 7, ui::ColumnKind::Integer},
                                      ui::GridColumn{QStringLiteral("XIM_Msg"), QStringLiteral("Message"), {}, {}, 72}});
    DBGADOXIntImportMsgs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BtnPrint = new QPushButton(QStringLiteral("Print"), PnlResults);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setToolTip(QStringLiteral("Print the import results and messages"));
    BtnPrint->setStatusTip(BtnPrint->toolTip());
    auto* printRow = new QHBoxLayout;
    printRow->addStretch(1);
    printRow->addWidget(BtnPrint);
    results->addWidget(DBGADOXIntImportMsgs, 1);
    results->addLayout(printRow);
    PnlResults->setVisible(false);
    import->addLayout(step1);
    import->addWidget(LblImportFileName);
    import->addLayout(step2);
    import->addWidget(PnlProgress);
    import->addWidget(PnlResults, 1);
    import->addStretch(0);
    PageControl1->addTab(TabImport, QStringLiteral("Import"));
    connect(BtnLocateFile, &QPushButton::clicked, this, &TFormImport::BtnLocateFileClick);
    connect(BtnImportTest, &QPushButton::clicked, this, &TFormImport::BtnImportTestClick);
    connect(BtnImport, &QPushButton::clicked, this, &TFormImport::BtnImportClick);
    connect(SBImportStop, &QPushButton::clicked, this, &TFormImport::SBImportStopClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFormImport::BtnPrintClick);

    // Edits made in code during a load are ignored; a user edit enables Save.
    connect(binder_.get(), &ui::FieldBinder::edited, this, [this](const QString& column) {
        if (loading_)
            return;
        // The offered headings belong to the target table, so changing it clears ImpDefFields and
        // refills the offered list.
        if (column.compare(QLatin1String("ImpDefFile"), Qt::CaseInsensitive) == 0) {
            // A new target starts the column list anew.
            (void)draft_->setValue(QStringLiteral("ImpDefFields"), QString());
            fillOffered();
            showColumnList({}, -1);
        }
        setEdited();
    });
    // Values the binder refuses are reported as errors.
    connect(binder_.get(), &ui::FieldBinder::refused, this, [](const QString&, const QString& text) { showError(text); });
}

TFormImport::~TFormImport() = default;

void TFormImport::FormActivate()
{
    saveCommand()->setEnabled(false);
    // When the catalogue cannot be read, the error is shown and the previous catalogue_ stays in
    // use.
    const auto catalogue = ImportCatalogue::read(main_);
    if (!catalogue)
        showError(catalogue.message);
    else
        catalogue_ = catalogue.value;
    // The activation date is taken once here and passed to every run until the screen is activated
    // again.
    activationDate_ = now().date();
    sortByName_ = true;
    // -1 asks readList for the first row.
    readList(-1);
}

void TFormImport::readList(int showNumber)
{
    // On a read error nothing on the screen changes; the message takes the connection's last
    // error.
    const auto rows = ImportDefinitions(main_).list(sortByName_ ? ImportDefinitions::SortBy::Name : ImportDefinitions::SortBy::File);
    if (!rows) {
        showError(QStringLiteral("Cannot read the import definitions: %1").arg(main_.lastError()));
        return;
    }
    DBGrid1->setSortColumn(sortByName_ ? QStringLiteral("ImpDefName") : QStringLiteral("ImpDefFile"));
    const bool empty = rows->empty();
    DBGrid1->setVisible(!empty);
    PnlList->setVisible(empty);
    PageControl1->setVisible(!empty);
    PnlName->setVisible(!empty);
    // With no definitions the draft is closed and shown_ reset to 0, so commands that need a
    // definition do nothing.
    if (empty) {
        draft_->close();
        shown_ = 0;
        DBGrid1->setRows(*rows);
        saveCommand()->setEnabled(false);
        return;
    }
    // loading_ stops listRowChanged from reacting while the rows are replaced and locate moves the
    // current row.
    loading_ = true;
    DBGrid1->setRows(*rows);
    // showNumber 0 or -1 means the first row; a number no longer listed, such as that of a deleted
    // definition, also falls back to the first row.
    int number = showNumber > 0 ? showNumber : rows->first().int32(u"ImpDefNo");
    if (!DBGrid1->locate(QStringLiteral("ImpDefNo"), number)) {
        number = rows->first().int32(u"ImpDefNo");
        DBGrid1->goFirst();
    }
    loading_ = false;
    // The definition is loaded again only when another number is selected or the draft is closed,
    // so a re-sort keeps unsaved edits of the shown one.
    if (number != shown_ || !draft_->isOpen())
        loadDefinition(number);
}

void TFormImport::listRowChanged(int row)
{
    if (loading_ || row < 0 || running_)
        return;
    const int number = DBGrid1->rowsModel()->value(row, DBGrid1->rowsModel()->columnOf(u"ImpDefNo")).toInt();
    if (number == shown_)
        return;
    // When the user cancels or the save fails, the zero timer moves the grid back to shown_ once
    // the current row change has finished, with loading_ set so that move is not handled as a new
    // selection.
    if (!settleEdits()) {
        // Back to the shown definition once the grid has finished moving.
        QTimer::singleShot(0, this, [this] {
            loading_ = true;
            DBGrid1->locate(QStringLiteral("ImpDefNo"), shown_);
            loading_ = false;
        });
        return;
    }
    loadDefinition(number);
}

void TFormImport::loadDefinition(int number)
{
    // loading_ stays set for the whole load, so binder and grid signals are not taken as user
    // edits.
    loading_ = true;
    shown_ = number;
    if (!draft_->open(main_, {number})) {
        loading_ = false;
        showError(QStringLiteral("Cannot read the import definition: %1").arg(draft_->lastError()));
        return;
    }
    binder_->setRow(draft_.get());
    binder_->load();
    fillOffered();
    // ImpDefFields holds the field names; ColumnLinesOf turns them into display lines through the
    // catalogue, and the last line is selected.
    const QStringList fields = SplitFieldLines(draft_->value(QStringLiteral("ImpDefFields")).toString());
    const QStringList lines = ColumnLinesOf(fields, catalogue_);
    showColumnList(lines, static_cast<int>(lines.size()) - 1);
    const QString path = draft_->value(QStringLiteral("ImpDefPath")).toString();
    // A stored path becomes the start folder and, with the stored file name, the proposed import
    // file; setImportFile shows it only if it exists.
    if (!path.isEmpty()) {
        folder_ = path;
        setImportFile(QDir(path).filePath(draft_->value(QStringLiteral("ImpDefFileName")).toString()));
    } else {
        setImportFile(QString());
    }
    PnlName->setText(draft_->value(QStringLiteral("ImpDefName")).toString());
    // Loading is not an edit, so Save starts disabled.
    saveCommand()->setEnabled(false);
    loading_ = false;
}

void TFormImport::fillOffered()
{
    LBQyFields->clear();
    // ImpDefFile picks the target whose table supplies the offered headings.
    LBQyFields->addItems(catalogue_.offeredHeadings(importTarget(draft_->value(QStringLiteral("ImpDefFile")).toInt()).table));
}

void TFormImport::showColumnList(const QStringList& lines, int selected)
{
    LBFields->clear();
    LBFields->addItems(lines);
    // The selection is applied only when in range; -1 leaves no line selected.
    if (selected >= 0 && selected < LBFields->count())
        LBFields->setCurrentRow(selected);
}

// The list widget is the working copy of the column list; this reads its lines and current row
// back for the AddColumn, MoveColumn and DeleteColumn helpers.
ColumnList TFormImport::columnList() const
{
    ColumnList list;
    for (int i = 0; i < LBFields->count(); ++i)
        list.lines << LBFields->item(i)->text();
    list.selected = LBFields->currentRow();
    return list;
}

// The new list is shown first, then its lines are turned back into field names of the target table
// and stored joined in ImpDefFields; with no open draft nothing changes.
void TFormImport::editColumnList(const ColumnList& list)
{
    if (!draft_->isOpen())
        return;
    showColumnList(list.lines, list.selected);
    const QString table = importTarget(draft_->value(QStringLiteral("ImpDefFile")).toInt()).table;
    (void)draft_->setValue(QStringLiteral("ImpDefFields"), JoinFieldLines(FieldsOfColumnLines(list.lines, table, catalogue_)));
    setEdited();
}

// Save is the unsaved-edits flag that settleEdits and canClose read; it is never set while loading
// or with no open definition.
void TFormImport::setEdited()
{
    if (!loading_ && draft_->isOpen())
        saveCommand()->setEnabled(true);
}

void TFormImport::SBAddFieldClick()
{
    QListWidgetItem* item = LBQyFields->currentItem();
    if (!item)
        return;
    editColumnList(AddColumn(columnList(), item->text()));
}

void TFormImport::SBAddFieldIgnoreClick()
{
    // "X" is the entry the button's tooltip calls an "Ignore Field" spacer.
    editColumnList(AddColumn(columnList(), QStringLiteral("X")));
}

void TFormImport::SBMoveFieldUpClick()
{
    // -1 moves the selected line up, 1 down.
    editColumnList(MoveColumn(columnList(), -1));
}

void TFormImport::SBMoveFieldDownClick()
{
    editColumnList(MoveColumn(columnList(), 1));
}

void TFormImport::SBFieldDeleteClick()
{
    editColumnList(DeleteColumn(columnList()));
}

bool TFormImport::saveDefinition(SaveCause cause)
{
    // With no open definition there is nothing to save, which counts as success.
    if (!draft_->isOpen())
        return true;
    ui::BusyCursor busy;
    // Writes an edit still in the focused control into the draft before saving.
    binder_->commit(QApplication::focusWidget());
    // The name as listed before the save, to learn whether the grid needs reading again.
    const QString listedName = DBGrid1->currentValue(QStringLiteral("ImpDefName")).toString();
    const RowDraft::SaveResult r = draft_->save(main_);
    // NothingToSave counts as success; RowGone and Conflict get their own reasons, and any other
    // failure uses the draft's last error, with Save left enabled so the user can try again.
    if (r != RowDraft::SaveResult::Saved && r != RowDraft::SaveResult::NothingToSave) {
        busy.release();
        QString reason = draft_->lastError();
        if (r == RowDraft::SaveResult::RowGone)
            reason = QStringLiteral("The import definition was deleted meanwhile.");
        else if (r == RowDraft::SaveResult::Conflict)
            reason = QStringLiteral("The import definition was changed meanwhile.");
        showError(QStringLiteral("The import definition could not be saved: %1").arg(reason));
        saveCommand()->setEnabled(true);
        return false;
    }
    saveCommand()->setEnabled(false);
    const QString name = draft_->value(QStringLiteral("ImpDefName")).toString();
    PnlName->setText(name);
    // The list is read again only for a button save or a save on closing, and only when the name
    // changed, so the grid shows the new name.
    if (cause != SaveCause::Other && name != listedName)
        readList(shown_);
    return true;
}

void TFormImport::SBSaveClick()
{
    saveDefinition(SaveCause::Button);
}

bool TFormImport::settleEdits()
{
    // No unsaved edits: nothing to ask.
    if (!saveCommand()->isEnabled())
        return true;
    switch (askWarning(saveQuestion(), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes: return saveDefinition(SaveCause::Other);
    // Yes saves, No reverts the draft and clears the flag, Cancel keeps the shown definition.
    case MsgAnswer::No: draft_->revert(); saveCommand()->setEnabled(false); return true;
    default: return false;
    }
}

void TFormImport::SBNewClick()
{
    if (!settleEdits())
        return;
    // add answers the new definition's number; loading it before readList means readList finds it
    // shown and open and does not load it twice.
    const auto r = ImportDefinitions(main_).add();
    if (!r) {
        showError(QStringLiteral("Add Failed\n\n") + r.message);
        return;
    }
    loadDefinition(r.value);
    readList(r.value);
}

void TFormImport::SBCopyClick()
{
    if (!settleEdits())
        return;
    // A copy takes the shown definition as its source, or none when nothing is shown.
    const auto r = ImportDefinitions(main_).add(shown_ > 0 ? std::optional<int>(shown_) : std::nullopt);
    if (!r) {
        showError(QStringLiteral("Add Failed\n\n") + r.message);
        return;
    }
    loadDefinition(r.value);
    readList(r.value);
}

void TFormImport::SBDeleteClick()
{
    if (shown_ <= 0)
        return;
    // The name is taken from the line edit when it is bound, so the question shows an unsaved
    // rename; otherwise from the draft.
    const QString name = binder_->control(u"ImpDefName") ? static_cast<QLineEdit*>(binder_->control(u"ImpDefName"))->text()
                                                         : draft_->value(QStringLiteral("ImpDefName")).toString();
    // Only Yes deletes; No and Cancel both keep it.
    if (ask(QStringLiteral("Delete \"%1\". Are You Sure?").arg(name), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    const Result r = ImportDefinitions(main_).remove(shown_);
    if (!r) {
        showError(QStringLiteral("The import definition could not be deleted: %1").arg(r.message));
        return;
    }
    // After a delete nothing is shown and the list is read again, selecting its first row.
    draft_->close();
    shown_ = 0;
    saveCommand()->setEnabled(false);
    readList(-1);
}

bool TFormImport::canClose()
{
    // The window cannot close during a run; answering No closes it with the edits left unsaved.
    if (running_)
        return false;
    if (!saveCommand()->isEnabled())
        return true;
    switch (askWarning(saveQuestion(), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes: return saveDefinition(SaveCause::Closing);
    case MsgAnswer::No: return true;
    default: return false;
    }
}

void TFormImport::setImportFile(const QString& path)
{
    importFile_ = path;
    // importFile_ keeps any path, but the label shows one only while that file exists.
    LblImportFileName->setText(path.isEmpty() || !QFileInfo::exists(path) ? QString() : QDir::toNativeSeparators(path));
}

void TFormImport::BtnLocateFileClick()
{
    FileDialogRequest req;
    req.mode = FileDialogRequest::Mode::Open;
    req.caption = QStringLiteral("Open");
    req.folder = folder_;
    req.fileName = draft_->isOpen() ? draft_->value(QStringLiteral("ImpDefFileName")).toString() : QString();
    req.filter = QStringLiteral("CSV (*.csv *.txt);;All (*.*)");
    // A definition of type 1 proposes the extension "XML".
    req.defaultSuffix = draft_->isOpen() && draft_->value(QStringLiteral("ImpDefType")).toInt() == 1 ? QStringLiteral("XML")
                                                                                                      : QStringLiteral("CSV");
    const QString chosen = messages().chooseFile(req);
    // Whatever is there is kept: the import itself refuses what is not a plain file, saying so.
    setImportFile(chosen.isEmpty() || !QFileInfo::exists(chosen) ? QString() : chosen);
}

void TFormImport::BtnImportTestClick()
{
    importRun(true);
}

void TFormImport::BtnImportClick()
{
    importRun(false);
}

void TFormImport::SBImportStopClick()
{
    // Only sets the flag; stopRequested asks for confirmation at the run's next check.
    stop_ = true;
}

void TFormImport::setRunning(bool running)
{
    running_ = running;
    // During a run the list, the editing tabs, the file and import buttons, the results, the tool
    // bar and the tab bar are disabled; only Stop is enabled.
    for (QWidget* w : {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(TabGeneral), static_cast<QWidget*>(TabFields),
                       static_cast<QWidget*>(BtnLocateFile), static_cast<QWidget*>(BtnImportTest), static_cast<QWidget*>(BtnImport),
                       static_cast<QWidget*>(PnlResults)})
        w->setEnabled(!running);
    toolBar()->setEnabled(!running);
    PageControl1->tabBar()->setEnabled(!running);
    SBImportStop->setEnabled(running);
}

void TFormImport::importRun(bool test)
{
    // The running_ check keeps a second run from starting through events that the progress
    // callbacks process.
    if (!draft_->isOpen() || running_)
        return;
    // Writes an edit still in the focused control into the draft, so the definition built below
    // includes it.
    binder_->commit(QApplication::focusWidget());
    // The catalogue as it stands now, read once for the run.
    const auto catalogue = ImportCatalogue::read(main_);
    if (!catalogue) {
        showError(catalogue.message);
        return;
    }
    catalogue_ = catalogue.value;
    const ImportDefinition def = ImportDefinitions::definitionOf(*draft_);
    // The definition is checked against the fresh catalogue and the chosen file before anything is
    // saved; the value it answers is passed on to ImportRun.
    const auto checked = CheckImport(def, catalogue_, importFile_);
    if (!checked) {
        showError(checked.message);
        return;
    }
    const QFileInfo info(importFile_);
    (void)draft_->setValue(QStringLiteral("ImpDefPath"), QDir::toNativeSeparators(info.absolutePath()) + QDir::separator());
    (void)draft_->setValue(QStringLiteral("ImpDefFileName"), info.fileName());
    if (!saveDefinition(SaveCause::Other))
        return;
    folder_ = info.absolutePath();

    PnlProgress->setVisible(true);
    PnlResults->setVisible(false);
    LblMeter->clear();
    ProgressBar1->setValue(0);
    LblCounter->clear();
    // Cleared before the run, so an earlier Stop click does not end this one.
    stop_ = false;
    setRunning(true);
    RunOptions options;
    options.test = test;
    options.activationDate = activationDate_;
    options.now = [this] { return now(); };
    RunProgress progress;
    progress.meter = [this](int p) { ProgressBar1->setValue(p); };
    progress.meterCaption = [this](const QString& text) { LblMeter->setText(text); };
    // A zero count shows as blank.
    progress.counter = [this](int n) { LblCounter->setText(n > 0 ? QString::number(n) : QString()); };
    // Processing events here lets a Stop click reach stop_; a No answer clears the flag and the
    // run goes on.
    progress.stopRequested = [this] {
        QCoreApplication::processEvents();
        if (!stop_)
            return false;
        if (ask(QStringLiteral("Stop?"), MsgButtons::YesNo) == MsgAnswer::Yes)
            return true;
        stop_ = false;
        return false;
    };
    DisplayMessage(test ? QStringLiteral("Testing the import...") : QStringLiteral("Importing..."), true);
    // The run is synchronous; the screen stays responsive only through the events processed in the
    // progress callbacks.
    ImportRun run(main_, second_, catalogue_, def, QDir::toNativeSeparators(importFile_), checked.value, options, progress);
    const auto outcome = run.run();
    DisplayMessage(QString(), false);
    setRunning(false);
    if (!outcome) {
        showError(outcome.message);
        return;
    }
    // The message table name is kept for showing and printing results; the work table is kept with
    // it.
    messageTable_ = outcome.value.messageTable;
    workTable_ = outcome.value.workTable;
    showMessages(outcome.value.unstored);
    // A non-empty messageError means some messages were not stored; they arrive in unstored and
    // are still listed.
    if (!outcome.value.messageError.isEmpty())
        showError(QStringLiteral("The import messages could not all be stored, so the import ended early. "
                                 "The list shows every message of the run; what it reports was written.\n\n")
                  + outcome.value.messageError);
}

void TFormImport::showMessages(const std::vector<ImportMessage>& unstored)
{
    // Messages stored in messageTable_ come first and the unstored ones follow; if the read fails
    // but unstored messages exist, only those are shown.
    const auto read = MessageLog::read(main_, messageTable_);
    if (!read && unstored.empty()) {
        showError(read.message);
        return;
    }
    messages_ = read ? read.value : std::vector<ImportMessage>{};
    messages_.insert(messages_.end(), unstored.begin(), unstored.end());
    std::vector<QVariantList> rows;
    rows.reserve(messages_.size());
    for (const ImportMessage& m : messages_)
        rows.push_back({m.recNo, m.text});
    DBGADOXIntImportMsgs->setRows(std::move(rows));
    DBGADOXIntImportMsgs->goFirst();
    PnlResults->setVisible(true);
}

void TFormImport::BtnPrintClick()
{
    // Nothing to print until a run has set messageTable_.
    if (messageTable_.isEmpty())
        return;
    ui::BusyCursor busy;
    // The lines come from messages_ as listed, stamped with now(); they go to the system record's
    // printer, or to printFile_ when it is set.
    const QString error = PrintPlainText(MessagePrintLines(messages_, now()), rec_.PrinterName,
                                         QStringLiteral("Import Results"), printFile_);
    DBGADOXIntImportMsgs->goFirst();
    busy.release();
    if (!error.isEmpty())
        showError(error);
}

} // namespace hv::import
