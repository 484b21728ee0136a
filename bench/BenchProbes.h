#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <malloc.h>
#include <time.h>

// What the benchmarks measure besides time: the process's memory, the main thread's stalls, and the
// camera-like pictures they feed to the image code.
namespace BenchProbes {

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a fresh peak from the current size: memory freed by an earlier run goes back to the system first
// (else it would hide part of the next run's growth), then the kernel sets the high-water mark back.
inline long startPeak()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return statusKb("VmRSS:");
}

// The peak since startPeak() above `startKb`, in MiB.
inline double peakAboveMiB(long startKb)
{
    return double(statusKb("VmHWM:") - startKb) / 1024.0;
}

// The processor time the calling thread has used, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The main thread's longest gap between ticks of a 1 ms timer while it runs: how long the event loop was
// kept from answering. `onTick` (optional) runs on every tick, after the gap is taken.
class StallProbe
{
public:
    explicit StallProbe(std::function<void()> onTick = {}) : m_onTick(std::move(onTick))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            take();
            if (m_onTick)
                m_onTick();
        });
    }
    void start()
    {
        m_longestMs = 0;
        m_longestCpuMs = 0;
        m_cpuAt = threadCpuMs();
        m_tick.start();
        m_timer.start();
    }
    // The most processor time the main thread spent between two ticks: near what the longest stall would be
    // on an idle machine, whatever else runs on this one.
    double longestCpuMs() const { return m_longestCpuMs; }
    // Stops and returns the longest gap, the one still open included.
    double stop()
    {
        m_timer.stop();
        take();
        return m_longestMs;
    }

private:
    void take()
    {
        m_longestMs = std::max(m_longestMs, double(m_tick.nsecsElapsed()) / 1e6);
        m_tick.restart();
        const double cpu = threadCpuMs();
        m_longestCpuMs = std::max(m_longestCpuMs, cpu - m_cpuAt);
        m_cpuAt = cpu;
    }
    std::function<void()> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_tick;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    double m_cpuAt = 0;
};

// A camera-like picture: gradients, strokes and fine sensor noise, so that JPEG coding has real work.
inline QImage cameraScene(const QSize& size, int seed, bool grain = false)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 120, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 150) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(quint32(seed + 1));
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        const int x = random.bounded(size.width());
        const int y = random.bounded(size.height());
        painter.drawLine(x, y, x + random.bounded(-300, 300), y + random.bounded(-300, 300));
    }
    painter.end();
    if (grain) {
        // A sensor's noise of a few levels on every pixel, as in a real photo.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 noise = random.generate();
                const auto jitter = [noise](int shift, int value) {
                    return std::clamp(value + int((noise >> shift) & 15) - 8, 0, 255);
                };
                const QRgb pixel = line[x];
                line[x] = qRgb(jitter(0, qRed(pixel)), jitter(8, qGreen(pixel)), jitter(16, qBlue(pixel)));
            }
        }
    }
    return image;
}

} // namespace BenchProbes
