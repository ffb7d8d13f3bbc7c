// The "Bill 2" page: the hazardous materials statement, the declared value, the special
// instructions and the file of saved instructions.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include "BillController.h"
#include "DataGrid.h"
#include "LookupSource.h"
#include "MainSession.h"
#include "StatusPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv::mainprog {

using namespace billpages;

// Builds the "Bill 2" tab in two equal columns: the hazmat statement and declared value on the
// left, and the special instructions above the saved-instructions grid on the right. The hazmat
// and special-instruction buttons each call one bills_ operation. Buttons that work on the
// saved-instructions list go to the member slots further down, because those slots need the grid's
// current row.
void BillNotebook::buildBill2Page()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageBill2"));
    addTab(page, QStringLiteral("Bill 2"));

    // Hazardous materials statement.
    auto* hazmat = group(page, QStringLiteral("Hazardous Materials Statement"));
    auto* hl = new QVBoxLayout(hazmat);
    auto* hazmatMemo = memoField(hazmat, "MmoLaOrHazmatStmt", "LaOrHazmatStmt");
    // Stretch factor 1 lets the memo take any spare height, and the button row below it keeps its
    // natural height.
    hl->addWidget(hazmatMemo, 1);
    auto* hb = new QHBoxLayout;
    auto* hazDel = pageButton(hazmat, "BtnLaOrHazmatStmtDel", QStringLiteral("Erase statement"), QStringLiteral("Erase statement"));
    auto* hazCons = pageButton(hazmat, "BtnLaOrHazmatStmtLoadFromCons", QStringLiteral("Load from Consignee"),
                               QStringLiteral("Load from Consignee Default"));
    auto* hazOrigin = pageButton(hazmat, "BtnLaOrHazmatStmtLoadFromOrigin", QStringLiteral("Load from Origin"),
                                 QStringLiteral("Load from Origin Default"));
    hb->addWidget(hazDel);
    hb->addWidget(hazCons);
    hb->addWidget(hazOrigin);
    hb->addStretch(1);
    hl->addLayout(hb);

    // Declared value.
    auto* declared = group(page, QStringLiteral("Declared Value"));
    auto* dl = new QGridLayout(declared);
    // The sentence spans all four grid columns of row 0. Column 3 is the stretch column (set
    // below), so the amount, "per" and unit fields keep their natural widths.
    auto* text = new QLabel(QStringLiteral("The agreed or declared value of the property is specifically stated by the shipper to be not exceeding"),
                            declared);
    text->setWordWrap(true);
    dl->addWidget(text, 0, 0, 1, 4);
    QLineEdit* amount = textField(declared, "EFLaDecVal1", "LaDecVal1");
    // A buddy ties each label to the field it introduces, so the label passes focus to that field.
    text->setBuddy(amount);
    dl->addWidget(amount, 1, 0);
    auto* per = new QLabel(QStringLiteral("per"), declared);
    dl->addWidget(per, 1, 1);
    QLineEdit* unit = textField(declared, "EFLaDecVal2", "LaDecVal2");
    per->setBuddy(unit);
    dl->addWidget(unit, 1, 2);
    dl->setColumnStretch(3, 1);

    // Special instructions.
    auto* special = group(page, QStringLiteral("Special Instructions"));
    auto* sl = new QVBoxLayout(special);
    sl->addWidget(memoField(special, "MmoLaSpclInst", "LaSpclInst"), 1);
    auto* sb = new QHBoxLayout;
    auto* siDel = pageButton(special, "BtnLaSpclInstDel", QStringLiteral("Erase instructions"), QStringLiteral("Erase instructions"));
    auto* siCons = pageButton(special, "BtnLaSpclInstLoadFromCons", QStringLiteral("Load from Consignee"),
                              QStringLiteral("Load from Consignee Default"));
    auto* siAdd = pageButton(special, "BtnLaSpclInstAdd", QStringLiteral("Add current instructions to file"),
                             QStringLiteral("Add current instructions to file"));
    sb->addWidget(siDel);
    sb->addWidget(siCons);
    sb->addWidget(siAdd);
    sb->addStretch(1);
    sl->addLayout(sb);

    // Saved instructions.
    auto* saved = group(page, QStringLiteral("Saved Instructions"));
    auto* vl = new QVBoxLayout(saved);
    // SINo is the key column. currentValue and locateKey below use it to read and find rows.
    DBGSpclInst = new ui::DataGrid(saved);
    DBGSpclInst->setObjectName(QStringLiteral("DBGSpclInst"));
    DBGSpclInst->setKeyColumn(QStringLiteral("SINo"));
    ui::GridColumn textColumn;
    textColumn.key = QStringLiteral("SIText");
    textColumn.title = QStringLiteral("Saved Special Instructions");
    textColumn.widthChars = 60;
    ui::GridColumn numberColumn;
    numberColumn.key = QStringLiteral("SINo");
    numberColumn.title = QStringLiteral("#");
    numberColumn.widthChars = 4;
    numberColumn.kind = ui::ColumnKind::Integer;
    // Text comes first and is column 0, the stretch section. Last-section stretch is turned off,
    // so the "#" column keeps its 4-character width and the text column absorbs the rest.
    DBGSpclInst->setColumns({textColumn, numberColumn});
    DBGSpclInst->setWordWrap(true);
    // Each row is tall enough for three wrapped lines plus 6 px. For example, a line spacing of 15
    // px gives 3 × 15 + 6 = 51 px.
    DBGSpclInst->verticalHeader()->setDefaultSectionSize(3 * DBGSpclInst->fontMetrics().lineSpacing() + 6);
    DBGSpclInst->horizontalHeader()->setStretchLastSection(false);
    DBGSpclInst->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vl->addWidget(DBGSpclInst, 1);
    auto* vb = new QHBoxLayout;
    auto* use = pageButton(saved, "BtnLaSpclInstUse", QStringLiteral("Retrieve instructions from file"),
                           QStringLiteral("Retrieve instructions from file"));
    auto* del = pageButton(saved, "BtnSpclInstDel", QStringLiteral("Delete indicated saved instructions from file"),
                           QStringLiteral("Delete indicated saved instructions from file"));
    vb->addWidget(use);
    vb->addWidget(del);
    vb->addStretch(1);
    vl->addLayout(vb);

    auto* left = new QVBoxLayout;
    left->addWidget(hazmat, 3);
    left->addWidget(declared);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(special, 2);
    right->addWidget(saved, 3);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // The buttons share this handler. Only a successful operation reloads the field widgets from
    // the bill and marks the bill edited. A false result leaves the screen as it was.
    auto reload = [this](bool ok) {
        if (ok) {
            refreshFields();
            edited();
        }
    };
    connect(hazDel, &QPushButton::clicked, this, [this, reload] { reload(bills_.eraseHazmatStatement()); });
    connect(siDel, &QPushButton::clicked, this, [this, reload] { reload(bills_.eraseSpecialInstructions()); });
    connect(hazCons, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadHazmatFromConsignee()); });
    connect(hazOrigin, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadHazmatFromOrigin()); });
    connect(siCons, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadSpecialInstructionsFromConsignee()); });
    // Activating a grid row does the same as the retrieve button.
    connect(siAdd, &QPushButton::clicked, this, &BillNotebook::BtnLaSpclInstAddClick);
    connect(use, &QPushButton::clicked, this, &BillNotebook::BtnLaSpclInstUseClick);
    connect(DBGSpclInst, &ui::DataGrid::rowActivated, this, &BillNotebook::BtnLaSpclInstUseClick);
    connect(del, &QPushButton::clicked, this, &BillNotebook::BtnSpclInstDelClick);
}

// Re-reads the saved-instructions list and then tries to land on a row. With standOn > 0 it lands
// on that number. Otherwise it lands on the SINo of the row that was current before the reload. If
// the read gives no rows, the grid keeps its old rows and is still relocated. A number of 0 or
// less locates nothing.
void BillNotebook::refreshSavedInstructions(int standOn)
{
    // This is read before setRows replaces the rows, so the row in view before the reload can be
    // found again.
    const int keep = standOn > 0 ? standOn : DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (const auto rows = LookupSource(s_.main).read(LookupList::SavedInstructions))
        DBGSpclInst->setRows(*rows);
    if (keep > 0)
        DBGSpclInst->locateKey(QString::number(keep));
}

// Saves the bill through saveRequested before filing its current instructions. The bill is checked
// again after the signal, so nothing is added if the bill is no longer open by then.
void BillNotebook::BtnLaSpclInstAddClick()
{
    if (!bills_.isOpen())
        return;
    ui::BusyCursor busy;
    emit saveRequested();
    if (!bills_.isOpen())
        return;
    // addSavedInstruction returns the new entry's number. The refresh then stands the grid on that
    // entry.
    const int number = bills_.addSavedInstruction();
    refreshSavedInstructions(number);
}

// Needs an open bill, a non-empty grid and a positive SINo on the current row. On success the
// bill's fields are redrawn and the bill is marked edited.
void BillNotebook::BtnLaSpclInstUseClick()
{
    const int number = DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (!bills_.isOpen() || DBGSpclInst->rowsModel()->size() == 0 || number <= 0)
        return;
    if (bills_.useSavedInstruction(number)) {
        refreshFields();
        edited();
    }
}

// Uses the same guards as retrieving. After a successful delete, the list is re-read with no
// number given, so it tries to stand on the number read before the delete.
void BillNotebook::BtnSpclInstDelClick()
{
    const int number = DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (!bills_.isOpen() || DBGSpclInst->rowsModel()->size() == 0 || number <= 0)
        return;
    if (bills_.deleteSavedInstruction(number))
        refreshSavedInstructions();
}

} // namespace hv::mainprog
