#pragma once
// Which controls and menu items of the main window each right hides or disables.
#include "SystemRecord.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace hv::mainprog {

struct RightsEffect {
    QSet<QString> hidden;
    QSet<QString> disabled;
};

// The controls (object names) that the user's rights hide or disable. Every name here is a
// control of the main window or of one of its pages; `AllRightsControls()` lists them all.
RightsEffect EffectOfRights(const UserRights& rights);
QStringList AllRightsControls();
// The controls that stay usable with the bills letter 'V' (they must never be in the effect).
QStringList ControlsKeptByViewRight();
// The controls of the print control window that the bills letter 'V' disables (the copies
// field with its spinner and the three recipient boxes). Not part of AllRightsControls(), which
// lists the main window's controls.
QStringList PrintWindowControlsDisabledByViewRight();

} // namespace hv::mainprog
