#pragma once
// Shared pieces of the tests: a scripted message service, temporary folders and keys as the
// display sends them.
#include "Messages.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

class QWidget;

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace hvtest {

// Installs itself as the message service for its lifetime. Answers questions from a queue
// (an empty queue answers Ok for Ok buttons, else Yes) and records everything shown.
class ScriptedMessages final : public hv::MessageService {
public:
    struct Shown {
        hv::MsgKind kind;
        QString text;
        hv::MsgButtons buttons;
    };
    ScriptedMessages();
    ~ScriptedMessages() override;

    hv::MsgAnswer show(hv::MsgKind kind, const QString& text, hv::MsgButtons buttons, const QString& caption) override;
    QString chooseFile(const hv::FileDialogRequest& request) override;

    void answer(hv::MsgAnswer a) { answers.push_back(a); }
    void chooseFileAnswer(const QString& path) { files.push_back(path); filters.push_back({}); }
    // The path and the type-box entry the user leaves selected (empty: the one selected at opening).
    void chooseFileAnswer(const QString& path, const QString& filter) { files.push_back(path); filters.push_back(filter); }
    QStringList texts() const;
    QString last() const { return shown.empty() ? QString() : shown.back().text; }
    void clear() { shown.clear(); }

    std::vector<Shown> shown;
    std::deque<hv::MsgAnswer> answers;
    std::deque<QString> files;
    std::deque<QString> filters;
    std::vector<hv::FileDialogRequest> fileRequests;
    // Called as each message is shown (to look at the program's state at that moment).
    std::function<void(const Shown&)> onShow;

private:
    hv::MessageService* previous_ = nullptr;
};

// Writes a file of `size` bytes that takes next to no room on the disk: `head`, then a hole (which
// reads as zero bytes). False when it cannot be written.
bool writeSparseFile(const QString& path, qint64 size, const QByteArray& head = "A,B\r\n");

// What a name that a user or a shared folder gives may stand for: besides a plain file, a FIFO, a
// device, a folder or nothing; and the plain file itself, by its name or through a link.
enum class FileKind { Fifo, Device, Folder, Missing, Plain, LinkToPlain };
// The kinds that are there but are no plain file.
inline constexpr FileKind kNotPlainFiles[] = {FileKind::Fifo, FileKind::Device, FileKind::Folder};
// Every kind: what a reader or a writer of names must refuse and what it must take.
inline constexpr FileKind kEveryFileKind[] = {FileKind::Fifo,    FileKind::Device, FileKind::Folder,
                                              FileKind::Missing, FileKind::Plain,  FileKind::LinkToPlain};
const char* kindName(FileKind kind);
// Makes `path` stand for `kind`, whatever stood there removed first: a FIFO (mkfifo), a character
// device that never ends (the zero device: a node of its own, made with mknod, where the test may
// make one, else a symbolic link to /dev/zero, so that a writer that replaces what is at a name
// never replaces the system's device), an empty folder, nothing, a plain file holding `content`,
// or a symbolic link to such a plain file (linkTarget(path), beside it). False when it cannot be
// made.
bool makeFileOfKind(const QString& path, FileKind kind, const QByteArray& content = "plain file\n");
// The plain file that makeFileOfKind(path, FileKind::LinkToPlain) links to.
QString linkTarget(const QString& path);
// What `path` stands for now, told without following a link: the kind and, for a plain file, its
// content ("fifo", "char device", "folder", "missing", "link to <target>", "file: <content>").
QString describeFile(const QString& path);

// While it lives, opens every FIFO in `folder` now and then from the other end, so that one end
// that waits in open() for the other (a reader or a writer that does not refuse a FIFO) goes on: a
// waiting reader meets the end of an empty file, a waiting writer's bytes are taken and dropped
// until it closes. A test of such a reader or writer then fails rather than hangs. One that opens
// without waiting is not held up by it.
class FifoUnblocker {
public:
    explicit FifoUnblocker(const QString& folder);
    ~FifoUnblocker();
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// While it lives, a test that has not ended `ms` milliseconds after it began is ended at once with
// a message naming `what`: a call that hangs (a FIFO waited for, a device read without end) fails
// the test program rather than stalling it.
class Deadline {
public:
    explicit Deadline(std::string what, int ms = 10000);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// Sends a key press or release to `to` as the display sends it: stamped with a moment in
// milliseconds, flagged as the display's repeat of a held key or not (Return and Enter carry "\r",
// Space a blank, a letter or a digit itself); a press goes to the shortcuts and mnemonics first (as a
// ShortcutOverride to `to`), and on to `to` unless a shortcut took it.
void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, quint64 at, bool repeat = false);

// The source tree, for fixtures.
QString sourceDir();
// The folder of the built programs and their data files.
QString programDir();

} // namespace hvtest
