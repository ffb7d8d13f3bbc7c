#pragma once
// The inventory's locations: a number and a description.
#include "MasterScreen.h"

namespace hv::inv {

class TFormLoc : public maint::MasterScreen {
    Q_OBJECT
public:
    TFormLoc(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
};

} // namespace hv::inv
