/*
 * Runs the process-wide help: it finds topic pages by number in the help folder, keeps one help
 * window alive across calls and hands it to whichever window asked, and records the topics asked
 * for. showTopic and showContents both go through ensureWindow, which also passes the current
 * contents page to the window. When a page file is not found, both show a generated page instead.
 * TopicRecorder saves the recording flag and the length of the opened list when it is made, so
 * topics() answers only what was asked during its life; its destructor restores the earlier flag,
 * so recorders can nest.
 */
#include "HelpService.h"

#include "HelpWindow.h"
#include "FileBytes.h"

#include <QApplication>
#include <QDir>

namespace hv::help {

HelpService& HelpService::instance()
{
    // Built on first use; the private constructor leaves this as the only instance.
    static HelpService service;
    return service;
}

void HelpService::setHelpFolder(const QString& folder)
{
    folder_ = folder;
}

QString HelpService::helpFolder() const
{
    // An empty folder_ means none was set.
    if (!folder_.isEmpty())
        return folder_;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

namespace {

// The page when anything is at its name: the window reads it through the reader of files a
// folder names, and says so, naming it, when it is no plain file.
QString pageThere(const QString& file)
{
    return OpenNamedFile(file, FileUse::Look).value.missing ? QString() : file;
}

} // namespace

QString HelpService::topicFile(int topic) const
{
    return pageThere(QDir(helpFolder()).filePath(QString::number(topic) + QStringLiteral(".html")));
}

QString HelpService::contentsFile() const
{
    return pageThere(QDir(helpFolder()).filePath(QStringLiteral("index.html")));
}

QString HelpService::missingTopicHtml(int topic) const
{
    QString html = QStringLiteral("<html><head><title>Help topic not found</title>"
                                  "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body>"
                                  "<h1>Help topic not found</h1>");
    // With no index.html, the whole folder is taken as missing, and the page says so instead of
    // naming the topic.
    if (contentsFile().isEmpty()) {
        html += QStringLiteral("<p>The help pages were not found in the folder <b>%1</b>.</p>"
                               "<p>Please make sure that the program was installed completely.</p>")
                    .arg(QDir::toNativeSeparators(helpFolder()).toHtmlEscaped());
    } else {
        html += QStringLiteral("<p>There is no help page for topic %1.</p>"
                               "<p>See the <a href=\"index.html\">help contents</a> for the topics there are.</p>")
                    .arg(topic);
    }
    html += QStringLiteral("</body></html>");
    return html;
}

HelpWindow* HelpService::ensureWindow(QWidget* parent)
{
    // The window belongs to the window that asked for it, so a modal dialog's help can be used
    // while the dialog is open.
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    if (window_ && owner == window_)
        owner = window_->parentWidget();   // asked from the help window itself
    // window_ is a QPointer, and HelpWindow deletes itself on close, so after a close it reads
    // null and a fresh window is made.
    if (!window_) {
        window_ = new HelpWindow(owner);
    } else if (window_->parentWidget() != owner) {
        // setParent replaces the widget's flags; or-ing in Qt::Window keeps the help a top-level
        // window instead of turning it into a child inside the new owner.
        window_->setParent(owner, window_->windowFlags() | Qt::Window);
    }
    // Set on every show, so a help folder changed since the last show takes effect.
    window_->setContentsFile(contentsFile());
    return window_;
}

void HelpService::showTopic(int topic, QWidget* parent)
{
    // Recorded before the recording check, so the topic is listed whether or not a window appears;
    // showContents adds nothing to the list.
    opened_ << topic;
    if (recording_)
        return;
    HelpWindow* w = ensureWindow(parent);
    const QString file = topicFile(topic);
    if (!file.isEmpty())
        w->showFile(file);
    else
        w->showHtml(missingTopicHtml(topic), helpFolder());
    w->show();
    w->raise();
    w->activateWindow();
}

void HelpService::showContents(QWidget* parent)
{
    if (recording_)
        return;
    HelpWindow* w = ensureWindow(parent);
    const QString file = contentsFile();
    if (!file.isEmpty())
        w->showFile(file);
    else
        w->showHtml(missingTopicHtml(0), helpFolder());
    w->show();
    w->raise();
    w->activateWindow();
}

void showHelpTopic(int topic, QWidget* parent)
{
    HelpService::instance().showTopic(topic, parent);
}

TopicRecorder::TopicRecorder()
    : previous_(HelpService::instance().isRecording()), start_(HelpService::instance().openedTopics().size())
{
    HelpService::instance().setRecording(true);
}

TopicRecorder::~TopicRecorder()
{
    // Restores the flag as it was before this recorder, not simply off, so an outer recorder keeps
    // recording.
    HelpService::instance().setRecording(previous_);
}

QList<int> TopicRecorder::topics() const
{
    return HelpService::instance().openedTopics().mid(start_);
}

} // namespace hv::help
