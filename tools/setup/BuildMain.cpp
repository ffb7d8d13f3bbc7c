// HalvernDatasetBuild: creates the empty tables of a new installation and rebuilds tables.
#include "TFormBuild.h"
#include "WindowMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    QApplication::setApplicationName(QStringLiteral("HalvernDatasetBuild"));
    hv::setup::TFormBuild window(QCoreApplication::applicationDirPath());
    window.showMaximized();
    return app.exec();
}
