#include "Common/views/SuperViewController.h"
#include "Common/web/WebViewController.h"
#include "app/home/OfficeScreens.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "tests/platform/HeldKeyScreens.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"
#include "tests/support/XTestKeys.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <climits>
#include <sched.h>

using namespace HeldKeyScreens;

namespace {
// The CPUs this process may run on.
QList<int> ownCpus()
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
bool pinThisProcess(const QList<int>& cpus)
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
    // Repeats that came as X sends them, unflagged: a release and a press with one timestamp.
    int unflaggedPairs = 0;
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
            else if (key->timestamp() == m_releasedAt)
                ++unflaggedPairs;
        }
        m_releasedAt = type == QEvent::KeyRelease && !key->isAutoRepeat() ? key->timestamp() : 0;
        return false;
    }

private:
    quint64 m_releasedAt = 0;
};

// How many holds per screen: KESTRUNE_HOLD_ROUNDS, else one.
int rounds()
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
} // namespace

// A held key on a real window system: this program runs on a virtual X server with Qt's xcb platform, holds
// Escape through the server (its test extension) with the server's own auto-repeat on, on a busy machine, as
// a desktop user meets it.
class TestHeldKeysXcb : public QObject
{
    Q_OBJECT

    QList<int> m_cpus;
    std::unique_ptr<BusyLoad> m_busy;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(SignIn::setUpProgram());
        ServiceFixture::setUpProgram();
        OfficeScreens::registerScreens();
        PhoneDialer::setTestMode(true);
        PhoneDialer::setTestCallsTaken(false);
        QString why;
        QVERIFY2(XTestKeys::open(&why), qPrintable(why));
        QCOMPARE(XTestKeys::setAutoRepeat(kRepeatDelayMs, kRepeatsPerSecond),
                 QStringLiteral("delay 660 interval 40 on 1 escape 1"));
        // A busy two-core machine: this program kept on two of its CPUs, and four busy loops on the same two.
        m_cpus = ownCpus().mid(0, 2);
        QVERIFY(!m_cpus.isEmpty());
        QVERIFY(pinThisProcess(m_cpus));
        QCOMPARE(ownCpus(), m_cpus);
    }
    void cleanupTestCase()
    {
        m_busy.reset();
        PhoneDialer::setTestCallsTaken(true);
    }

    // The key's release went to another program: back in the app, its next press is a fresh one and acts.
    void aKeyDownWhenTheAppLostActivationActsAfresh()
    {
        ScreenTest t;
        auto* screen = new SuperViewController;
        t.push(screen);
        t.push(new SuperViewController);
        t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        WindowKeys::press(t.window()->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(t.nav()->topViewController(), screen);

        t.window()->hide();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive,
                                 TestWaits::kLimitMs);
        t.window()->show();
        t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        WindowKeys::press(t.window()->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(t.nav()->topViewController(), t.root());
    }

    void escapeHeldOnABusyMachineActsOnce_data()
    {
        QTest::addColumn<QString>("on");
        for (const char* on : {"本机无法拨打电话", "确定同意？", "确定删除?", "报修's time wheels",
                               "photo viewer", "web page", "报修详情 three levels deep"})
            QTest::newRow(on) << QString::fromUtf8(on);
    }

    // Escape held 2 s: the fresh press closes what is over the screen or goes back once (a web page that has
    // the keyboard keeps the key, as a browser leaves Escape to the page), and the repeats (flagged or not,
    // as Qt's xcb finds them) leave the screen, and what was typed, in place.
    void escapeHeldOnABusyMachineActsOnce()
    {
        QFETCH(QString, on);
        if (!m_busy) {
            m_busy = std::make_unique<BusyLoad>(m_cpus, kBusyProcesses);
            QVERIFY(m_busy->runsOn(m_cpus));
        }
        const int held = rounds();
        int stayed = 0;
        int fewestPresses = INT_MAX;
        int unflaggedPairs = 0;
        QStringList left;
        for (int round = 0; round < held; ++round) {
            FixtureServer server;
            server.setRecording(true);
            ScreenTest t;
            t.useServer(server);
            const QString typed = QStringLiteral("Kitchen tap leaks");
            QPointer<Screen> stays;
            QPointer<RepairReportViewController> form;
            if (on == QStringLiteral("本机无法拨打电话"))
                stays = openTheNoDiallerAlert(t, server);
            else if (on == QStringLiteral("确定同意？"))
                stays = openTheApproval(t, server, true);
            else if (on == QStringLiteral("确定删除?"))
                stays = openTheDeleteConfirmation(t);
            else if (on.endsWith(QStringLiteral("wheels")))
                stays = form = openTheTimeWheels(t, typed);
            else if (on == QStringLiteral("photo viewer"))
                stays = openThePhotoViewer(t);
            else if (on == QStringLiteral("web page"))
                stays = openAWebPage(t, server);
            else
                stays = openARequestThreeLevelsDeep(t, server);
            QVERIFY2(stays, "the screen did not come up");
            // The fresh press goes back from the photo viewer and the detail; it closes the alert or the
            // wheels over the screen; on a web page that has the keyboard it is the page's.
            const bool goesBack = on == QStringLiteral("photo viewer") || on.endsWith(QStringLiteral("deep"));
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
            unflaggedPairs += tally.unflaggedPairs;

            QStringList wrong;
            if (Alert::current())
                wrong << QStringLiteral("an alert is still up");
            if (!stays || t.nav()->topViewController() != stays.data())
                wrong << QStringLiteral("another screen is on top");
            if (t.nav()->count() != depth)
                wrong << QStringLiteral("%1 screens deep, not %2").arg(t.nav()->count()).arg(depth);
            if (form &&
                (form->datePickerContentView()->isShown() || form->textView()->toPlainText() != typed))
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
        qInfo("%s: held %d, stayed %d; fewest presses in a hold %d; unflagged release and press pairs %d",
              qPrintable(on), held, stayed, fewestPresses, unflaggedPairs);
        // The server really repeated the key while it was held.
        QVERIFY2(fewestPresses >= kLeastPresses, qPrintable(QString::number(fewestPresses)));
        QVERIFY2(stayed == held, qPrintable(left.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestHeldKeysXcb)
#include "tst_heldkeys_xcb.moc"
