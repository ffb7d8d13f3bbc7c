/*
 * Builds the widgets of a master-record screen on top of ListEditScreen: text and memo fields
 * bound to columns through fields(), and a General page for screens whose columns share one
 * prefix. buildGeneralPage lays out a grid of captioned rows: number, name, two address lines,
 * city/state/postal, an optional county, country, phone/fax, and e-mail and web behind their
 * buttons. Below the grid it adds two contact group boxes and a notes button. Every field is bound
 * as it is created and named "EF" plus its column.
 */
#include "MasterScreen.h"

#include "FieldBinder.h"
#include "FieldEdits.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv::maint {

MasterScreen::MasterScreen(modules::ListEditDescription description, db::Connection& main, db::Connection& second,
                           SystemRecord& rec, const QString& gridName, QWidget* parent)
    : ListEditScreen(std::move(description), main, second, rec, gridName, parent)
{
}

int MasterScreen::charWidth(int chars) const
{
    // The 14 pixels allow for the frame. With an average character width of 7, 12 characters give
    // 98 pixels.
    return fontMetrics().averageCharWidth() * chars + 14;
}

QLineEdit* MasterScreen::textField(QWidget* parent, const QString& column, int chars, bool upperCase)
{
    QLineEdit* edit = nullptr;
    // Upper-case fields use the upper-text binding. State and postal code are the fields created
    // this way.
    if (upperCase) {
        auto* upper = new ui::UpperCaseEdit(parent);
        fields().upperText(upper, column);
        edit = upper;
    } else {
        edit = new QLineEdit(parent);
        fields().text(edit, column);
    }
    // The name follows the column, so with prefix p the number field is "EF" + p + "No".
    edit->setObjectName(QStringLiteral("EF") + column);
    edit->setFixedWidth(charWidth(chars));
    return edit;
}

QPlainTextEdit* MasterScreen::memoField(QWidget* parent, const QString& name, const QString& column)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    // Tab moves to the next widget instead of entering a tab character.
    memo->setTabChangesFocus(true);
    fields().memo(memo, column);
    return memo;
}

void MasterScreen::buildGeneralPage(const GeneralPage& s)
{
    const QString& p = s.prefix;
    QWidget* page = addPage(QStringLiteral("General"), QStringLiteral("PgGeneral"));
    auto* outer = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    outer->addLayout(g);
    int row = 0;
    // A caption tied to its field (its mnemonic reaches the field, which is named after it).
    auto label = [page](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, page);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(field);
        return l;
    };
    // The trailing stretch keeps the widgets packed at the left of the grid cell.
    auto line = [&](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        h->setSpacing(8);
        for (QWidget* w : widgets)
            h->addWidget(w);
        h->addStretch(1);
        return h;
    };
    auto notPrinted = [page]() {
        auto* l = new QLabel(QStringLiteral("(Not Printed)"), page);
        l->setStyleSheet(QStringLiteral("color: #707070;"));
        return l;
    };
    // A row of the grid: the caption, then its field.
    auto fieldRow = [&](const QString& caption, QLineEdit* field) {
        g->addWidget(label(caption, field), row, 0);
        QHBoxLayout* h = line({field});
        g->addLayout(h, row++, 1);
        return h;
    };

    fieldRow(QStringLiteral("Number"), textField(page, p + QStringLiteral("No"), 12));
    fieldRow(QStringLiteral("Name"), textField(page, p + QStringLiteral("Name"), 32));
    fieldRow(QStringLiteral("Address"), textField(page, p + QStringLiteral("Addr1"), 32));
    // The second address line has no caption, so it gets an accessible name and only occupies
    // column 1.
    QLineEdit* addr2 = textField(page, p + QStringLiteral("Addr2"), 32);
    addr2->setAccessibleName(QStringLiteral("Address line 2"));
    g->addLayout(line({addr2}), row++, 1);
    {
        QLineEdit* city = textField(page, p + QStringLiteral("City"), 26);
        QLineEdit* state = textField(page, p + QStringLiteral("State"), 3, true);
        QLineEdit* postal = textField(page, p + QStringLiteral("Postal"), 11, true);
        g->addWidget(label(QStringLiteral("City"), city), row, 0);
        // State and postal sit on the city's row, each with its own inline caption.
        g->addLayout(line({city, label(QStringLiteral("State"), state), state, label(QStringLiteral("Postal"), postal), postal}), row++, 1);
    }
    if (s.county) {
        QHBoxLayout* h = fieldRow(QStringLiteral("County"), textField(page, p + QStringLiteral("County"), 26));
        if (s.notPrinted)
            h->insertWidget(1, notPrinted());
    }
    {
        QHBoxLayout* h = fieldRow(QStringLiteral("Country"), textField(page, p + QStringLiteral("Country"), 32));
        if (s.notPrinted)
            h->insertWidget(1, notPrinted());
    }
    {
        QLineEdit* phone = textField(page, p + QStringLiteral("Phone"), 15);
        QLineEdit* fax = textField(page, p + QStringLiteral("Fax"), 15);
        g->addWidget(label(QStringLiteral("Phone"), phone), row, 0);
        g->addLayout(line({phone, label(QStringLiteral("Fax"), fax), fax}), row++, 1);
    }
    // The buttons take the caption column, so they are built before their fields and give those
    // fields their names.
    QPushButton* mail = mailButton(s.mailButton, page);
    // The e-mail and web fields are named after the buttons before them.
    QLineEdit* mailField = textField(page, p + QStringLiteral("EMail"), 48);
    mailField->setAccessibleName(mail->text());
    g->addWidget(mail, row, 0);
    g->addLayout(line({mailField}), row++, 1);
    QPushButton* web = webButton(s.webButton, page);
    QLineEdit* webField = textField(page, p + QStringLiteral("Web"), 48);
    webField->setAccessibleName(web->text());
    g->addWidget(web, row, 0);
    g->addLayout(line({webField}), row++, 1);
    // Column 1 takes any extra width, so the captions keep their natural size.
    g->setColumnStretch(1, 1);

    for (int n = 1; n <= 2; ++n) {
        auto* box = new QGroupBox(QStringLiteral("Contact #%1").arg(n), page);
        // For example, the first box is named "GB" + p + "Contact1", and its fields are "EF" + p +
        // "Contact1", "Phone1" and "Ext1".
        box->setObjectName(QStringLiteral("GB%1Contact%2").arg(p).arg(n));
        auto* h = new QHBoxLayout(box);
        h->setSpacing(8);
        const std::pair<QString, QLineEdit*> contact[] = {
            {QStringLiteral("Name"), textField(box, p + QStringLiteral("Contact%1").arg(n), 30)},
            {QStringLiteral("Phone"), textField(box, p + QStringLiteral("Phone%1").arg(n), 15)},
            {QStringLiteral("Ext."), textField(box, p + QStringLiteral("Ext%1").arg(n), 6)},
        };
        for (const auto& [caption, field] : contact) {
            auto* l = new QLabel(caption, box);
            l->setBuddy(field);
            h->addWidget(l);
            h->addWidget(field);
        }
        h->addStretch(1);
        outer->addWidget(box);
    }
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(notesButton(s.notesButton, page));
    notesRow->addStretch(1);
    outer->addLayout(notesRow);
    outer->addStretch(1);
    // The buttons share one width.
    const int w = std::max({mail->sizeHint().width(), web->sizeHint().width(), 72});
    mail->setFixedWidth(w);
    web->setFixedWidth(w);
}

} // namespace hv::maint
