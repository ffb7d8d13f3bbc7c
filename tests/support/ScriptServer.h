#pragma once
// A test server that a script runs on loopback (the SMTP and FTP servers of the tests): it gets
// a private folder, writes the port it listens on into <folder>/port once it accepts connections,
// and ends at the end of its input. Output goes to files, so that a chatty server never blocks on
// a full pipe.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace hvtest {

class ScriptServerProcess {
public:
    ScriptServerProcess() = default;
    ScriptServerProcess(const ScriptServerProcess&) = delete;
    ScriptServerProcess& operator=(const ScriptServerProcess&) = delete;
    ~ScriptServerProcess()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();   // the server ends at the end of its input
        if (!process_.waitForFinished(5000)) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    int port() const { return port_; }

protected:
    // Runs `program args` and waits up to 20 s for the port file; `what` names the server in errors
    // ("SMTP", "FTP").
    void start(const QString& what, const QString& program, const QStringList& args)
    {
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.out")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.err")));
        process_.start(program, args);
        if (!process_.waitForStarted(10000)) {
            error_ = QStringLiteral("cannot start the test %1 server: ").arg(what) + process_.errorString();
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QFile f(dir_.filePath(QStringLiteral("port")));
            if (f.open(QIODevice::ReadOnly)) {
                port_ = f.readAll().trimmed().toInt();
                if (port_ > 0)
                    return;
            }
            if (process_.state() == QProcess::NotRunning || process_.waitForFinished(50)) {
                error_ = QStringLiteral("the test %1 server ended: ").arg(what) + QString::fromUtf8(readFile(QStringLiteral("server.err")));
                return;
            }
        }
        error_ = QStringLiteral("the test %1 server wrote no port within 20 s").arg(what);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace hvtest
