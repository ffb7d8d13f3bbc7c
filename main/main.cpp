#include "TFormLading.h"
#include "WindowMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    QApplication::setApplicationName(QStringLiteral("Halvern"));
    QApplication::setApplicationDisplayName(QStringLiteral("Halvern (tm)"));
    hv::mainprog::TFormLading window;
    window.showMaximized();
    return app.exec();
}
