#pragma once
// The preferences screen: the logged-on user's report zoom and BOL print style. The module's
// record takes the stored preferences (with the stored recent-bill list) and goes back to the
// caller.
#include "ModuleScreen.h"
#include "OwnUser.h"

class QButtonGroup;
class QGroupBox;
class QTabWidget;

namespace hv::maint {

class TFormPreferences : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormPreferences(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

    // The zoom and print style the groups show.
    int zoomShown() const;
    int printStyleShown() const;

public slots:
    void SBSaveClick();
    void UserFieldChange();

protected:
    void FormActivate() override;
    bool canClose() override;

private:
    // False when the save failed (its message was shown).
    bool save();

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    PreferencesChange prefs_;
    QTabWidget* NBook = nullptr;
    QGroupBox* RGRptZoom = nullptr;
    QGroupBox* RGPrintStyle = nullptr;
    QButtonGroup* zoomButtons_ = nullptr;
    QButtonGroup* styleButtons_ = nullptr;
    bool changed_ = false;
    bool loading_ = false;
};

} // namespace hv::maint
