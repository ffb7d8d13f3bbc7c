#pragma once
// The inventory's suppliers: number, name, address, phones, e-mail, web, two contacts and notes.
#include "MasterScreen.h"

namespace hv::inv {

class TFormSupp : public maint::MasterScreen {
    Q_OBJECT
public:
    TFormSupp(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
};

} // namespace hv::inv
