/*
 * Builds the modal query view over a run's work table: a tool bar with an export action and the
 * report link, read-only title and record count fields, and a data grid. Activation and each
 * column-title click go through one reload that reads the table sorted by that column, refills the
 * grid and the count, and puts the cursor back on the remembered RCtr row. Row changes update that
 * RCtr only after a load has completed. The export reports either to the caller's progress panel
 * or to the view's own message panel. QueryViewScreen points the help service at the program's
 * help folder while the view is shown.
 */
#include "TFormView.h"

#include "DataGrid.h"
#include "HelpService.h"
#include "Messages.h"
#include "StatusPanel.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace hv::reports {

namespace {

constexpr int kHelpTopic = 210;

// The width starts at the name's length plus 2, at least 8 characters, and the type can widen it;
// a column without a description keeps the grid's default kind. E.g. a VarChar(50) named "City":
// max(8, 6) = 8, then max(8, min(51, 24)) = 24.
ui::GridColumn gridColumn(const ExportColumn& c)
{
    ui::GridColumn g;
    g.key = c.name;
    g.title = c.name;
    g.widthChars = std::max(8, static_cast<int>(c.name.size()) + 2);
    if (!c.column)
        return g;
    switch (c.column->type) {
    case db::ColumnType::Int:
    case db::ColumnType::SmallInt:
    case db::ColumnType::TinyInt:
    case db::ColumnType::BigInt: g.kind = ui::ColumnKind::Integer; break;
    case db::ColumnType::Money: g.kind = ui::ColumnKind::Money; g.widthChars = std::max(g.widthChars, 12); break;
    case db::ColumnType::Bit: g.kind = ui::ColumnKind::Flag; break;
    case db::ColumnType::DateTime: g.kind = ui::ColumnKind::DateTime; g.widthChars = std::max(g.widthChars, 19); break;
    case db::ColumnType::VarChar:
    // Character columns take their size plus one, capped at 24, but never less than the title's
    // width.
    case db::ColumnType::Char: g.widthChars = std::max(g.widthChars, std::min(c.column->size + 1, 24)); break;
    case db::ColumnType::Text:
    case db::ColumnType::NText: g.widthChars = std::max(g.widthChars, 40); break;
    default: g.widthChars = std::max(g.widthChars, 12); break;
    }
    return g;
}

// The export's progress in the view's own message panel.
class PanelProgress : public ExportProgress {
public:
    explicit PanelProgress(modules::ModuleScreen& screen) : screen_(screen) {}
    void showText(const QString& text) override { screen_.DisplayMessage(text, true); }
private:
    modules::ModuleScreen& screen_;
};

} // namespace

TFormView::TFormView(const SystemRecord& rec, const ReportRecord& report, db::Connection& conn, const QString& title,
                     const db::TableDef* description, ExportProgress* progress, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Query View"), kHelpTopic, 0, parent),
      rec_(rec), report_(report), conn_(conn), title_(title), description_(description), progress_(progress)
{
    setObjectName(QStringLiteral("FormView"));
    if (QAction* exit = findChild<QAction*>(QStringLiteral("Exit1")))
        exit->setStatusTip(QStringLiteral("Exit without saving"));

    SBExport = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Export"), this);
    SBExport->setObjectName(QStringLiteral("SBExport"));
    SBExport->setToolTip(QStringLiteral("Export"));
    SBExport->setStatusTip(QStringLiteral("Export"));
    // The export button sits just before the help command on the inherited tool bar.
    toolBar()->insertAction(helpCommand(), SBExport);
    if (QWidget* w = toolBar()->widgetForAction(SBExport)) {
        w->setObjectName(QStringLiteral("SBExportButton"));
        w->setMinimumWidth(48);
    }
    connect(SBExport, &QAction::triggered, this, &TFormView::SBExportClick);
    toolBar()->addSeparator();
    PnlName = new QLabel(toolBar());
    PnlName->setObjectName(QStringLiteral("PnlName"));
    PnlName->setMargin(6);
    QFont bold = PnlName->font();
    bold.setBold(true);
    PnlName->setFont(bold);
    toolBar()->addWidget(PnlName);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* fields = new QHBoxLayout;
    auto* titleLabel = new QLabel(QStringLiteral("Title"), body());
    EFQueryTitle = new QLineEdit(body());
    EFQueryTitle->setObjectName(QStringLiteral("EFQueryTitle"));
    EFQueryTitle->setReadOnly(true);
    // Matches the cut to 50 characters made in FormActivate.
    EFQueryTitle->setMaxLength(50);
    EFQueryTitle->setMinimumWidth(fontMetrics().averageCharWidth() * 52);
    titleLabel->setBuddy(EFQueryTitle);
    auto* countLabel = new QLabel(QStringLiteral("Records"), body());
    EFCount = new QLineEdit(body());
    EFCount->setObjectName(QStringLiteral("EFCount"));
    EFCount->setReadOnly(true);
    EFCount->setAlignment(Qt::AlignRight);
    EFCount->setFixedWidth(fontMetrics().averageCharWidth() * 14);
    countLabel->setBuddy(EFCount);
    fields->addWidget(titleLabel);
    fields->addWidget(EFQueryTitle);
    fields->addSpacing(16);
    fields->addWidget(countLabel);
    fields->addWidget(EFCount);
    fields->addStretch();
    layout->addLayout(fields);

    DBGADOQyView = new ui::DataGrid(body());
    DBGADOQyView->setObjectName(QStringLiteral("DBGADOQyView"));
    DBGADOQyView->setSortTitleColors(QColor(0, 128, 128), Qt::white);   // teal
    layout->addWidget(DBGADOQyView, 1);
    connect(DBGADOQyView, &ui::DataGrid::titleClicked, this, &TFormView::DBGADOQyViewTitleButtonClick);
    connect(DBGADOQyView, &ui::DataGrid::currentRowChanged, this, &TFormView::rowChanged);
}

TFormView::~TFormView() = default;

void TFormView::FormActivate()
{
    DisplayMessage(QStringLiteral("Loading ..."), true);
    PnlName->setText(report_.ReportLink);
    EFQueryTitle->setText(title_.left(50));
    // The first load sorts by RCtr, the same column the grid keys its rows by.
    DBGADOQyViewTitleButtonClick(QStringLiteral("RCtr"));
}

void TFormView::DBGADOQyViewTitleButtonClick(const QString& column)
{
    ui::BusyCursor busy;
    DisplayMessage(QStringLiteral("Loading query ..."), true);
    // Cleared during the reload so that row changes fired while the grid is refilled do not
    // overwrite the remembered RCtr.
    loaded_ = false;
    auto data = LoadQueryView(conn_, {report_.WorkTable, description_}, column);
    // On failure the grid keeps its previous rows and loaded_ stays false, so row changes are
    // ignored until a later load succeeds.
    if (!data.ok) {
        DisplayMessage(QString(), false);
        showError(data.message + (data.detail.isEmpty() ? QString() : u'\n' + data.detail));
        return;
    }
    sortColumn_ = data.value.sortColumn;
    QList<ui::GridColumn> columns;
    for (const auto& c : data.value.columns)
        columns << gridColumn(c);
    // The row to return to once the new rows are in.
    const qint64 remembered = rctr_;
    // Columns are only reset when their count changes, so a re-sort of the same table keeps the
    // grid's columns.
    if (DBGADOQyView->rowsModel()->columns().size() != columns.size())
        DBGADOQyView->setColumns(columns);
    DBGADOQyView->setKeyColumn(QStringLiteral("RCtr"));
    DBGADOQyView->setSortColumn(sortColumn_);
    const int rows = data.value.rows.size();
    DBGADOQyView->rowsModel()->setRows(std::move(data.value.rows));
    EFCount->setText(ui::groupThousands(QString::number(rows)));
    // With rows, the cursor returns to the remembered RCtr if it is still there, otherwise to the
    // first row; 0 means no row was remembered.
    if (rows > 0) {
        if (remembered == 0 || !DBGADOQyView->locateKey(QString::number(remembered)))
            DBGADOQyView->goFirst();
    }
    loaded_ = true;
    // Called directly so rctr_ holds the row that is current after the reload.
    rowChanged();
    DisplayMessage(QString(), false);
}

void TFormView::rowChanged()
{
    if (!loaded_)
        return;
    const QVariant v = DBGADOQyView->currentValue(QStringLiteral("RCtr"));
    // A missing or null RCtr keeps the value remembered before.
    if (v.isValid() && !v.isNull())
        rctr_ = v.toLongLong();
}

void TFormView::SBExportClick()
{
    PanelProgress own(*this);
    // Exports the same work table and description the view shows; the local PanelProgress is used
    // only when no progress was passed.
    ExportReportData(conn_, rec_.UserID, report_, {report_.WorkTable, description_}, progress_ ? *progress_ : own);
    DisplayMessage(QString(), false);
}

void QueryViewScreen(SystemRecord& rec, ReportRecord& report, db::Connection& conn, const QString& title,
                     const db::TableDef* description, ExportProgress* progress, QWidget* parent)
{
    auto& help = help::HelpService::instance();
    const QString savedHelp = help.helpFolder();
    // The help folder is switched for the modal view and restored afterwards; the inner block
    // destroys the view before the restore.
    help.setHelpFolder(QDir(rec.ProgramFolder).filePath(QStringLiteral("help")));
    {
        TFormView view(rec, report, conn, title, description, progress, parent);
        view.exec();
    }
    help.setHelpFolder(savedHelp);
}

} // namespace hv::reports
