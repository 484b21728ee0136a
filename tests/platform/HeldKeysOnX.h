#pragma once

// What the held-key tests on a virtual X server share: a busy machine made on the test's own CPUs, and
// Escape held on a screen through the X server's own auto-repeat.

#include "platform/Alert.h"
#include "platform/KeyPolicy.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/platform/HeldKeyScreens.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/XTestKeys.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <climits>
#include <functional>
#include <sched.h>

namespace HeldKeysOnX {

// The CPUs this process may run on.
inline QList<int> ownCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus << cpu;
    return cpus;
}

// Keeps every thread of this process (and what it starts later) on `cpus`.
inline bool pinThisProcess(const QList<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    const QStringList threads =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool pinned = !threads.isEmpty();
    for (const QString& thread : threads)
        pinned = sched_setaffinity(thread.toInt(), sizeof(set), &set) == 0 && pinned;
    return pinned;
}

// Busy loops, each a process of its own pinned to the given CPUs, until this goes.
class BusyLoad
{
public:
    BusyLoad(const QList<int>& cpus, int count)
    {
        QStringList list;
        for (const int cpu : cpus)
            list << QString::number(cpu);
        // Each loop ends with this program too, should it end without stopping them.
        const QString busyWhileAlive = QStringLiteral("while kill -0 %1 2>/dev/null; do :; done")
                                           .arg(QCoreApplication::applicationPid());
        for (int i = 0; i < count; ++i) {
            auto* loop = new QProcess;
            loop->start(QStringLiteral("taskset"),
                        {QStringLiteral("-c"), list.join(QLatin1Char(',')), QStringLiteral("sh"),
                         QStringLiteral("-c"), busyWhileAlive});
            m_loops << loop;
        }
    }
    ~BusyLoad()
    {
        for (QProcess* loop : std::as_const(m_loops)) {
            loop->kill();
            loop->waitForFinished(TestWaits::kLimitMs);
            delete loop;
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    // Every loop runs, on exactly `cpus`.
    bool runsOn(const QList<int>& cpus) const
    {
        for (QProcess* loop : m_loops) {
            if (!loop->waitForStarted(TestWaits::kLimitMs) || loop->state() != QProcess::Running)
                return false;
            // taskset runs the loop in its own process once it has set the CPUs.
            cpu_set_t set;
            CPU_ZERO(&set);
            QList<int> on;
            const bool known = QTest::qWaitFor(
                [&] {
                    on.clear();
                    if (sched_getaffinity(pid_t(loop->processId()), sizeof(set), &set) != 0)
                        return false;
                    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                        if (CPU_ISSET(cpu, &set))
                            on << cpu;
                    return on == cpus;
                },
                TestWaits::kLimitMs);
            if (!known)
                return false;
        }
        return !m_loops.isEmpty();
    }

private:
    QList<QProcess*> m_loops;
};

// The key events the window system hands the app's windows, as they come.
class KeyTally : public QObject
{
public:
    int presses = 0;
    int flagged = 0;
    int releases = 0;
    bool markerSeen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !qobject_cast<QWindow*>(watched))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Shift && type == QEvent::KeyRelease)
            markerSeen = true;
        if (key->key() != Qt::Key_Escape)
            return false;
        if (type == QEvent::KeyPress) {
            ++presses;
            if (key->isAutoRepeat())
                ++flagged;
        } else {
            ++releases;
        }
        return false;
    }
};

// How many holds per screen: KESTRUNE_HOLD_ROUNDS, else one.
inline int rounds()
{
    const int asked = qEnvironmentVariableIntValue("KESTRUNE_HOLD_ROUNDS");
    return asked > 0 ? asked : 1;
}

constexpr unsigned kRepeatDelayMs = 660;
constexpr unsigned kRepeatsPerSecond = 25;
constexpr int kHoldMs = 2000;
constexpr int kBusyProcesses = 4;
// A 2 s hold repeats about (2000 - 660) / 40 = 33 times; far fewer means the server did not repeat.
constexpr int kLeastPresses = 15;

// The program's X server and its keys: XTest open, the server's auto-repeat at 660 ms and 25 a second, and
// the app's request for detectable auto-repeat made (as the window's key rules make it) and its answer
// printed. `cpus` gets the two CPUs the program is then kept on.
inline void setUpTheServer(QList<int>& cpus)
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QString why;
    QVERIFY2(XTestKeys::open(&why), qPrintable(why));
    QCOMPARE(XTestKeys::setAutoRepeat(kRepeatDelayMs, kRepeatsPerSecond),
             QStringLiteral("delay 660 interval 40 on 1 escape 1"));
    KeyPolicy::install();
    qInfo("The X server's answer to detectable auto-repeat: %s",
          qPrintable(KeyPolicy::detectableAutoRepeatAnswer()));
    QCOMPARE(KeyPolicy::detectableAutoRepeatAnswer(), QStringLiteral("supported 1 set 1"));
    QVERIFY(KeyPolicy::heldKeysComeAsPresses());
    // A busy two-core machine: this program kept on two of its CPUs, and four busy loops on the same two.
    cpus = ownCpus().mid(0, 2);
    QVERIFY(!cpus.isEmpty());
    QVERIFY(pinThisProcess(cpus));
    QCOMPARE(ownCpus(), cpus);
}

// What a screen opener gives: the screen that must stay, and the form whose text must stay (when any).
struct Opened
{
    QPointer<Screen> stays;
    std::function<bool()> formKept;
};

// Escape held 2 s, `rounds()` times, on the screen `open` brings up, beside the busy loops (started on the
// first hold): the fresh press closes what is over the screen or goes back once (`goesBack`), and the
// repeats leave the screen, and what was typed, in place.
inline void holdEscape(const QString& on, const std::function<Opened(ScreenTest&, FixtureServer&)>& open,
                       bool goesBack, const QList<int>& cpus, std::unique_ptr<BusyLoad>& busy)
{
    if (!busy) {
        busy = std::make_unique<BusyLoad>(cpus, kBusyProcesses);
        QVERIFY(busy->runsOn(cpus));
    }
    const int held = rounds();
    int stayed = 0;
    int fewestPresses = INT_MAX;
    int flagged = 0;
    int extraReleases = 0;
    QStringList left;
    for (int round = 0; round < held; ++round) {
        FixtureServer server;
        server.setRecording(true);
        ScreenTest t;
        t.useServer(server);
        const Opened opened = open(t, server);
        QVERIFY2(opened.stays, "the screen did not come up");
        const int depth = t.nav()->count() - (goesBack ? 1 : 0);
        t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window()));

        KeyTally tally;
        qApp->installEventFilter(&tally);
        QVERIFY(XTestKeys::hold(Qt::Key_Escape, true));
        // What is tested is the hold itself: the key stays down this long, as a user's finger does.
        QTest::qWait(kHoldMs);
        QVERIFY(XTestKeys::hold(Qt::Key_Escape, false));
        // A key that does nothing on any screen: once its release has reached the app, everything the
        // server sent before it has.
        QVERIFY(XTestKeys::hold(Qt::Key_Shift, true));
        QVERIFY(XTestKeys::hold(Qt::Key_Shift, false));
        QTRY_VERIFY(tally.markerSeen);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&tally);
        fewestPresses = std::min(fewestPresses, tally.presses);
        flagged += tally.flagged;
        extraReleases += tally.releases - 1;

        QStringList wrong;
        if (Alert::current())
            wrong << QStringLiteral("an alert is still up");
        if (!opened.stays || t.nav()->topViewController() != opened.stays.data())
            wrong << QStringLiteral("another screen is on top");
        if (t.nav()->count() != depth)
            wrong << QStringLiteral("%1 screens deep, not %2").arg(t.nav()->count()).arg(depth);
        if (opened.formKept && !opened.formKept())
            wrong << QStringLiteral("the wheels are still up or the text changed");
        if (server.requestCount(ApprovalStage::kDecidePath) != 0)
            wrong << QStringLiteral("the approval was decided");
        if (wrong.isEmpty())
            ++stayed;
        else
            left << wrong.join(QStringLiteral(", "));
        while (Alert* alert = Alert::current())
            delete alert;
        QVERIFY(SignIn::finish());
    }
    qInfo("%s: held %d, stayed %d; fewest presses in a hold %d; flagged repeats %d; releases before the "
          "last %d",
          qPrintable(on), held, stayed, fewestPresses, flagged, extraReleases);
    // The server really repeated the key while it was held, as presses and one release at the end.
    QVERIFY2(fewestPresses >= kLeastPresses, qPrintable(QString::number(fewestPresses)));
    QCOMPARE(extraReleases, 0);
    QVERIFY2(stayed == held, qPrintable(left.join(QStringLiteral("; "))));
}

} // namespace HeldKeysOnX
