#include "HelpWindow.h"
#include "FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace hv::help {

namespace {

// The most of a help page, its style sheet or a picture that is read: help files hold some
// kilobytes.
constexpr qint64 kHelpFileCap = 16 << 20;

// The pages, their style sheet and their pictures lie in the help folder, which the program
// folder names: each is read through the reader of files a folder names, so a FIFO or a device
// put there is refused (a page says so, naming the file), never waited for or read without end.
class HelpBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == u"qrc")
            return QTextBrowser::loadResource(type, name);
        const QString file = fileOf(name);
        if (file.isEmpty())
            return {};
        bool missing = false;
        const auto bytes = ReadFileBytes(file, kHelpFileCap, &missing);
        if (bytes.ok)
            return bytes.value;
        if (missing || type != QTextDocument::HtmlResource)
            return {};   // as for any file that is not there: no page, no picture
        return QStringLiteral("<html><head><title>Help page not shown</title></head><body><h1>Help page not shown</h1>"
                              "<p>%1</p></body></html>")
            .arg(bytes.message.toHtmlEscaped());
    }

private:
    // The file a link names, as the text browser finds it: relative to the page shown, else in
    // the search folders.
    QString fileOf(const QUrl& name) const
    {
        QUrl url = name;
        if (url.isRelative() && !source().isRelative())
            url = source().resolved(url);
        const QString file = url.scheme().isEmpty() ? url.path() : url.toLocalFile();
        if (file.isEmpty() || QFileInfo(file).isAbsolute())
            return file;
        for (const QString& folder : searchPaths()) {
            const QString candidate = QDir(folder).filePath(file);
            if (QFileInfo::exists(candidate))
                return candidate;
        }
        return file;
    }
};

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Halvern Help"));

    browser_ = new HelpBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);

    auto* contents = new QPushButton(tr("&Contents"), this);
    contents->setObjectName(QStringLiteral("BtnHelpContents"));
    auto* back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("BtnHelpBack"));
    back->setEnabled(false);
    auto* forward = new QPushButton(tr("&Forward"), this);
    forward->setObjectName(QStringLiteral("BtnHelpForward"));
    forward->setEnabled(false);
    auto* close = new QPushButton(tr("C&lose"), this);
    close->setObjectName(QStringLiteral("BtnHelpClose"));

    connect(contents, &QPushButton::clicked, this, [this] {
        if (!contents_.isEmpty())
            browser_->setSource(QUrl::fromLocalFile(contents_));
    });
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Halvern Help") : tr("Halvern Help - %1").arg(title));
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addStretch(1);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(browser_, 1);
    resize(760, 600);
}

void HelpWindow::showFile(const QString& file)
{
    browser_->setSource(QUrl::fromLocalFile(file));
}

void HelpWindow::showHtml(const QString& html, const QString& folder)
{
    browser_->setSearchPaths({folder});
    browser_->setHtml(html);
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Halvern Help") : tr("Halvern Help - %1").arg(title));
}

} // namespace hv::help
