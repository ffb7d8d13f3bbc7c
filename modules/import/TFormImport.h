#pragma once
// The File Import window: import definitions (list, general settings, column list) and their runs.
#include "ModuleScreen.h"
#include "SystemRecord.h"
#include "db/Connection.h"

namespace hv::import {

class TFormImport : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormImport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormImport() override;

private:
    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
};

} // namespace hv::import
