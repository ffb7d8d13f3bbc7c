#pragma once
// "Halvern Inventory": the stock in three read-only levels (items, the receipts of the current
// item, the bills that used the current receipt), each sorted by a click on a title and kept on
// its row when read again. From it the user receives and edits receipts, pushes a receipt onto
// a new, a non-shipped or a recent bill, defines items in the maintenance module's predefined
// carrier information screen, purges and recalculates, and previews the bill list of an item or
// a receipt. The inner screens run through the library's own manifest (InventoryScreens.h).
#include "InventoryLists.h"
#include "ModuleScreen.h"
#include "ReportRunner.h"

#include <array>
#include <optional>

class QAction;
class QMenu;
class QSplitter;

namespace hv::ui {
class DataGrid;
}

namespace hv::inventory {

class TFormInvList : public modules::ModuleScreen {
    Q_OBJECT
public:
    // How a push chooses its bill.
    enum class PushWay { NewBill, NonShipped, Recent };

    TFormInvList(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormInvList() override;

    // The commands, for the controls and for tests.
    void SBNewClick(bool edit);
    void SBCarInfoPDClick();
    void SBPurgeClick();
    void SBRecalcClick();
    void CreateNewBOLandAddFromInventory1Click(PushWay way, const QString& recentBill = {});
    void PUInvBOLPrintClick(bool receiptOnly);
    // Builds the ten recent-bill entries of the receipt pop-up.
    void GetLastBOLs();

    // The levels, read again with their sorts, each keeping its remembered row.
    void readItems();
    void readReceipts();
    void readBills();

    ui::DataGrid* itemGrid() const { return DBGADOQyCarInfoPD; }
    ui::DataGrid* receiptGrid() const { return DBGADOQyInven; }
    ui::DataGrid* billGrid() const { return DBGADOQyInvenBOL; }
    QMenu* itemMenu() const { return PopupItems; }
    QMenu* receiptMenu() const { return PopupInven; }
    QMenu* billMenu() const { return PopupInvenBOL; }
    const SystemRecord& record() const { return rec_; }
    // The report runner of the bill list (a test may put its own in place).
    void setReportShow(report::ReportShow* show) { reports_ = show; }

protected:
    void FormActivate() override;

private:
    QAction* toolCommand(const char* name, const QString& caption, const QString& hint, int icon);
    QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint);
    QString currentItem() const;
    std::optional<qint64> currentReceipt() const;
    void itemRowChanged();
    void receiptRowChanged();
    void billRowChanged();

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    InventoryLevels levels_;
    QString itemSort_ = QStringLiteral("CFPDNo");
    QString receiptSort_ = QStringLiteral("InvNo");
    QString billSort_ = QStringLiteral("InvLaNo");
    QString rememberedItem_;
    std::optional<qint64> rememberedReceipt_;
    QString rememberedBill_;
    bool readingItems_ = false;
    bool readingReceipts_ = false;
    bool readingBills_ = false;

    report::ReportComponent component_;
    report::MailExport mail_;
    report::PdfExport pdf_;
    std::unique_ptr<report::ReportShow> windowReports_;
    report::ReportShow* reports_ = nullptr;

    QAction* SBCarInfoPD = nullptr;
    QAction* SBNew = nullptr;
    QAction* SBPurge = nullptr;
    QAction* SBRecalc = nullptr;
    QSplitter* Splitter1 = nullptr;
    ui::DataGrid* DBGADOQyCarInfoPD = nullptr;
    ui::DataGrid* DBGADOQyInven = nullptr;
    ui::DataGrid* DBGADOQyInvenBOL = nullptr;
    QMenu* PopupItems = nullptr;
    QMenu* PopupInven = nullptr;
    QMenu* PopupInvenBOL = nullptr;
    QAction* PUInvLastBOLsSep = nullptr;
    std::array<QAction*, 10> PUInvLastBOL{};
};

} // namespace hv::inventory
