#include "Common/views/PhotoGrid.h"
#include "Common/views/SuperViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/OfficeScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/GuideView.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "tests/platform/HeldKeyScreens.h"
#include "tests/platform/HeldKeysOnX.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"
#include "tests/support/XTestKeys.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace HeldKeyScreens;
using namespace HeldKeysOnX;

namespace {
// Set for the run of this program on an X server of its own repeat rate (see TestHeldKeysXcb).
const char* const kOwnRepeat = "KESTRUNE_HELDKEYS_OWN_REPEAT";
constexpr int kTapPairs = 50;

// Counts the presses the window system hands the app's windows that carry the timestamp of the release
// before them: taps the server put in one millisecond.
class SharedTimestamps : public QObject
{
public:
    SharedTimestamps() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !qobject_cast<QWindow*>(watched))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (type == QEvent::KeyPress && key->timestamp() == m_releasedAt)
            ++count;
        m_releasedAt = type == QEvent::KeyRelease ? key->timestamp() : 0;
        return false;
    }

private:
    quint64 m_releasedAt = 0;
};

// Counts the presses of a key that reach a widget, after the app's key rules.
class Arrivals : public QObject
{
public:
    Arrivals(QObject* on, Qt::Key key) : m_key(key) { on->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key)
            ++count;
        return false;
    }

private:
    Qt::Key m_key;
};

// The album's file dialog the app shows, if any.
QFileDialog* shownAlbum()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return QString::fromLatin1(widget->metaObject()->className()) +
           (button ? QStringLiteral(" \"%1\"").arg(button->text()) : QString()) + QStringLiteral(" in ") +
           QString::fromLatin1(widget->parentWidget() ? widget->parentWidget()->metaObject()->className()
                                                      : "");
}

// The window takes the keyboard again, as a desktop gives it back when what covered it closes.
bool activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Each key's taps 1 ms apart, and with no time between them (the server then gives a release and the next
// press one timestamp, as a fast typing tool's taps often get).
void addTapKeys()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("apartMs");
    const QList<std::pair<Qt::Key, const char*>> keys{
        {Qt::Key_Escape, "Escape"}, {Qt::Key_Return, "Return"}, {Qt::Key_Space, "Space"}};
    for (const auto& [key, name] : keys)
        for (const int apartMs : {1, 0})
            QTest::addRow("%s, %d ms apart", name, apartMs) << key << apartMs;
}

// Two taps of `key` sent `apartMs` apart, 50 times, through the X server: every press acts. Escape is counted
// where it lands, at the window that goes back with it (here nothing is left to go back to); Return and
// Space where they press the focused button.
void tapTwiceFiftyTimes(Qt::Key key, int apartMs)
{
    ScreenTest t;
    auto* button = new QPushButton(QStringLiteral("确定"), t.root());
    button->setGeometry(20, 200, 120, 44);
    button->show();
    t.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.window()));
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    QSignalSpy pressed(button, &QAbstractButton::clicked);
    Arrivals atTheWindow(t.window(), Qt::Key_Escape);
    SharedTimestamps shared;
    for (int i = 0; i < kTapPairs; ++i)
        QVERIFY(XTestKeys::taps(key, 2, ulong(apartMs)));
    QCoreApplication::processEvents();
    const int acts = key == Qt::Key_Escape ? atTheWindow.count : int(pressed.count());
    qInfo("%d taps sent, %d acted; %d presses came with the timestamp of the release before them",
          2 * kTapPairs, acts, shared.count);
    QCOMPARE(acts, 2 * kTapPairs);
    QVERIFY(button->hasFocus());
}
} // namespace

// Keys on a real window system: this program runs on a virtual X server with Qt's xcb platform and types
// through the server (its test extension), with the server's own auto-repeat on, as a desktop user meets
// it. The app asks the server for detectable auto-repeat; the server's answer is printed.
class TestHeldKeysXcb : public QObject
{
    Q_OBJECT

    QList<int> m_cpus;
    std::unique_ptr<BusyLoad> m_busy;

    void startTheBusyLoops()
    {
        if (!m_busy) {
            m_busy = std::make_unique<BusyLoad>(m_cpus, kBusyProcesses);
            QVERIFY(m_busy->runsOn(m_cpus));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(SignIn::setUpProgram());
        ServiceFixture::setUpProgram();
        OfficeScreens::registerScreens();
        PhoneDialer::setTestMode(true);
        PhoneDialer::setTestCallsTaken(false);
        setUpTheServer(m_cpus);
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

    // Return on 从手机选择 opens the album, a window of its own that blocks the form's. Where the window
    // manager leaves the keyboard with the form's window, Return's release goes there, and Qt drops a key
    // event sent to a blocked window. Once the album is closed, the form's next Return acts at once, round
    // after round.
    void returnAfterTheAlbumActsAtOnce()
    {
        ServiceFixture::signInResident();
        ScreenTest t;
        auto* form = new RepairReportViewController;
        form->setServiceType(1);
        t.push(form);
        QVERIFY(activate(t.window()));
        QPushButton* add = form->photoGrid()->addButton();
        for (int round = 1; round <= 3; ++round) {
            add->setFocus(Qt::TabFocusReason);
            QVERIFY(XTestKeys::tap(Qt::Key_Return));
            QVERIFY2(Alert::current(),
                     qPrintable(QStringLiteral("round %1: Return on + opened nothing").arg(round)));
            QVERIFY(XTestKeys::tap(Qt::Key_Down));
            QVERIFY(
                nameOf(QApplication::focusWidget()).startsWith(QStringLiteral("QPushButton \"从手机选择\"")));
            QVERIFY(XTestKeys::hold(Qt::Key_Return, true));
            QFileDialog* album = nullptr;
            QTRY_VERIFY((album = shownAlbum()));
            QVERIFY(QTest::qWaitForWindowActive(album));
            QVERIFY(XTestKeys::giveFocus(t.window()->winId()));
            QVERIFY(XTestKeys::letUp(Qt::Key_Return));
            // Its 取消.
            album->reject();
            QTRY_VERIFY(!shownAlbum());
            QVERIFY(activate(t.window()));
            qInfo("round %d: after the album the focus is on %s", round,
                  QApplication::focusWidget() == add ? "+" : qPrintable(nameOf(QApplication::focusWidget())));
        }
        add->setFocus(Qt::TabFocusReason);
        QVERIFY(XTestKeys::tap(Qt::Key_Return));
        QVERIFY(Alert::current());
        QVERIFY(XTestKeys::tap(Qt::Key_Escape));
        QTRY_VERIFY(!Alert::current());
        QVERIFY(SignIn::finish());
    }

    void aKeyLetUpElsewhereActsAfresh_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("over another window of the app") << QStringLiteral("window");
        QTest::newRow("while the window had lost the focus") << QStringLiteral("no focus");
    }

    // Return goes down on a button of the window (which it presses) and comes up elsewhere: the next Return
    // on the button is a fresh press and presses it.
    void aKeyLetUpElsewhereActsAfresh()
    {
        QFETCH(QString, where);
        ScreenTest t;
        auto* button = new QPushButton(QStringLiteral("确定"), t.root());
        button->setGeometry(20, 200, 120, 44);
        button->show();
        QVERIFY(activate(t.window()));
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(200, 100);

        QVERIFY(XTestKeys::hold(Qt::Key_Return, true));
        QTRY_COMPARE(pressed.count(), 1);
        if (where == QStringLiteral("window")) {
            other.show();
            QVERIFY(activate(&other));
        } else {
            t.window()->hide();
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive,
                                     TestWaits::kLimitMs);
        }
        // Where the app has no window with the keyboard, the release goes to none of its windows.
        if (where == QStringLiteral("no focus"))
            QVERIFY(XTestKeys::hold(Qt::Key_Return, false));
        else
            QVERIFY(XTestKeys::letUp(Qt::Key_Return));
        other.hide();
        t.window()->show();
        QVERIFY(activate(t.window()));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(XTestKeys::tap(Qt::Key_Return));
        QCOMPARE(pressed.count(), 2);
    }

    void tapsOneMillisecondApartAllAct_data() { addTapKeys(); }
    void tapsOneMillisecondApartAllAct()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, apartMs);
        tapTwiceFiftyTimes(key, apartMs);
    }

    void escapeHeldOnABusyMachineActsOnce_data()
    {
        QTest::addColumn<QString>("on");
        for (const char* on : {"本机无法拨打电话", "确定同意？", "确定删除?", "报修's time wheels",
                               "photo viewer", "报修详情 three levels deep"})
            QTest::newRow(on) << QString::fromUtf8(on);
    }

    // Escape held 2 s: the fresh press closes what is over the screen or goes back once, and the repeats
    // leave the screen, and what was typed, in place.
    void escapeHeldOnABusyMachineActsOnce()
    {
        QFETCH(QString, on);
        const bool goesBack = on == QStringLiteral("photo viewer") || on.endsWith(QStringLiteral("deep"));
        const auto open = [on](ScreenTest& t, FixtureServer& server) {
            Opened opened;
            const QString typed = QStringLiteral("Kitchen tap leaks");
            if (on == QStringLiteral("本机无法拨打电话")) {
                opened.stays = openTheNoDiallerAlert(t, server);
            } else if (on == QStringLiteral("确定同意？")) {
                opened.stays = openTheApproval(t, server, true);
            } else if (on == QStringLiteral("确定删除?")) {
                opened.stays = openTheDeleteConfirmation(t);
            } else if (on.endsWith(QStringLiteral("wheels"))) {
                QPointer<RepairReportViewController> form = openTheTimeWheels(t, typed);
                opened.stays = form.data();
                opened.formKept = [form, typed] {
                    return form && !form->datePickerContentView()->isShown() &&
                           form->textView()->toPlainText() == typed;
                };
            } else if (on == QStringLiteral("photo viewer")) {
                opened.stays = openThePhotoViewer(t);
            } else {
                opened.stays = openARequestThreeLevelsDeep(t, server);
            }
            return opened;
        };
        startTheBusyLoops();
        holdEscape(on, open, goesBack, m_cpus, m_busy);
    }

    // The same program again, on an X server of its own started with a repeat rate of its own
    // (-ardelay 250 -arinterval 20), beside the busy loops on its CPUs: the taps, and the welcome guide
    // walked to the sign-in with keys.
    void onAServerWithARepeatRateOfItsOwn()
    {
        startTheBusyLoops();
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-ardelay"), QStringLiteral("250"),
                      QStringLiteral("-arinterval"), QStringLiteral("20")});
        QVERIFY2(server.waitForStarted(TestWaits::kLimitMs), qPrintable(server.errorString()));
        QByteArray display;
        QVERIFY(QTest::qWaitFor(
            [&] {
                display += server.readAllStandardOutput();
                return display.endsWith('\n');
            },
            TestWaits::kLimitMs));
        auto stopServer = qScopeGuard([&server] {
            server.terminate();
            if (!server.waitForFinished(TestWaits::kLimitMs))
                server.kill();
        });

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        // That server takes connections without a key.
        env.remove(QStringLiteral("XAUTHORITY"));
        env.insert(QString::fromLatin1(kOwnRepeat), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(program.waitForStarted(TestWaits::kLimitMs), qPrintable(program.errorString()));
        QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; },
                                TestWaits::kSlowLimitMs));
        const QByteArray output = program.readAll();
        for (const QByteArray& line : output.split('\n'))
            if (!line.isEmpty())
                qInfo("  | %s", line.constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

// The run on the server with a repeat rate of its own: the server's rate as it was started, the app's
// request for detectable auto-repeat, the taps and the guide.
class TestOwnRepeatXcb : public QObject
{
    Q_OBJECT

    FixtureServer m_server;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(SignIn::setUpProgram());
        ServiceFixture::setUpProgram();
        QString why;
        QVERIFY2(XTestKeys::open(&why), qPrintable(why));
        qInfo("The X server's auto-repeat: %s", qPrintable(XTestKeys::autoRepeat()));
        QCOMPARE(XTestKeys::autoRepeat(), QStringLiteral("delay 250 interval 20"));
        KeyPolicy::install();
        qInfo("The X server's answer to detectable auto-repeat: %s",
              qPrintable(KeyPolicy::detectableAutoRepeatAnswer()));
        QVERIFY(KeyPolicy::heldKeysComeAsPresses());
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"), m_server.baseUrl() + "mall/");
    }
    void cleanupTestCase() { BuildSettings::clearOverrides(); }

    void tapsOneMillisecondApartAllAct_data() { addTapKeys(); }
    void tapsOneMillisecondApartAllAct()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, apartMs);
        tapTwiceFiftyTimes(key, apartMs);
    }

    // A first launch: the guide turns with Right and Left, Tab goes to its button, Return leaves it for the
    // sign-in.
    void theGuideWalkedToTheSignIn()
    {
        AppDelegate delegate;
        std::unique_ptr<MainWindow> window(
            Application::sharedApplication()->launch(&delegate, [] { return new ViewController; }));
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        NavigationController* nav = window->rootViewController();
        QPointer<GuideView> guide;
        QVERIFY(QTest::qWaitFor([&] { return (guide = nav->findChild<GuideView*>()) != nullptr; },
                                TestWaits::kLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return guide->isAncestorOf(QApplication::focusWidget()); },
                                TestWaits::kLimitMs));
        const QList<std::pair<Qt::Key, int>> steps{{Qt::Key_Right, 1}, {Qt::Key_Left, 0}, {Qt::Key_Right, 1}};
        for (const auto& [key, page] : steps) {
            QVERIFY(XTestKeys::tap(key));
            QTRY_COMPARE(guide->currentPage(), page);
        }
        QVERIFY(XTestKeys::tap(Qt::Key_Tab));
        QVERIFY(guide->closeButton()->hasFocus());
        QTRY_COMPARE(guide->currentPage(), guide->totalPage() - 1);
        QVERIFY(XTestKeys::tap(Qt::Key_Return));
        QTRY_VERIFY(guide.isNull());
        QTRY_VERIFY(qobject_cast<LoginViewController*>(nav->topViewController()));
        window.reset();
        QVERIFY(SignIn::finish());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(kOwnRepeat)) {
        TestOwnRepeatXcb own;
        return QTest::qExec(&own, argc, argv);
    }
    TestHeldKeysXcb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldkeys_xcb.moc"
