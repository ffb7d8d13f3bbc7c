#pragma once
// The memory one step of a benchmark holds at its most, above what the process held just before it:
//  - resident: the process's peak resident size (VmHWM), reset to its present size just before
//    the step (writing "5" to /proc/self/clear_refs); it counts the pages of files mapped into
//    the process too, such as an embedded database read through memory mapping;
//  - anonymous: the largest anonymous resident size (RssAnon: the heap and other private memory)
//    seen by a thread that reads it every millisecond during the step.
// Linux only. The step should run in a process that has not yet built and freed large data of its
// own, so that freed pages it reuses do not hide its growth.
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace hvbench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM", "RssAnon"); 0 when it cannot be read.
inline qint64 statusKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the process's peak resident size (VmHWM) to its present size; false when the kernel
// refused it. Written straight to the kernel, so that a refusal is seen here and not lost in a
// buffer written out at close.
inline bool resetPeakResident()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "5", 1) == 1;
    return ::close(fd) == 0 && written;
}

class StepPeak {
public:
    StepPeak()
    {
        resetOk_ = resetPeakResident();
        residentKiB_ = statusKiB("VmRSS");
        anonymousKiB_ = statusKiB("RssAnon");
        maxAnonymousKiB_ = anonymousKiB_;
        sampler_ = std::thread([this] {
            while (!done_) {
                const qint64 now = statusKiB("RssAnon");
                qint64 seen = maxAnonymousKiB_;
                while (now > seen && !maxAnonymousKiB_.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~StepPeak() { stop(); }
    StepPeak(const StepPeak&) = delete;
    StepPeak& operator=(const StepPeak&) = delete;

    // False when the peak could not be reset: the resident peak then is the process's own since it began.
    bool resetOk() const { return resetOk_; }
    // Ends the step: the figures below no longer grow.
    void stop()
    {
        if (sampler_.joinable()) {
            done_ = true;
            sampler_.join();
            residentAboveKiB_ = statusKiB("VmHWM") - residentKiB_;
        }
    }
    qint64 residentAboveKiB() const { return residentAboveKiB_; }
    qint64 anonymousAboveKiB() const { return maxAnonymousKiB_ - anonymousKiB_; }

private:
    bool resetOk_ = false;
    qint64 residentKiB_ = 0;
    qint64 anonymousKiB_ = 0;
    qint64 residentAboveKiB_ = 0;
    std::atomic<qint64> maxAnonymousKiB_{0};
    std::atomic<bool> done_{false};
    std::thread sampler_;
};

} // namespace hvbench
