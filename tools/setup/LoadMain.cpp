// HalvernLoadFiles: loads the minimum-data files beside the program into existing tables.
#include "TFormLoad.h"
#include "WindowMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    QApplication::setApplicationName(QStringLiteral("HalvernLoadFiles"));
    hv::setup::TFormLoad window(QCoreApplication::applicationDirPath());
    window.showMaximized();
    return app.exec();
}
