#pragma once
// The "Print Queue" page of the reports window: the module user's print-queue entries in a grid
// whose mark column is written at once, and the commands that view, print, delete, mark, export
// and move them. Viewing and printing go through the report runner (data set "frxDBDataset").
#include "ReportExport.h"
#include "ReportRunner.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace hv::modules {
class ModuleScreen;
}
namespace hv::ui {
class DataGrid;
class RowsModel;
}

namespace hv::reports {

// The report progress panel of the "Reports" page, which the queue's export shows while it runs:
// `show` makes it visible with its title ("Data Export") and answers where the export reports
// (nullptr: the window's message panel); `hide` hides it again.
struct QueueProgressPanel {
    std::function<ExportProgress*(const QString& title)> show;
    std::function<void()> hide;
};

class PrintQueuePage : public QWidget {
    Q_OBJECT
public:
    // `window` is the reports window (its message panel and the preview's parent); `moduleUser`
    // the identifier whose entries the page lists ("$NOUSERID" for "$SYS").
    PrintQueuePage(db::Connection& main, const SystemRecord& rec, const QString& moduleUser,
                   modules::ModuleScreen& window, QWidget* parent = nullptr);
    ~PrintQueuePage() override;

    // The first load, at the window's activation: sorted by entry number.
    void activate();
    // Reads the grid again with its sort, standing on the remembered entry.
    void reload();
    // The entry the grid stands on after the next reload (after a report run: the new entry).
    void setRememberedEntry(int fileNo) { remembered_ = fileNo; }
    int rememberedEntry() const { return remembered_; }
    QString sortField() const { return sortField_; }
    // Whether a click in the mark column changes the mark (only while the grid has rows).
    bool marksEditable() const { return marksEditable_; }

    void setProgressPanel(QueueProgressPanel panel) { panel_ = std::move(panel); }
    // The report component, mail and PDF exports the runner uses for the queue's entries.
    report::ReportComponent& reportComponent() { return component_; }

    // Sets the pop-up's items for the current row (what opening it does).
    void PUQueuePopupPopup();

    ui::DataGrid* DBGADOQyQueue = nullptr;
    QToolButton* SBQueueView = nullptr;
    QToolButton* SBQueueDelete = nullptr;
    QToolButton* SBQueueMarkAll = nullptr;
    QToolButton* SBQueueUnmarkALl = nullptr;
    QToolButton* SBQueuePrintMarked = nullptr;
    QToolButton* SBQueuePrintAll = nullptr;
    QToolButton* SBQueueDeleteMarked = nullptr;
    QToolButton* SBQueueDeleteAll = nullptr;
    QToolButton* SBQueueExport = nullptr;
    QToolButton* SBQueueMove = nullptr;
    QMenu* PUQueuePopup = nullptr;
    QAction* ViewPrintEntry1 = nullptr;
    QAction* DeleteEntry1 = nullptr;
    QAction* ExportEntry1 = nullptr;
    QAction* MoveEntry1 = nullptr;
    QAction* MarkEntry1 = nullptr;

public slots:
    void DBGADOQyQueueTitleButtonClick(const QString& column);
    void SBQueueViewClick();
    // `askFirst`: the button asks, the pop-up item deletes at once.
    void SBQueueDeleteClick(bool askFirst = true);
    void SBQueueMarkAllClick(bool mark);
    void SBQueuePrintMarkedClick(bool markedOnly);
    void SBQueueDeleteMarkedClick(bool markedOnly);
    void SBQueueExportClick();
    void SBQueueMoveClick();
    void MarkEntry1Click();
    // A click in the grid: in the mark column it flips the row's mark.
    void DBGADOQyQueueCellClick(int row, const QString& column);

private:
    void load(const QString& sortField);
    int currentEntry() const;
    bool currentMark() const;
    void setMark(bool mark);
    // Views ("VIEW") or prints ("PRINT") one entry; answers the runner's error, empty on success.
    QString runEntry(int fileNo, const QString& action);

    db::Connection& main_;
    const SystemRecord& rec_;
    QString moduleUser_;
    modules::ModuleScreen& window_;
    QString sortField_ = QStringLiteral("Queue_FileNo");
    int remembered_ = 0;
    db::Rows rows_;   // the grid's rows, with every column of Queue
    bool listLoaded_ = false;
    bool marksEditable_ = false;
    QueueProgressPanel panel_;
    report::ReportComponent component_;
    report::MailExport mail_;
    report::PdfExport pdf_;
};

} // namespace hv::reports
