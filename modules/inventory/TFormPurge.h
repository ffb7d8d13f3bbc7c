#pragma once
// The purge screen: deletes receipts with nothing remaining that were received before the day
// chosen in its calendar (180 days back when it opens), with their bill usage rows.
#include "ModuleScreen.h"

class QCalendarWidget;
class QPushButton;

namespace hv::db {
class Connection;
}

namespace hv {
struct SystemRecord;
}

namespace hv::inv {

class TFormPurge : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormPurge(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

public slots:
    void BtnPurgeClick();

protected:
    void FormActivate() override;

private:
    db::Connection& second_;
    QCalendarWidget* CalDate = nullptr;
    QPushButton* BtnPurge = nullptr;
};

} // namespace hv::inv
