#pragma once

#include "tests/support/TestWaits.h"

#include <QString>

#include <memory>

class Alert;
class ChoiceSweep;
class FixtureServer;
class MainWindow;
class NavigationController;
class QtWarningGuard;
class PlainTextCheck;
class Screen;
struct FixtureRequest;

// A screen test's stage: the phone-sized window, shown, with a navigation stack on a root screen.
// While it lives, a warning from Qt's painting, widget or layout code fails the test (QtWarningGuard), and
// each screen pushed, each screenshot and the stage's end check that every visible text widget draws in the
// app's family (FontCheck).
// The test fails when a label of the window reads its text as markup (see PlainTextCheck), and when a text
// input of the window would cut or garble what the user has (see FieldCheck): checked on push(), shot() and
// at the end. At the end the screen left is walked with Tab (TabWalk), and the choices the test opened are
// opened again and closed from the keyboard (ChoiceSweep).
//
//   FixtureServer server;
//   ScreenTest t;
//   t.useServer(server);               // the app's server and mall addresses point at the fixture
//   auto* screen = new LoginViewController;
//   t.push(screen);
//   QTest::mouseClick(...);
//   const FixtureRequest r = t.awaitRequest(server, "services/Login.ashx");
//   QVERIFY(t.pressAlertButton("确定"));
//   t.shot("app_login_filled");
class ScreenTest
{
public:
    // `root` becomes the bottom of the stack (a blank screen when none is given).
    explicit ScreenTest(Screen* root = nullptr);
    // Deletes the window with its screens and drops the address overrides made by useServer().
    ~ScreenTest();
    ScreenTest(const ScreenTest&) = delete;
    ScreenTest& operator=(const ScreenTest&) = delete;

    MainWindow* window() const;
    NavigationController* nav() const;
    Screen* root() const;

    // Pushes without animation and lets the screen load and lay out.
    void push(Screen* screen);

    // Waits for an alert or action sheet to be shown; nullptr on time-out.
    Alert* waitForAlert(int timeoutMs = TestWaits::kLimitMs) const;
    // Presses the button titled `title` of the alert shown (waiting for one); false when none shows or it has
    // no such button.
    bool pressAlertButton(const QString& title, int timeoutMs = TestWaits::kLimitMs) const;

    // Saves a PNG of the window to the screens folder; returns its path (empty on failure).
    QString shot(const QString& name) const;

    // Points ServerBaseURL at the server and MallBaseURL at its "mall/" folder for the rest of the test.
    void useServer(const FixtureServer& server);
    // Waits until `count` requests to `path` have arrived and returns the last one; an empty record (null
    // method) on time-out.
    static FixtureRequest awaitRequest(FixtureServer& server, const QString& path, int count = 1,
                                       int timeoutMs = TestWaits::kLimitMs);

    // Fails the test when a visible text widget draws in another family than the app's; `where` names the
    // moment in the message.
    static void checkFonts(const char* where);
    // Fails the test when a visible widget of the window is masked (a stepped edge; see MaskCheck).
    void checkMasks(const char* where) const;
    // Fails the test when a text input of the window would cut or garble its text (see FieldCheck).
    void checkFields(const char* where) const;

private:
    std::unique_ptr<QtWarningGuard> m_warningGuard;
    void failOnMarkup() const;

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PlainTextCheck> m_plainText;
    std::unique_ptr<ChoiceSweep> m_choices;
    NavigationController* m_nav = nullptr;
    bool m_overridesServer = false;
};
