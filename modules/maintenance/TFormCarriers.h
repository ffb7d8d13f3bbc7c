/*
 * Declares the carriers maintenance screen, which is built entirely in its constructor.
 */
#pragma once
// Carriers.
#include "MasterScreen.h"

namespace hv::maint {

class TFormCarriers : public MasterScreen {
    Q_OBJECT
public:
    TFormCarriers(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
};

} // namespace hv::maint
