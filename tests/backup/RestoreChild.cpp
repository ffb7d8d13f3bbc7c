// Runs a "Full" restore in a process of its own, for the tests that kill it part-way:
//   backup_restore_child <folder> <prefix> <backend> <file | host port database user password> <table:keys> ...
// Prints "row" (flushed) each time a meter moves, "table <name>" as each table begins, "done" at the end.
// Or a backup whose files may grow to at most <bytes> (a disk that fills up):
//   backup_restore_child backup <work folder> <bytes> <backend> <...> <table> ...
// Prints the backup's message and exits with 1 when it failed. With HV_CHILD_PAUSE set, prints
// "table <name>" as each table begins and stops for good (until killed) as the second begins.
// Or an unzip that prints "table <name>" as each table is extracted, "note <text>" when its folder
// could not be listed, and then "unzipped" or its message; with HV_CHILD_PAUSE set it stops for
// good (until killed) once done:
//   backup_restore_child unzip <archive> <restore folder>
// Or <count> private folders made in <parent> as an unzip makes its own (a "note <text>" for each
// that could not be listed), then "made"; with HV_CHILD_PAUSE set it stops for good (until
// killed), which leaves them to the next start-up:
//   backup_restore_child folders <parent> <count>
// Or the start-up's clean-up of what killed runs left, which prints "removed <count>":
//   backup_restore_child leftovers
// Or a lock file taken as earlier versions took a folder's lock (QLockFile), then "locked", held
// until killed:
//   backup_restore_child qlock <lock file>
#include "BackupCore.h"
#include "Messages.h"

#include <QCoreApplication>
#include <QLockFile>
#include <cstdio>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Answers every question Yes and keeps what was shown.
class YesMessages final : public hv::MessageService {
public:
    hv::MsgAnswer show(hv::MsgKind, const QString& text, hv::MsgButtons buttons, const QString&) override
    {
        texts << text;
        return buttons == hv::MsgButtons::Ok || buttons == hv::MsgButtons::OkCancel ? hv::MsgAnswer::Ok : hv::MsgAnswer::Yes;
    }
    QString chooseFile(const hv::FileDialogRequest&) override { return {}; }
    QStringList texts;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("unzip")) {
        const auto u = hv::backup::UnzipArchive(a.value(2), a.value(3), {}, {}, nullptr, [](const QString& t) {
            std::printf("table %s\n", qPrintable(t));
            std::fflush(stdout);
        });
        if (u.ok && !u.value.note.isEmpty())
            std::printf("note %s\n", qPrintable(u.value.note));
        std::printf("%s\n", u.ok ? "unzipped" : qPrintable(u.message));
        std::fflush(stdout);
        while (qEnvironmentVariableIsSet("HV_CHILD_PAUSE"))
            pause();
        return u.ok ? 0 : 1;
    }
    if (a.value(1) == QLatin1String("folders")) {
        std::vector<hv::backup::PrivateFolder> made;
        for (int i = 0; i < a.value(3).toInt(); ++i) {
            auto f = hv::backup::MakePrivateFolder(a.value(2), hv::backup::kUnzipFolderPattern);
            if (!f.ok) {
                std::printf("%s %s\n", qPrintable(f.message), qPrintable(f.detail));
                return 1;
            }
            if (!f.value.unlisted.isEmpty())
                std::printf("note %s\n", qPrintable(f.value.unlisted));
            made.push_back(f.value);
        }
        std::printf("made\n");
        std::fflush(stdout);
        while (qEnvironmentVariableIsSet("HV_CHILD_PAUSE"))
            pause();
        return 0;
    }
    if (a.value(1) == QLatin1String("leftovers")) {
        std::printf("removed %d\n", hv::backup::RemoveLeftovers());
        return 0;
    }
    if (a.value(1) == QLatin1String("qlock")) {
        QLockFile lock(a.value(2));
        lock.setStaleLockTime(0);
        std::printf("%s\n", lock.tryLock(5000) ? "locked" : "busy");
        std::fflush(stdout);
        while (true)
            pause();
    }
    const bool backup = a.value(1) == QLatin1String("backup");
    if (backup)
        a.removeAt(1);
    if (a.size() < 5)
        return 2;
    hv::backup::Unzipped unzipped;
    unzipped.folder = a[1];
    unzipped.prefix = a[2];
    hv::db::ConnectParams p;
    int next = 4;
    if (a[3] == QLatin1String("sqlite")) {
        p.backend = hv::db::Backend::SQLite;
        p.sqliteFile = a[4];
        next = 5;
    } else {
        p.backend = hv::db::Backend::PostgreSQL;
        p.host = a[4];
        p.port = a[5].toInt();
        p.database = a[6];
        p.user = a[7];
        p.password = a[8];
        next = 9;
    }
    if (backup) {
        hv::db::Connection conn(QStringLiteral("child"));
        if (!conn.open(p)) {
            std::fprintf(stderr, "%s\n", qPrintable(conn.lastError()));
            return 3;
        }
        hv::backup::ControlList list;
        for (int i = next; i < a.size(); ++i)
            list.push_back({a[i], false, QString(), true, 1});
        // From here on no file of this process grows past the limit: writes fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(a[2].toLongLong()), static_cast<rlim_t>(a[2].toLongLong())};
        setrlimit(RLIMIT_FSIZE, &limit);
        int began = 0;
        const bool stop = qEnvironmentVariableIsSet("HV_CHILD_PAUSE");
        const auto result = hv::backup::RunBackup(conn, list, unzipped.folder, {.table = [&](const QString& t) {
                                                      std::printf("table %s\n", qPrintable(t));
                                                      std::fflush(stdout);
                                                      while (stop && ++began >= 2)
                                                          pause();
                                                  }});
        std::printf("%s\n", qPrintable(result.ok ? result.value.completeText : result.message + QStringLiteral(" ") + result.detail));
        return result.ok ? 0 : 1;
    }
    for (int i = next; i < a.size(); ++i) {
        const QStringList parts = a[i].split(u':');
        unzipped.restoreList.push_back({parts[0], false, QStringLiteral("F"), true, parts.value(1).toInt()});
    }
    hv::db::Connection conn(QStringLiteral("child"));
    if (!conn.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(conn.lastError()));
        return 3;
    }
    YesMessages messages;
    hv::setMessageService(&messages);
    const bool ok = hv::backup::RunRestore(conn, unzipped.restoreList, hv::backup::RestoreType::Full, unzipped,
                                           {.table = [](const QString& t) {
                                                std::printf("table %s\n", qPrintable(t));
                                                std::fflush(stdout);
                                            },
                                            .fileMeter = [](int) {
                                                std::printf("row\n");
                                                std::fflush(stdout);
                                            }});
    std::printf(ok ? "done\n" : "failed %s\n", qPrintable(messages.texts.join(u' ')));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
