/*
 * Builds the common frame of a module window: a menu bar with Exit and Help, a toolbar whose Save,
 * Add and Delete buttons come from the `commands` bits, a body panel for the screen's own controls
 * and a status panel at the bottom. The first time it is shown it runs FormActivate behind a busy
 * message. Every way of closing asks canClose once before the window goes, and closeConfirmed_
 * keeps the two close paths from asking twice.
 */
#include "ModuleScreen.h"

#include "HelpService.h"
#include "StatusPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::modules {

ModuleScreen::ModuleScreen(const QString& caption, int helpTopic, int commands, QWidget* parent)
    : QDialog(parent), helpTopic_(helpTopic)
{
    setWindowTitle(caption);
    // Adds minimise, maximise and close boxes to the dialog's title bar.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    QAction* exit = File1->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(exit, &QAction::triggered, this, &ModuleScreen::Exit1Click);
    QAction* help = MainMenu1->addAction(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &ModuleScreen::Help1Click);
    addAction(help);   // F1 works wherever the focus is
    layout->setMenuBar(MainMenu1);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(22, 22));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    SBExit = command(QStringLiteral("SBExit"), QStringLiteral("X"), QStringLiteral("Close and return"), QStyle::SP_DialogCloseButton);
    connect(SBExit, &QAction::triggered, this, &ModuleScreen::Exit1Click);
    ToolBar1->addSeparator();
    // Save starts disabled; Add and Delete start enabled.
    if (commands & Save) {
        SBSave = command(QStringLiteral("SBSave"), QStringLiteral("Save"), QStringLiteral("Save your edits"), QStyle::SP_DialogSaveButton);
        SBSave->setEnabled(false);
    }
    if (commands & Add)
        SBAdd = command(QStringLiteral("SBAdd"), QStringLiteral("Add"), QStringLiteral("Add"), QStyle::SP_FileIcon);
    if (commands & Delete)
        SBDelete = command(QStringLiteral("SBDelete"), QStringLiteral("Delete"), QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    // The second separator appears only when at least one optional command was asked for; the
    // pointers of commands not asked for are not set here.
    if (commands)
        ToolBar1->addSeparator();
    SBHelp = command(QStringLiteral("SBHelp"), QStringLiteral("Help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    connect(SBHelp, &QAction::triggered, this, &ModuleScreen::Help1Click);
    layout->addWidget(ToolBar1);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("PnlBody"));
    // Stretch 1: the body takes the height the bars and the status panel leave over.
    layout->addWidget(body_, 1);

    PnlMessage = new ui::StatusPanel(this);
    PnlMessage->setObjectName(QStringLiteral("PnlMessage"));
    layout->addWidget(PnlMessage);

    setWindowState(Qt::WindowMaximized);
}

ModuleScreen::~ModuleScreen() = default;

QAction* ModuleScreen::command(const QString& name, const QString& caption, const QString& hint, int icon)
{
    // `icon` is a QStyle::StandardPixmap passed as int; the picture comes from the current style.
    auto* a = new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    ToolBar1->addAction(a);
    // The toolbar button for the action gets the action's name plus "Button", so it can be found
    // by name, and a minimum width of 48.
    if (QWidget* w = ToolBar1->widgetForAction(a)) {
        w->setObjectName(name + QStringLiteral("Button"));
        w->setMinimumWidth(48);
    }
    return a;
}

void ModuleScreen::DisplayMessage(const QString& text, bool busy)
{
    PnlMessage->displayMessage(text, busy);
}

void ModuleScreen::Exit1Click()
{
    close();
}

void ModuleScreen::Help1Click()
{
    help::showHelpTopic(helpTopic_, this);
}

void ModuleScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag is cleared before FormActivate runs, so later shows, and a show during it, do not
    // run it again.
    if (firstActivation_) {
        firstActivation_ = false;
        DisplayMessage(QStringLiteral("Opening Files..."), true);
        FormActivate();
        DisplayMessage(QString(), false);
    }
}

void ModuleScreen::reject()
{
    // Escape and the window's close box come here: the close question first.
    if (!closeConfirmed_ && !canClose())
        return;
    // Set so that closeEvent and further reject calls do not ask again.
    closeConfirmed_ = true;
    QDialog::reject();
}

void ModuleScreen::closeEvent(QCloseEvent* event)
{
    // close() comes here; for a visible dialog QDialog::closeEvent goes on to call reject(), which
    // finds closeConfirmed_ set and does not ask a second time.
    if (!closeConfirmed_ && !canClose()) {
        event->ignore();
        return;
    }
    closeConfirmed_ = true;
    QDialog::closeEvent(event);
}

} // namespace hv::modules
