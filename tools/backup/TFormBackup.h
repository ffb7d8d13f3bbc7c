#pragma once
// The backup and restore program's window: the backup list ("Control"), the backup ("Backup")
// and the restore ("Restore #1", "Restore #2"). Decisions live in BackupCore; the window renders
// and forwards.
#include "BackupCore.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace hv::ui {
class StatusPanel;
}

namespace hv::backup {

class TFormBackup : public QMainWindow {
    Q_OBJECT
public:
    // `programFolder`: where the settings file search starts.
    explicit TFormBackup(const QString& programFolder, QWidget* parent = nullptr);
    ~TFormBackup() override;

    db::Connection& connection() { return conn_; }
    const ControlList& backupList() const { return backupList_; }
    const ControlList& restoreList() const { return restoreList_; }
    QTabWidget* notebook() const { return NBook_; }
    // Runs the start-up now (the window runs it once, after it is first shown).
    void FormActivate();

public slots:
    void BtnMarkAllClick();
    void BtnUnmarkAllClick();
    void BtnRestMarkAllClick();
    void BtnRestUnmarkAllClick();
    void BtnFileDestClick();
    void BtnHDDBackupClick();
    void BtnLocBkupFileClick();
    void BtnRestoreDestClick();
    void BtnRestoreUnzipClick();
    void BtnRestFilesClick();
    void Exit1Click();
    void Help1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makeControlPage();
    QWidget* makeBackupPage();
    QWidget* makeRestore1Page();
    QWidget* makeRestore2Page();
    QTableWidget* makeGrid(const QString& name, const QString& hint, const QStringList& titles);
    void fillGrid(QTableWidget* grid, ControlList& list, SortColumn sort, QString& remembered, bool restore);
    void gridClicked(QTableWidget* grid, ControlList& list, int row, int column, int checkColumn);
    void markGrid(bool restore, bool mark);
    // The folder dialog of the work folder fields: the chosen file's folder fills the field and
    // BKUPWORK.
    void chooseWorkFolder(QLineEdit* field, const QString& fileName);
    void DisplayMessage(const QString& text, bool busy);
    // Ends a run's status: empty, or the run's note (a folder that the list of made folders could
    // not take), said once.
    void sayNote(const QString& note);
    void closeFailed(const QString& message);
    QList<QWidget*> runControls() const;
    // Lets the window repaint during a long run.
    static void keepPainting();

    SystemRecord rec_;
    db::Connection conn_{QStringLiteral("main")};
    bool firstActivation_ = true;
    Startup startup_;
    ControlList backupList_;
    ControlList restoreList_;
    Unzipped unzipped_;
    SortColumn backupSort_ = SortColumn::File;
    SortColumn restoreSort_ = SortColumn::File;
    QString backupRemembered_;
    QString restoreRemembered_;
    bool gridEvents_ = false;

    QTabWidget* NBook_ = nullptr;
    hv::ui::StatusPanel* PnlMessage_ = nullptr;
    QTableWidget* DBGADOQyWBackupControl_ = nullptr;
    QTableWidget* DBGADOQyWRestoreControl_ = nullptr;
    QPushButton* BtnMarkAll_ = nullptr;
    QPushButton* BtnUnmarkAll_ = nullptr;
    QPushButton* BtnRestMarkAll_ = nullptr;
    QPushButton* BtnRestUnmarkAll_ = nullptr;
    QLineEdit* EFHDDBackupPath_ = nullptr;
    QPushButton* BtnFileDest_ = nullptr;
    QPushButton* BtnHDDBackup_ = nullptr;
    QLabel* LblBackupProgress_ = nullptr;
    QProgressBar* MtrBackupProgress_ = nullptr;
    QLabel* LblFile_ = nullptr;
    QRadioButton* RGRestoreFull_ = nullptr;
    QRadioButton* RGRestoreReplace_ = nullptr;
    QPushButton* BtnLocBkupFile_ = nullptr;
    QLineEdit* EFOpenFileName_ = nullptr;
    QPushButton* BtnRestoreDest_ = nullptr;
    QLineEdit* EFRestorePath_ = nullptr;
    QPushButton* BtnRestoreUnzip_ = nullptr;
    QLabel* LblUnzipFile_ = nullptr;
    QLabel* LblOrigBkupDate_ = nullptr;
    QPushButton* BtnRestFiles_ = nullptr;
    QLabel* LblRestFileProgress_ = nullptr;
    QProgressBar* MtrRestFileProgress_ = nullptr;
    QProgressBar* MtrRestProgress_ = nullptr;
    QString archiveFolder_;   // where the archive dialog starts
};

} // namespace hv::backup
