#include "LockText.h"

#include <QCoreApplication>
#include <QList>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::backup {

namespace {

const QByteArray kNotLocked = QByteArrayLiteral("not locked: ");
const QByteArray kMachineKey = QByteArrayLiteral("machine-id");
const QByteArray kBootKey = QByteArrayLiteral("boot-id");
const QByteArray kStartKey = QByteArrayLiteral("start-time");
const QByteArray kNamespaceKey = QByteArrayLiteral("pid-namespace");

// The first line of a small file of the kernel's or the system's; nothing when it cannot be read.
QByteArray firstLine(const QByteArray& path, int* error = nullptr)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (error)
        *error = fd < 0 ? errno : 0;
    if (fd < 0)
        return {};
    char bytes[1024];
    ssize_t n;
    do
        n = ::read(fd, bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    if (error && n < 0)
        *error = errno;
    ::close(fd);
    const QByteArray text(bytes, n > 0 ? n : 0);
    return text.left(text.indexOf('\n')).trimmed();
}

bool isHex(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

bool isMachineId(const QByteArray& text)
{
    return text.size() == 32 && isHex(text);
}

bool isBootId(const QByteArray& text)
{
    if (text.size() != 36)
        return false;
    for (const int dash : {8, 13, 18, 23})
        if (text[dash] != '-')
            return false;
    return isHex(QByteArray(text).replace('-', QByteArray()));
}

QByteArray machineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (const QByteArray id = firstLine(path); isMachineId(id))
            return id.toLower();
    return {};
}

QByteArray bootId()
{
    const QByteArray id = firstLine("/proc/sys/kernel/random/boot_id");
    return isBootId(id) ? id.toLower() : QByteArray();
}

// What /proc tells of the process with a pid (of the namespace whose /proc is mounted).
struct Process {
    enum {
        Gone,       // no such process, or one that has ended and waits for its parent (a zombie)
        Found,
        Unreadable,
    } state = Unreadable;
    qint64 started = -1;   // field 22 of its stat: clock ticks after the boot
};

Process processOf(qint64 pid)
{
    int error = 0;
    const QByteArray stat = firstLine("/proc/" + QByteArray::number(pid) + "/stat", &error);
    if (error == ENOENT || error == ESRCH)
        return {Process::Gone, -1};
    // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses; field 3 follows the last ")".
    const qsizetype name = stat.lastIndexOf(')');
    if (error || name < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(name + 1).simplified().split(' ');
    if (fields.value(0) == "Z" || fields.value(0) == "X")
        return {Process::Gone, -1};
    bool ok = false;
    const qint64 started = fields.value(22 - 3).toLongLong(&ok);
    return ok && started >= 0 ? Process{Process::Found, started} : Process{};
}

// What this process knows of itself: the facts a lock text of its own names.
struct Here {
    QString host;
    QByteArray machine;
    QByteArray boot;
    bool procIsOwn = false;      // /proc shows the processes of this process's pid namespace
    qint64 started = -1;         // this process's start time
    qint64 pidNamespace = -1;    // the inode of its pid namespace
};

Here here()
{
    Here h;
    h.host = QSysInfo::machineHostName();
    h.machine = machineId();
    h.boot = bootId();
    // /proc mounted for another pid namespace (a container's, or none at all) shows other pids.
    char self[32];
    const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
    h.procIsOwn = n > 0 && QByteArray(self, n) == QByteArray::number(::getpid());
    if (!h.procIsOwn)
        return h;
    if (const Process p = processOf(::getpid()); p.state == Process::Found)
        h.started = p.started;
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) == 0)
        h.pidNamespace = static_cast<qint64>(ns.st_ino);
    return h;
}

// What a lock file's text names.
struct LockedRun {
    qint64 pid = 0;
    QString host;
    bool held = true;   // no line says that it could not lock
    QByteArray machine;
    QByteArray boot;
    qint64 started = -1;
    qint64 pidNamespace = -1;
};

LockedRun parse(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    LockedRun run;
    bool ok = false;
    run.pid = lines.value(0).toLongLong(&ok);
    if (!ok)
        run.pid = 0;
    run.host = QString::fromUtf8(lines.value(2));
    for (const QByteArray& line : lines.mid(3)) {
        if (line.startsWith(kNotLocked)) {
            run.held = false;
            continue;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank), value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
        if (key == kMachineKey && isMachineId(value))
            run.machine = value.toLower();
        else if (key == kBootKey && isBootId(value))
            run.boot = value.toLower();
        else if (key == kStartKey && (run.started = value.toLongLong(&ok), !ok))
            run.started = -1;
        else if (key == kNamespaceKey && (run.pidNamespace = value.toLongLong(&ok), !ok))
            run.pidNamespace = -1;
    }
    // A QLockFile's text: the machine's id and the boot's id on the fourth and fifth lines.
    if (run.machine.isEmpty() && isMachineId(lines.value(3).trimmed()) && isBootId(lines.value(4).trimmed())) {
        run.machine = lines.value(3).trimmed().toLower();
        run.boot = lines.value(4).trimmed().toLower();
    }
    return run;
}

} // namespace

QByteArray LockTextOfThisRun(const QString& notLocked)
{
    const Here h = here();
    QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + h.host.toUtf8() + '\n';
    if (!notLocked.isEmpty())
        text += kNotLocked + notLocked.toUtf8().replace('\n', ' ');
    text += "\n\n";
    const auto fact = [&](const QByteArray& key, const QByteArray& value) {
        if (!value.isEmpty())
            text += key + ' ' + value + '\n';
    };
    fact(kMachineKey, h.machine);
    fact(kBootKey, h.boot);
    fact(kStartKey, h.started >= 0 ? QByteArray::number(h.started) : QByteArray());
    fact(kNamespaceKey, h.pidNamespace >= 0 ? QByteArray::number(h.pidNamespace) : QByteArray());
    return text;
}

RunVerdict JudgeLockText(const std::optional<QByteArray>& text, bool lockTaken)
{
    using enum RunState;
    const auto untold = [](const QString& why, bool held = false) { return RunVerdict{Untold, held, why}; };
    if (!text)
        return untold(QStringLiteral("its lock file cannot be read"));
    const LockedRun run = parse(*text);
    const auto verdict = [&](RunState state, const QString& why = {}) { return RunVerdict{state, run.held, why}; };
    if (run.pid <= 0 || run.pid > INT_MAX || run.host.isEmpty())
        return verdict(Untold, QStringLiteral("its lock file names no program"));
    const Here h = here();
    // The lock that its run held is free now: on the kernel that this process shares with it, that
    // run holds it no longer.
    const bool freed = lockTaken && run.held;
    if (run.host != h.host)
        return verdict(Untold, QStringLiteral("it was made on the machine \"%1\"").arg(run.host));
    if (run.machine.isEmpty()) {
        // An earlier version's text names the machine by its host name alone, and the process by a
        // number that another process (or another pid namespace) may have.
        return freed ? verdict(Ended)
                     : verdict(Untold, QStringLiteral("its lock file, of an earlier version, does not tell whether its program still runs"));
    }
    if (h.machine.isEmpty())
        return verdict(Untold, QStringLiteral("this machine does not tell its id"));
    if (run.machine != h.machine)
        return verdict(Untold, QStringLiteral("it was made on another machine named \"%1\"").arg(run.host));
    if (run.boot.isEmpty() || h.boot.isEmpty())
        return verdict(Untold, QStringLiteral("the boot it was made in cannot be told"));
    if (run.boot != h.boot)
        return verdict(Ended);   // an earlier boot of this machine: every process of it has ended
    if (run.pidNamespace < 0)   // a QLockFile's text, or a run that could not read /proc
        return freed ? verdict(Ended) : verdict(Untold, QStringLiteral("its lock file does not tell its process namespace"));
    if (h.pidNamespace < 0)
        return verdict(Untold, QStringLiteral("this program cannot tell its own process namespace"));
    if (run.pidNamespace != h.pidNamespace)
        return verdict(Untold, QStringLiteral("it was made in another process namespace of this machine"));
    if (freed)
        return verdict(Ended);
    const Process p = processOf(run.pid);
    if (!h.procIsOwn || p.state == Process::Unreadable)
        return verdict(Untold, QStringLiteral("its process cannot be looked up"));
    if (p.state == Process::Gone || (run.started >= 0 && p.started != run.started))
        return verdict(Ended);   // no process with its pid (or an ended one), or another that took its pid
    return verdict(Running);
}

} // namespace hv::backup
