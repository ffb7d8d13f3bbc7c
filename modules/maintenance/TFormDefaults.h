#pragma once
// Default values: how new bills are numbered and filled, printing, consignees' freight terms,
// the report folder and the e-mail settings. Save only; the decisions are DefaultsEditor's.
#include "DefaultsEditor.h"
#include "ModuleScreen.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace hv::ui {
class FieldBinder;
class RowsModel;
}

namespace hv::maint {

class TFormDefaults : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormDefaults(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormDefaults() override;

    DefaultsEditor& editor() { return editor_; }
    // Saves as the save button does; false when nothing was written.
    bool SBSaveClick();

protected:
    void FormActivate() override;
    bool canClose() override;

private:
    QWidget* page(const QString& title, const QString& name);
    QGroupBox* radioGroup(QWidget* parent, ui::FieldBinder* binder, const QString& name, const QString& caption,
                          const QString& column, const QStringList& items, const QVariantList& values);
    QLineEdit* field(QWidget* parent, ui::FieldBinder* binder, const QString& name, const QString& column, int chars);
    void FieldChange();
    void showSample();
    void pickFolder();
    void stepCopies(int step);

    db::Connection& main_;
    SystemRecord& rec_;
    DefaultsEditor editor_;
    ui::FieldBinder* fields_ = nullptr;     // the Defaults row
    ui::FieldBinder* settings_ = nullptr;   // the "$SYS" settings
    ui::RowsModel* OriginsLU = nullptr;
    QTabWidget* NBook = nullptr;
    QLineEdit* EFDefNoEANLength = nullptr;
    QLineEdit* EFDefNoPrefix = nullptr;
    QLineEdit* EFDefNo = nullptr;
    QLabel* LblDefNo = nullptr;
    QLineEdit* EFDefCopies = nullptr;
    QLineEdit* DLBQueryDirFolder = nullptr;
    bool loaded_ = false;   // the loading guard: edits enable Save only while on
};

} // namespace hv::maint
