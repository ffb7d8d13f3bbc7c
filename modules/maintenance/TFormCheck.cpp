/*
 * Runs the check-for-updates screen. The constructor lays out instructions, a check button and a
 * version panel that stays hidden until a check returns a version. SBCheckClick reads the update
 * settings and runs CheckForUpdates on a worker thread while a local event loop keeps the window
 * painting. It then shows an error, a no-updates message, or the version and date. FormActivate
 * and each new check clear and hide the panel first, and clicking the website label opens the
 * update page.
 */
#include "TFormCheck.h"

#include "Messages.h"
#include "TextRoutines.h"
#include "UpdateCheck.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace hv::maint {

namespace {

// A label that answers a click, as a link does.
class LinkLabel : public QLabel {
public:
    // Plain text keeps the label from reading its string as markup. The blue underline and
    // pointing cursor only make it look like a link.
    LinkLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), onClick_(std::move(onClick))
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click fires only for a left-button release inside the label, so pressing and then
        // dragging off it cancels the click. The base handler still runs afterwards.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

QLabel* text(QWidget* parent, const QString& t, bool wrap = true)
{
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

QLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);   // the file's text is shown as it is, never as markup
    // This keeps room for at least thirty average characters, whatever the value's length.
    l->setMinimumWidth(l->fontMetrics().averageCharWidth() * 30);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFormCheck::TFormCheck(db::Connection&, db::Connection&, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Check For Updates"), 170, 0, parent), rec_(rec)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(text(body(), QStringLiteral("This will search the Internet for an updated version of the Halvern (tm).")));
    layout->addWidget(text(body(), QStringLiteral(
        "To use this, you must be connected to the Internet BEFORE pressing the \"Check For Updates\" button.")));
    layout->addWidget(text(body(), QStringLiteral(
        "If this computer has no Internet access, check for updates from a computer that has, at %1, "
        "or ask Vestrel, Inc. support to send you the newest version.").arg(UpdatePage())));
    layout->addWidget(text(body(), QStringLiteral("If you are connected to the Internet ...")));

    SBCheck = new QPushButton(QStringLiteral("Check For Updates"), body());
    SBCheck->setObjectName(QStringLiteral("SBCheck"));
    SBCheck->setToolTip(QStringLiteral("Press this to check for product updates"));
    SBCheck->setStatusTip(SBCheck->toolTip());
    connect(SBCheck, &QPushButton::clicked, this, &TFormCheck::SBCheckClick);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(SBCheck);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    PnlVersion = new QFrame(body());
    PnlVersion->setObjectName(QStringLiteral("PnlVersion"));
    PnlVersion->setFrameShape(QFrame::StyledPanel);
    PnlVersion->setToolTip(QStringLiteral("Current version"));
    PnlVersion->setStatusTip(PnlVersion->toolTip());
    auto* g = new QGridLayout(PnlVersion);
    g->setContentsMargins(16, 12, 16, 12);
    g->setHorizontalSpacing(10);
    auto* heading = text(PnlVersion, QStringLiteral("Current Version Information"), false);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    g->addWidget(heading, 0, 0, 1, 2);
    LblVersion = valueLabel(PnlVersion, QStringLiteral("LblVersion"));
    LblVDate = valueLabel(PnlVersion, QStringLiteral("LblVDate"));
    g->addWidget(text(PnlVersion, QStringLiteral("Version "), false), 1, 0);
    g->addWidget(LblVersion, 1, 1);
    g->addWidget(text(PnlVersion, QStringLiteral("Date"), false), 2, 0);
    g->addWidget(LblVDate, 2, 1);
    g->addWidget(text(PnlVersion, QStringLiteral("Updates are available from "), false), 3, 0);
    LblWebsite = new LinkLabel(UpdateWebSite(), [this] { LblWebsiteClick(); }, PnlVersion);
    LblWebsite->setObjectName(QStringLiteral("LblWebsite"));
    g->addWidget(LblWebsite, 3, 1);
    g->addWidget(text(PnlVersion, QStringLiteral("Please close the Halvern program before applying any update."), false),
                 4, 0, 1, 2);
    g->setColumnStretch(2, 1);
    auto* panelRow = new QHBoxLayout;
    panelRow->addWidget(PnlVersion);
    panelRow->addStretch();
    layout->addLayout(panelRow);
    layout->addStretch();
    // The panel stays hidden until a check returns a version.
    PnlVersion->hide();
}

void TFormCheck::FormActivate()
{
    // The busy message is shown around clearPanel and then cleared by passing empty text and
    // false.
    DisplayMessage(QStringLiteral("Opening Files ..."), true);
    clearPanel();
    DisplayMessage(QString(), false);
}

void TFormCheck::clearPanel()
{
    LblVersion->clear();
    LblVDate->clear();
    PnlVersion->hide();
}

void TFormCheck::SBCheckClick()
{
    clearPanel();
    // The button is disabled and the wait cursor is set for the whole check. Both are undone
    // before any result is shown, on every path, including the failures below.
    SBCheck->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ResultOf<UpdateInfo> answer;
    // Without settings no thread is started, and the settings failure's message and detail become
    // the answer.
    const ResultOf<UpdateSettings> settings = ReadUpdateSettings(rec_.SettingsFolder);
    if (settings) {
        // The check runs on a thread of its own while the window keeps painting; clicks, keys and
        // the close box wait until it has ended (within its timeout).
        QEventLoop wait;
        // The lambda writes answer by reference. answer is read only after worker->wait() returns,
        // so the worker's write has finished by then.
        std::unique_ptr<QThread> worker(QThread::create([&answer, s = settings.value] { answer = CheckForUpdates(s); }));
        connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
        worker->start();
        // ExcludeUserInputEvents holds back input while paints and timers keep running, and the
        // thread's finished signal quits the loop.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        // wait() joins the thread before the unique_ptr deletes it, because a QThread must not be
        // destroyed while it is still running.
        worker->wait();
    } else {
        answer = ResultOf<UpdateInfo>::failure(settings.message, settings.detail);
    }
    QApplication::restoreOverrideCursor();
    SBCheck->setEnabled(true);
    if (!answer) {
        showError(answer.message);
        return;
    }
    // A successful answer with an empty version means no newer version was found.
    if (answer.value.version.isEmpty()) {
        showInfo(NoUpdatesText());
        return;
    }
    LblVersion->setText(answer.value.version);
    LblVDate->setText(answer.value.date);
    PnlVersion->show();
}

void TFormCheck::LblWebsiteClick()
{
    // Opens UpdatePage() rather than the UpdateWebSite() text shown on the label, passing the
    // program folder.
    LaunchProgram(this, UpdatePage(), {}, rec_.ProgramFolder, 3);
}

} // namespace hv::maint
