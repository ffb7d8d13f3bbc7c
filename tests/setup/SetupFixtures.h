#pragma once
// A folder with a settings file that names a database of its own on either backend: the
// embedded file <folder>/<name>.db, or a database in the test cluster. The database itself is
// not created; the PostgreSQL one is removed again when the folder goes.
#include "ConnectionSettings.h"
#include "DbTest.h"
#include "RecordSet.h"
#include "SystemRecord.h"
#include "TableDefs.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace hvtest {

// Keeps the process's current folder across code that moves it (the settings file search).
struct CurrentFolderGuard {
    QString saved = QDir::currentPath();
    ~CurrentFolderGuard() { QDir::setCurrent(saved); }
};

class SetupFolder {
public:
    explicit SetupFolder(hv::db::Backend backend, const QString& databaseName = {})
        : backend_(backend)
    {
        if (backend == hv::db::Backend::SQLite) {
            name_ = databaseName.isEmpty() ? QStringLiteral("lading") : databaseName;
            writeSettings(QStringLiteral("[Connect]\r\n; the embedded database\r\nServerName=(local)\r\nDatabaseName=%1\r\n").arg(name_));
        } else {
            name_ = databaseName.isEmpty() ? uniqueDatabaseName(QStringLiteral("hvsetup")) : databaseName;
            const hv::db::ConnectParams server = postgresServer();
            writeSettings(QStringLiteral("[Connect]\r\nServerName=%1:%2\r\nDatabaseName=%3\r\nUserID=%4\r\n")
                              .arg(server.host).arg(server.port).arg(name_, server.user));
        }
    }
    ~SetupFolder()
    {
        if (backend_ == hv::db::Backend::PostgreSQL)
            dropPostgresDatabase(name_);
    }

    QString path() const { return dir_.path(); }
    const QString& databaseName() const { return name_; }
    QString settingsFile() const { return dir_.filePath(QLatin1String(hv::kSettingsFileName)); }
    void writeSettings(const QString& text)
    {
        QFile f(settingsFile());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLatin1());
    }
    // The record as the setup programs fill it from the settings file.
    hv::SystemRecord record() const
    {
        const hv::ConnectSettings s = hv::ReadConnectSettings(settingsFile());
        hv::SystemRecord rec;
        rec.ProgramFolder = path();
        rec.ServerName = s.serverName;
        rec.DatabaseName = s.databaseName;
        rec.SqlUserID = s.userId;
        rec.Password = s.password;
        rec.SettingsFolder = s.folder;
        return rec;
    }
    // A new connection to the database (which must exist).
    std::unique_ptr<hv::db::Connection> connect(const QString& role = QStringLiteral("check")) const
    {
        auto c = std::make_unique<hv::db::Connection>(role);
        const hv::SystemRecord rec = record();
        c->open(hv::ConnectParamsFor(rec, rec.DatabaseName));
        return c;
    }

private:
    QTemporaryDir dir_;
    hv::db::Backend backend_;
    QString name_;
};

// A record-set field of a described column, for reading tables back with typed values.
inline hv::recordset::Field fieldOf(const hv::db::ColumnDef& c)
{
    using hv::recordset::FieldType;
    hv::recordset::Field f;
    f.name = c.name;
    switch (c.type) {
    case hv::db::ColumnType::VarChar:
    case hv::db::ColumnType::Char: f.type = FieldType::Text; f.size = c.size; break;
    case hv::db::ColumnType::Text:
    case hv::db::ColumnType::NText: f.type = FieldType::LongText; break;
    case hv::db::ColumnType::Int: f.type = FieldType::Integer; break;
    case hv::db::ColumnType::SmallInt: f.type = FieldType::SmallInt; break;
    case hv::db::ColumnType::TinyInt: f.type = FieldType::TinyInt; break;
    case hv::db::ColumnType::BigInt: f.type = FieldType::BigInt; break;
    case hv::db::ColumnType::Bit: f.type = FieldType::Bit; break;
    case hv::db::ColumnType::Money: f.type = FieldType::Money; break;
    case hv::db::ColumnType::Decimal: f.type = FieldType::Decimal; f.precision = c.size; f.scale = c.scale; break;
    case hv::db::ColumnType::DateTime: f.type = FieldType::DateTime; break;
    case hv::db::ColumnType::Image: f.type = FieldType::LongBinary; break;
    case hv::db::ColumnType::Float:
    case hv::db::ColumnType::Real: f.type = FieldType::Float; break;
    }
    return f;
}

inline QList<hv::recordset::Field> fieldsOf(const hv::db::TableDef& def)
{
    QList<hv::recordset::Field> fields;
    for (const hv::db::ColumnDef& c : def.columns)
        fields << fieldOf(c);
    return fields;
}

inline qint64 rowCount(hv::db::Connection& c, const QString& table)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

} // namespace hvtest
