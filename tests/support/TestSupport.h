#pragma once
// Shared pieces of the tests: a scripted message service, temporary folders and keys as the
// display sends them.
#include "Messages.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <ostream>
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

// What a name that a user or a shared folder gives may stand for besides a plain file, and
// nothing at all.
enum class FileKind { Fifo, Device, Folder, Missing };
// The kinds that are there but are no plain file.
inline constexpr FileKind kNotPlainFiles[] = {FileKind::Fifo, FileKind::Device, FileKind::Folder};
const char* kindName(FileKind kind);
// Makes `path` stand for `kind`, whatever stood there removed first: a FIFO (mkfifo), a character
// device (a symbolic link to /dev/zero, which never ends), an empty folder, or nothing. False when
// it cannot be made.
bool makeFileOfKind(const QString& path, FileKind kind);

// While it lives, opens every FIFO in `folder` for writing now and then and closes it at once, so
// that a reader that waits in open() for a writer (one that does not refuse a FIFO) goes on and
// meets the end of an empty file: a test of such a reader then fails rather than hangs. A reader
// that opens without waiting is not held up by it.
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
