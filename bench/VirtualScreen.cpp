#include "bench/VirtualScreen.h"

#include "bench/BenchProbes.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

VirtualScreen::~VirtualScreen()
{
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
    while (!m_process.canReadLine() && timer.elapsed() < 30000)
        m_process.waitForReadyRead(1000);
    const QByteArray number = m_process.readLine().trimmed();
    if (number.isEmpty())
        return false;
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

qint64 VirtualScreen::tap(const QPoint& point)
{
    XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
    XSync(m_display, False);
    const qint64 at = BenchProbes::steadyNs();
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    return at;
}
