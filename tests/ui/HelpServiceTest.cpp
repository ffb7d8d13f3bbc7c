// Help: topics asked for are recorded, pages are found in the help folder, the window shows a
// topic or says plainly that it has none, and the installed pages link to each other.
#include "HelpService.h"
#include "HelpWindow.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace hv::help;

namespace {

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after a
// failed open.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString installedFolder()
{
    return QDir(hvtest::programDir()).filePath("help");
}

class HelpTest : public ::testing::Test {
protected:
    // HelpService is one shared instance, so each test deletes its window and stops recording.
    // That way the next test starts with no window.
    void TearDown() override
    {
        if (auto* w = HelpService::instance().window())
            delete w;
        HelpService::instance().setRecording(false);
    }
};

TEST_F(HelpTest, RecorderKeepsTopicsWithoutShowingAWindow)
{
    HelpService::instance().setHelpFolder(installedFolder());
    // While the recorder lives, topics are recorded in order, whether asked through showHelpTopic
    // or showTopic, and no window opens.
    TopicRecorder recorder;
    showHelpTopic(40);
    HelpService::instance().showTopic(150, nullptr);
    EXPECT_TRUE(recorder.opened(40));
    EXPECT_EQ(recorder.topics(), QList<int>({40, 150}));
    EXPECT_EQ(HelpService::instance().window(), nullptr);
}

TEST_F(HelpTest, FindsTopicPagesInTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("40.html"), "<html><body>Getting Started</body></html>");
    writeFile(dir.filePath("index.html"), "<html><body>Contents</body></html>");
    HelpService& help = HelpService::instance();
    help.setHelpFolder(dir.path());
    EXPECT_EQ(help.helpFolder(), dir.path());
    EXPECT_EQ(help.topicFile(40), dir.filePath("40.html"));
    // No page was written for 41, so topicFile gives an empty string.
    EXPECT_EQ(help.topicFile(41), QString());
    EXPECT_EQ(help.contentsFile(), dir.filePath("index.html"));
}

TEST_F(HelpTest, WindowShowsTheTopicPage)
{
    HelpService& help = HelpService::instance();
    help.setHelpFolder(installedFolder());
    QWidget owner;
    // The window is made a child of the widget that asked for help.
    help.showTopic(100, &owner);
    HelpWindow* w = help.window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_EQ(QFileInfo(w->browser()->source().toLocalFile()).fileName(), "100.html");
    EXPECT_EQ(w->browser()->documentTitle(), "The Bill of Lading");
    EXPECT_TRUE(w->browser()->toPlainText().contains("Carrier Info."));

    // The same window moves on to the next topic; Contents leads to the index.
    help.showTopic(40, &owner);
    EXPECT_EQ(help.window(), w);
    EXPECT_EQ(w->windowTitle(), "Halvern Help - Getting Started");
    // Contents goes to the index, and Back returns to the topic shown before it.
    w->findChild<QPushButton*>("BtnHelpContents")->click();
    EXPECT_EQ(QFileInfo(w->browser()->source().toLocalFile()).fileName(), "index.html");
    w->findChild<QPushButton*>("BtnHelpBack")->click();
    EXPECT_EQ(QFileInfo(w->browser()->source().toLocalFile()).fileName(), "40.html");
}

TEST_F(HelpTest, TopicAskedWhileTheHelpWindowIsActiveReusesIt)
{
    HelpService& help = HelpService::instance();
    help.setHelpFolder(installedFolder());
    help.showTopic(40);
    HelpWindow* w = help.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    help.showTopic(150);   // e.g. F1 pressed in the help window
    ASSERT_EQ(help.window(), w);
    // When help is asked while the help window itself is active, the window is not made its own
    // parent.
    EXPECT_NE(w->parentWidget(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QFileInfo(w->browser()->source().toLocalFile()).fileName(), "150.html");
}

TEST_F(HelpTest, MissingTopicSaysSo)
{
    HelpService& help = HelpService::instance();
    help.setHelpFolder(installedFolder());
    // A missing topic still opens the window with a message, and it is still recorded as opened.
    help.showTopic(999);
    ASSERT_NE(help.window(), nullptr);
    const QString text = help.window()->browser()->toPlainText();
    EXPECT_TRUE(text.contains("There is no help page for topic 999.")) << text.toStdString();
    EXPECT_TRUE(text.contains("help contents"));
    EXPECT_EQ(help.openedTopics().last(), 999);

    // No pages at all: the message names the folder.
    QTemporaryDir empty;
    help.setHelpFolder(empty.path());
    help.showTopic(40);
    const QString none = help.window()->browser()->toPlainText();
    EXPECT_TRUE(none.contains("The help pages were not found in the folder")) << none.toStdString();
    // The folder is named with the platform's native separators.
    EXPECT_TRUE(none.contains(QDir::toNativeSeparators(empty.path())));
}

TEST_F(HelpTest, InstalledPagesExistAndTheirLinksResolve)
{
    const QDir folder(installedFolder());
    const struct {
        const char* file;
        const char* title;
    } pages[] = {
        {"index.html", "Contents"},
        {"40.html", "Getting Started"},
        {"100.html", "The Bill of Lading"},
        {"150.html", "The Bill List"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        QFile f(folder.filePath(page.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>%1</title>").arg(page.title)));
        // Only 40.html must contain the name checked here.
        EXPECT_TRUE(html.contains("Halvern") || QString(page.file) != "40.html");
        // Every local link and the style sheet lie in the folder.
        static const QRegularExpression link(R"re((?:href|src)="([^"#:]+)")re");
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(target))) << target.toStdString();
        }
    }
    QFile index(folder.filePath("index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    // The index must link to each topic page.
    for (const char* topic : {"40.html", "100.html", "150.html"})
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\"").arg(topic))) << topic;
}

} // namespace
