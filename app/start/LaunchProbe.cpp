#include "app/start/LaunchProbe.h"

#include "app/home/HomeButton.h"
#include "platform/MainWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// A figure of the process's memory in kB from /proc/self/status ("VmHWM:" peak resident, "VmRSS:" resident
// now); 0 where it is not available.
qint64 memoryKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 peakMemoryKb()
{
    return memoryKb("VmHWM:");
}

// How long ago the process started, in ms (to the kernel's clock tick); 0 where that is not known.
qint64 processAgeMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; the start time is the 22nd field of the line.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0 || startTicks <= 0)
        return 0;
    return qint64((upSeconds - startTicks / double(ticks)) * 1000);
}

bool libraryMapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

bool webEngineMapped()
{
    return libraryMapped("libQt6WebEngineCore");
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString webOpenPrefix = QStringLiteral("web-open:");
const QString settledPrefix = QStringLiteral("settled:");

// Taps the tile, then measures the longest gap between turns of the main thread's event loop until told
// to stop on the standard input.
void tapAndWatch(QWidget* window, int tag)
{
    HomeButton* tile = nullptr;
    for (HomeButton* button : window->findChildren<HomeButton*>()) {
        if (button->tag() == tag && button->isVisible())
            tile = button;
    }
    if (!tile) {
        std::fprintf(stderr, "web-open-probe: no tile %d\n", tag);
        QCoreApplication::exit(3);
        return;
    }
    auto* watch = new QTimer(QCoreApplication::instance());
    watch->setInterval(2);
    auto last = std::make_shared<qint64>(steadyNs());
    auto longest = std::make_shared<qint64>(0);
    QObject::connect(watch, &QTimer::timeout, watch, [last, longest] {
        const qint64 now = steadyNs();
        *longest = std::max(*longest, now - *last);
        *last = now;
    });
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(input, &QSocketNotifier::activated, input, [input, longest] {
        input->setEnabled(false);
        std::printf("web-open-probe stall-ms=%.1f\n", double(*longest) / 1e6);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    watch->start();
    std::printf("web-open-probe tapped-ns=%lld\n", static_cast<long long>(steadyNs()));
    std::fflush(stdout);
    tile->click();
}
} // namespace

bool LaunchProbe::isActive()
{
    return qEnvironmentVariableIsSet("KESTRUNE_LAUNCH_PROBE");
}

void LaunchProbe::homeShown(QWidget* window)
{
    static bool reported = false;
    if (reported || !isActive() || !window)
        return;
    reported = true;
    const QString probe = qEnvironmentVariable("KESTRUNE_LAUNCH_PROBE");
    if (probe.startsWith(webOpenPrefix)) {
        const int tag = probe.mid(webOpenPrefix.size()).toInt();
        QPointer<QWidget> w = window;
        const auto tap = [w, tag] {
            if (w)
                tapAndWatch(w, tag);
        };
        auto* mainWindow = qobject_cast<MainWindow*>(window);
        if (mainWindow && !mainWindow->hasDrawnFirstFrame())
            mainWindow->afterFirstFrame(mainWindow, tap);
        else
            QTimer::singleShot(0, window, tap);
        return;
    }
    // Settled memory: the first frame's line, then, the given milliseconds after start, what the app holds
    // once its launch work (keychain, first requests, network module) has run.
    const int settleMs = probe.startsWith(settledPrefix) ? probe.mid(settledPrefix.size()).toInt() : -1;
    const auto report = [settleMs] {
        std::printf("launch-probe home-shown peak-kb=%lld webengine=%d\n",
                    static_cast<long long>(peakMemoryKb()), webEngineMapped() ? 1 : 0);
        std::fflush(stdout);
        if (settleMs < 0) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(std::max<qint64>(0, settleMs - processAgeMs()), [] {
            std::printf("launch-probe settled rss-kb=%lld peak-kb=%lld network=%d webengine=%d\n",
                        static_cast<long long>(memoryKb("VmRSS:")), static_cast<long long>(peakMemoryKb()),
                        libraryMapped("libQt6Network") ? 1 : 0, webEngineMapped() ? 1 : 0);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    // A home that comes up with the window is in its first frame: the figures go out once that frame has
    // been drawn, not merely when the screen has been laid out, and ahead of the work put off until then
    // (the keychain, the first requests), which is no part of the first frame.
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    if (mainWindow && !mainWindow->hasDrawnFirstFrame()) {
        QObject::connect(mainWindow, &MainWindow::firstFrameDrawn, mainWindow, report,
                         Qt::SingleShotConnection);
        return;
    }
    // A home that replaces another screen later: draw it, then report.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window), report] {
        if (w)
            w->repaint();
        report();
    });
}
