#pragma once
// "Halvern Query View": the rows of a query run's extract table, read-only, sortable by any of
// the table's columns, with the query's title, the number of records and the export.
#include "ModuleScreen.h"
#include "QueryViewData.h"
#include "ReportExport.h"
#include "ReportRecord.h"
#include "SystemRecord.h"

class QLabel;
class QLineEdit;
class QAction;

namespace hv::ui {
class DataGrid;
}

namespace hv::reports {

class TFormView : public modules::ModuleScreen {
    Q_OBJECT
public:
    // `description`: the extract table's description (types and the spelling of its columns);
    // `progress`: where the export shows its progress (the reports window's progress panel), the
    // view's message panel when nullptr.
    TFormView(const SystemRecord& rec, const ReportRecord& report, db::Connection& conn, const QString& title,
              const db::TableDef* description = nullptr, ExportProgress* progress = nullptr, QWidget* parent = nullptr);
    ~TFormView() override;

    QLabel* PnlName = nullptr;
    QLineEdit* EFQueryTitle = nullptr;
    QLineEdit* EFCount = nullptr;
    ui::DataGrid* DBGADOQyView = nullptr;
    QAction* SBExport = nullptr;

    // Reads the rows again sorted by the column (a title click).
    void DBGADOQyViewTitleButtonClick(const QString& column);
    void SBExportClick();
    QString sortColumn() const { return sortColumn_; }
    // The RCtr of the current row, as remembered at the last row change; 0 when none.
    qint64 rememberedRCtr() const { return rctr_; }

protected:
    void FormActivate() override;

private:
    void rowChanged();

    SystemRecord rec_;
    ReportRecord report_;
    db::Connection& conn_;
    QString title_;
    const db::TableDef* description_;
    ExportProgress* progress_;
    QString sortColumn_ = QStringLiteral("RCtr");
    qint64 rctr_ = 0;
    bool loaded_ = false;
};

// Shows the view modally over the table report.WorkTable on `conn`, with copies of both records.
void QueryViewScreen(SystemRecord& rec, ReportRecord& report, db::Connection& conn, const QString& title,
                     const db::TableDef* description = nullptr, ExportProgress* progress = nullptr,
                     QWidget* parent = nullptr);

} // namespace hv::reports
