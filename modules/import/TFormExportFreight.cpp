/*
 * Counts the shipped bill lines that wait for export and writes them to a CSV file. FormActivate
 * and every export call readSelection, which refills rows_ and LblCount from ReadFreightSelection.
 * BtnExportClick asks for a file in a save dialog that starts from a stored path row, stores the
 * chosen folder and name back, and runs ExportFreight with a progress callback. now_ gives both
 * the path row's time and the export time, so setClock fixes them together.
 */
#include "TFormExportFreight.h"

#include "FreightExport.h"
#include "Messages.h"
#include "PathRows.h"
#include "StatusPanel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv::import {

namespace {

// Word-wrapped label in plain-text format, so the text is shown literally and never read as rich
// text.
QLabel* text(QWidget* parent, const QString& t)
{
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

} // namespace

TFormExportFreight::TFormExportFreight(db::Connection& main, db::Connection&, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Export Freight for Accrual"), 0, 0, parent), main_(main), rec_(rec),
      now_([] { return QDateTime::currentDateTime(); })
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(text(body(), QStringLiteral("This will create a comma-separated file (CSV) of information from bills of "
                                                  "lading that have been marked as shipped.")));
    auto* countRow = new QHBoxLayout;
    auto* countCaption = text(body(), QStringLiteral("For this run, the number of records to be exported are:"));
    countCaption->setWordWrap(false);
    LblCount = new QLabel(body());
    LblCount->setObjectName(QStringLiteral("LblCount"));
    LblCount->setTextFormat(Qt::PlainText);
    QFont bold = LblCount->font();
    bold.setBold(true);
    LblCount->setFont(bold);
    // Leaves room for about ten average characters, so a longer count does not push the rest of
    // the row around.
    LblCount->setMinimumWidth(LblCount->fontMetrics().averageCharWidth() * 10);
    countCaption->setBuddy(LblCount);
    countRow->addWidget(countCaption);
    countRow->addWidget(LblCount);
    countRow->addStretch();
    layout->addLayout(countRow);
    layout->addWidget(text(body(), QStringLiteral("You will be able to control the file name and destination folder for the "
                                                  "export. Click \"Export Data\" to create the file.")));
    BtnExport = new QPushButton(QStringLiteral("Export Data"), body());
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    ui::setHint(BtnExport, QStringLiteral("Press this to create the export file."));
    connect(BtnExport, &QPushButton::clicked, this, &TFormExportFreight::BtnExportClick);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BtnExport);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();
}

void TFormExportFreight::FormActivate()
{
    // The old count is cleared before the query, so a stale number is not shown while the status
    // message is up.
    LblCount->clear();
    DisplayMessage(QStringLiteral("Querying Files..."), true);
    readSelection();
    DisplayMessage(QString(), false);
}

bool TFormExportFreight::readSelection()
{
    auto read = ReadFreightSelection(main_);
    // On a failed read rows_ is emptied and the status message taken down before the error shows,
    // so an export that follows finds no rows and stops.
    if (!read) {
        rows_ = {};
        LblCount->clear();
        DisplayMessage(QString(), false);
        showError(read.message);
        return false;
    }
    rows_ = std::move(read.value);
    LblCount->setText(QString::number(rows_.size()));
    return true;
}

void TFormExportFreight::BtnExportClick()
{
    // The bills shipped and not exported as they stand now, not as the window first read them.
    if (!readSelection() || rows_.empty())
        return;
    // The same key names the stored path row and the system setting that gives its default folder.
    const QString key = QStringLiteral("EXPORT_FREIGHT");
    const auto stored = FindPathRow(main_, QLatin1String(kSystemUser), key, SystemSettingDefault(key, rec_.ProgramFolder), {},
                                    now_(), true);
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.caption = QStringLiteral("Export Freight for Accrual");
    // The stored row's folder is proposed when one is found; otherwise the program folder is.
    request.folder = stored ? stored->path : rec_.ProgramFolder;
    // The proposed file name is the first row's LaNo value; rows_ is not empty here because of the
    // check above.
    request.fileName = rows_.first().text(u"LaNo");
    request.filter = QStringLiteral("Comma Separated Files (*.csv);;All Files (*.*)");
    request.confirmOverwrite = false;   // a file of that name is replaced without asking
    QString chosen;
    // The dialog repeats until the answer has a file-name part; an empty answer (the dialog
    // cancelled) leaves without exporting.
    for (;;) {
        chosen = messages().chooseFile(request);
        if (chosen.isEmpty())
            return;
        if (!QFileInfo(chosen).fileName().isEmpty())
            break;
        showError(QStringLiteral("Please provide file name"));
    }
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString fileName = FreightFileName(chosen);
    // Folder and file name are stored before the export runs, so the next run proposes them even
    // if the export fails.
    SavePathRow(main_, QLatin1String(kSystemUser), key, folder, fileName, now_());

    const QDateTime exportTime = now_();
    DisplayMessage(QStringLiteral("Creating File 0%"), true);
    // Each progress step redraws the status text; processEvents skips user input, so the window
    // repaints while no click can start another action mid-export.
    const auto done = ExportFreight(main_, rows_, folder, fileName, exportTime, [this](int percent) {
        DisplayMessage(QStringLiteral("Creating File %1%").arg(percent), true);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    DisplayMessage(QString(), false);
    if (!done) {
        showError(done.message);
        return;
    }
    showInfo(QStringLiteral("File %1 created.").arg(fileName));
    // Read again so the count shows what is still waiting after the export.
    readSelection();
}

} // namespace hv::import
