#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>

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

private:
    QProcess m_process;
    QByteArray m_name;
    _XDisplay* m_display = nullptr;
};
