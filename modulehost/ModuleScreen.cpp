/*
 * Builds the frame shared by module windows and handles their first activation and closing. The
 * constructor stacks menu, tool bar, body and message panel. It drops the menu and tool bar for
 * the centred dialog frame but still creates the command actions. showEvent centres non-maximized
 * frames and runs FormActivate once, under a busy message. Exit, Escape and the close box all pass
 * through canClose until it says yes. The exiting_ and inCloseEvent_ flags make closeAttempted
 * report each attempt exactly once.
 */
#include "ModuleScreen.h"

#include "HelpService.h"
#include "StatusPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::modules {

ModuleScreen::ModuleScreen(const QString& caption, int helpTopic, int commands, QWidget* parent, ScreenFrame frame)
    : QDialog(parent), helpTopic_(helpTopic), frame_(frame)
{
    // Menu and tool bar: every frame but the small dialog's.
    const bool full = frame != ScreenFrame::CentredDialog;
    setWindowTitle(caption);
    if (frame == ScreenFrame::Maximized) {
        // Only the maximized frame gets min/max buttons and a size grip.
        setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        setSizeGripEnabled(true);
    } else {
        setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (full) {
        MainMenu1 = new QMenuBar(this);
        MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
        File1 = MainMenu1->addMenu(QStringLiteral("&File"));
        File1->setObjectName(QStringLiteral("File1"));
    }
    // Exit and Help exist for every frame. Without a menu they are added to the dialog itself so
    // their shortcuts still fire.
    auto* exit = new QAction(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(exit, &QAction::triggered, this, &ModuleScreen::Exit1Click);
    auto* help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help1"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &ModuleScreen::Help1Click);
    addAction(help);   // F1 works wherever the focus is
    if (full) {
        File1->addAction(exit);
        MainMenu1->addAction(help);
        layout->setMenuBar(MainMenu1);
        ToolBar1 = new QToolBar(this);
        ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
        ToolBar1->setIconSize(QSize(22, 22));
        ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        addAction(exit);   // Alt+X works without the menu
    }
    // command returns its action even without a tool bar, so SBExit and SBHelp always exist. Save,
    // Add and Delete follow the bits: for example, commands = Save|Delete (5) gives SBSave and
    // SBDelete and leaves SBAdd nullptr.
    SBExit = command(QStringLiteral("SBExit"), QStringLiteral("X"), QStringLiteral("Close and return"), QStyle::SP_DialogCloseButton);
    connect(SBExit, &QAction::triggered, this, &ModuleScreen::Exit1Click);
    if (ToolBar1)
        ToolBar1->addSeparator();
    if (commands & Save) {
        SBSave = command(QStringLiteral("SBSave"), QStringLiteral("Save"), QStringLiteral("Save your edits"), QStyle::SP_DialogSaveButton);
        // Save starts disabled.
        SBSave->setEnabled(false);
    }
    if (commands & Add)
        SBAdd = command(QStringLiteral("SBAdd"), QStringLiteral("Add"), QStringLiteral("Add"), QStyle::SP_FileIcon);
    if (commands & Delete)
        SBDelete = command(QStringLiteral("SBDelete"), QStringLiteral("Delete"), QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    if (commands && ToolBar1)
        ToolBar1->addSeparator();
    SBHelp = command(QStringLiteral("SBHelp"), QStringLiteral("Help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    connect(SBHelp, &QAction::triggered, this, &ModuleScreen::Help1Click);
    if (ToolBar1)
        layout->addWidget(ToolBar1);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("PnlBody"));
    // Stretch factor 1 gives the body all spare height.
    layout->addWidget(body_, 1);

    PnlMessage = new ui::StatusPanel(this);
    PnlMessage->setObjectName(QStringLiteral("PnlMessage"));
    layout->addWidget(PnlMessage);

    // Maximized last, after the layout is complete.
    if (frame == ScreenFrame::Maximized)
        setWindowState(Qt::WindowMaximized);
}

ModuleScreen::~ModuleScreen() = default;

QAction* ModuleScreen::command(const QString& name, const QString& caption, const QString& hint, int icon)
{
    auto* a = new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // Without a tool bar the action is only owned by the dialog and appears nowhere.
    if (!ToolBar1)
        return a;
    ToolBar1->addAction(a);
    // The tool bar's button for the action gets a derived object name and a minimum width of 48.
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
    // exiting_ stops closeEvent from reporting, so this method reports Exit once, whether or not
    // the close question allowed closing.
    exiting_ = true;
    close();
    exiting_ = false;
    closeAttempted(CloseWay::Exit);
}

void ModuleScreen::Help1Click()
{
    help::showHelpTopic(helpTopic_, this);
}

void ModuleScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring happens only on the first show and only for non-maximized frames; the whole frame,
    // title bar included, is centred in the available area.
    if (firstActivation_ && frame_ != ScreenFrame::Maximized) {
        if (const QScreen* s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    if (firstActivation_) {
        // Cleared before FormActivate, so activated() is already true inside it and a later show
        // does not repeat the set-up.
        firstActivation_ = false;
        DisplayMessage(QStringLiteral("Opening Files..."), true);
        FormActivate();
        DisplayMessage(QString(), false);
    }
}

void ModuleScreen::reject()
{
    // Escape and the window's close box come here: the close question first.
    if (closeConfirmed_ || canClose()) {
        closeConfirmed_ = true;
        QDialog::reject();
    }
    // A reject coming from closeEvent does not report here, because closeEvent reports itself.
    if (!inCloseEvent_)
        closeAttempted(CloseWay::CloseBox);   // Escape
}

void ModuleScreen::closeEvent(QCloseEvent* event)
{
    if (closeConfirmed_ || canClose()) {
        closeConfirmed_ = true;
        inCloseEvent_ = true;
        QDialog::closeEvent(event);
        inCloseEvent_ = false;
    } else {
        // Ignoring the event keeps the window open.
        event->ignore();
    }
    if (!exiting_)
        closeAttempted(CloseWay::CloseBox);
}

} // namespace hv::modules
