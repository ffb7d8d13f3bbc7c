#pragma once
// Import Orders: the user picks a folder and an order file, looks at its numbered lines, says
// whether it has a header line, and turns its orders into bills. The reading, the check and the
// bills are OrderImport's; the window shows them and the result lines.
#include "ModuleScreen.h"
#include "SystemRecord.h"

#include <QDate>
#include <QDateTime>
#include <functional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

namespace hv::db {
class Connection;
}

namespace hv::import {

struct OrderResultLine;

class TFormImportOrders : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormImportOrders(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);
    ~TFormImportOrders() override;

    // The clock of run dates and of the new bills' date (tests fix it).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // The printer of the quick prints (the default printer when empty) and, for tests, a PDF file
    // to print into instead.
    void setPrintTarget(const QString& printerName, const QString& outputFile = {});

    QString folder() const { return folder_; }
    QString chosenFile() const { return chosen_; }

    // The ruler of the contents box.
    static QString ruler();

public slots:
    // Shows a folder (the folder list and its order files); empties the chosen file.
    void setFolder(const QString& folder);
    // Chooses a file of the folder and shows its contents.
    void chooseFile(const QString& fileName);
    void BtnProcessClick();
    void SBDeleteClick();
    void printContents();
    void copyContents();
    void printResults();
    void copyResults();

protected:
    void FormActivate() override;

private:
    void headerChanged(int index);
    void refreshFiles();
    void clearChosen();
    void writeResult(const OrderResultLine& line);
    void print(const QString& text, const QString& title);

    db::Connection& main_;
    const SystemRecord& rec_;
    std::function<QDateTime()> now_;
    QDate billDate_;
    QString folder_;
    QString chosen_;   // full name of the chosen file, or empty
    QString printerName_;
    QString printFile_;
    bool loading_ = false;

    QListWidget* DirectoryListBox1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QLabel* LblSelected = nullptr;
    QButtonGroup* RGHeader = nullptr;
    QRadioButton* RBHeaderNo = nullptr;
    QRadioButton* RBHeaderYes = nullptr;
    QPlainTextEdit* MemoFile = nullptr;
    QLabel* LblRecords = nullptr;
    QTextEdit* MemoResults = nullptr;
    QPushButton* BtnProcess = nullptr;
    QToolButton* SBPrintFile = nullptr;
    QToolButton* SBCopyFile = nullptr;
    QToolButton* SBPrintResults = nullptr;
    QToolButton* SBCopyResults = nullptr;
};

} // namespace hv::import
