#pragma once
// The look-up lists: the list that SystemRecord.ScreenKey1 names, one column that is both the key
// and the only field.
#include "ListEditScreen.h"
#include "LookUpLists.h"
#include "ModuleEntry.h"

class QLabel;
class QLineEdit;

namespace hv::maint {

class TFormLookUp : public modules::ListEditScreen {
    Q_OBJECT
public:
    TFormLookUp(const LookUpList& list, db::Connection& main, db::Connection& second, SystemRecord& rec,
                QWidget* parent = nullptr);

    // The list shows at least this many whole rows, and never part of one.
    static constexpr int kMinListRows = 10;

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitListToWholeRows();

    QLineEdit* EFLookUpField = nullptr;
};

} // namespace hv::maint

namespace hv::modules {

// The entry point's window: the list that the record's ScreenKey1 names. An unknown key is told
// ('Unknown look-up list "<key>".') and no window is shown.
template <>
std::unique_ptr<QDialog> makeScreen<maint::TFormLookUp>(db::Connection& main, db::Connection& second, SystemRecord& rec);

} // namespace hv::modules
