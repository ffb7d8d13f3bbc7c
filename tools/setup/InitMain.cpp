// HalvernInitialize: sets up a new installation in one run (database, tables, minimum data).
//
//   HalvernInitialize                the window: an existing database is dropped and made again
//   HalvernInitialize --unattended   no window: creates the database named in the settings file
//                                    only when it is missing, prints the progress and messages,
//                                    and exits with 0 (done, or the database already exists) or
//                                    1 (failed). An existing database is never touched; one
//                                    without the minimum data is reported (exit code 1).
//
// The tests stop an unattended run at a given moment: with HV_INITIALIZE_PAUSE_AT set to a
// progress line ("Create Files: Step Complete"), the program prints "Paused." after that line
// and waits until it is killed.
#include "SetupCore.h"
#include "TFormInit.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

class TerminalProgress final : public hv::setup::InitObserver {
public:
    void status(hv::setup::InitStep step, const QString& text) override
    {
        const QString line = hv::setup::StepCaption(step) + QStringLiteral(": ") + text;
        QTextStream(stdout) << line << Qt::endl;
        if (line == pauseAt_) {
            QTextStream(stdout) << "Paused." << Qt::endl;
            for (;;)
                QThread::sleep(60);
        }
    }

private:
    const QString pauseAt_ = qEnvironmentVariable("HV_INITIALIZE_PAUSE_AT");
};

int unattended(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    hv::setup::Initializer init(folder, folder);
    TerminalProgress progress;
    switch (init.run(hv::setup::InitMode::CreateMissingOnly, &progress)) {
    case hv::setup::InitOutcome::Done:
        return 0;
    case hv::setup::InitOutcome::AlreadyExists:
        QTextStream(stdout) << "The database \"" << init.record().DatabaseName.str()
                            << "\" already exists; it was left as it is." << Qt::endl;
        return 0;
    case hv::setup::InitOutcome::Failed:
        break;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unattended") == 0)
            return unattended(argc, argv);
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("usage: HalvernInitialize [--unattended]\n"
                       "  --unattended  create the database named in HalvernConnect.ini when it is missing, without a\n"
                       "                window; an existing database is left as it is. Exit code 0: done or already\n"
                       "                there; 1: failed, or the existing database lacks its minimum data.\n",
                       stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    hv::ui::installWindowMessages();   // message boxes and file dialogs as windows
    QApplication::setApplicationName(QStringLiteral("HalvernInitialize"));
    const QString folder = QCoreApplication::applicationDirPath();
    hv::setup::TFormInit window(folder, folder);
    window.show();
    return app.exec();
}
