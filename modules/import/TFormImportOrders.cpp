/*
 * Builds the Import Orders window and drives it: a folder list, the CSV files of the shown folder,
 * the chosen file's lines numbered under a ruler, and the coloured result lines of a run.
 * setFolder empties the chosen file and chooseFile sets it; processing, deleting and printing all
 * need a chosen file and refuse or do nothing without one. A run rereads the file, prescans it
 * with the header choice, asks for confirmation, and then hands the lines to OrderImport with the
 * bill date taken at activation. The folder and the header choice are kept as path rows under the
 * system user, and FormActivate reads both back.
 */
#include "TFormImportOrders.h"

#include "DelimitedLine.h"
#include "FileBytes.h"
#include "Messages.h"
#include "OrderImport.h"
#include "PathRows.h"
#include "PlainTextPrint.h"
#include "Product.h"
#include "StatusPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::import {

namespace {

// Keys of the two stored settings: the folder, saved together with the last processed file's name,
// and the header choice, stored as the radio id ("0" or "1").
const QString kFolderKey = QStringLiteral("ORDERS_FOLDER");
const QString kHeaderKey = QStringLiteral("ORDERS_HEADER_PRESENT");
// Item role that holds a folder's full path; the shown text is indented and shortened, so it
// cannot be used as a path.
constexpr int kPathRole = Qt::UserRole + 1;

// A fixed-pitch font, so that the ruler's marks stand over the matching character columns of each
// line.
QFont listFont()
{
    QFont f(QStringLiteral("Courier New"), 8);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// A flat 20x20 icon button beside a box; its hint also serves as its accessible name.
QToolButton* sideButton(QWidget* parent, const QString& name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setAccessibleName(hint);
    ui::setHint(b, hint);
    return b;
}

QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

TFormImportOrders::TFormImportOrders(db::Connection& main, db::Connection&, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Import Orders"), 310, ModuleScreen::Delete, parent), main_(main), rec_(rec),
      now_([] { return QDateTime::currentDateTime(); })
{
    // deleteCommand() may return null, so the delete action is set up and connected only when it
    // exists.
    if (QAction* del = deleteCommand()) {
        del->setToolTip(QStringLiteral("Delete selected CSV file"));
        del->setStatusTip(del->toolTip());
        connect(del, &QAction::triggered, this, &TFormImportOrders::SBDeleteClick);
    }

    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(12);

    // The choice of the file, on the left.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    DirectoryListBox1 = new QListWidget(body());
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setIconSize(QSize(16, 16));
    ui::setHint(DirectoryListBox1, QStringLiteral("Double-click a folder to open it"));
    auto* folderCaption = caption(body(), QStringLiteral("&Folder"));
    folderCaption->setBuddy(DirectoryListBox1);
    left->addWidget(folderCaption);
    // Stretch factors 3 and 2 split the left column's spare height between the folder list and the
    // file list.
    left->addWidget(DirectoryListBox1, 3);
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setFolder(item->data(kPathRole).toString()); });

    FileListBox1 = new QListWidget(body());
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    ui::setHint(FileListBox1, QStringLiteral("Click an order file to show it"));
    auto* filesCaption = caption(body(), QStringLiteral("&Orders"));
    filesCaption->setBuddy(FileListBox1);
    left->addWidget(filesCaption);
    left->addWidget(FileListBox1, 2);
    // Both a click and an activation (double-click or Enter) choose the file, so the keyboard can
    // choose one too.
    connect(FileListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseFile(item->text()); });
    connect(FileListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { chooseFile(item->text()); });

    left->addWidget(caption(body(), QStringLiteral("Selected:")));
    LblSelected = new QLabel(body());
    LblSelected->setObjectName(QStringLiteral("LblSelected"));
    LblSelected->setTextFormat(Qt::PlainText);
    LblSelected->setWordWrap(true);
    LblSelected->setMinimumHeight(LblSelected->fontMetrics().height() * 2);
    LblSelected->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    left->addWidget(LblSelected);

    auto* headerBox = new QGroupBox(QStringLiteral("Is there a header record?"), body());
    headerBox->setObjectName(QStringLiteral("RGHeader"));
    auto* headerLayout = new QHBoxLayout(headerBox);
    RBHeaderNo = new QRadioButton(QStringLiteral("No"), headerBox);
    RBHeaderYes = new QRadioButton(QStringLiteral("Yes"), headerBox);
    RBHeaderNo->setObjectName(QStringLiteral("RBHeaderNo"));
    RBHeaderYes->setObjectName(QStringLiteral("RBHeaderYes"));
    RGHeader = new QButtonGroup(this);
    RGHeader->addButton(RBHeaderNo, 0);
    RGHeader->addButton(RBHeaderYes, 1);
    headerLayout->addWidget(RBHeaderNo);
    headerLayout->addWidget(RBHeaderYes);
    headerLayout->addStretch();
    // idToggled also fires for the button that turns off; passing on only the one that turns on
    // gives one save per change.
    connect(RGHeader, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            headerChanged(id);
    });
    left->addWidget(headerBox);

    BtnProcess = new QPushButton(QStringLiteral("Process Order File"), body());
    BtnProcess->setObjectName(QStringLiteral("BtnProcess"));
    ui::setHint(BtnProcess, QStringLiteral("Check the chosen order file and make a bill of each order"));
    connect(BtnProcess, &QPushButton::clicked, this, &TFormImportOrders::BtnProcessClick);
    left->addWidget(BtnProcess);

    auto* leftWidget = new QWidget(body());
    leftWidget->setLayout(left);
    leftWidget->setFixedWidth(300);
    layout->addWidget(leftWidget);

    // The file's contents and the results, on the right, each with its print and copy buttons.
    auto* right = new QVBoxLayout;
    auto* contentsBox = new QGroupBox(QStringLiteral("File Contents"), body());
    contentsBox->setObjectName(QStringLiteral("GBContents"));
    auto* contents = new QGridLayout(contentsBox);
    MemoFile = new QPlainTextEdit(contentsBox);
    MemoFile->setObjectName(QStringLiteral("MemoFile"));
    MemoFile->setAccessibleName(QStringLiteral("File Contents"));
    MemoFile->setReadOnly(true);
    MemoFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoFile->setFont(listFont());
    // The file's text is drawn in blue through the palette, since a plain-text edit has no
    // per-character formats here.
    QPalette blue = MemoFile->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    MemoFile->setPalette(blue);
    // The text spans rows 0–2 with the buttons in rows 0 and 1; row 2 takes the stretch so the
    // buttons stay at the top.
    contents->addWidget(MemoFile, 0, 0, 3, 1);
    SBPrintFile = sideButton(contentsBox, QStringLiteral("SBPrintFile"), QStringLiteral("Quick Print File Contents"),
                             QStyle::SP_FileDialogDetailedView);
    SBCopyFile = sideButton(contentsBox, QStringLiteral("SBCopyFile"), QStringLiteral("Copy file contents to clipboard"),
                            QStyle::SP_FileDialogContentsView);
    connect(SBPrintFile, &QToolButton::clicked, this, &TFormImportOrders::printContents);
    connect(SBCopyFile, &QToolButton::clicked, this, &TFormImportOrders::copyContents);
    contents->addWidget(SBPrintFile, 0, 1);
    contents->addWidget(SBCopyFile, 1, 1);
    auto* countRow = new QHBoxLayout;
    LblRecords = new QLabel(contentsBox);
    LblRecords->setObjectName(QStringLiteral("LblRecords"));
    LblRecords->setTextFormat(Qt::PlainText);
    // Room for about eight average characters, so that large record counts do not make the row
    // jump.
    LblRecords->setMinimumWidth(LblRecords->fontMetrics().averageCharWidth() * 8);
    LblRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countRow->addStretch();
    countRow->addWidget(LblRecords);
    countRow->addWidget(caption(contentsBox, QStringLiteral("Records")));
    contents->addLayout(countRow, 3, 0);
    contents->setRowStretch(2, 1);
    right->addWidget(contentsBox, 1);

    auto* resultsBox = new QGroupBox(QStringLiteral("Processing Results"), body());
    resultsBox->setObjectName(QStringLiteral("GBResults"));
    auto* results = new QGridLayout(resultsBox);
    MemoResults = new QTextEdit(resultsBox);
    MemoResults->setObjectName(QStringLiteral("MemoResults"));
    MemoResults->setAccessibleName(QStringLiteral("Processing Results"));
    MemoResults->setReadOnly(true);
    MemoResults->setAcceptRichText(false);
    MemoResults->setLineWrapMode(QTextEdit::NoWrap);
    MemoResults->setFont(listFont());
    results->addWidget(MemoResults, 0, 0, 3, 1);
    SBPrintResults = sideButton(resultsBox, QStringLiteral("SBPrintResults"), QStringLiteral("Quick Print Results"),
                                QStyle::SP_FileDialogDetailedView);
    SBCopyResults = sideButton(resultsBox, QStringLiteral("SBCopyResults"), QStringLiteral("Copy results to clipboard"),
                               QStyle::SP_FileDialogContentsView);
    connect(SBPrintResults, &QToolButton::clicked, this, &TFormImportOrders::printResults);
    connect(SBCopyResults, &QToolButton::clicked, this, &TFormImportOrders::copyResults);
    results->addWidget(SBPrintResults, 0, 1);
    results->addWidget(SBCopyResults, 1, 1);
    results->setRowStretch(2, 1);
    right->addWidget(resultsBox, 1);
    layout->addLayout(right, 1);
}

TFormImportOrders::~TFormImportOrders() = default;

void TFormImportOrders::setPrintTarget(const QString& printerName, const QString& outputFile)
{
    printerName_ = printerName;
    printFile_ = outputFile;
}

// "### " and then 30 groups of ten characters, each ending in its group number: k=1 gives
// "....+....1" and k=12 gives "....+...12". The four-character prefix matches the "001 " line
// prefix in chooseFile, so mark n stands over column n of the line.
QString TFormImportOrders::ruler()
{
    QString r = QStringLiteral("### ");
    for (int k = 1; k <= 30; ++k) {
        const QString n = QString::number(k);
        r += QStringLiteral("....+....").left(10 - n.size()) + n;
    }
    return r;
}

void TFormImportOrders::FormActivate()
{
    // The bill date is fixed at activation; a run started later in the same session still uses it,
    // even after midnight.
    billDate_ = now_().date();
    const QDateTime runDate = now_();
    // The stored folder, then the default setting, then the home folder; each is used only if it
    // is an existing folder.
    QString folder = SystemSetting(main_, kFolderKey, true, rec_.ProgramFolder).value_or(QString());
    if (!QFileInfo(folder).isDir())
        folder = SystemSettingDefault(kFolderKey, rec_.ProgramFolder);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    MemoFile->clear();
    MemoResults->clear();
    LblRecords->clear();
    setFolder(folder);
    // The header is "Yes" only when the stored value trims to "1"; a missing row or any other
    // value gives "No".
    const auto header = FindPathRow(main_, QLatin1String(kSystemUser), kHeaderKey, SystemSettingDefault(kHeaderKey, rec_.ProgramFolder),
                                    {}, runDate, true);
    // Keeps the toggle caused by setChecked from writing the value just read straight back.
    loading_ = true;
    (header && header->path.trimmed() == u"1" ? RBHeaderYes : RBHeaderNo)->setChecked(true);
    loading_ = false;
}

void TFormImportOrders::headerChanged(int index)
{
    if (loading_)
        return;
    // The radio id is stored as is: "0" for No, "1" for Yes.
    SavePathRow(main_, QLatin1String(kSystemUser), kHeaderKey, QString::number(index), {}, now_());
}

void TFormImportOrders::setFolder(const QString& folder)
{
    // A cleaned absolute path, so the chain below and the file paths built from folder_ agree.
    folder_ = QDir::cleanPath(QDir(folder).absolutePath());
    DirectoryListBox1->clear();
    // The folders from "/" down to this one, then its subfolders.
    QStringList chain;
    // Walks up to the root and prepends each step: for /a/b the chain is "/", "/a", "/a/b". The
    // loop also stops if cdUp fails.
    for (QDir d(folder_);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int depth = 0;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString& path : chain) {
        // The first entry shows its full path and the others only their last part, indented two
        // spaces per level: "/", "  a", "    b".
        const QString name = depth == 0 ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, DirectoryListBox1);
        item->setData(kPathRole, path);
        ++depth;
    }
    // Selects the shown folder itself, which is the last entry of the chain.
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    // The subfolders go one level deeper than the last chain entry (six spaces for /a/b) and use
    // the closed-folder icon.
    const QFileInfoList children =
        QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& child : children) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, u' ') + child.fileName(), DirectoryListBox1);
        item->setData(kPathRole, child.absoluteFilePath());
    }
    refreshFiles();
    // Any earlier choice is dropped, because it belonged to the previous folder.
    clearChosen();
}

void TFormImportOrders::refreshFiles()
{
    FileListBox1->clear();
    const QFileInfoList files = QDir(folder_).entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                                                            QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        FileListBox1->addItem(f.fileName());
}

void TFormImportOrders::clearChosen()
{
    chosen_.clear();
    LblSelected->clear();
}

void TFormImportOrders::chooseFile(const QString& fileName)
{
    chosen_ = QDir(folder_).filePath(fileName);
    LblSelected->setText(chosen_);
    MemoFile->clear();
    LblRecords->clear();
    bool missing = false;
    // missing tells a file that cannot be opened apart from one refused for its kind or its size,
    // which carries its own message.
    const auto file = ReadOrderFile(chosen_, &missing);
    if (!file) {
        // Here a file that is gone is one that cannot be opened; a file refused by its kind or its
        // size says so.
        showError(missing ? QStringLiteral("Cannot open file \"%1\".").arg(chosen_) : file.message);
        return;
    }
    // Control characters (which the prescan refuses) shown by their pictures, as the import's
    // messages show them, so that the line and column it names can be found here.
    QStringList text;
    const QString r = ruler();
    text << r;
    // Lines are numbered from 1 as three zero-padded digits ("007"), and a ruler follows every
    // tenth line: 25 lines give ruler, 1–10, ruler, 11–20, ruler, 21–25.
    ImportLineReader lines(file.value);
    int n = 0;
    for (QString line; lines.next(line);) {
        text << QString::asprintf("%3.3d", ++n) + u' ' + ControlPictures(std::move(line));
        if (n % 10 == 0)
            text << r;
    }
    MemoFile->setPlainText(text.join(u'\n'));
    // A new file is shown from its top-left corner, not at the previous file's scroll position.
    MemoFile->verticalScrollBar()->setValue(0);
    MemoFile->horizontalScrollBar()->setValue(0);
    // The count is of the file's lines; the rulers are not counted.
    LblRecords->setText(QString::number(n));
}

void TFormImportOrders::writeResult(const OrderResultLine& line)
{
    QTextCursor c(MemoResults->document());
    c.movePosition(QTextCursor::End);
    // A block break goes in only before the second and later lines, so the results never start
    // with an empty line.
    if (!MemoResults->document()->isEmpty())
        c.insertBlock();
    QTextCharFormat f;
    f.setFont(listFont());
    f.setFontWeight(QFont::Bold);
    // Failures are bold red and all other lines bold green.
    f.setForeground(line.failure ? QColor(Qt::red) : QColor(0, 128, 0));
    c.insertText(line.text, f);
}

void TFormImportOrders::BtnProcessClick()
{
    // Old results are cleared even when the checks below stop the run.
    MemoResults->clear();
    if (chosen_.isEmpty()) {
        showError(QStringLiteral("No order file has been selected"));
        return;
    }
    // The file is read again, so the run uses what is on disk now, not the text shown when it was
    // chosen.
    const auto file = ReadOrderFile(chosen_);
    if (!file) {
        showError(file.message);
        return;
    }
    // The folder and the file name are saved before the prescan, so they are remembered even when
    // the prescan refuses the file.
    SavePathRow(main_, QLatin1String(kSystemUser), kFolderKey, folder_, QFileInfo(chosen_).fileName(), now_());
    // Radio id 1 means the file has a header line.
    const auto lines = PrescanOrderFile(file.value, RGHeader->checkedId() == 1);
    if (!lines) {
        showError(lines.message);
        return;
    }
    // Only "Yes" goes on; "No" and "Cancel" both stop without processing.
    if (ask(QStringLiteral("File prescan successful. Press \"Yes\" to process, cancel to abort."), MsgButtons::YesNoCancel)
        != MsgAnswer::Yes)
        return;
    DisplayMessage(QStringLiteral("Processing..."), true);
    BtnProcess->setEnabled(false);
    OrderImport importer(main_, rec_, billDate_);
    // Each result line is written as OrderImport produces it. The second callback keeps the last
    // line in view and repaints without taking user input while the button is disabled.
    const OrderRunEnd end = importer.run(
        lines.value, [this](const OrderResultLine& l) { writeResult(l); },
        [this] {
            MemoResults->ensureCursorVisible();
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    BtnProcess->setEnabled(true);
    DisplayMessage(QString(), false);
    // Only a completed run gets the closing message; the other ends leave only what the result
    // lines say.
    if (end == OrderRunEnd::Completed)
        showInfo(QStringLiteral("Order processing completed."));
}

void TFormImportOrders::SBDeleteClick()
{
    if (chosen_.isEmpty()) {
        showError(QStringLiteral("No file has been selected."));
        return;
    }
    // Looked at through the one place for names a folder gives: a name that has come to stand for
    // something else than a plain file since the list was shown (a FIFO, a device, a folder) is
    // refused by its kind, not called missing, and not deleted.
    if (const auto there = OpenNamedFile(chosen_, FileUse::Look); there.value.missing) {
        showError(QStringLiteral("File \"%1\" not found.").arg(chosen_));
        return;
    } else if (!there) {
        showError(there.message);
        return;
    }
    if (ask(QStringLiteral("Delete file \"%1\"?").arg(chosen_), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    // After a deletion the file list is reread and the contents cleared; the results box is left
    // as it was.
    if (!QFile::remove(chosen_)) {
        showError(QStringLiteral("File \"%1\" cannot be deleted.").arg(chosen_));
        return;
    }
    refreshFiles();
    clearChosen();
    MemoFile->clear();
    LblRecords->clear();
}

void TFormImportOrders::print(const QString& text, const QString& title)
{
    // With no chosen file nothing is printed, because the page heading is the chosen file's name.
    if (chosen_.isEmpty())
        return;
    // Landscape, in the boxes' size; the chosen file's name heads every page and the copyright
    // line ends it; a line longer than the page goes on over the next printed lines.
    PlainTextLayout layout;
    layout.orientation = QPageLayout::Landscape;
    layout.fontSize = 8;
    layout.pageHeading = chosen_;
    layout.pageFooter = CopyrightLine();
    layout.wrap = true;
    DisplayMessage(QStringLiteral("Printing..."), true);
    // An empty string means the print succeeded; otherwise it is the error to show.
    const QString error = PrintPlainText(text.split(u'\n'), printerName_, title, printFile_, layout);
    DisplayMessage(QString(), false);
    if (!error.isEmpty())
        showError(error);
}

void TFormImportOrders::printContents() { print(MemoFile->toPlainText(), QStringLiteral("Print File Contents")); }

void TFormImportOrders::printResults() { print(MemoResults->toPlainText(), QStringLiteral("Print Results")); }

void TFormImportOrders::copyContents()
{
    QApplication::clipboard()->setText(MemoFile->toPlainText());
    // The whole text goes to the clipboard whatever is selected, and the selection is then
    // cleared.
    QTextCursor c = MemoFile->textCursor();
    c.clearSelection();
    MemoFile->setTextCursor(c);
}

void TFormImportOrders::copyResults()
{
    QApplication::clipboard()->setText(MemoResults->toPlainText());
    QTextCursor c = MemoResults->textCursor();
    c.clearSelection();
    MemoResults->setTextCursor(c);
}

} // namespace hv::import
