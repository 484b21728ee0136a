/*
 * Starts a private Xvfb server, taps on it through XTest, and runs a measured program under it.
 * runTapped reads the program's ready line, taps at the printed point half a second later, and
 * times the tap against the program's shown line, both on the machine's shared monotonic clock.
 * start() must succeed before tap() or runTapped(), which use the display it opens; the destructor
 * closes that display and then stops the server.
 */
#include "bench/VirtualScreen.h"

#include "bench/BenchProbes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

VirtualScreen::~VirtualScreen()
{
    // The connection is closed before the server it talks to is stopped; the wait gives Xvfb up to
    // 10 s to end.
    if (m_display)
        XCloseDisplay(m_display);
    m_process.terminate();
    m_process.waitForFinished(10000);
}

bool VirtualScreen::start()
{
    // The server picks a free display and writes its number to the descriptor given.
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    QElapsedTimer timer;
    timer.start();
    // Waits up to 30 s for the display number line; an empty line, as when Xvfb never started,
    // ends in false.
    while (!m_process.canReadLine() && timer.elapsed() < 30000)
        m_process.waitForReadyRead(1000);
    const QByteArray number = m_process.readLine().trimmed();
    if (number.isEmpty())
        return false;
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    // A connection without the XTest extension also counts as failure, since tap() relies on it.
    return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

qint64 VirtualScreen::tap(const QPoint& point)
{
    // Screen -1 is the pointer's current screen; syncing makes the move reach the server before
    // the press time is taken.
    XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
    XSync(m_display, False);
    const qint64 at = BenchProbes::steadyNs();
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    return at;
}

VirtualScreen::Run VirtualScreen::runTapped(const QString& program, const QStringList& arguments,
                                            const QProcessEnvironment& env, int capMs)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    qint64 tappedNs = 0;
    static const QRegularExpression ready(QStringLiteral("ready x=(-?\\d+) y=(-?\\d+)"));
    static const QRegularExpression shown(QStringLiteral(
        "shown ns=(\\d+) stall-ms=([\\d.]+) busy-ms=([\\d.]+) peak-mib=(-?[\\d.]+) cpu-ms=([\\d.]+)"));
    bool reported = false;
    const auto take = [&] {
        run.output += process.readAllStandardOutput();
        // The whole output is matched again on each read, so a line split across two reads still
        // matches.
        const QString text = QString::fromUtf8(run.output);
        // tappedNs is 0 before the ready line, -1 while the tap waits on its timer (so a later
        // read schedules no second tap), and the press time once tapped.
        if (tappedNs == 0) {
            const QRegularExpressionMatch match = ready.match(text);
            if (match.hasMatch()) {
                tappedNs = -1;
                // A moment for what the screen still does after it shows (its pictures, a banner): the tap
                // comes to a screen at rest, on every side alike.
                QTimer::singleShot(500, &loop,
                                   [&, at = QPoint(match.captured(1).toInt(), match.captured(2).toInt())] {
                                       tappedNs = tap(at);
                                   });
            }
        }
        const QRegularExpressionMatch match = shown.match(text);
        // A shown line counts only after the tap, and only once: shown ns=5000300000 with
        // tappedNs=5000000000 gives 0.3 ms.
        if (match.hasMatch() && !reported && tappedNs > 0) {
            reported = true;
            run.ms = double(match.captured(1).toLongLong() - tappedNs) / 1e6;
            run.stallMs = match.captured(2).toDouble();
            run.busyMs = match.captured(3).toDouble();
            run.peakMiB = match.captured(4).toDouble();
            run.cpuMs = match.captured(5).toDouble();
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, take);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer::singleShot(capMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    // Still running means the cap ended the loop: the process is killed and the run stays
    // incomplete.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // Picks up any output still unread when the process ended.
    take();
    run.complete = reported && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}
