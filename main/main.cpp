#include "TFormLading.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvern"));
    QApplication::setApplicationDisplayName(QStringLiteral("Halvern (tm)"));
    hv::mainprog::TFormLading window;
    window.showMaximized();
    return app.exec();
}
