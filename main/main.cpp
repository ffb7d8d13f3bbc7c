#include "TFormLading.h"
#include "WindowMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    // Only the name: a display name would be added by the platform to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Halvern"));
    hv::mainprog::TFormLading window;
    window.showMaximized();
    return app.exec();
}
