// HalvernBackup: backs up chosen tables into one password-protected zip archive and restores
// tables from such an archive.
#include "TFormBackup.h"
#include "WindowMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    QApplication::setApplicationName(QStringLiteral("HalvernBackup"));
    hv::backup::TFormBackup window(QCoreApplication::applicationDirPath());
    window.showMaximized();
    return app.exec();
}
