#pragma once
// Help: HTML topic pages "<topic number>.html" in the program's help folder, shown in a help
// window with a contents page (index.html). Tests switch on recording, which keeps the topics
// asked for instead of showing a window.
#include <QList>
#include <QPointer>
#include <QString>

#include "HelpWindow.h"

class QWidget;

namespace hv::help {



class HelpService {
public:
    // The one service of the process (shared by the program and the module libraries).
    static HelpService& instance();

    // The folder of the topic pages: the program folder's "help" subfolder. Until it is set,
    // the "help" folder beside the running program.
    void setHelpFolder(const QString& folder);
    QString helpFolder() const;

    // The page of a topic, or the empty text when nothing is at its name in the folder (something
    // that is no plain file is answered: the window refuses it, naming it).
    QString topicFile(int topic) const;
    QString contentsFile() const;

    // Opens the help window on the topic (a page saying so when the topic has no page). Every
    // topic asked for is kept in openedTopics(); with recording on no window is shown.
    void showTopic(int topic, QWidget* parent = nullptr);
    void showContents(QWidget* parent = nullptr);

    void setRecording(bool on) { recording_ = on; }
    bool isRecording() const { return recording_; }
    QList<int> openedTopics() const { return opened_; }
    void clearOpenedTopics() { opened_.clear(); }

    // The help window, once one was shown.
    HelpWindow* window() const { return window_; }

    // The page shown for a topic without a page of its own.
    QString missingTopicHtml(int topic) const;

private:
    HelpService() = default;
    HelpWindow* ensureWindow(QWidget* parent);

    QString folder_;
    bool recording_ = false;
    QList<int> opened_;
    QPointer<HelpWindow> window_;
};

// Shorthand for HelpService::instance().showTopic(topic, parent).
void showHelpTopic(int topic, QWidget* parent = nullptr);

// Switches recording on for its lifetime and answers the topics asked for meanwhile.
class TopicRecorder {
public:
    TopicRecorder();
    ~TopicRecorder();
    TopicRecorder(const TopicRecorder&) = delete;
    TopicRecorder& operator=(const TopicRecorder&) = delete;
    QList<int> topics() const;
    bool opened(int topic) const { return topics().contains(topic); }

private:
    bool previous_;
    qsizetype start_;
};

} // namespace hv::help
