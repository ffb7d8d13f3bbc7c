/*
 * Builds and drives the reports window, a tab book of four pages: Date Range, Reports, Print Queue
 * and Query. The date controls edit range_, which feeds the tool bar label and the runs; saving
 * the dates also reloads the report list. FormActivate must run before anything else: it reads the
 * user, activates the range, loads the queue, copies the standard reports and reads the catalogue
 * that the field tree is built from. On the Query page the grid rows, editor_ and the tree are
 * kept in step, and listLoaded_ is cleared whenever the code sets widgets itself, so that such
 * changes do not count as edits. A run locks the pages through setRunning and shows a progress
 * panel whose Abort button the run polls.
 */
#include "TFormReport.h"

#include "DataGrid.h"
#include "Messages.h"
#include "PrintQueuePage.h"
#include "ReportUser.h"
#include "StatusPanel.h"
#include "TFormSel.h"
#include "TableDefs.h"
#include "ExtractTable.h"
#include "ReportRuns.h"
#include "TFormView.h"
#include "PrintQueue.h"
#include "ReportExport.h"
#include "RunReportForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hv::reports {

namespace {

// The item data role that holds a field node's alias. The node's visible text is the display name,
// so every lookup by alias reads this role and never the text.
constexpr int kAliasRole = Qt::UserRole + 1;
const QString kLinkColumn = QStringLiteral("QyMast_ReportLink");
const QString kTitleColumn = QStringLiteral("QyMast_Title");

// The tree has three levels: tables at the top, fields under them, and one alias leaf under each
// field. A field node has a parent whose own parent is null. Null items, tables and alias leaves
// all answer false.
bool isFieldNode(const QTreeWidgetItem* item)
{
    return item && item->parent() && !item->parent()->parent();
}

// The Run buttons' picture: a lightning bolt, drawn at the sizes tool buttons use.
QIcon lightningBoltIcon()
{
    // On a 24 by 24 grid: the upper stroke, the step to the right, the lower stroke to the point.
    const QPolygonF bolt({{12.5, 0.5}, {2.5, 14.0}, {10.0, 14.0}, {6.5, 23.5}, {21.5, 8.5}, {14.0, 8.5}, {19.0, 0.5}});
    // One pixmap per size, all drawn from the same polygon. The scale maps the 24-unit grid onto
    // each size; at 48 it is 2.0, so the point (12.5, 0.5) lands on (25, 1).
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(QColor(150, 90, 0), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 200, 20));
        p.drawPolygon(bolt);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A flat tool button with its caption under its icon. The minimum width of 56 keeps short captions
// from giving narrow buttons.
QToolButton* pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(56);
    ui::setHint(b, hint);
    return b;
}

// Takes the icon from the parent's style, so `parent` must not be null here.
QToolButton* pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon)
{
    return pageButton(parent, name, caption, hint, parent->style()->standardIcon(icon));
}

// `width` caps the number of characters that can be typed. It does not set the field's pixel
// width.
QLineEdit* textField(QWidget* parent, const char* name, int width, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(width);
    ui::setHint(e, hint);
    return e;
}

} // namespace

// The progress panel of a run: hidden until a run shows it. Its Abort button sets the stop
// request the run reads between its steps.
struct TFormReport::ProgressPanel final : RunProgress {
    // The object names are built from `kind`; "Report" gives "PnlReportProgress",
    // "LblReportTitle", "MtrReportProgress" and "SBReportAbort".
    ProgressPanel(QWidget* page, const char* kind)
    {
        const QString k = QLatin1String(kind);
        panel = new QFrame(page);
        panel->setObjectName(QStringLiteral("Pnl%1Progress").arg(k));
        panel->setFrameShape(QFrame::StyledPanel);
        auto* h = new QHBoxLayout(panel);
        auto* texts = new QVBoxLayout;
        title = new QLabel(panel);
        title->setObjectName(QStringLiteral("Lbl%1Title").arg(k));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        message = new QLabel(panel);
        message->setObjectName(QStringLiteral("Lbl%1Message").arg(k));
        texts->addWidget(title);
        texts->addWidget(message);
        h->addLayout(texts, 1);
        meter = new QProgressBar(panel);
        meter->setObjectName(QStringLiteral("Mtr%1Progress").arg(k));
        // The range 0..100 matches the percent values that setMeter receives.
        meter->setRange(0, 100);
        meter->setTextVisible(true);
        meter->setMinimumWidth(240);
        meter->setAccessibleName(QStringLiteral("Progress"));
        h->addWidget(meter);
        abort = new QPushButton(QStringLiteral("Abort"), panel);
        abort->setObjectName(QStringLiteral("SB%1Abort").arg(k));
        ui::setHint(abort, QStringLiteral("Abort the query"));
        h->addWidget(abort);
        // The connection's context is the panel, so it ends when the panel is destroyed. A click
        // only sets the flag; the run itself decides when to stop.
        QObject::connect(abort, &QPushButton::clicked, panel, [this] { stopRequest = true; });
        panel->hide();
    }
    void showMessage(const QString& text) override { message->setText(text); }
    void showTitle(const QString& text) override { title->setText(text); }
    void setMeter(int percent) override { meter->setValue(percent); }
    // A run does not return to the event loop between its steps. This call is what lets paint
    // events and the Abort click get through meanwhile.
    void processEvents() override { QCoreApplication::processEvents(); }

    QFrame* panel = nullptr;
    QLabel* title = nullptr;
    QLabel* message = nullptr;
    QProgressBar* meter = nullptr;
    QPushButton* abort = nullptr;
};

// The "Reports" page's panel as the progress of a data export started on the "Print Queue" page:
// its texts, its meter, and Abort with its question.
struct TFormReport::ExportPanel final : ExportProgress {
    // Every text or meter update also pumps events, so the panel repaints and an Abort click is
    // delivered while the export runs. The stop check goes to CheckAbortButton with the panel.
    explicit ExportPanel(ProgressPanel& panel) : panel_(panel) {}
    void showText(const QString& text) override
    {
        panel_.showMessage(text);
        panel_.processEvents();
    }
    void setMeter(int percent) override
    {
        panel_.setMeter(percent);
        panel_.processEvents();
    }
    bool stopRequested() override { return CheckAbortButton(panel_); }

private:
    ProgressPanel& panel_;
};

// Today's date comes from the system clock. The other constructor takes the clock as a parameter.
TFormReport::TFormReport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : TFormReport(main, second, rec, [] { return QDate::currentDate(); }, parent)
{
}

// The clock is handed to range_, which the speed buttons and calendars use as "today".
TFormReport::TFormReport(db::Connection& main, db::Connection& second, SystemRecord& rec, DateRange::Clock today, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Reports"), 120, Save, parent), main_(main), second_(second), rec_(rec),
      moduleUser_(ReportModuleUser(rec.UserID.str())), range_(std::move(today)), editor_(catalogue_)
{
    setObjectName(QStringLiteral("TFormReport"));
    connect(saveCommand(), &QAction::triggered, this, &TFormReport::SBSaveClick);

    // The range of the next runs, in the tool bar.
    LblRptDates = new QLabel(this);
    LblRptDates->setObjectName(QStringLiteral("LblRptDates"));
    LblRptDates->setFrameShape(QFrame::Panel);
    LblRptDates->setFrameShadow(QFrame::Sunken);
    LblRptDates->setAlignment(Qt::AlignCenter);
    // Wide enough for a full "00/00/0000 - 00/00/0000" range plus 24 px of padding, so the tool
    // bar does not reflow when the label text changes.
    LblRptDates->setMinimumWidth(LblRptDates->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 - 00/00/0000")) + 24);
    LblRptDates->setAccessibleName(QStringLiteral("Report dates"));
    toolBar()->addSeparator();
    toolBar()->addWidget(LblRptDates);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(6, 6, 6, 6);
    NBook = new QTabWidget(body());
    NBook->setObjectName(QStringLiteral("NBook"));
    layout->addWidget(NBook);

    auto* dates = new QWidget(NBook);
    dates->setObjectName(QStringLiteral("PgDateRange"));
    buildDateRangePage(dates);
    NBook->addTab(dates, QStringLiteral("Date Range"));
    // The standard reports (the report runs fill the print queue).
    auto* reports = new QWidget(NBook);
    reports->setObjectName(QStringLiteral("PgReports"));
    pgReports_ = reports;
    buildReportsPage(reports);
    NBook->addTab(reports, QStringLiteral("Reports"));
    // The queue page lists the entries of moduleUser_ and gets this window for its messages and
    // previews.
    PgPrintQueue = new PrintQueuePage(main_, rec_, moduleUser_, *this, NBook);
    NBook->addTab(PgPrintQueue, QStringLiteral("Print Queue"));
    exportPanel_ = std::make_unique<ExportPanel>(*reportProgress_);
    // `show` locks the window and clears stopRequest, so an Abort left over from an earlier run
    // does not stop this export. It then resets the title, message and meter and answers
    // exportPanel_. `hide` undoes both the panel and the lock.
    PgPrintQueue->setProgressPanel({[this](const QString& title) -> ExportProgress* {
                                        setRunning(true);
                                        reportProgress_->stopRequest = false;
                                        reportProgress_->showTitle(title);
                                        reportProgress_->showMessage(QString());
                                        reportProgress_->setMeter(0);
                                        reportProgress_->panel->show();
                                        return exportPanel_.get();
                                    },
                                    [this] {
                                        reportProgress_->panel->hide();
                                        setRunning(false);
                                    }});
    auto* query = new QWidget(NBook);
    query->setObjectName(QStringLiteral("PgQuery"));
    pgQuery_ = query;
    buildQueryPage(query);
    queryProgress_ = std::make_unique<ProgressPanel>(query, "Query");
    static_cast<QVBoxLayout*>(query->layout())->addWidget(queryProgress_->panel);
    NBook->addTab(query, QStringLiteral("Query"));
    // The help topic follows the tab that is shown, through pageHelpTopic.
    connect(NBook, &QTabWidget::currentChanged, this, [this](int index) { setHelpTopic(pageHelpTopic(index)); });
}

TFormReport::~TFormReport() = default;

// The indexes follow the addTab order in the constructor: 0 Date Range, 1 Reports, 2 Print Queue,
// 3 Query. Any other index gets 660.
int TFormReport::pageHelpTopic(int pageIndex)
{
    switch (pageIndex) {
    case 0: return 120;
    case 1: return 190;
    case 2: return 200;
    case 3: return 210;
    default: return 660;
    }
}

// ---- Date Range page ----

void TFormReport::buildDateRangePage(QWidget* page)
{
    using B = DateRangeButton;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(12);
    auto* intro = new QLabel(QStringLiteral("Set the start and end dates for the report(s) desired."), page);
    intro->setObjectName(QStringLiteral("LblDRIntro"));
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    v->addWidget(intro);

    auto* calendars = new QHBoxLayout;
    calendars->setSpacing(24);
    // Builds one captioned calendar. The label's name drops the first three letters of the
    // calendar's name, so "CalStartDate" gives "LblStartDate". Both clicks and selection changes
    // go to calendarChanged, which filters them.
    const auto calendar = [&](const char* name, const QString& caption, const QString& hint) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(caption, page);
        label->setObjectName(QStringLiteral("Lbl") + QLatin1String(name).mid(3));
        auto* cal = new QCalendarWidget(page);
        cal->setObjectName(QLatin1String(name));
        cal->setGridVisible(true);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        ui::setHint(cal, hint);
        label->setBuddy(cal);
        box->setSpacing(4);
        box->addWidget(label);
        box->addWidget(cal);
        box->addStretch(1);
        calendars->addLayout(box);
        connect(cal, &QCalendarWidget::clicked, this, [this, cal] { calendarChanged(cal); });
        connect(cal, &QCalendarWidget::selectionChanged, this, [this, cal] { calendarChanged(cal); });
        return cal;
    };
    CalStartDate = calendar("CalStartDate", QStringLiteral("Start Date"), QStringLiteral("Start date for reports"));
    CalEndDate = calendar("CalEndDate", QStringLiteral("End Date"), QStringLiteral("End date for reports"));
    calendars->addStretch(1);
    v->addLayout(calendars);

    // Every button is registered in speedButtons_ under its DateRangeButton. Clicks are routed by
    // that key and not by the button's text.
    const auto button = [&](QWidget* parent, B which, const char* name) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 24);
        speedButtons_[which] = b;
        connect(b, &QPushButton::clicked, this, [this, which] { speedButtonClicked(which); });
        return b;
    };

    auto* groups = new QHBoxLayout;
    groups->setSpacing(24);
    auto* speed = new QGroupBox(QStringLiteral("Calendar Speed Set Buttons"), page);
    speed->setObjectName(QStringLiteral("GBSpeedSet"));
    auto* grid = new QGridLayout(speed);
    const char* columnTitles[] = {"Daily", "Monthly", "Yearly"};
    // The outer index is the grid column (Daily, Monthly, Yearly) and the inner index the row
    // under the title; columns[1][2], SBDRMP1, lands on grid row 3, column 1.
    const std::pair<B, const char*> columns[3][3] = {
        {{B::SBDRDM1, "SBDRDM1"}, {B::SBDRDC, "SBDRDC"}, {B::SBDRDP1, "SBDRDP1"}},
        {{B::SBDRMM1, "SBDRMM1"}, {B::SBDRMC, "SBDRMC"}, {B::SBDRMP1, "SBDRMP1"}},
        {{B::SBDRYM1, "SBDRYM1"}, {B::SBDRYC, "SBDRYC"}, {B::SBDRYP1, "SBDRYP1"}},
    };
    for (int c = 0; c < 3; ++c) {
        auto* title = new QLabel(QLatin1String(columnTitles[c]), speed);
        title->setObjectName(QStringLiteral("Lbl%1").arg(QLatin1String(columnTitles[c])));
        title->setAlignment(Qt::AlignCenter);
        title->setFont(bold);
        grid->addWidget(title, 0, c);
        for (int r = 0; r < 3; ++r)
            grid->addWidget(button(speed, columns[c][r].first, columns[c][r].second), r + 1, c);
    }
    groups->addWidget(speed);

    auto* special = new QGroupBox(QStringLiteral("Special Speed Set Buttons"), page);
    special->setObjectName(QStringLiteral("GBSpecialSet"));
    auto* sg = new QGridLayout(special);
    // Rows are Daily, Monthly and Yearly, with the B button in column 0 and the F button in column
    // 1. Beginning then spans both columns on row 3.
    const std::pair<B, const char*> pairs[3][2] = {
        {{B::SBDRDB, "SBDRDB"}, {B::SBDRDF, "SBDRDF"}},
        {{B::SBDRMB, "SBDRMB"}, {B::SBDRMF, "SBDRMF"}},
        {{B::SBDRYB, "SBDRYB"}, {B::SBDRYF, "SBDRYF"}},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            sg->addWidget(button(special, pairs[r][c].first, pairs[r][c].second), r, c);
    QPushButton* beginning = button(special, B::SBDRBeginning, "SBDRBeginning");
    sg->addWidget(beginning, 3, 0, 1, 2);
    groups->addWidget(special);
    groups->addStretch(1);
    v->addLayout(groups);
    v->addStretch(1);

    // The other buttons take their captions and hints from the range at the first activation.
    beginning->setText(range_.caption(B::SBDRBeginning));
    // For Beginning the hint is its caption, just as FormActivate sets it for this button.
    ui::setHint(beginning, range_.caption(B::SBDRBeginning));
}

// showingDates_ stays set while the dates are pushed in. Without it, the selectionChanged signal
// would go to calendarChanged, write the dates back into range_ and turn Save on.
void TFormReport::showCalendars()
{
    showingDates_ = true;
    CalStartDate->setSelectedDate(range_.start());
    CalEndDate->setSelectedDate(range_.end());
    showingDates_ = false;
}

// Only the six B/F captions and the tool bar label are refreshed after each range change. The
// other buttons keep the captions FormActivate gave them.
void TFormReport::SetDRSpecialButtons()
{
    using B = DateRangeButton;
    for (const B b : {B::SBDRDB, B::SBDRDF, B::SBDRMB, B::SBDRMF, B::SBDRYB, B::SBDRYF})
        speedButtons_[b]->setText(range_.caption(b));
    LblRptDates->setText(range_.rangeLabel());
}

// Every change to the range goes through here. It turns Save on and refreshes the captions that
// follow the range.
void TFormReport::dateRangeChanged()
{
    saveCommand()->setEnabled(true);
    SetDRSpecialButtons();
}

// Ignored while showCalendars is setting the dates, before activation, or while the range has no
// valid today. The start calendar sets the start; any other calendar sets the end.
void TFormReport::calendarChanged(QCalendarWidget* calendar)
{
    if (showingDates_ || !activated() || !range_.today().isValid())
        return;
    if (calendar == CalStartDate)
        range_.setStart(calendar->selectedDate());
    else
        range_.setEnd(calendar->selectedDate());
    dateRangeChanged();
}

// The range applies the button, the calendars show the result under the showingDates_ guard, and
// then Save is turned on.
void TFormReport::speedButtonClicked(DateRangeButton button)
{
    if (!range_.today().isValid())
        return;
    range_.click(button);
    showCalendars();
    dateRangeChanged();
}

// On success the range is marked saved and Save turns off. On failure Save stays on, so the user
// can retry or be asked again on closing. The answer is what canClose passes on.
bool TFormReport::saveDates()
{
    const Result r = SaveReportDates(main_, moduleUser_, range_.start(), range_.end());
    if (r) {
        range_.markSaved();
        saveCommand()->setEnabled(false);
    } else {
        showError(r.message);
    }
    // The report list is read again after either outcome, in its current sort.
    loadReportList(reportSort_);
    return r.ok;
}

// The check keeps a save from running when no date change is pending.
void TFormReport::SBSaveClick()
{
    if (saveCommand()->isEnabled())
        saveDates();
}

// ---- First activation and closing ----

void TFormReport::FormActivate()
{
    // The order matters: the user record gives the dates and password that the range and override
    // need, and the catalogue has to be filled before buildFieldTree and loadQueryList run.
    DisplayMessage(QStringLiteral("Loading ..."), true);
    const auto user = ReadReportUser(main_, moduleUser_);
    if (!user) {
        DisplayMessage(QString(), false);
        showError(user.message);
        // done() is deferred to the event loop, so the window closes only after this activation
        // handler has returned.
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    // Kept for OverrideUnlocks, which checks the text typed into EFQuerySysOverride.
    ownPassword_ = user.value.password;
    range_.activate(user.value.start, user.value.end);
    // Sets every button's caption and hint, Beginning included; for Beginning the hint is its
    // caption and not range_.hint.
    for (const auto& [which, b] : speedButtons_) {
        b->setText(range_.caption(which));
        ui::setHint(b, which == DateRangeButton::SBDRBeginning ? range_.caption(which) : range_.hint(which));
    }
    showCalendars();
    SetDRSpecialButtons();
    PgPrintQueue->activate();
    // The standard reports' list: a copy made once a window.
    if (auto copy = CopyStandardReports(main_); copy)
        reportsCopy_ = copy.value;
    else
        showError(copy.message);
    loadReportList(QStringLiteral("QyMast_Title"));
    // The catalogue, read once: the field tree and the runs.
    if (auto all = ReadQueryCatalogue(main_); all) {
        // On failure catalogue_ is not filled; the tree is still built from whatever it holds, and
        // the error is shown.
        queryCatalogue_ = std::move(all.value);
        catalogue_.fill(queryCatalogue_);
    } else {
        showError(all.message);
    }
    buildFieldTree();
    // The query list loads after the tree is built, so that showTicks finds the field nodes to
    // tick.
    loadQueryList(QuerySort::ReportLink);
    // No date change is pending right after activation, so Save starts off.
    saveCommand()->setEnabled(false);
    DisplayMessage(QString(), false);
}

// Any run keeps the window open. Pending query edits are asked about first (Yes or No), and a Yes
// whose save fails keeps the window open. Pending dates are asked about next: No closes, Yes
// closes only when the save succeeds, and Cancel keeps the window open.
bool TFormReport::canClose()
{
    if (running_)
        return false;   // only Abort works during a run
    if (SBQuerySave->isEnabled()
        && askWarning(QStringLiteral("Do you wish to SAVE your query changes?"), MsgButtons::YesNo) == MsgAnswer::Yes && !saveQuery())
        return false;   // a failed save keeps the window open
    if (!saveCommand()->isEnabled())
        return true;
    switch (askWarning(QStringLiteral("Do you wish to SAVE your changes before exiting?"), MsgButtons::YesNoCancel)) {
    case MsgAnswer::No:
        return true;
    case MsgAnswer::Yes:
        return saveDates();
    default:
        return false;
    }
}

// ---- Query page ----

void TFormReport::buildQueryPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    SBQuerySave = pageButton(page, "SBQuerySave", QStringLiteral("Save"), QStringLiteral("Save your query edits"), QStyle::SP_DialogSaveButton);
    SBQueryNew = pageButton(page, "SBQueryNew", QStringLiteral("New"), QStringLiteral("Add a new query"), QStyle::SP_FileIcon);
    SBQueryCopy = pageButton(page, "SBQueryCopy", QStringLiteral("Copy"), QStringLiteral("Copy to a new query"), QStyle::SP_FileDialogNewFolder);
    SBQueryDelete = pageButton(page, "SBQueryDelete", QStringLiteral("Delete"), QStringLiteral("Delete the current query"), QStyle::SP_TrashIcon);
    SBQueryRun = pageButton(page, "SBQueryRun", QStringLiteral("Run"), QStringLiteral("Run the query"), lightningBoltIcon());
    SBQueryUnmarkAll = pageButton(page, "SBQueryUnmarkAll", QStringLiteral("Unmark"), QStringLiteral("Clear checks on all Query fields"),
                                  QStyle::SP_DialogResetButton);
    SBQueryEditSelectors = pageButton(page, "SBQueryEditSelectors", QStringLiteral("Selectors"),
                                      QStringLiteral("Edit the query selectors for the highlighted & checked field"),
                                      QStyle::SP_FileDialogDetailedView);
    for (QToolButton* b : {SBQuerySave, SBQueryNew, SBQueryCopy, SBQueryDelete, SBQueryRun, SBQueryUnmarkAll, SBQueryEditSelectors})
        buttons->addWidget(b);
    buttons->addStretch(1);
    v->addLayout(buttons);
    SBQuerySave->setEnabled(false);
    SBQueryRun->setEnabled(false);   // on with the field tree
    connect(SBQueryRun, &QToolButton::clicked, this, &TFormReport::SBQueryRunClick);
    connect(SBQuerySave, &QToolButton::clicked, this, &TFormReport::SBQuerySaveClick);
    connect(SBQueryNew, &QToolButton::clicked, this, [this] { SBQueryNewClick(false); });
    connect(SBQueryCopy, &QToolButton::clicked, this, [this] { SBQueryNewClick(true); });
    connect(SBQueryDelete, &QToolButton::clicked, this, &TFormReport::SBQueryDeleteClick);
    connect(SBQueryUnmarkAll, &QToolButton::clicked, this, &TFormReport::SBQueryUnmarkAllClick);
    connect(SBQueryEditSelectors, &QToolButton::clicked, this, &TFormReport::SBQueryEditSelectorsClick);

    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    DBGQyQueryMaster = new ui::DataGrid(page);
    DBGQyQueryMaster->setObjectName(QStringLiteral("DBGQyQueryMaster"));
    // The link column is the grid's key, which locateKey searches, and it is also the default sort
    // column.
    DBGQyQueryMaster->setColumns({{kLinkColumn, QStringLiteral("Query Name"), {}, {}, 14},
                                  {kTitleColumn, QStringLiteral("Query Title"), {}, {}, 34}});
    DBGQyQueryMaster->setKeyColumn(kLinkColumn);
    DBGQyQueryMaster->setSortColumn(kLinkColumn);
    DBGQyQueryMaster->setSortTitleColors(QColor(0, 128, 128), Qt::white);   // teal
    DBGQyQueryMaster->verticalHeader()->hide();
    DBGQyQueryMaster->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGQyQueryMaster->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The base width of the name column. fitQueryGrid widens the column in override mode and
    // otherwise returns it to this width.
    queryNameWidth_ = DBGQyQueryMaster->columnWidth(0);
    fitQueryGrid();
    DBGQyQueryMaster->setToolTip(QStringLiteral("Your queries"));
    DBGQyQueryMaster->setStatusTip(QStringLiteral("Your queries"));
    DBGQyQueryMaster->setAccessibleName(QStringLiteral("Your queries"));
    h->addWidget(DBGQyQueryMaster);
    connect(DBGQyQueryMaster, &ui::DataGrid::titleClicked, this, &TFormReport::DBGQyQueryMasterTitleButtonClick);
    connect(DBGQyQueryMaster, &ui::DataGrid::currentRowChanged, this, &TFormReport::DBGQyQueryMasterRowChanged);

    auto* treeColumn = new QVBoxLayout;
    TreeQCFields = new QTreeWidget(page);
    TreeQCFields->setObjectName(QStringLiteral("TreeQCFields"));
    TreeQCFields->setHeaderHidden(true);
    TreeQCFields->setColumnCount(1);
    TreeQCFields->setMinimumWidth(TreeQCFields->fontMetrics().averageCharWidth() * 40);
    TreeQCFields->setAccessibleName(QStringLiteral("Query fields"));
    ui::setHint(TreeQCFields, QStringLiteral("Query fields"));
    treeColumn->addWidget(TreeQCFields, 1);
    // itemChanged fires for colour changes as well as ticks. treeItemChanged tells them apart.
    connect(TreeQCFields, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { treeItemChanged(item); });
    // Selectors open only on an enabled tree and a ticked field node. Tables and alias leaves do
    // nothing.
    connect(TreeQCFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (TreeQCFields->isEnabled() && isFieldNode(item) && item->checkState(0) == Qt::Checked)
            QueryFieldsEdit(item);
    });
    // The entry that switches override mode on: borderless, without tab stop, below the tree.
    EFQuerySysOverride = new QLineEdit(page);
    EFQuerySysOverride->setObjectName(QStringLiteral("EFQuerySysOverride"));
    // Masked input, no frame, transparent background and no tab stop, so the entry barely shows
    // below the tree.
    EFQuerySysOverride->setEchoMode(QLineEdit::Password);
    EFQuerySysOverride->setFrame(false);
    EFQuerySysOverride->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    EFQuerySysOverride->setFocusPolicy(Qt::ClickFocus);
    EFQuerySysOverride->setMaximumWidth(EFQuerySysOverride->fontMetrics().averageCharWidth() * 12);
    EFQuerySysOverride->setAccessibleName(QStringLiteral("Override"));
    treeColumn->addWidget(EFQuerySysOverride);
    // Each keystroke is checked; see overrideTextChanged.
    connect(EFQuerySysOverride, &QLineEdit::textChanged, this, &TFormReport::overrideTextChanged);
    h->addLayout(treeColumn, 1);

    auto* editors = new QVBoxLayout;
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    EFQyMastTitle = textField(page, "EFQyMastTitle", 50, QStringLiteral("Title of query"));
    EFQyMastTitle->setMinimumWidth(EFQyMastTitle->fontMetrics().averageCharWidth() * 40);
    form->addRow(QStringLiteral("Title"), EFQyMastTitle);
    CBQyMastFieldDateAffects = new QComboBox(page);
    CBQyMastFieldDateAffects->setObjectName(QStringLiteral("CBQyMastFieldDateAffects"));
    CBQyMastFieldDateAffects->setEditable(true);
    CBQyMastFieldDateAffects->setInsertPolicy(QComboBox::NoInsert);
    // The longest text the box accepts is the size of the QyMast_FieldDateAffects column in
    // QueryMaster, as the schema gives it.
    CBQyMastFieldDateAffects->lineEdit()->setMaxLength(schema::requireColumn(u"QueryMaster", u"QyMast_FieldDateAffects").size);
    ui::setHint(CBQyMastFieldDateAffects, QStringLiteral("Field that date range is to be applied against"));
    form->addRow(QStringLiteral("Field to apply date range against"), CBQyMastFieldDateAffects);
    editors->addLayout(form);
    // Typed text reaches editor_ only while listLoaded_ is set. showQuery clears the flag while it
    // fills the fields, so loading a query does not turn Save on.
    connect(EFQyMastTitle, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (listLoaded_) {
            editor_.edits().title = t;
            QueryChange();
        }
    });
    connect(CBQyMastFieldDateAffects, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (listLoaded_) {
            editor_.edits().dateField = t;
            QueryChange();
        }
    });

    // The fields of the standard reports, shown only in override mode.
    overridePanel_ = new QGroupBox(QStringLiteral("Standard report"), page);
    overridePanel_->setObjectName(QStringLiteral("GBOverride"));
    auto* of = new QFormLayout(overridePanel_);
    of->setLabelAlignment(Qt::AlignRight);
    EFQyMastReportLink = textField(overridePanel_, "EFQyMastReportLink", 50, QStringLiteral("Report Link"));
    EFQyMastCat = textField(overridePanel_, "EFQyMastCat", 20, QStringLiteral("Category"));
    EFQyMastSubCat = textField(overridePanel_, "EFQyMastSubCat", 20, QStringLiteral("Sub-Category"));
    EFQyMastSpecialRoutine = textField(overridePanel_, "EFQyMastSpecialRoutine", 50, QStringLiteral("Special Routine Name"));
    of->addRow(QStringLiteral("Report Link"), EFQyMastReportLink);
    of->addRow(QStringLiteral("Category"), EFQyMastCat);
    of->addRow(QStringLiteral("Sub-Category"), EFQyMastSubCat);
    of->addRow(QStringLiteral("Special Routine Name"), EFQyMastSpecialRoutine);
    RGQyMastShow = new QGroupBox(QStringLiteral("Show?"), overridePanel_);
    RGQyMastShow->setObjectName(QStringLiteral("RGQyMastShow"));
    ui::setHint(RGQyMastShow, QStringLiteral("Show this report?"));
    auto* rl = new QHBoxLayout(RGQyMastShow);
    showButtons_ = new QButtonGroup(RGQyMastShow);
    // Button id 0 is "Y" and id 1 is "N"; showQuery checks id 0 when the query's show flag is
    // true.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(i == 0 ? QStringLiteral("Y") : QStringLiteral("N"), RGQyMastShow);
        b->setObjectName(QStringLiteral("RGQyMastShow%1").arg(i));
        showButtons_->addButton(b, i);
        rl->addWidget(b);
    }
    rl->addStretch(1);
    of->addRow(RGQyMastShow);
    overridePanel_->setVisible(false);
    editors->addWidget(overridePanel_);
    editors->addStretch(1);
    h->addLayout(editors, 1);
    v->addLayout(h, 1);

    // Makes a handler that writes the new text into one QueryEdits member through a pointer to
    // member; for example, edited(&QueryEdits::cat) sends EFQyMastCat's text to edits().cat.
    const auto edited = [this](QString QueryEdits::*field) {
        return [this, field](const QString& t) {
            if (listLoaded_) {
                editor_.edits().*field = t;
                QueryChange();
            }
        };
    };
    connect(EFQyMastReportLink, &QLineEdit::textChanged, this, edited(&QueryEdits::link));
    connect(EFQyMastCat, &QLineEdit::textChanged, this, edited(&QueryEdits::cat));
    connect(EFQyMastSubCat, &QLineEdit::textChanged, this, edited(&QueryEdits::subCat));
    connect(EFQyMastSpecialRoutine, &QLineEdit::textChanged, this, edited(&QueryEdits::routine));
    // Only a real change of Show counts as an edit. Clicking the button that is already checked
    // does not turn Save on.
    connect(showButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (listLoaded_ && editor_.edits().show != (id == 0)) {
            editor_.edits().show = id == 0;
            QueryChange();
        }
    });
}

QString TFormReport::queryOwner() const
{
    // In override mode the list and new queries belong to "$SYS"; otherwise to the module user.
    return override_ ? QStringLiteral("$SYS") : moduleUser_;
}

// A new top-level node starts whenever a field's table name differs from the one before. Fields
// from one table therefore share a node only when the catalogue lists them one after another.
// listLoaded_ is cleared because clearing the combo box emits editTextChanged, which would
// otherwise empty the edited date field.
void TFormReport::buildFieldTree()
{
    const bool wasLoaded = listLoaded_;
    listLoaded_ = false;
    TreeQCFields->clear();
    CBQyMastFieldDateAffects->clear();
    QTreeWidgetItem* table = nullptr;
    for (const CatalogueField& f : catalogue_.fields()) {
        if (!table || table->text(0) != f.tableName) {
            table = new QTreeWidgetItem(TreeQCFields, {f.tableName});
        }
        auto* field = new QTreeWidgetItem(table, {f.displayName});
        field->setFlags(field->flags() | Qt::ItemIsUserCheckable);
        field->setCheckState(0, Qt::Unchecked);
        // The alias is stored on the field node for the lookups and also shown as a leaf under it.
        field->setData(0, kAliasRole, f.alias);
        new QTreeWidgetItem(field, {f.alias});
    }
    CBQyMastFieldDateAffects->addItems(catalogue_.dateAliases());
    listLoaded_ = wasLoaded;
}

void TFormReport::fitQueryGrid()
{
    // A user's links are "Query" + six digits; the standard reports' links of override mode are
    // longer: the name column then widens to the longest one listed.
    int name = queryNameWidth_;
    // Worked example: a listed link whose text is 150 px wide, with "00" 14 px wide, asks for 164
    // px; the column takes that only when it is more than queryNameWidth_.
    if (override_) {
        const QFontMetrics fm = DBGQyQueryMaster->fontMetrics();
        const int padding = fm.horizontalAdvance(QStringLiteral("00"));
        for (const db::Row& row : queryRows_)
            name = std::max(name, fm.horizontalAdvance(row.text(kLinkColumn)) + padding);
    }
    if (DBGQyQueryMaster->columnWidth(0) != name)
        DBGQyQueryMaster->setColumnWidth(0, name);
    // The fixed width is the columns plus both frame edges, the always-on scroll bar and 2 px, so
    // the grid never needs the horizontal scroll bar that is switched off.
    DBGQyQueryMaster->setFixedWidth(DBGQyQueryMaster->horizontalHeader()->length() + 2 * DBGQyQueryMaster->frameWidth()
                                    + DBGQyQueryMaster->verticalScrollBar()->sizeHint().width() + 2);
}

// The tree's enabled state also serves as the "there is a query" test for delete, selectors,
// unmark and run. Save and the override fields are not touched here.
void TFormReport::setQueryEnabled(bool on)
{
    SBQueryRun->setEnabled(on);
    TreeQCFields->setEnabled(on);
    EFQyMastTitle->setEnabled(on);
    CBQyMastFieldDateAffects->setEnabled(on);
}

void TFormReport::DBGQyQueryMasterTitleButtonClick(const QString& column)
{
    // Title clicks are matched without regard to case. Clicks on any other column do nothing.
    if (column.compare(kTitleColumn, Qt::CaseInsensitive) == 0)
        loadQueryList(QuerySort::Title);
    else if (column.compare(kLinkColumn, Qt::CaseInsensitive) == 0)
        loadQueryList(QuerySort::ReportLink);
}

// listLoaded_ stays clear for the whole load, so the setRows row change and the widget fills in
// showQuery are not taken as a switch or an edit. A failed read shows its error and lists nothing.
void TFormReport::loadQueryList(QuerySort sort)
{
    DisplayMessage(QStringLiteral("Loading query data ..."), true);
    listLoaded_ = false;
    querySort_ = sort;
    SBQuerySave->setEnabled(false);   // unsaved edits are dropped
    auto rows = QueryEditor::readList(main_, queryOwner(), sort);
    if (!rows) {
        DisplayMessage(QString(), false);
        showError(rows.message);
        rows.value = db::Rows();
    }
    queryRows_ = rows.value;
    DBGQyQueryMaster->setRows(queryRows_);
    fitQueryGrid();
    DBGQyQueryMaster->setSortColumn(sort == QuerySort::Title ? kTitleColumn : kLinkColumn);
    if (queryRows_.empty()) {
        editor_.clear();
        setQueryEnabled(false);
        showQuery();
    } else {
        setQueryEnabled(true);
        // The grid stays on the editor's current link while the list still has it; otherwise it
        // goes to the first row.
        if (editor_.currentLink().isEmpty() || !DBGQyQueryMaster->locateKey(editor_.currentLink()))
            DBGQyQueryMaster->setCurrentRow(0);
        // currentRow may be -1; max keeps the index at 0.
        editor_.load(queryRows_[std::max(0, DBGQyQueryMaster->currentRow())]);
        showQuery();
    }
    // Turned off again because filling the widgets above may have enabled it.
    SBQuerySave->setEnabled(false);
    listLoaded_ = true;
    DisplayMessage(QString(), false);
}

void TFormReport::refreshQueryList()
{
    // Reads the list again in its current sort without touching editor_ or the fields. A failed
    // read leaves the old rows in place and shows nothing.
    const auto rows = QueryEditor::readList(main_, queryOwner(), querySort_);
    if (!rows)
        return;
    const bool wasLoaded = listLoaded_;
    listLoaded_ = false;
    queryRows_ = rows.value;
    DBGQyQueryMaster->setRows(queryRows_);
    fitQueryGrid();
    listLoaded_ = wasLoaded;
}

void TFormReport::DBGQyQueryMasterRowChanged(int row)
{
    // Ignored during loads, for rows outside the list, and when the row is the query already being
    // edited, as when setRows picks the same row again.
    if (!listLoaded_ || row < 0 || row >= queryRows_.size())
        return;
    const QString link = queryRows_[row].text(kLinkColumn);
    if (link == editor_.currentLink())
        return;
    // Pending edits are saved on Yes; on No they are dropped when the next query loads.
    if (SBQuerySave->isEnabled()
        && askWarning(QStringLiteral("Do you wish to SAVE your query changes?"), MsgButtons::YesNo) == MsgAnswer::Yes)
        saveQuery();
    listLoaded_ = false;
    // The grid is read again because a save refreshes its rows. The row is then clamped into the
    // list; with 5 rows, -1 becomes 0 and 7 becomes 4.
    const int now = std::clamp(DBGQyQueryMaster->currentRow(), 0, std::max(0, int(queryRows_.size()) - 1));
    if (!queryRows_.empty())
        editor_.load(queryRows_[now]);
    showQuery();
    SBQuerySave->setEnabled(false);
    listLoaded_ = true;
}

void TFormReport::showQuery()
{
    // The flag is cleared so that the textChanged and idClicked handlers do not copy the values
    // back into editor_ or turn Save on. The caller's value is restored afterwards.
    const bool wasLoaded = listLoaded_;
    listLoaded_ = false;
    const QueryEdits& e = editor_.edits();
    EFQyMastTitle->setText(e.title);
    CBQyMastFieldDateAffects->setEditText(e.dateField);
    EFQyMastReportLink->setText(e.link);
    EFQyMastCat->setText(e.cat);
    EFQyMastSubCat->setText(e.subCat);
    EFQyMastSpecialRoutine->setText(e.routine);
    showButtons_->button(e.show ? 0 : 1)->setChecked(true);
    showTicks();
    listLoaded_ = wasLoaded;
}

void TFormReport::showTicks()
{
    // Only field nodes, the second level, are ticked from editor_. Setting their check state emits
    // itemChanged, which the cleared flag keeps out of treeItemChanged.
    const bool wasLoaded = listLoaded_;
    listLoaded_ = false;
    for (int t = 0; t < TreeQCFields->topLevelItemCount(); ++t) {
        QTreeWidgetItem* table = TreeQCFields->topLevelItem(t);
        for (int i = 0; i < table->childCount(); ++i) {
            QTreeWidgetItem* field = table->child(i);
            field->setCheckState(0, editor_.isTicked(field->data(0, kAliasRole).toString()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    paintFieldNodes();
    listLoaded_ = wasLoaded;
}

// editor_ decides which fields are red; the rest get the default brush. Each setForeground emits
// itemChanged, so callers clear listLoaded_ first.
void TFormReport::paintFieldNodes()
{
    for (int t = 0; t < TreeQCFields->topLevelItemCount(); ++t) {
        QTreeWidgetItem* table = TreeQCFields->topLevelItem(t);
        for (int i = 0; i < table->childCount(); ++i) {
            QTreeWidgetItem* field = table->child(i);
            const bool red = editor_.isRed(field->data(0, kAliasRole).toString());
            field->setForeground(0, red ? QBrush(Qt::red) : QBrush());
        }
    }
}

// Only a user's tick or untick on a field node reaches the editor. A state equal to what the
// editor already holds is skipped.
void TFormReport::treeItemChanged(QTreeWidgetItem* item)
{
    if (!listLoaded_ || !isFieldNode(item))
        return;
    const QString alias = item->data(0, kAliasRole).toString();
    const bool ticked = item->checkState(0) == Qt::Checked;
    if (editor_.isTicked(alias) == ticked)
        return;   // another change of the node (its colour), not a tick
    const bool wasLoaded = listLoaded_;
    listLoaded_ = false;   // the colour change below changes the item again
    editor_.setTicked(alias, ticked);
    paintFieldNodes();
    listLoaded_ = wasLoaded;
    // Called after the flag is restored, because QueryChange does nothing while listLoaded_ is
    // clear.
    QueryChange();
}

// Every edit handler ends here. It only ever turns Save on; the loads and saves are what turn it
// off.
void TFormReport::QueryChange()
{
    // Without a query (an empty list) there is nothing to save.
    if (listLoaded_ && !editor_.currentLink().isEmpty())
        SBQuerySave->setEnabled(true);
}

// Fields unknown to the catalogue are ignored. The dialog edits a copy of the field's record and
// reports through `saved`; only a saved record goes back to the editor, is repainted, since its
// red state may change, and turns Save on.
void TFormReport::QueryFieldsEdit(QTreeWidgetItem* fieldNode)
{
    const QString alias = fieldNode->data(0, kAliasRole).toString();
    const CatalogueField* field = catalogue_.byAlias(alias);
    if (!field)
        return;
    QueryFieldRecord record = editor_.recordFor(alias);
    bool saved = false;
    QuerySelectorsScreen(rec_, fieldNode->text(0), record, saved, field->fieldType, this);
    if (!saved)
        return;
    editor_.selectorsSaved(record);
    paintFieldNodes();
    QueryChange();
}

// An unticked current field is ticked first. That goes through treeItemChanged, which records the
// tick in editor_ before the selectors open.
void TFormReport::SBQueryEditSelectorsClick()
{
    QTreeWidgetItem* item = TreeQCFields->currentItem();
    if (!TreeQCFields->isEnabled() || !isFieldNode(item))
        return;
    if (item->checkState(0) != Qt::Checked)
        item->setCheckState(0, Qt::Checked);
    QueryFieldsEdit(item);
}

void TFormReport::SBQueryUnmarkAllClick()
{
    if (!TreeQCFields->isEnabled())
        return;
    // editor_ drops every tick, and showTicks then clears the boxes under its own guard.
    editor_.untickAll();
    showTicks();
}

// Nothing pending counts as success. onIt is taken before the save because the save may change the
// current link; a failed save leaves Save on and answers false.
bool TFormReport::saveQuery()
{
    if (!SBQuerySave->isEnabled())
        return true;
    const QString link = editor_.currentLink();
    const bool onIt = DBGQyQueryMaster->currentKey() == link;
    const Result r = editor_.save(main_);
    if (!r) {
        showError(r.message);
        return false;
    }
    SBQuerySave->setEnabled(false);
    refreshQueryList();
    // A save in override mode may have renamed the query: the grid follows its new link.
    if (onIt && editor_.currentLink() != link) {
        const bool wasLoaded = listLoaded_;
        listLoaded_ = false;
        DBGQyQueryMaster->locateKey(editor_.currentLink());
        listLoaded_ = wasLoaded;
    }
    return true;
}

void TFormReport::SBQuerySaveClick()
{
    saveQuery();
}

void TFormReport::SBQueryNewClick(bool copy)
{
    if (SBQuerySave->isEnabled()
        && askWarning(QStringLiteral("Do you wish to SAVE your query changes?"), MsgButtons::YesNo) == MsgAnswer::Yes && !saveQuery())
        return;
    DisplayMessage(QStringLiteral("Adding new query ..."), true);
    // A copy is asked for only when there is a row to copy; with an empty list, New and Copy both
    // add a plain query.
    const auto added = editor_.add(main_, queryOwner(), copy && !queryRows_.empty());
    DisplayMessage(QString(), false);
    if (!added) {
        showError(added.message);
        return;
    }
    // Reloading stands on the editor's current link when the grid has it, else on the first row.
    loadQueryList(querySort_);
}

void TFormReport::SBQueryDeleteClick()
{
    if (!TreeQCFields->isEnabled() || editor_.currentLink().isEmpty())
        return;
    // Only Yes deletes; No and Cancel both stop here.
    if (ask(QStringLiteral("Delete query \"%1\"?").arg(editor_.currentLink()), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    const Result r = editor_.remove(main_);
    if (!r) {
        showError(r.message);
        return;
    }
    loadQueryList(querySort_);
}

void TFormReport::overrideTextChanged(const QString& text)
{
    // Once override is on it stays on, since nothing here turns it off. Until then every non-empty
    // keystroke is tried against the user's password through OverrideUnlocks.
    if (override_ || text.isEmpty() || !OverrideUnlocks(rec_, text, ownPassword_))
        return;
    override_ = true;
    overridePanel_->setVisible(true);
    // Clearing emits textChanged with empty text, which the early return above skips.
    EFQuerySysOverride->clear();
    // With the current link emptied, the "$SYS" list opens on its first row.
    editor_.setCurrentLink(QString());
    loadQueryList(querySort_);
    DBGQyQueryMaster->setFocus();
}

// ---- Reports page and the runs ----

void TFormReport::buildReportsPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    auto* buttons = new QHBoxLayout;
    SBReportRun = pageButton(page, "SBReportRun", QStringLiteral("Run"), QStringLiteral("Run the report"), lightningBoltIcon());
    buttons->addWidget(SBReportRun);
    auto* intro = new QLabel(QStringLiteral("Run the report by selecting it and then pressing the lightening bolt button."), page);
    intro->setObjectName(QStringLiteral("LblReportsIntro"));
    buttons->addWidget(intro, 1);
    v->addLayout(buttons);
    connect(SBReportRun, &QToolButton::clicked, this, &TFormReport::SBReportRunClick);

    DBGADOQyQueryMasterRpt = new ui::DataGrid(page);
    DBGADOQyQueryMasterRpt->setObjectName(QStringLiteral("DBGADOQyQueryMasterRpt"));
    DBGADOQyQueryMasterRpt->setColumns({{QStringLiteral("QyMast_Title"), QStringLiteral("Report Title"), {}, {}, 40},
                                        {QStringLiteral("QyMast_Cat"), QStringLiteral("Category"), {}, {}, 20},
                                        {QStringLiteral("QyMast_SubCat"), QStringLiteral("Subcategory"), {}, {}, 20},
                                        {QStringLiteral("QyMast_ReportLink"), QStringLiteral("Link"), {}, {}, 20}});
    DBGADOQyQueryMasterRpt->setColumnHidden(3, true);   // the link identifies the row; it is not shown
    DBGADOQyQueryMasterRpt->setKeyColumn(QStringLiteral("QyMast_ReportLink"));
    DBGADOQyQueryMasterRpt->setSortColumn(QStringLiteral("QyMast_Title"));
    DBGADOQyQueryMasterRpt->setSortTitleColors(QColor(0, 128, 128), Qt::white);   // teal
    DBGADOQyQueryMasterRpt->verticalHeader()->hide();
    DBGADOQyQueryMasterRpt->setAccessibleName(QStringLiteral("Standard reports"));
    ui::setHint(DBGADOQyQueryMasterRpt, QStringLiteral("Standard reports"));
    DBGADOQyQueryMasterRpt->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(DBGADOQyQueryMasterRpt, 1);
    connect(DBGADOQyQueryMasterRpt, &ui::DataGrid::titleClicked, this, &TFormReport::DBGADOQyQueryMasterRptTitleButtonClick);
    // The chosen link is tracked only once the list is loaded, so the row changes made by setRows
    // during a load do not overwrite reportLink_.
    connect(DBGADOQyQueryMasterRpt, &ui::DataGrid::currentRowChanged, this, [this](int row) {
        if (reportsLoaded_ && row >= 0 && row < reportRows_.size())
            reportLink_ = reportRows_[row].text(u"QyMast_ReportLink");
    });
    // Activating a row, like the pop-up's item, runs the report.
    connect(DBGADOQyQueryMasterRpt, &ui::DataGrid::rowActivated, this, [this](int) { SBReportRunClick(); });
    auto* popup = new QMenu(DBGADOQyQueryMasterRpt);
    popup->setObjectName(QStringLiteral("PURptPopup"));
    QAction* run = popup->addAction(QStringLiteral("Run Report"));
    connect(run, &QAction::triggered, this, &TFormReport::SBReportRunClick);
    // The request position is in viewport coordinates, so it is mapped from the viewport to global
    // coordinates for the pop-up.
    connect(DBGADOQyQueryMasterRpt, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(DBGADOQyQueryMasterRpt->viewport()->mapToGlobal(at)); });

    reportProgress_ = std::make_unique<ProgressPanel>(page, "Report");
    v->addWidget(reportProgress_->panel);
}

void TFormReport::loadReportList(const QString& sortField)
{
    DisplayMessage(QStringLiteral("Loading reports data ..."), true);
    reportsLoaded_ = false;
    reportSort_ = sortField;
    // With no copy of the standard reports, for example when the copy failed at activation,
    // nothing is read and the list is empty.
    auto rows = reportsCopy_.isEmpty() ? ResultOf<db::Rows>::success({}) : ReadStandardReports(main_, reportsCopy_, sortField);
    if (!rows) {
        showError(rows.message);
        rows.value = db::Rows();
    }
    reportRows_ = rows.value;
    DBGADOQyQueryMasterRpt->setRows(reportRows_);
    DBGADOQyQueryMasterRpt->setSortColumn(sortField);
    if (!reportRows_.empty()) {
        // The grid stays on the last chosen report while it is still listed; otherwise it goes to
        // the first row.
        if (reportLink_.isEmpty() || !DBGADOQyQueryMasterRpt->locateKey(reportLink_))
            DBGADOQyQueryMasterRpt->setCurrentRow(0);
        reportLink_ = reportRows_[std::max(0, DBGADOQyQueryMasterRpt->currentRow())].text(u"QyMast_ReportLink");
    }
    SBReportRun->setEnabled(!reportRows_.empty());
    reportsLoaded_ = true;
    DisplayMessage(QString(), false);
}

void TFormReport::DBGADOQyQueryMasterRptTitleButtonClick(const QString& column)
{
    // Only the three visible columns sort the list; the link column is hidden.
    for (const QString& field : {QStringLiteral("QyMast_Title"), QStringLiteral("QyMast_Cat"), QStringLiteral("QyMast_SubCat")})
        if (column.compare(field, Qt::CaseInsensitive) == 0)
            loadReportList(field);
}

void TFormReport::setRunning(bool on)
{
    running_ = on;
    // The tool bar and tab bar are locked, so during a run neither Save nor a page change is
    // possible. Only the direct children of the Reports and Query pages are switched off; both
    // progress panels stay on so that Abort works.
    toolBar()->setEnabled(!on);
    NBook->tabBar()->setEnabled(!on);
    if (on) {
        // Only the controls that are on now are switched off, and only they come back on: the
        // pages return to the state they had (Save off until an edit, the query controls off
        // without a query, Run off without reports).
        lockedControls_.clear();
        for (QWidget* page : {pgReports_, pgQuery_})
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != reportProgress_->panel && w != queryProgress_->panel && w->isEnabledTo(page)) {
                    lockedControls_.emplace_back(w);
                    w->setEnabled(false);
                }
    } else {
        // QPointer skips any control deleted during the run.
        for (const QPointer<QWidget>& w : lockedControls_)
            if (w)
                w->setEnabled(true);
        lockedControls_.clear();
    }
}

void TFormReport::SBReportRunClick()
{
    const int row = DBGADOQyQueryMasterRpt->currentRow();
    if (running_ || row < 0 || row >= reportRows_.size())
        return;
    // The row is copied because a reload during the run could replace reportRows_.
    const db::Row r = reportRows_[row];
    const StandardReport report{r.text(u"QyMast_ReportLink"), r.text(u"QyMast_Title"), r.text(u"QyMast_Data"),
                                r.text(u"QyMast_FieldDateAffects"), r.text(u"QyMast_SpecialRoutine")};
    setRunning(true);
    reportProgress_->panel->show();
    // Maps a date alias to its field name through the query catalogue, and to an empty string for
    // an unknown alias.
    const auto dateFieldOf = [this](const QString& alias) {
        const QueryControlRow* c = queryCatalogue_.byAlias(alias);
        return c ? c->QyCtl_FName : QString();
    };
    const auto prepare = [this](ReportRecord& record, const QString& lines) {
        return PrepareExtractQuery(record, lines, queryCatalogue_, main_.dialect());
    };
    const auto out = RunStandardReport(main_, moduleUser_, report_, report, range_.start(), range_.end(), dateFieldOf, prepare,
                                       *reportProgress_);
    // A stopped run, or one without a queue number, leaves the remembered entry unchanged.
    if (!out.stopped && out.queueNo > 0)
        PgPrintQueue->setRememberedEntry(out.queueNo);
    reportProgress_->panel->hide();
    setRunning(false);
    // After any outcome the window switches to the print queue and reloads it.
    NBook->setCurrentWidget(PgPrintQueue);
    PgPrintQueue->reload();
}

void TFormReport::SBQueryRunClick()
{
    if (running_ || !TreeQCFields->isEnabled())
        return;
    DisplayMessage(QStringLiteral("Reviewing query ..."), true);
    // report_ is cleared and filled from the query and the current range before the ticks are
    // checked.
    ClearReportRecord(report_);
    report_.ReportLink = editor_.currentLink();
    report_.Title = EFQyMastTitle->text();
    report_.EndDate = range_.end().startOfDay();
    report_.StartDate = range_.start().startOfDay();
    // Ticked special fields tick the fields their block reads (and the block's name).
    const struct {
        const char* special;
        AddressBlock block;
        std::initializer_list<const char*> companions;
    } blocks[] = {
        {"CarrierAddressFormatted", CarrierAddress,
         {"CarrierName", "CarrierAddress1", "CarrierAddress2", "CarrierCity", "CarrierStateOrProvince", "CarrierPostalCode"}},
        {"ConsAddressFormatted", ConsAddress, {"ConsName", "ConsAddress1", "ConsAddress2", "ConsCity", "ConsStateOrProvince", "ConsPostalCode"}},
        {"OriginAddressFormatted", OriginAddress,
         {"OriginName", "OriginAddress1", "OriginAddress2", "OriginCity", "OriginStateOrProvince", "OriginPostalCode"}},
        {"LadingIncludeBillToFields", BillToAddress, {"LadingUseConsForBillTo", "LadingConsNo", "LadingThirdPartyFreightNo"}},
    };
    bool changed = false;
    // For example, a ticked "ConsAddressFormatted" sets AddressFlags[ConsAddress] and ticks
    // ConsName through ConsPostalCode, but only those the catalogue has.
    for (const auto& b : blocks) {
        if (!editor_.isTicked(QLatin1String(b.special)))
            continue;
        report_.AddressFlags[b.block] = true;
        for (const char* c : b.companions)
            if (catalogue_.byAlias(QLatin1String(c)) && !editor_.isTicked(QLatin1String(c))) {
                editor_.setTicked(QLatin1String(c), true);
                changed = true;
            }
    }
    // The date field: ticked when the catalogue has it, else the box is emptied.
    const QString dateAlias = CBQyMastFieldDateAffects->currentText().trimmed();
    // A date alias the catalogue does not know empties both the box and the edited date field, and
    // counts as a change.
    if (!dateAlias.isEmpty()) {
        if (const CatalogueField* f = catalogue_.byAlias(dateAlias)) {
            if (!editor_.isTicked(f->alias)) {
                editor_.setTicked(f->alias, true);
                changed = true;
            }
            report_.DateFieldName = f->fieldName;
            report_.DateFieldQName = f->alias;
        } else {
            CBQyMastFieldDateAffects->setCurrentText(QString());
            editor_.edits().dateField.clear();
            changed = true;
        }
    }
    // Automatic ticks are shown and Save is turned on, so that saveQuery below writes them with
    // the query.
    if (changed) {
        showTicks();
        SBQuerySave->setEnabled(true);
    }
    DisplayMessage(QString(), false);
    // The run reads editor_.savedLines(), so it goes ahead only after the save succeeds. With
    // nothing pending, saveQuery answers true at once.
    if (!saveQuery())
        return;
    setRunning(true);
    queryProgress_->panel->show();
    const auto prepare = [this](ReportRecord& record, const QString& lines) {
        return PrepareExtractQuery(record, lines, queryCatalogue_, main_.dialect());
    };
    db::TableDef description;
    // The run fills `description` with the work table's layout, which the view screen then
    // receives.
    const bool ok = RunQueryToWorkTable(main_, report_, editor_.savedLines().join(u'\n'), prepare, *queryProgress_, {}, &description);
    queryProgress_->panel->hide();
    setRunning(false);
    // The result is shown only when the run succeeded.
    if (ok)
        QueryViewScreen(rec_, report_, main_, report_.Title.str(), &description, nullptr, this);
}

} // namespace hv::reports
