#pragma once
// File permissions as a plain user meets them, also when the tests run as the superuser (who may
// read and write whatever the permissions say): while a PlainUser lives, the process's effective
// user is "nobody", so that a folder without write permission refuses a new file and a file
// without read permission cannot be opened. Without the superuser nothing changes (permissions
// already apply). Only the effective user changes: the groups stay the superuser's, so a test gives
// a file's group the same permissions as everyone else. The superuser comes back when it ends.
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

namespace hvtest {

class PlainUser {
public:
    static constexpr uid_t kNobody = 65534;

    // Whether permissions can be made to apply here: not the superuser, or one allowed to take
    // another effective user and come back (tried once).
    static bool possible()
    {
        static const bool can = [] {
            if (geteuid() != 0)
                return true;
            if (!become())
                return false;
            return comeBack();
        }();
        return can;
    }

    PlainUser() : switched_(geteuid() == 0 && become()) {}
    ~PlainUser()
    {
        if (switched_)
            (void)comeBack();
    }
    PlainUser(const PlainUser&) = delete;
    PlainUser& operator=(const PlainUser&) = delete;

private:
    static bool become() { return seteuid(kNobody) == 0; }
    static bool comeBack() { return seteuid(0) == 0; }

    bool switched_;
};

// Runs `work` as a plain user who meets the SQLite database file `file` of a test: its folder
// open to everyone (SQLite makes its log files beside the database) or, unless `folderWritable`,
// one that others may read and enter but not write; the file readable by everyone and writable by
// its owner alone, or by everyone when `writable`. Afterwards the folder is closed to others
// again. Connections that `work` opens keep what they were allowed.
inline void asPlainUserOf(const QString& file, bool writable, const std::function<void()>& work, bool folderWritable = true)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
        | (writable ? QFile::WriteGroup | QFile::WriteOther : QFile::Permissions());
    ASSERT_TRUE(QFile::setPermissions(folder, folderWritable ? QFile::Permissions(0x7777) : QFile::Permissions(0x7575)));
    ASSERT_TRUE(QFile::setPermissions(file, everyone));
    {
        PlainUser plain;
        work();
    }
    EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace hvtest
