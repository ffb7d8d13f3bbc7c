#pragma once
// The text of the program's lock files (a work folder's ".lock", the list's "backup-folders.lock"):
// the one place that writes which run holds a lock, and the one place that judges, from such a
// text, whether that run has surely ended.
//
// A pid alone does not name a process: it is reused (after a reboot, or a long day), and a process
// of another machine or of another pid namespace is not seen here at all. So the text names the run
// as the kernel does. Its form (lines ending in "\n"):
//
//   <pid>                      as a QLockFile writes it (earlier versions of the program, and Qt,
//   <program>                  read these three lines as before)
//   <host name>
//   not locked: <why>          when the run could not take its lock (a share without a lock
//                              service); an empty line when it holds it
//                              (an empty line: where a QLockFile of Qt 5.10 and later reads a boot
//                              id; left empty, Qt judges the text by the host name as before)
//   machine-id <32 hex digits> /etc/machine-id, else /var/lib/dbus/machine-id
//   boot-id <uuid>             /proc/sys/kernel/random/boot_id
//   start-time <ticks>         field 22 of /proc/<pid>/stat: clock ticks after the boot
//   pid-namespace <inode>      the inode of /proc/self/ns/pid
//
// A fact that cannot be read is left out. Further lines of other keys are passed over, so a later
// version may add some. A QLockFile's own text (a fourth line of the machine id, a fifth of the
// boot id) is read as naming that machine and boot.
#include <QByteArray>
#include <QString>
#include <optional>

namespace hv::backup {

// The text of a lock file that this process takes now; `notLocked`, when not empty, says why the
// lock itself could not be taken.
QByteArray LockTextOfThisRun(const QString& notLocked = {});

enum class RunState {
    Ended,     // surely ended: its lock file may go, and what it guarded
    Running,   // a process of this machine, boot and pid namespace with its pid and start time runs
    Untold,    // cannot be told from here: left as it is, and said why
};

struct RunVerdict {
    RunState state = RunState::Untold;
    bool held = false;   // the text says that its run held its lock
    QString why;         // Untold: why not, to be said in the log
};

// Whose run a lock file's text (nothing: it could not be read) names, and whether it has surely
// ended; `lockTaken`: this process holds the file's lock (flock) now. A run has surely ended when
// it ran on this machine (its machine id and host name) and
//  - in this boot and this pid namespace, and no process has its pid and start time; or
//  - in an earlier boot; or
//  - in this boot, it held the lock that this process has now taken (the kernel's lock, which no
//    process of this machine holds any longer), and the text names this pid namespace or none.
// A run of another machine (whose locks may be its own, as on a share mounted without a lock
// service or with locks local to each client), of another pid namespace, or a text that does not
// tell, is Untold. A text of an earlier version (no machine id) is of this machine when it names
// this host, and has ended only when its run held the lock now taken.
RunVerdict JudgeLockText(const std::optional<QByteArray>& text, bool lockTaken);

} // namespace hv::backup
