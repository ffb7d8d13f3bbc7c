#pragma once
// Predefined carrier information: ready-made carrier lines, which are also the inventory's items.
// Page "General" holds the carrier-line template, page "Inventory" the consignee, carrier and
// origin that a bill made from inventory starts with.
#include "MasterScreen.h"

class QComboBox;

namespace hv::ui {
class LookupCombo;
class RowsModel;
}

namespace hv::maint {

class TFormCarInfoPD : public MasterScreen {
    Q_OBJECT
public:
    TFormCarInfoPD(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

private:
    // An editable drop-down of a look-up list that takes any text, bound to `column`.
    QComboBox* lookupText(QWidget* parent, const char* name, ui::RowsModel* list, const QString& column);
    // A consignee, carrier or origin picked from its list; the button empties it.
    ui::LookupCombo* partyField(QWidget* parent, const char* name, const char* removeName, const QString& removeHint,
                                ui::RowsModel* list, const QString& prefix, const QString& caption, const QString& column);
    // Reads the look-up lists again (after a save learned new values) and shows the row again.
    void refreshLists();

    db::Connection& main_;
    ui::RowsModel* LookCarType = nullptr;
    ui::RowsModel* LookCarDesc = nullptr;
    ui::RowsModel* LookCarLTLNMFC = nullptr;
    ui::RowsModel* LookCarLTLClass = nullptr;
    ui::RowsModel* ConsLU = nullptr;
    ui::RowsModel* CarriersLU = nullptr;
    ui::RowsModel* OriginsLU = nullptr;
};

} // namespace hv::maint
