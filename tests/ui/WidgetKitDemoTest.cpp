// A small window with every widget of the kit. The test checks that it lays out and paints;
// with HV_UI_SCREENSHOT set it also saves the picture there (docs/screenshots/widget-kit.png).
#include "DataGrid.h"
#include "FieldEdits.h"
#include "IncrementalSearch.h"
#include "LookupCombo.h"
#include "StatusPanel.h"
#include "TestSupport.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hv::ui;

namespace {

TEST(WidgetKitDemo, PaintsAllWidgets)
{
    QWidget window;
    window.setWindowTitle("Halvern widget kit");
    // The layout takes the window as its parent, and every widget below is made with the window or
    // the group box as parent, so all of them are deleted with the window when it leaves scope.
    auto* layout = new QVBoxLayout(&window);

    auto* searchRow = new QHBoxLayout;
    auto* search = new IncrementalSearch(&window);
    searchRow->addWidget(new QLabel("Search", &window));
    // Stretch factor 1 gives the search field all of the row's spare width, while the label keeps
    // its size hint.
    searchRow->addWidget(search, 1);
    layout->addLayout(searchRow);

    auto* grid = new DataGrid(&window);
    grid->setObjectName("DBGLadLU");
    grid->setTitleColors(QColor(0, 128, 0), Qt::white);
    grid->setColumns({
        {"LaNo", "Lading Number", {}, {}, 12},
        {"LaDate", "Date", {}, {}, 11, ColumnKind::Date},
        {"OrName", "Name", "Origin", {}, 14},
        {"CoName", "Name", "Consignee", {}, 16},
        {"CoCity", "City", "Consignee", {}, 11},
        {"LaCoNo", "Number", "Consignee", {}, 8},
        {"LaFreightCharges", "Freight", {}, {}, 10, ColumnKind::Money, 2, true},
        {"LaHistory", "Moved to History", {}, {}, 9, ColumnKind::Flag},
    });
    grid->setKeyColumn("LaNo");
    grid->setSortColumn("CoName");
    // Each row holds eight values, as many as the columns set above. The last row leaves the
    // freight value as a null QVariant, and only the third row has its flag set.
    grid->setRows({
        {"0041000120", QDate(2024, 3, 1), "Main Plant", "Acme Supply", "Chicago", "C1", "1250.5", false},
        {"0041000121", QDate(2024, 3, 1), "Main Plant", "Best Freight", "Austin", "C3", "98", false},
        {"0041000122", QDate(2024, 3, 4), "East Dock", "Smith & Sons", "Denver", "C4", "15000", true},
        {"0041000123", QDate(2024, 3, 5), "East Dock", "Zeta Corp", "Dallas", "C7", QVariant(), false},
    });
    // The callback is called for each row. A row whose LaHistory value converts to true gets a
    // grey background; otherwise row index 1 gets green text, and every other row gets a default
    // RowColors. With the rows above, index 2 is grey and index 1 is green.
    grid->setRowColors([](const RowsModel& m, int row) {
        RowColors c;
        if (m.value(row, u"LaHistory").toBool())
            c.background = QColor(128, 128, 128);
        else if (row == 1)
            c.text = QColor(0, 128, 0);
        return c;
    });
    grid->setMinimumHeight(170);
    // The search is tied to this grid and to CoName, the same column the grid sorts by.
    search->setGrid(grid);
    search->setSearchColumn("CoName");
    layout->addWidget(grid);
    grid->setCurrentRow(0);

    // A two-row model keyed by CaNo and shown by CaName feeds the carrier combo, which picks key
    // CA2 below.
    RowsModel carriers;
    carriers.setColumns({{"CaNo", "Number", {}, {}, 8}, {"CaName", "Name", {}, {}, 20}});
    carriers.setRows({{"CA1", "Blue Line Trucking"}, {"CA2", "Northern Freight"}});

    auto* fields = new QGroupBox("Bill", &window);
    auto* form = new QFormLayout(fields);
    auto* carrier = new LookupCombo(fields);
    carrier->setObjectName("LULaCaNo");
    carrier->setList(&carriers, "CaNo", "CaName");
    carrier->setKey("CA2");
    auto* amount = new MoneyEdit(fields);
    amount->setGrouping(true);
    // Amount is built from a raw count and Weight from a whole number, so both ways of making a
    // Money value appear in the picture.
    amount->setValue(hv::Money::fromRaw(12345000));
    auto* date = new DateEdit(fields);
    date->setDate(QDate(2024, 3, 1));
    auto* scac = new UpperCaseEdit(4, fields);
    scac->setText("ABCD");
    auto* weight = new CalcEdit(fields);
    weight->setGrouping(true);
    weight->setValue(hv::Money::fromWhole(12480));
    form->addRow("Carrier", carrier);
    form->addRow("Amount", amount);
    form->addRow("Date", date);
    form->addRow("SCAC", scac);
    form->addRow("Weight", weight);
    layout->addWidget(fields);

    auto* panel = new StatusPanel(&window);
    layout->addWidget(panel);
    // The panel shows its message while the picture is taken and is cleared with an empty message
    // just after the grab.
    panel->displayMessage("Retrieving bills . . .", true);

    window.resize(900, 470);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPixmap shot = window.grab();
    panel->displayMessage({}, false);
    ASSERT_FALSE(shot.isNull());
    // deviceIndependentSize divides by the device pixel ratio, so the check also holds on high-DPI
    // screens. For example, a 900x470 window grabbed at ratio 2 gives an 1800x940 pixmap, which
    // maps back to 900x470.
    EXPECT_EQ(shot.deviceIndependentSize().toSize(), window.size());

    const QString out = qEnvironmentVariable("HV_UI_SCREENSHOT");
    // An unset or empty HV_UI_SCREENSHOT skips saving. When it is set, save picks the format from
    // the file's suffix, and the test fails if the write fails.
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out));
    }
}

} // namespace
