/*
 * Builds the initialization window: a warning text, a three-row grid of step captions and status
 * labels indexed by InitStep, a centred start button and a password panel. The window is the
 * InitObserver handed to the Initializer it owns, so during a run the Initializer calls
 * stepStarted, status and stepDone, which turn a row purple, set its status text, then turn it
 * green. The panel's two buttons write or remove the settings file's password through
 * UpdateSettingsPassword, whose success message invites the user to proceed with initialization.
 * The outcome of the last run is kept for lastOutcome.
 */
#include "TFormInit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace hv::setup {

namespace {

// Colour of the row whose step is running; kGreen marks a finished step. colour() puts either into
// a "color:" style sheet.
const char* const kPurple = "#800080";
const char* const kGreen = "#008000";

// InitStep values index steps_ and statuses_ directly, so every step passed to the observer
// methods must convert to 0, 1 or 2, the rows built by the constructor.
int index(InitStep step) { return static_cast<int>(step); }

} // namespace

// init_ receives both folders; programFolder_ is kept separately for the password actions, which
// search for the settings file from it.
TFormInit::TFormInit(const QString& programFolder, const QString& dataFolder, QWidget* parent)
    : QWidget(parent), programFolder_(programFolder), init_(programFolder, dataFolder)
{
    setObjectName(QStringLiteral("TFormInit"));
    setWindowTitle(QStringLiteral("Halvern Initialize Database"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 14);
    v->setSpacing(10);
    v->addWidget(makeText(QStringLiteral("This program will completely initialize the Halvern database."), this));
    // Each of the two warnings is shown bold, at 1.4 times the label's point size, in dark red.
    for (const char* warning : {"IF THERE IS AN EXISTING HALVERN DATABASE, IT WILL BE DESTROYED!",
                                "DO NOT USE THIS ON NETWORK VERSIONS OF HALVERN!!"}) {
        QLabel* l = makeText(QString::fromLatin1(warning), this);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.4);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #c00000;"));
        v->addWidget(l);
    }
    v->addWidget(makeText(QStringLiteral("This program is only run when initially installing the Halvern."), this));

    auto* table = new QFrame(this);
    table->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(30);
    grid->addWidget(makeHeading(QStringLiteral("Step"), table), 0, 0);
    grid->addWidget(makeHeading(QStringLiteral("Progress"), table), 0, 1);
    // Row i takes the object names at stepNames[i] and the caption StepCaption(InitStep i), so
    // this table's order must match the enum's order.
    const char* const stepNames[3][2] = {{"LblCreateDB", "LblCreateDBStatus"},
                                         {"LblCreateFiles", "LblCreateFilesStatus"},
                                         {"LblLoadFiles", "LblLoadFilesStatus"}};
    for (int i = 0; i < 3; ++i) {
        steps_[i] = new QLabel(StepCaption(static_cast<InitStep>(i)), table);
        steps_[i]->setObjectName(QString::fromLatin1(stepNames[i][0]));
        statuses_[i] = new QLabel(QStringLiteral("Not Started"), table);
        statuses_[i]->setObjectName(QString::fromLatin1(stepNames[i][1]));
        // The status column is at least as wide as the first status the Database step shows,
        // "Locating HalvernConnect.ini", plus 40 pixels.
        statuses_[i]->setMinimumWidth(statuses_[i]->fontMetrics().horizontalAdvance(QStringLiteral("Locating HalvernConnect.ini")) + 40);
        grid->addWidget(steps_[i], i + 1, 0);
        grid->addWidget(statuses_[i], i + 1, 1);
    }
    grid->setColumnStretch(1, 1);
    v->addWidget(table);

    auto* buttonRow = new QHBoxLayout();
    btnInitialize_ = makeButton(QStringLiteral("Proceed with Initialization"), QStringLiteral("BtnInitialize"), {}, this);
    buttonRow->addStretch();
    buttonRow->addWidget(btnInitialize_);
    buttonRow->addStretch();
    v->addLayout(buttonRow);

    pnlPswd_ = new PasswordPanel(QStringLiteral("WARNING! Before proceeding ..."), this);
    v->addWidget(pnlPswd_);
    auto* copyright = new QLabel(QString::fromLatin1(kCopyright), this);
    copyright->setObjectName(QStringLiteral("LblCopyright"));
    v->addWidget(copyright);

    connect(btnInitialize_, &QPushButton::clicked, this, &TFormInit::BtnInitializeClick);
    connect(pnlPswd_->updateButton(), &QPushButton::clicked, this, &TFormInit::BtnUpdateINIClick);
    connect(pnlPswd_->removeButton(), &QPushButton::clicked, this, &TFormInit::BtnRemovePswdClick);

    // Fixed size, centred on the screen.
    setFixedWidth(620);
    // The height comes from sizeHint, so every widget must already be in the layout when this
    // runs.
    setFixedHeight(sizeHint().height());
    // With no primary screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* TFormInit::stepLabel(InitStep step) const { return steps_[index(step)]; }
QLabel* TFormInit::statusLabel(InitStep step) const { return statuses_[index(step)]; }

void TFormInit::colour(InitStep step, const QString& colour)
{
    // For example, kPurple gives "color: #800080;", applied to both the caption and the status
    // label of the row.
    const QString sheet = QStringLiteral("color: %1;").arg(colour);
    steps_[index(step)]->setStyleSheet(sheet);
    statuses_[index(step)]->setStyleSheet(sheet);
}

void TFormInit::stepStarted(InitStep step)
{
    colour(step, QString::fromLatin1(kPurple));
    // The run executes synchronously inside BtnInitializeClick, so each update to the labels is
    // followed by keepPainting.
    keepPainting();
}

void TFormInit::status(InitStep step, const QString& text)
{
    statuses_[index(step)]->setText(text);
    keepPainting();
}

void TFormInit::stepDone(InitStep step)
{
    colour(step, QString::fromLatin1(kGreen));
    keepPainting();
}

void TFormInit::BtnInitializeClick()
{
    // The guard takes the three buttons and lives until the run returns.
    BusyGuard busy({btnInitialize_, pnlPswd_->updateButton(), pnlPswd_->removeButton()});
    // Every row goes back to the default colour and "Not Started", so a second run does not show
    // the colours of the first.
    for (int i = 0; i < 3; ++i) {
        steps_[i]->setStyleSheet({});
        statuses_[i]->setStyleSheet({});
        statuses_[i]->setText(QStringLiteral("Not Started"));
    }
    // Recreate drops an existing database; on a later failure abandonBuild leaves what was built
    // in place.
    lastOutcome_ = init_.run(InitMode::Recreate, this);
}

void TFormInit::BtnUpdateINIClick()
{
    const auto r = UpdateSettingsPassword(programFolder_, PasswordAction::Update, pnlPswd_->password()->text(),
                                          pnlPswd_->retype()->text(),
                                          QStringLiteral("The HalvernConnect.ini file has been successfully updated. You "
                                                         "may proceed with the initialization."));
    // Focus goes to the field to correct: the retype field when only it is empty, the password
    // field for an empty, mismatched, too long or non-single-byte password; Written and NotFound
    // leave focus where it is.
    if (r == PasswordResult::EmptyRetype)
        pnlPswd_->retype()->setFocus();
    else if (r == PasswordResult::EmptyPassword || r == PasswordResult::Mismatch || r == PasswordResult::NotSingleByte
             || r == PasswordResult::TooLong)
        pnlPswd_->password()->setFocus();
}

void TFormInit::BtnRemovePswdClick()
{
    // Remove ignores both password texts; the result and messages come from
    // UpdateSettingsPassword.
    UpdateSettingsPassword(programFolder_, PasswordAction::Remove, {}, {},
                           QStringLiteral("The HalvernConnect.ini file has been successfully updated. You may proceed "
                                          "with the initialization."));
}

} // namespace hv::setup
