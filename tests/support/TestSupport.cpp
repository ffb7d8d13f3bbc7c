/*
 * Implements the shared test helpers and the test program's entry point. ScriptedMessages stands
 * in for the message service while it lives: it records each message and file request and answers
 * them from queues the test fills. The file-kind helpers replace whatever is at a path with a
 * FIFO, device, folder, link or plain file, and describe a path without following links.
 * FifoUnblocker and Deadline each run a background thread that stops hung FIFO opens or ends a
 * stuck test program. sendKey delivers key events the way the display does, and main forces the
 * offscreen platform before creating the QApplication that every test needs.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Qt's way in for a key press to the shortcuts, as QTest's key presses take it (exported by Qt GUI).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace hvtest {

ScriptedMessages::ScriptedMessages()
{
    hv::setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    // Clears the service rather than leaving it pointing at this object once it is gone.
    hv::setMessageService(nullptr);
}

hv::MsgAnswer ScriptedMessages::show(hv::MsgKind kind, const QString& text, hv::MsgButtons buttons, const QString&)
{
    // Recorded before onShow runs, so the callback finds this message as shown.back().
    shown.push_back({kind, text, buttons});
    if (onShow)
        onShow(shown.back());
    // Queued answers are used in order, one per message, whatever the message's kind or buttons.
    if (!answers.empty()) {
        const hv::MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // With the queue empty, Ok, OkCancel and OkCancelAll get Ok; every other button set gets Yes.
    return buttons == hv::MsgButtons::Ok || buttons == hv::MsgButtons::OkCancel || buttons == hv::MsgButtons::OkCancelAll
               ? hv::MsgAnswer::Ok
               : hv::MsgAnswer::Yes;
}

QString ScriptedMessages::chooseFile(const hv::FileDialogRequest& request)
{
    // Every request is recorded, even one answered with an empty path because no file is queued.
    fileRequests.push_back(request);
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    QString filter = request.selectedFilter;
    // Both chooseFileAnswer overloads push one filter for each file, so the two queues stay
    // paired; an empty entry keeps request.selectedFilter.
    if (!filters.empty()) {
        if (!filters.front().isEmpty())
            filter = filters.front();
        filters.pop_front();
    }
    // chosenFilter is an optional out pointer, written only when the request supplies one.
    if (request.chosenFilter)
        *request.chosenFilter = filter;
    return f;
}

QStringList ScriptedMessages::texts() const
{
    QStringList l;
    for (const auto& s : shown)
        l << s.text;
    return l;
}

bool writeSparseFile(const QString& path, qint64 size, const QByteArray& head)
{
    QFile f(path);
    // Writes `head`, then resize() extends the file to `size` without writing the rest; for
    // example, size 1000000 with the 5-byte default head writes 5 bytes and leaves a hole. A short
    // write or failed resize gives false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

const char* kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Device: return "a device";
    case FileKind::Folder: return "a folder";
    case FileKind::Missing: return "nothing";
    case FileKind::Plain: return "a plain file";
    case FileKind::LinkToPlain: return "a link to a plain file";
    }
    // Reached only for a value outside the enum's listed kinds.
    return "?";
}

QString linkTarget(const QString& path)
{
    return path + QStringLiteral(".target");
}

bool makeFileOfKind(const QString& path, FileKind kind, const QByteArray& content)
{
    const QFileInfo there(path);
    // isSymLink is checked first, so a link, even one to a folder, is removed as a link and never
    // has its target's contents deleted.
    if (there.isSymLink() || (there.exists() && !there.isDir())) {
        if (!QFile::remove(path))
            return false;
    } else if (there.isDir() && !QDir(path).removeRecursively()) {
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    const auto writePlain = [&](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    };
    switch (kind) {
    // The mode is still subject to the process umask.
    case FileKind::Fifo: return ::mkfifo(name.constData(), 0644) == 0;
    case FileKind::Device:
        // The zero device's own node: a writer that replaces it by a rename replaces the test's
        // node, never /dev/zero (where the test runs as the superuser).
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0 || ::symlink("/dev/zero", name.constData()) == 0;
    case FileKind::Folder: return QDir().mkdir(path);
    case FileKind::Missing: return true;
    case FileKind::Plain: return writePlain(path);
    case FileKind::LinkToPlain:
        return writePlain(linkTarget(path))
            && ::symlink(QFile::encodeName(QFileInfo(linkTarget(path)).fileName()).constData(), name.constData()) == 0;
    }
    return false;
}

QString describeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat rather than stat, so a link is described as itself and not as what it points to.
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink does not add a terminating NUL, so only the n bytes read are used; a failed
        // read leaves just "link to ".
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        return QStringLiteral("link to ") + (n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString());
    }
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("char device");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder of %1 entries").arg(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size());
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("something else");
    QFile f(path);
    // The whole file is read and turned into text as Latin-1.
    return QStringLiteral("file: ") + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("(unreadable)"));
}

namespace {

// Takes what a writer writes into the FIFO opened at `fd` until it closes (or the unblocker ends).
void drainWriter(int fd, const std::atomic<bool>& stop)
{
    char buffer[1 << 16];
    for (;;) {
        // The FIFO is non-blocking: data means keep reading, 0 means every writer has closed,
        // EAGAIN means a writer is still there with nothing sent yet.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            continue;
        // Any other error also ends the drain, as does stop once read reports EAGAIN.
        if (n == 0 || errno != EAGAIN || stop)
            return;   // no writer left
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

FifoUnblocker::FifoUnblocker(const QString& folder)
    : thread_([this, name = QFile::encodeName(folder)] {
          while (!stop_) {
              if (DIR* d = ::opendir(name.constData())) {
                  while (const dirent* e = ::readdir(d)) {
                      struct stat st {};
                      // AT_SYMLINK_NOFOLLOW makes a link to a FIFO get skipped; only FIFOs in the
                      // folder itself are opened.
                      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISFIFO(st.st_mode))
                          continue;
                      // A reader waiting for a writer: a writer that comes and goes at once (fails
                      // at once unless a reader has the FIFO open).
                      int fd = ::openat(::dirfd(d), e->d_name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (fd >= 0)
                          ::close(fd);
                      // A writer waiting for a reader: a reader that takes its bytes until it closes
                      // (the read answers the end at once when no writer is there).
                      fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                      if (fd >= 0) {
                          // While a writer keeps its end open, this blocks the scan, so other
                          // FIFOs wait until it closes.
                          drainWriter(fd, stop_);
                          ::close(fd);
                      }
                  }
                  ::closedir(d);
              }
              // Rescans the folder about every 20 ms, so FIFOs made after construction are found
              // too.
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
      })
{
}

FifoUnblocker::~FifoUnblocker()
{
    stop_ = true;
    // The thread notices stop_ only between scans or when a drain sees EAGAIN, so destruction
    // waits for any drain in progress.
    thread_.join();
}

Deadline::Deadline(std::string what, int ms)
    : thread_([this, what = std::move(what), ms] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers both a spurious wakeup and a destructor that ended before the
          // wait began.
          if (!ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
              std::fprintf(stderr, "\n%s did not end within %d ms: the test program is ended here.\n", what.c_str(), ms);
              std::fflush(stderr);
              // _Exit skips destructors and atexit handlers, so a hung thread cannot hold up the
              // exit; stderr is flushed first because _Exit does not flush it.
              std::_Exit(1);
          }
      })
{
}

Deadline::~Deadline()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the waiter cannot check done_ and then miss the notify before it
        // sleeps.
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, quint64 at, bool repeat)
{
    QString text;
    if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(modifiers & Qt::ShiftModifier ? key : key - Qt::Key_A + 'a');
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        text = QChar(key);
    // A press goes first to the shortcuts (mnemonics included), as the display's does, unless the
    // focus takes it as a key of its own.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(to, static_cast<ulong>(at), key, modifiers, text, repeat, 1))
        return;
    QKeyEvent e(type, key, modifiers, text, repeat);
    // Tests pass increasing moments so repeats and double presses can be told apart by time.
    e.setTimestamp(at);
    QApplication::sendEvent(to, &e);
}

QString sourceDir() { return QStringLiteral(HV_SOURCE_DIR); }
QString programDir() { return QStringLiteral(HV_PROGRAM_DIR); }

} // namespace hvtest

int main(int argc, char** argv)
{
    // Must happen before QApplication is constructed; a platform already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed before InitGoogleTest, so the application sees the arguments first.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
