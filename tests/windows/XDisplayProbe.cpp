// A helper of the tests that drive the real programs on a virtual X display with real key presses.
// "grab FILE" saves a picture of the whole screen as a PNG file. "repeats" shows a window, says
// "ready", and at each release of Return says how many presses of Return came so far and how many
// of them were the display's repeats of the held key ("presses 21 repeats 20"): a press flagged as
// a repeat, or one stamped with the very moment of the key's release before it (the display repeats
// a held key as a release and a press of one moment, and the flag is set only when both had come
// in when the release was read).
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <cstdio>

namespace {

class KeyCounter final : public QRasterWindow {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Return)
            return;
        ++presses_;
        repeats_ += e->isAutoRepeat() || (released_ && e->timestamp() == released_) ? 1 : 0;
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Return)
            return;
        released_ = e->timestamp();
        std::printf("presses %d repeats %d\n", presses_, repeats_);
        std::fflush(stdout);
    }
    void exposeEvent(QExposeEvent* e) override
    {
        QRasterWindow::exposeEvent(e);
        if (isExposed() && !ready_) {
            ready_ = true;
            requestActivate();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }

private:
    int presses_ = 0;
    int repeats_ = 0;
    quint64 released_ = 0;
    bool ready_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "grab" && argc == 3)
        return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    if (mode != "repeats")
        return 2;
    KeyCounter window;
    window.setTitle(QStringLiteral("Key probe"));
    window.resize(300, 200);
    window.show();
    return app.exec();
}
