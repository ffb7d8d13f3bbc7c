#pragma once
// What the origins, carriers and consignees screens share: the list-and-edit screen with its
// "General" page of name, address, phones, e-mail, web, contacts and notes.
#include "ListEditScreen.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace hv::maint {

class MasterScreen : public modules::ListEditScreen {
    Q_OBJECT
public:
    MasterScreen(modules::ListEditDescription description, db::Connection& main, db::Connection& second,
                 SystemRecord& rec, const QString& gridName, QWidget* parent = nullptr);

protected:
    struct GeneralPage {
        QString prefix;           // "Or", "Ca", "Co"
        bool county = false;      // consignees: "County" between city and country
        bool notPrinted = false;  // "(Not Printed)" beside county and country
        QString mailButton;       // "BtnOriginsEMail"
        QString webButton;        // "BtnOriginsWeb"
        QString notesButton;      // "BtnOrNotes"
    };
    void buildGeneralPage(const GeneralPage& page);

    // A text field of at most the column's width, `chars` characters wide, bound to `column`.
    QLineEdit* textField(QWidget* parent, const QString& column, int chars, bool upperCase = false);
    QPlainTextEdit* memoField(QWidget* parent, const QString& name, const QString& column);
    int charWidth(int chars) const;
};

} // namespace hv::maint
