#pragma once
// The File Import window: the list of import definitions, the shown definition's pages
// ("General", "Fields", "Import"), its runs with their progress, and the run's messages.
// The shown definition is a RowDraft on the main connection: nothing is held open; Save writes it.
#include "ImportCatalogue.h"
#include "ImportMessages.h"
#include "ModuleScreen.h"
#include "RowDraft.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace hv::ui {
class DataGrid;
class FieldBinder;
}

namespace hv::import {

class TFormImport : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormImport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormImport() override;

    // The clock of the run messages and the print (the local time when not set).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // Prints into this PDF file instead of on the record's printer (empty: the printer).
    void setPrintOutputFile(const QString& path) { printFile_ = path; }
    // The file the Import page shows, as the file dialog would set it.
    void setImportFile(const QString& path);
    QString importFile() const { return importFile_; }

    int shownNumber() const { return shown_; }
    const RowDraft& definition() const { return *draft_; }
    QString lastMessageTable() const { return messageTable_; }
    QString lastWorkTable() const { return workTable_; }

public slots:
    void SBSaveClick();
    void SBNewClick();
    void SBCopyClick();
    void SBDeleteClick();
    void SBAddFieldClick();
    void SBAddFieldIgnoreClick();
    void SBMoveFieldUpClick();
    void SBMoveFieldDownClick();
    void SBFieldDeleteClick();
    void BtnLocateFileClick();
    void BtnImportTestClick();
    void BtnImportClick();
    void SBImportStopClick();
    void BtnPrintClick();

protected:
    void FormActivate() override;
    bool canClose() override;

private:
    enum class SaveCause { Button, Closing, Other };
    bool saveDefinition(SaveCause cause);
    // "Save Your Changes?" when Save is enabled; false when the user cancelled (or a save failed).
    bool settleEdits();
    void readList(int showNumber);
    void loadDefinition(int number);
    void listRowChanged(int row);
    void fillOffered();
    void showColumnList(const QStringList& lines, int selected);
    void editColumnList(const ColumnList& list);
    ColumnList columnList() const;
    void setEdited();
    void importRun(bool test);
    // The run's stored messages, followed by those it could not store.
    void showMessages(const std::vector<ImportMessage>& unstored = {});
    void setRunning(bool running);
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    std::unique_ptr<RowDraft> draft_;
    std::unique_ptr<ui::FieldBinder> binder_;
    ImportCatalogue catalogue_;
    int shown_ = 0;
    bool sortByName_ = true;
    bool loading_ = false;
    bool stop_ = false;
    bool running_ = false;
    QString folder_;
    QString importFile_;
    QString printFile_;
    QString messageTable_;
    QString workTable_;
    QDate activationDate_;
    std::function<QDateTime()> clock_;
    std::vector<ImportMessage> messages_;

    QAction* SBNew = nullptr;
    QAction* SBCopy = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    QLabel* PnlList = nullptr;
    QLabel* PnlName = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabGeneral = nullptr;
    QWidget* TabFields = nullptr;
    QWidget* TabImport = nullptr;
    QButtonGroup* RGFile = nullptr;
    QButtonGroup* RGType = nullptr;
    QButtonGroup* RGDelimiter = nullptr;
    QButtonGroup* RGHeader = nullptr;
    QListWidget* LBFields = nullptr;
    QListWidget* LBQyFields = nullptr;
    QToolButton* SBAddField = nullptr;
    QToolButton* SBAddFieldIgnore = nullptr;
    QToolButton* SBMoveFieldUp = nullptr;
    QToolButton* SBMoveFieldDown = nullptr;
    QToolButton* SBFieldDelete = nullptr;
    QPushButton* BtnLocateFile = nullptr;
    QLabel* LblImportFileName = nullptr;
    QPushButton* BtnImportTest = nullptr;
    QPushButton* BtnImport = nullptr;
    QGroupBox* PnlProgress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LblMeter = nullptr;
    QLabel* LblCounter = nullptr;
    QPushButton* SBImportStop = nullptr;
    QGroupBox* PnlResults = nullptr;
    ui::DataGrid* DBGADOXIntImportMsgs = nullptr;
    QPushButton* BtnPrint = nullptr;
};

} // namespace hv::import
