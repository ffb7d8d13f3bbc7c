#pragma once
// The selector dialog of a query field: up to five selectors and how they select (types A to J).
// It edits a copy of the field's record and hands it back only when saved.
#include "ModuleScreen.h"
#include "QueryFieldLine.h"
#include "SystemRecord.h"

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;

namespace hv::reports {

class TFormSel : public modules::ModuleScreen {
    Q_OBJECT
public:
    // `fieldType`: the field's type letter, which chooses the entry hint and the value checks.
    TFormSel(const SystemRecord& rec, const QString& displayName, const QueryFieldRecord& record, const QString& fieldType,
             QWidget* parent = nullptr);

    bool saved() const { return saved_; }
    // The record as saved: the field name unchanged, the selectors moved up, the type letter.
    const QueryFieldRecord& record() const { return record_; }
    // The entry hint shown for a field type letter (empty for "I" and unknown letters).
    static QString howToEnter(const QString& fieldType);
    // The items of LBSelType, A to J.
    static QStringList selectorTypeItems();

public slots:
    void SBSaveClick();
    void SBEraseClick();

protected:
    bool canClose() override;
    void showEvent(QShowEvent* event) override;

private:
    // Checks and takes the entries; a refusal is shown and answers false.
    bool save();
    void markChanged();

    SystemRecord rec_;   // the dialog's own copy
    QString displayName_;
    QString fieldType_;
    QueryFieldRecord record_;
    bool saved_ = false;
    bool centred_ = false;
    bool showing_ = false;   // filling the controls: no change is marked
    QLabel* PnlName = nullptr;
    QLabel* LblHowEnter = nullptr;
    std::array<QLineEdit*, 5> EFSel{};
    QListWidget* LBSelType = nullptr;
    QAction* SBErase = nullptr;
};

// Opens the selector dialog modally over `parent` for the field shown as `displayName`. When
// the user saved, `record` takes the dialog's five selectors and type (the field name stays) and
// `saved` is true.
void QuerySelectorsScreen(const SystemRecord& rec, const QString& displayName, QueryFieldRecord& record, bool& saved,
                          const QString& fieldType, QWidget* parent = nullptr);

} // namespace hv::reports
