#pragma once
// The reports window: a notebook of the date range every report and query run uses, the standard
// reports, the print queue and the user's own queries. All its work is on the main connection.
#include "DateRange.h"
#include "ModuleScreen.h"
#include "QueryCatalogue.h"
#include "QueryEditor.h"
#include "ReportRecord.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QHash>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace hv::ui {
class DataGrid;
}

namespace hv::reports {

class PrintQueuePage;

class TFormReport : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormReport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    // `today` answers the date that the first activation fixes as today.
    TFormReport(db::Connection& main, db::Connection& second, SystemRecord& rec, DateRange::Clock today,
                QWidget* parent = nullptr);
    ~TFormReport() override;

    // The identifier the window works under ("$NOUSERID" for "$SYS").
    QString moduleUser() const { return moduleUser_; }
    const DateRange& dateRange() const { return range_; }
    const QueryEditor& queryEditor() const { return editor_; }
    const QueryTreeFields& catalogue() const { return catalogue_; }
    bool overrideMode() const { return override_; }
    // The help topic of a notebook page: 120, 190, 200, 210, else 660.
    static int pageHelpTopic(int pageIndex);

public slots:
    // Date range page.
    void SBSaveClick();
    void SetDRSpecialButtons();
    // Query page.
    void SBQuerySaveClick();
    void SBQueryNewClick(bool copy);
    void SBQueryDeleteClick();
    void SBQueryUnmarkAllClick();
    void SBQueryEditSelectorsClick();
    void DBGQyQueryMasterTitleButtonClick(const QString& column);
    void QueryChange();
    void SBQueryRunClick();
    // Reports page.
    void SBReportRunClick();
    void DBGADOQyQueryMasterRptTitleButtonClick(const QString& column);

protected:
    void FormActivate() override;
    bool canClose() override;

private:
    void buildDateRangePage(QWidget* page);
    void buildQueryPage(QWidget* page);
    void speedButtonClicked(DateRangeButton button);
    void calendarChanged(QCalendarWidget* calendar);
    void showCalendars();
    void dateRangeChanged();
    bool saveDates();

    void buildFieldTree();
    void loadQueryList(QuerySort sort);
    void DBGQyQueryMasterRowChanged(int row);
    void showQuery();
    void showTicks();
    void paintFieldNodes();
    void setQueryEnabled(bool on);
    // Sizes the query list's name column for the links listed (wider in override mode) and the
    // list to its columns.
    void fitQueryGrid();
    // Saves the query when SBQuerySave is enabled; a failure is shown and answers false.
    bool saveQuery();
    // Reads the list again, keeping the grid on its row (after a save).
    void refreshQueryList();
    void QueryFieldsEdit(QTreeWidgetItem* fieldNode);
    void treeItemChanged(QTreeWidgetItem* item);
    void overrideTextChanged(const QString& text);
    QString queryOwner() const;
    void buildReportsPage(QWidget* page);
    void loadReportList(const QString& sortField);
    // Locks the window while a run goes on: only the Abort buttons work.
    void setRunning(bool on);

public:
    // The progress panel of a page: its title, message, meter and Abort button.
    struct ProgressPanel;
    // The report record of the window's last run.
    const ReportRecord& reportRecord() const { return report_; }
    bool running() const { return running_; }

private:

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    QString moduleUser_;
    QString ownPassword_;
    DateRange range_;
    QueryTreeFields catalogue_;
    QueryEditor editor_;
    db::Rows queryRows_;
    QuerySort querySort_ = QuerySort::ReportLink;
    bool listLoaded_ = false;     // change handling of the query page is on
    bool showingDates_ = false;   // the calendars are being set from the range
    bool override_ = false;
    int queryNameWidth_ = 0;      // the name column's width for a user's links

    QTabWidget* NBook = nullptr;
    QLabel* LblRptDates = nullptr;
    // Date Range page
    QCalendarWidget* CalStartDate = nullptr;
    QCalendarWidget* CalEndDate = nullptr;
    std::map<DateRangeButton, QPushButton*> speedButtons_;
    // Query page
    ui::DataGrid* DBGQyQueryMaster = nullptr;
    QTreeWidget* TreeQCFields = nullptr;
    QLineEdit* EFQyMastTitle = nullptr;
    QComboBox* CBQyMastFieldDateAffects = nullptr;
    QLineEdit* EFQyMastReportLink = nullptr;
    QLineEdit* EFQyMastCat = nullptr;
    QLineEdit* EFQyMastSubCat = nullptr;
    QLineEdit* EFQyMastSpecialRoutine = nullptr;
    QGroupBox* RGQyMastShow = nullptr;
    QButtonGroup* showButtons_ = nullptr;
    QLineEdit* EFQuerySysOverride = nullptr;
    QWidget* overridePanel_ = nullptr;
    QToolButton* SBQuerySave = nullptr;
    QToolButton* SBQueryNew = nullptr;
    QToolButton* SBQueryCopy = nullptr;
    QToolButton* SBQueryDelete = nullptr;
    QToolButton* SBQueryRun = nullptr;
    QToolButton* SBQueryUnmarkAll = nullptr;
    QToolButton* SBQueryEditSelectors = nullptr;
    // Reports page and the runs
    QueryCatalogue queryCatalogue_;
    ReportRecord report_;
    QString reportsCopy_;                 // "#WORK" + stamp
    db::Rows reportRows_;
    QString reportSort_ = QStringLiteral("QyMast_Title");
    QString reportLink_;                  // the remembered row of the list
    bool reportsLoaded_ = false;
    bool running_ = false;
    std::vector<QPointer<QWidget>> lockedControls_;   // switched off by the run going on
    ui::DataGrid* DBGADOQyQueryMasterRpt = nullptr;
    QToolButton* SBReportRun = nullptr;
    std::unique_ptr<ProgressPanel> reportProgress_;
    struct ExportPanel;
    std::unique_ptr<ExportPanel> exportPanel_;   // the Reports page's panel for queue exports
    std::unique_ptr<ProgressPanel> queryProgress_;
    QWidget* pgReports_ = nullptr;
    QWidget* pgQuery_ = nullptr;
    // Print Queue page
public:
    PrintQueuePage* PgPrintQueue = nullptr;
};

} // namespace hv::reports
