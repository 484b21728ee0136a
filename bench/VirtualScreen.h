#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct _XDisplay;

// A virtual X server of a benchmark's own (Xvfb on a free display), and taps on it through the X server's
// test extension (XTest), as a user's would arrive: the programs measured run on it with Qt's xcb platform.
class VirtualScreen
{
public:
    VirtualScreen() = default;
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Starts the server and connects to it; false when either fails.
    bool start();
    // The display's name (":1"), for the programs' DISPLAY.
    QByteArray name() const { return m_name; }
    // Moves the pointer to `point` (screen pixels), then presses and lets go there. Returns
    // BenchProbes::steadyNs() at the press.
    qint64 tap(const QPoint& point);

    // What one run of a measured side reported (BenchProbes::TapReport).
    struct Run
    {
        // Whether it reported its shown line and ended well.
        bool complete = false;
        // From the tap to the shown line's clock.
        double ms = 0;
        double stallMs = 0;
        double busyMs = 0;
        double peakMiB = 0;
        // The main thread's processor time from the press until shown.
        double cpuMs = 0;
        // Everything it printed, for what a benchmark's side reports besides.
        QByteArray output;
    };
    // Runs `program` with `arguments` on this screen (`env` names the display): waits for its ready line,
    // taps there a moment later, and reads its report until it ends (or `capMs` has passed: killed, not
    // complete).
    Run runTapped(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                  int capMs);

private:
    QProcess m_process;
    QByteArray m_name;
    _XDisplay* m_display = nullptr;
};
