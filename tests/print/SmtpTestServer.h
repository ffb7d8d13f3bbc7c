#pragma once
// A real SMTP server on loopback for the print tests: tests/mail/smtp_server.py (aiosmtpd), which
// records every connection, command and message and reads the messages with Python's e-mail
// parser (msg-NNN.json, decoded parts in msg-NNN-part-K.bin).
#include "ScriptServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

namespace hvtest {

struct SmtpServerOptions {
    QString user;   // set: the server offers AUTH (also over plain loopback) and accepts this user
    QString password;
    QStringList refuseRecipients;
};

class SmtpTestServer : public hvtest::ScriptServerProcess {
public:
    explicit SmtpTestServer(const SmtpServerOptions& options = {})
    {
        QStringList args{QStringLiteral(HV_SMTP_SERVER_SCRIPT), QStringLiteral("--dir"), dir_.path(),
                         QStringLiteral("--lifetime"), QStringLiteral("300")};
        if (!options.user.isEmpty())
            args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
        for (const QString& r : options.refuseRecipients)
            args << QStringLiteral("--refuse-rcpt") << r;
        start(QStringLiteral("SMTP"), QStringLiteral(HV_PYTHON3), args);
    }


    QStringList events() const
    {
        return QString::fromUtf8(file(QStringLiteral("events.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList eventsStarting(const QString& prefix) const
    {
        return events().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }
    int messageCount() const
    {
        return int(QDir(dir_.path()).entryList({QStringLiteral("msg-*.json")}, QDir::Files).size());
    }
    // Message n (1-based) as the server parsed it.
    QJsonObject message(int n) const
    {
        return QJsonDocument::fromJson(file(QStringLiteral("msg-%1.json").arg(n, 3, 10, QLatin1Char('0')))).object();
    }
    QByteArray partData(const QJsonObject& part) const { return file(part[QStringLiteral("file")].toString()); }

    static QString header(const QJsonObject& msg, const char* name)
    {
        const QJsonArray values = msg[QStringLiteral("headers")].toObject()[QLatin1String(name)].toArray();
        return values.size() == 1 ? values[0].toString() : QStringLiteral("<%1 values>").arg(values.size());
    }
    // [display name, address] of the one address of From or To.
    static QStringList mailbox(const QJsonObject& msg, const char* name)
    {
        const QJsonArray list = msg[QStringLiteral("addresses")].toObject()[QLatin1String(name)].toArray();
        if (list.size() != 1)
            return {QStringLiteral("<%1 addresses>").arg(list.size())};
        return {list[0].toArray()[0].toString(), list[0].toArray()[1].toString()};
    }
    static QJsonArray parts(const QJsonObject& msg) { return msg[QStringLiteral("parts")].toArray(); }

private:
    QByteArray file(const QString& name) const { return readFile(name); }
};

// A loopback port where nothing listens (bound once and released).
inline int closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace hvtest
