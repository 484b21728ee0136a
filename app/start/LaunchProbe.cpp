#include "app/start/LaunchProbe.h"

#include "platform/MainWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
// The process's peak resident memory in kB (VmHWM); 0 where the figure is not available.
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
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
    const auto report = [] {
        std::printf("launch-probe home-shown peak-kb=%lld webengine=%d\n",
                    static_cast<long long>(peakMemoryKb()), webEngineMapped() ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    // A home that comes up with the window is in its first frame: the figures go out once that frame has
    // been drawn, not merely when the screen has been laid out.
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    if (mainWindow && !mainWindow->hasDrawnFirstFrame()) {
        mainWindow->afterFirstFrame(mainWindow, report);
        return;
    }
    // A home that replaces another screen later: draw it, then report.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window), report] {
        if (w)
            w->repaint();
        report();
    });
}
