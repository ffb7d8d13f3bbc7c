#pragma once
// Origins: the ship-from places.
#include "MasterScreen.h"

namespace hv::maint {

class TFormOrigins : public MasterScreen {
    Q_OBJECT
public:
    TFormOrigins(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
};

} // namespace hv::maint
