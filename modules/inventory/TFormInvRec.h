#pragma once
// The receive screen: records a new receipt of an item, or changes the supplier, location and
// date of an existing one. The item comes in SystemRecord.ScreenKey1 (its description in
// ScreenKey2), the receipt to edit in ScreenNumber (0: a new receipt). Recent suppliers and
// locations of the item are offered as quick picks; the supplier and location screens can be
// opened from here.
#include "ModuleEntry.h"
#include "ModuleScreen.h"
#include "ReceiptForm.h"

#include <array>
#include <memory>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;

namespace hv::ui {
class FieldBinder;
class LookupCombo;
class RowsModel;
}

namespace hv::inv {

class TFormInvRec : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormInvRec(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormInvRec() override;

    ReceiptForm& form() { return *form_; }

public slots:
    void SBSaveClick();
    void SBSuppliersClick();
    void SBLocationsClick();

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Picks {
        std::array<QLabel*, 5> shown{};
        std::array<QLabel*, 5> numbers{};
    };
    QWidget* pickBox(QWidget* parent, const QString& title, const char* prefix, Picks& picks);
    ui::LookupCombo* lookupField(QWidget* parent, const char* name, const char* removeName, const QString& removeHint,
                                 const QString& hint, const QString& dialog, ui::RowsModel* list, const QString& column);
    void readList(PickKind kind);
    void showPicks(PickKind kind);
    // Sets the supplier or location box as a user's choice.
    void choose(PickKind kind, const QString& number);
    // Runs the supplier or location screen and takes what it hands back when the box is empty.
    void maintain(PickKind kind);

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    QString item_;
    QString description_;
    std::unique_ptr<ReceiptForm> form_;
    ui::FieldBinder* fields_ = nullptr;
    ui::RowsModel* SuppliersLU = nullptr;
    ui::RowsModel* LocationsLU = nullptr;
    ui::LookupCombo* LUInvSuppNo = nullptr;
    ui::LookupCombo* LUInvLocNo = nullptr;
    QLabel* LblItemNo = nullptr;
    QLabel* LblItemDesc = nullptr;
    QLineEdit* EFQty = nullptr;
    QCalendarWidget* EFDate = nullptr;
    QLabel* LblInvNoLbl = nullptr;
    QLabel* LblInvNo = nullptr;
    Picks supplierPicks_;
    Picks locationPicks_;
};

} // namespace hv::inv

namespace hv::modules {

// The entry point's window: none without an item number (no item was defined).
template <>
std::unique_ptr<QDialog> makeScreen<inv::TFormInvRec>(db::Connection& main, db::Connection& second, SystemRecord& rec);

} // namespace hv::modules
