// Reading a file a user chose whole: read into a piece of exactly its size up to the cap, refused
// past it (before reading, or as it grows past it while read), refused unread and without waiting
// when it is no plain file (a FIFO, a device, a folder), and failures named by the file.
#include "FileBytes.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace hv;

namespace {

TEST(FileBytes, AFileIsReadWholeUpToItsCapAndRefusedPastIt)
{
    QTemporaryDir dir;
    QByteArray lines;
    for (int i = 0; i < 70000; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    const auto write = [&](const QString& name, const QByteArray& content, qint64 size) {
        EXPECT_TRUE(hvtest::writeSparseFile(dir.filePath(name), size, content));
        return dir.filePath(name);
    };
    const QByteArray mib(1 << 20, 'x');
    const QString linesFile = write(QStringLiteral("lines.csv"), lines, lines.size());
    const QString mibFile = write(QStringLiteral("mib.csv"), mib, mib.size());
    const QString overMib = write(QStringLiteral("over.csv"), mib + 'x', mib.size() + 1);
    const QString empty = write(QStringLiteral("empty.csv"), {}, 0);
    const QString huge = write(QStringLiteral("huge.csv"), "a,b\r\n", 100LL << 30);
    const QString status = QStringLiteral("/proc/self/status");   // its size is not told: 0
    // Names that stand for no plain file: each is refused unread, and none is waited for (a FIFO
    // read by a reader that waits for its writer is let go, so that the test fails, not hangs).
    const hvtest::FifoUnblocker unblocker(dir.path());
    const auto ofKind = [&](const QString& name, hvtest::FileKind kind) {
        EXPECT_TRUE(hvtest::makeFileOfKind(dir.filePath(name), kind)) << hvtest::kindName(kind);
        return dir.filePath(name);
    };
    const struct {
        QString path;
        qint64 cap;
        const char* detail;   // nothing: read whole
        QByteArray content;
    } cases[] = {
        {linesFile, lines.size(), nullptr, lines},
        {linesFile, 64LL << 20, nullptr, lines},
        {linesFile, 800 << 10, "the file is larger than 800 KiB", {}},
        {mibFile, 1 << 20, nullptr, mib},
        {overMib, 1 << 20, "the file is larger than 1 MiB", {}},
        {empty, 0, nullptr, {}},
        {huge, 64LL << 20, "the file is larger than 64 MiB", {}},
        {status, 1 << 20, nullptr, {}},
        {status, 100, "the file is larger than 100 bytes", {}},
        {dir.filePath(QStringLiteral("missing.csv")), 1 << 20, "No such file or directory", {}},
        {dir.path(), 1 << 20, "it is not a file", {}},
        {ofKind(QStringLiteral("fifo.csv"), hvtest::FileKind::Fifo), 1 << 20, "it is not a file", {}},
        {ofKind(QStringLiteral("zero.csv"), hvtest::FileKind::Device), 1 << 20, "it is not a file", {}},
        {QStringLiteral("/dev/null"), 1 << 20, "it is not a file", {}},
        {QStringLiteral("/dev/zero"), 1 << 20, "it is not a file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.cap));
        QElapsedTimer clock;
        clock.start();
        const auto read = ReadFileBytes(c.path, c.cap);
        EXPECT_LT(clock.elapsed(), 5000);
        if (!c.detail) {
            ASSERT_TRUE(read.ok) << read.detail.toStdString();
            if (c.path == status) {
                EXPECT_TRUE(read.value.startsWith("Name:")) << read.value.left(40).toStdString();
                EXPECT_TRUE(read.value.endsWith('\n'));
            } else {
                EXPECT_EQ(read.value, c.content);
                EXPECT_EQ(read.value.capacity(), read.value.size());
            }
            continue;
        }
        EXPECT_FALSE(read.ok);
        const bool refused = QByteArray(c.detail).startsWith("the file") || QByteArray(c.detail).startsWith("it is");
        EXPECT_EQ(read.message.toStdString(),
                  (refused ? QStringLiteral("Cannot open file \"%1\": %2.").arg(c.path, QLatin1String(c.detail))
                           : QStringLiteral("Cannot open file \"%1\".").arg(c.path))
                      .toStdString());
        EXPECT_EQ(read.detail.toStdString(), c.detail);
        EXPECT_TRUE(read.value.isEmpty());
    }
}

// A name that stands for no plain file is refused without opening what is there: a writer that
// waits in open() at a FIFO's other end is not let go by the reader (an open for reading would let
// it go, as it would call a device's driver), and goes on waiting until a reader really comes.
TEST(FileBytes, WhatIsNoPlainFileIsNotOpened)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("orders.csv"));
    ASSERT_TRUE(hvtest::makeFileOfKind(fifo, hvtest::FileKind::Fifo));
    const hvtest::Deadline deadline("the reader of a FIFO with a waiting writer", 20000);
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        writerIn = true;
        if (fd >= 0)
            ::close(fd);
    });
    // Time for the writer to come to its open() and wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto read = ReadFileBytes(fifo, 1 << 20);
    EXPECT_EQ(read.message.toStdString(), QStringLiteral("Cannot open file \"%1\": it is not a file.").arg(fifo).toStdString());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(writerIn) << "the FIFO was opened";
    // Now a reader comes: the writer goes on.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    writer.join();
    ::close(reader);
    EXPECT_TRUE(writerIn);
}

} // namespace
