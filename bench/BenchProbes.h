#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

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

// How many processors this process may run on (as `taskset` leaves them), and which, as "4-7" or "0,2".
inline int usableProcessors(QByteArray* list = nullptr)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QThread::idealThreadCount();
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        ++count;
        if (!list)
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        if (!list->isEmpty())
            list->append(',');
        list->append(QByteArray::number(cpu));
        if (last > cpu)
            list->append('-' + QByteArray::number(last));
        count += last - cpu;
        cpu = last;
    }
    return count;
}

// One line on what the figures were taken on: the machine's load, the processors this process may use, the
// thread count Qt's default pool takes from them, and the window platform. Printed at a benchmark's start
// and end, so that a figure taken on a busy machine says so.
inline void printMachine(const char* when)
{
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().trimmed() : QByteArray("?");
    load = load.split(' ').mid(0, 3).join(' ');
    QByteArray cpus;
    const int usable = usableProcessors(&cpus);
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QByteArray platform = gui ? QGuiApplication::platformName().toUtf8() : qgetenv("QT_QPA_PLATFORM");
    std::printf("machine (%s): load average %s; %d processors usable (%s) of %d; Qt's default pool %d "
                "threads; platform %s\n",
                when, load.constData(), usable, cpus.constData(), int(sysconf(_SC_NPROCESSORS_ONLN)),
                QThread::idealThreadCount(), platform.isEmpty() ? "(none)" : platform.constData());
    std::fflush(stdout);
}

// The machine's monotonic clock in nanoseconds: the same in every process, so that a benchmark can time what
// its child processes report against the moment it acted.
inline qint64 steadyNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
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

// Notes paints of a list's viewport once its rows are in.
class PaintWatcher : public QObject
{
public:
    bool rowsIn = false;
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && rowsIn)
            painted = true;
        return false;
    }
};

// Tells when a set of widgets shows its pictures: every one carries its picture, and every one in view has
// painted since it got it. The app and the bare program it is compared with end on the same watcher, so both
// pay the same for being watched.
class ShownWatcher : public QObject
{
public:
    using Carries = std::function<bool(QWidget*)>;
    ShownWatcher(int expected, Carries carries) : m_expected(expected), m_carries(std::move(carries)) {}

    // Takes the widgets as they come (a screen may make its squares when its record arrives).
    void track(const QList<QWidget*>& widgets)
    {
        for (qsizetype i = m_widgets.size(); i < widgets.size(); ++i) {
            widgets.at(i)->installEventFilter(this);
            m_widgets << widgets.at(i);
        }
    }
    bool done()
    {
        if (m_widgets.size() < m_expected)
            return false;
        // Pictures arrive in about the order asked: each check goes on from the first still missing.
        while (m_next < m_widgets.size() && m_widgets.at(m_next) && m_carries(m_widgets.at(m_next)))
            ++m_next;
        if (m_next < m_widgets.size())
            return false;
        for (const QPointer<QWidget>& widget : std::as_const(m_widgets)) {
            if (!m_painted.contains(widget.data()) && !widget->visibleRegion().isEmpty())
                return false;
        }
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the widget paints: what it carries now is what it paints.
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!m_painted.contains(widget) && m_carries(widget))
                m_painted.insert(widget);
        }
        return false;
    }

private:
    int m_expected;
    Carries m_carries;
    QList<QPointer<QWidget>> m_widgets;
    QSet<QWidget*> m_painted;
    qsizetype m_next = 0;
};

// The measured side of a benchmark that taps a screen through the window system, run as a process of its own
// (the app's or a bare program's): once its window is on the screen it prints
//     ready x=<global x> y=<global y>
// (where to tap) and starts a fresh memory peak; from the press that arrives on `target` it watches its main
// thread's stalls, asks `shown` on every tick, and once that holds prints
//     shown ns=<steadyNs() then> stall-ms=<longest stall> busy-ms=<its longest busy stretch> peak-mib=<peak
//     above the moment it was ready> cpu-ms=<the main thread's processor time since the press>
// and runs `then`. The benchmark times from the moment it tapped to the shown line's clock.
class TapReport : public QObject
{
public:
    TapReport(QWidget* target, std::function<bool()> shown, std::function<void()> then)
        : m_shown(std::move(shown)), m_then(std::move(then)), m_probe([this] { tick(); })
    {
        target->installEventFilter(this);
    }
    // Prints where to tap, `point` of `widget`, once the window shows it.
    void ready(QWidget* widget, const QPoint& point)
    {
        const QPoint global = widget->mapToGlobal(point);
        std::printf("ready x=%d y=%d\n", global.x(), global.y());
        std::fflush(stdout);
        m_startKb = startPeak();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !m_pressed) {
            m_pressed = true;
            m_cpuAtPress = threadCpuMs();
            m_probe.start();
        }
        return false;
    }

private:
    void tick()
    {
        if (m_reported || !m_shown())
            return;
        m_reported = true;
        const qint64 now = steadyNs();
        const double stall = m_probe.stop();
        const double cpu = threadCpuMs() - m_cpuAtPress;
        std::printf("shown ns=%lld stall-ms=%.1f busy-ms=%.1f peak-mib=%.1f cpu-ms=%.1f\n",
                    static_cast<long long>(now), stall, m_probe.longestCpuMs(), peakAboveMiB(m_startKb), cpu);
        std::fflush(stdout);
        if (m_then)
            m_then();
    }
    std::function<bool()> m_shown;
    std::function<void()> m_then;
    StallProbe m_probe;
    long m_startKb = 0;
    double m_cpuAtPress = 0;
    bool m_pressed = false;
    bool m_reported = false;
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
