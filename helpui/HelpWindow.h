#pragma once
// The help window: the topic pages in a text browser, with Contents, Back and Forward. Pages,
// style sheets and pictures are read through hv::ReadFileBytes: a name in the help folder that
// stands for no plain file (a FIFO, a device, a folder) shows a page that names it and says why.
#include <QWidget>

class QTextBrowser;

namespace hv::help {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showFile(const QString& file);
    // Shows a page made here (e.g. for a missing topic); relative links resolve in `folder`.
    void showHtml(const QString& html, const QString& folder);
    QTextBrowser* browser() const { return browser_; }
    void setContentsFile(const QString& file) { contents_ = file; }

private:
    QTextBrowser* browser_ = nullptr;
    QString contents_;
};

} // namespace hv::help
