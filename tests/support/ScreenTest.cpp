#include "tests/support/ScreenTest.h"

#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "tests/support/ChoiceSweep.h"
#include "tests/support/FieldCheck.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/FontCheck.h"
#include "tests/support/MaskCheck.h"
#include "tests/support/PlainTextCheck.h"
#include "tests/support/QtWarningGuard.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TabWalk.h"

#include <QApplication>
#include <QSet>
#include <QTest>

namespace {
// Every screen test ends with a walk of the screen it leaves, or of the panel or alert open over it (see
// TabWalk): the walk's faults fail the test, and a line "Tab walk: <screen>, <n> stops" names what it walked.
// Each screen or panel class is walked once per test program, where a test first leaves it, so that a program
// that opens the same screens many times pays for one walk of each.
void walkWithTab(MainWindow* window)
{
    // KESTRUNE_TAB_WALK=0 leaves it out, for looking at a test alone.
    if (qEnvironmentVariableIsSet("KESTRUNE_TAB_WALK") &&
        qEnvironmentVariableIntValue("KESTRUNE_TAB_WALK") == 0)
        return;
    if (!QTest::currentTestFunction() || !window->isVisible())
        return;
    // What the test left queued (a tap that Return asked for, a menu being deleted) happens first, as it
    // would before a user's next key.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // An overlay or message over the screen takes the keys or hides the rings; the screen under it is not
    // walked.
    if (ProgressHud::isVisible())
        return;
    static QSet<QString> walked;
    const QString subject = TabWalk::subject(window);
    if (walked.contains(subject))
        return;
    // Keys come to the window the window system has focused: a popup that closed (a field's menu) leaves
    // none focused where no window manager gives the focus back, as the offscreen platform has none.
    const auto focused = [window] {
        return QApplication::activeWindow() == window &&
               QGuiApplication::focusWindow() == window->windowHandle();
    };
    if (!focused()) {
        window->activateWindow();
        if (!QTest::qWaitFor(focused, TestWaits::kLimitMs)) {
            QTest::qFail("Tab walk: the window does not take the keyboard's focus", __FILE__, __LINE__);
            return;
        }
    }
    walked.insert(subject);
    const TabWalk::Result result = TabWalk::walk(window);
    qInfo("Tab walk: %s, %lld stops%s", qPrintable(result.where), qlonglong(result.stops.size()),
          result.tallerThanWindow ? ", taller than the window" : "");
    if (!result.faults.isEmpty())
        QTest::qFail(qPrintable(result.faults.join(QLatin1Char('\n'))), __FILE__, __LINE__);
}

// Then the choices the test opened, each kind once per program (see ChoiceSweep): its faults fail the test.
void sweepChoices(MainWindow* window, ChoiceSweep* choices)
{
    // KESTRUNE_CHOICE_SWEEP=0 leaves it out, for looking at a test alone.
    if (qEnvironmentVariableIsSet("KESTRUNE_CHOICE_SWEEP") &&
        qEnvironmentVariableIntValue("KESTRUNE_CHOICE_SWEEP") == 0)
        return;
    if (!QTest::currentTestFunction() || !window->isVisible())
        return;
    const QStringList faults = choices->sweep();
    if (!faults.isEmpty())
        QTest::qFail(qPrintable(faults.join(QLatin1Char('\n'))), __FILE__, __LINE__);
}
} // namespace

ScreenTest::ScreenTest(Screen* root)
    : m_warningGuard(std::make_unique<QtWarningGuard>()), m_window(std::make_unique<MainWindow>())
{
    m_nav = new NavigationController(root ? root : new Screen);
    m_window->setRootViewController(m_nav);
    m_plainText = std::make_unique<PlainTextCheck>(m_window.get());
    m_choices = std::make_unique<ChoiceSweep>(m_window.get());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("ScreenTest: the window was not exposed");
}

ScreenTest::~ScreenTest()
{
    // The screen as the test left it; a test that failed already has said enough.
    if (!QTest::currentTestFailed()) {
        checkFonts("at the end of the test");
        checkMasks("at the end of the test");
        checkFields("at the end of the test");
        walkWithTab(m_window.get());
        if (!QTest::currentTestFailed())
            sweepChoices(m_window.get(), m_choices.get());
    }
    failOnMarkup();
    m_choices.reset();
    m_plainText.reset();
    m_window.reset();
    if (m_overridesServer) {
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
        BuildSettings::clearOverride(QStringLiteral("MallBaseURL"));
    }
}

MainWindow* ScreenTest::window() const
{
    return m_window.get();
}

NavigationController* ScreenTest::nav() const
{
    return m_nav;
}

Screen* ScreenTest::root() const
{
    return m_nav->rootViewController();
}

void ScreenTest::push(Screen* screen)
{
    m_nav->push(screen, false);
    QCoreApplication::processEvents();
    checkFonts("after a push");
    checkMasks("after a push");
    checkFields("after a push");
    failOnMarkup();
}

Alert* ScreenTest::waitForAlert(int timeoutMs) const
{
    if (!QTest::qWaitFor([] { return Alert::current() != nullptr; }, timeoutMs))
        return nullptr;
    return Alert::current();
}

bool ScreenTest::pressAlertButton(const QString& title, int timeoutMs) const
{
    Alert* alert = waitForAlert(timeoutMs);
    return alert && alert->pressButton(title);
}

QString ScreenTest::shot(const QString& name) const
{
    QCoreApplication::processEvents();
    checkFonts(qPrintable(QStringLiteral("in the screenshot ") + name));
    checkMasks(qPrintable(QStringLiteral("in the screenshot ") + name));
    checkFields(qPrintable(QStringLiteral("in the screenshot ") + name));
    failOnMarkup();
    return saveScreenshot(m_window.get(), name);
}

void ScreenTest::checkFonts(const char* where)
{
    const QStringList others = FontCheck::widgetsInOtherFamilies();
    if (others.isEmpty())
        return;
    const QByteArray message =
        (QStringLiteral("Text outside the app's font %1:\n  ").arg(QLatin1String(where)) +
         others.join(QStringLiteral("\n  ")))
            .toLocal8Bit();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

void ScreenTest::checkMasks(const char* where) const
{
    const QStringList masked = MaskCheck::maskedWidgets(m_window.get());
    if (masked.isEmpty())
        return;
    const QByteArray message =
        (QStringLiteral("A masked widget %1 (draw round pictures with RoundPicture):\n  ")
             .arg(QLatin1String(where)) +
         masked.join(QStringLiteral("\n  ")))
            .toLocal8Bit();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

void ScreenTest::checkFields(const char* where) const
{
    const QStringList faulty = FieldCheck::faultyFields(m_window.get());
    if (faulty.isEmpty())
        return;
    const QByteArray message =
        (QStringLiteral("A text input that cuts or garbles its text %1:\n  ").arg(QLatin1String(where)) +
         faulty.join(QStringLiteral("\n  ")))
            .toLocal8Bit();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

void ScreenTest::useServer(const FixtureServer& server)
{
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
    BuildSettings::setOverride(QStringLiteral("MallBaseURL"), server.baseUrl() + QStringLiteral("mall/"));
    m_overridesServer = true;
}

void ScreenTest::failOnMarkup() const
{
    const QStringList faults = m_plainText->check();
    if (faults.isEmpty())
        return;
    const QByteArray message = faults.join(QLatin1Char('\n')).toUtf8();
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        qCritical("ScreenTest: %s", message.constData());
}

FixtureRequest ScreenTest::awaitRequest(FixtureServer& server, const QString& path, int count, int timeoutMs)
{
    if (!server.waitForRequestsTo(path, count, timeoutMs))
        return {};
    return server.lastRequestTo(path);
}
