#pragma once
// Export Freight for Accrual: shows how many lines of shipped bills wait for export and writes
// them, on request, to a comma-separated file the user names. The work is FreightExport's.
#include "ModuleScreen.h"
#include "SystemRecord.h"
#include "db/Rows.h"

#include <QDateTime>
#include <functional>

class QLabel;
class QPushButton;

namespace hv::db {
class Connection;
}
namespace hv::import {

class TFormExportFreight : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormExportFreight(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

    // The clock of the export time and the stored run date (tests fix it).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

public slots:
    void BtnExportClick();

protected:
    void FormActivate() override;

private:
    // Reads the selection and shows its row count; false when it could not be read.
    bool readSelection();

    db::Connection& main_;
    const SystemRecord& rec_;
    std::function<QDateTime()> now_;
    db::Rows rows_;
    QLabel* LblCount = nullptr;
    QPushButton* BtnExport = nullptr;
};

} // namespace hv::import
