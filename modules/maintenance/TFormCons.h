#pragma once
// Consignees: the ship-to parties.
#include "MasterScreen.h"

namespace hv::maint {

class TFormCons : public MasterScreen {
    Q_OBJECT
public:
    TFormCons(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
};

} // namespace hv::maint
