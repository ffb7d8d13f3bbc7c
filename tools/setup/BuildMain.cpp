// HalvernDatasetBuild: creates the empty tables of a new installation and rebuilds tables.
#include "TFormBuild.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Halvern Dataset Build"));
    hv::setup::TFormBuild window(QCoreApplication::applicationDirPath());
    window.showMaximized();
    return app.exec();
}
