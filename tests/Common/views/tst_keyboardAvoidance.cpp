/*
 * Tests `KeyBoardAutoManager`, which moves the whole navigation controller up when the keyboard
 * would come within a set distance of the focused field's bottom edge. It then moves the
 * controller back as the keyboard hides, focus moves elsewhere, or the screen changes. `Form`
 * builds a window with a navigation controller and a pushed screen with avoidance on. `init`
 * installs a fixed 216-high panel and zero durations, and `cleanup` hides the keyboard, stops the
 * singleton manager listening and restores 0.25-second durations. Expected offsets are worked from
 * `restingLine`; `navY` is 0 at rest and negative when raised.
 */
#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UIView+UIViewCus.h"
#include "platform/Keyboard.h"
#include "platform/KeyboardPanel.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "tests/support/Screenshot.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {
// The keyboard's top is at 568 - 216 = 352; with the default distance of 70 a field's bottom edge must stay
// at or above y 282 of the window.
constexpr int restingLine = 568 - 216 - 70;

// A form pushed above a root screen, with keyboard avoidance on, in an active window.
struct Form
{
    // A root screen goes under the navigation controller first, so the form screen is pushed on
    // top of it.
    Form()
    {
        nav = new NavigationController(new SuperViewController);
        window.setRootViewController(nav);
        screen = new SuperViewController;
        screen->setTitle(QStringLiteral("登录"));
        screen->setAutoKeyBoard(true);
        nav->push(screen);
        // Something that takes focus from a click without being a text input (a wheel, say; a button
        // takes none).
        button = new QWidget(screen);
        // Strong focus makes a click take focus from a field, which is how a later test ends
        // editing without touching another input.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(20, 20, 280, 40);
        window.show();
    }
    // A field whose bottom edge lies at `bottom` in window coordinates while the view rests.
    template <class T = QLineEdit> T* fieldEndingAt(int bottom, int height = 34)
    {
        auto* field = new T(screen);
        // Converts the window-space bottom into the screen's coordinates, assuming the screen's
        // top lies 64 below the window's. For example, with `bottom` 322 and `height` 34, y = 322
        // - 64 - 34 = 224.
        field->setGeometry(20, bottom - MainScreenTop - height, 280, height);
        field->show();
        return field;
    }
    int navY() const { return nav->geometry().y(); }

    static constexpr int MainScreenTop = 64;
    MainWindow window;
    NavigationController* nav;
    SuperViewController* screen;
    QWidget* button;
};
} // namespace

class TestKeyboardAvoidance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A phone's panel, 216 high, unless a test says otherwise.
        Keyboard::setPanel(new FixedKeyboardPanel);
        // Zero durations make every move finish inside the click that starts it.
        KeyBoardAutoManager::keyboardManager()->setMoveDuration(0);
        Keyboard::setAnimationDuration(0);
    }

    void cleanup()
    {
        Keyboard::hide();
        KeyBoardAutoManager::keyboardManager()->stopListen();
        // The manager is a singleton, so durations a test changes would otherwise carry over into
        // the next test.
        KeyBoardAutoManager::keyboardManager()->setMoveDuration(0.25);
        Keyboard::setAnimationDuration(0.25);
    }

    void managerDefaults()
    {
        KeyBoardAutoManager* manager = KeyBoardAutoManager::keyboardManager();
        // Each call returns the same instance.
        QCOMPARE(KeyBoardAutoManager::keyboardManager(), manager);
        QCOMPARE(manager->keyboardDistanceFromTextField(), 70.0);
        QVERIFY(!manager->isEnabled());
        QWidget plain;
        // A widget never given a distance reads 0; `setUpDistance` and `upDistance` round-trip the
        // value.
        QCOMPARE(getUpDistance(&plain), 0);
        setUpDistance(&plain, 20);
        QCOMPARE(upDistance(&plain), 20);

        Form form;
        // The top-most controller is the window's root, the navigation controller, not the pushed
        // screen.
        QCOMPARE(KeyBoardAutoManager::topMostController(), form.nav);
    }

    void listeningTwiceDoesNotDoubleTheObservers()
    {
        KeyBoardAutoManager* manager = KeyBoardAutoManager::keyboardManager();
        manager->startListen();
        manager->startListen();
        for (const QString& name :
             {Keyboard::TextFieldDidBeginEditing, Keyboard::TextFieldDidEndEditing,
              Keyboard::TextViewDidBeginEditing, Keyboard::TextViewDidEndEditing, Keyboard::WillShow,
              Keyboard::DidShow, Keyboard::WillHide, KeyBoardAutoManager::ScreenTouchNotification})
            QCOMPARE(NotificationCenter::defaultCenter().observerCount(name), 1);
        manager->stopListen();
        // `stopListen` removes the observers again.
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(Keyboard::DidShow), 0);
    }

    void oneField_data()
    {
        QTest::addColumn<bool>("textView");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("expectedY");
        QTest::newRow("100 above the line: no move") << false << restingLine - 100 << 0 << 0;
        QTest::newRow("on the line: no move") << false << restingLine << 0 << 0;
        // A bottom edge 40 under the line raises the view by exactly 40.
        QTest::newRow("40 under the line: raised 40") << false << restingLine + 40 << 0 << -40;
        QTest::newRow("text view 40 under") << true << restingLine + 40 << 0 << -40;
        // A field's own distance replaces 70: its line is 568 - 216 - 20 = 332, and a bottom of
        // 282 + 80 = 362 is 30 under it.
        QTest::newRow("own distance 20 instead of 70") << false << restingLine + 80 << 20 << -30;
        // 0 means no own distance, so 70 applies and the field is 80 under.
        QTest::newRow("own distance 0 keeps 70") << false << restingLine + 80 << 0 << -80;
        // With a distance of 1 the line is 351, and 362 - 351 gives 11.
        QTest::newRow("own distance 1 counts") << false << restingLine + 80 << 1 << -11;
        // Negative distances fall back to 70, like 0.
        QTest::newRow("negative own distance keeps 70") << false << restingLine + 80 << -5 << -80;
    }

    void oneField()
    {
        QFETCH(bool, textView);
        QFETCH(int, bottom);
        QFETCH(int, distance);
        QFETCH(int, expectedY);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // The text view is made 60 high. It takes its click on its viewport, which is where a
        // plain text edit receives mouse events.
        QWidget* field = textView ? static_cast<QWidget*>(form.fieldEndingAt<PlaceholderTextView>(bottom, 60))
                                  : form.fieldEndingAt(bottom);
        setUpDistance(field, distance);
        QTest::mouseClick(textView ? static_cast<QPlainTextEdit*>(field)->viewport() : field, Qt::LeftButton);
        QVERIFY(Keyboard::isVisible());
        // The manager tracks the field that has focus.
        QCOMPARE(KeyBoardAutoManager::keyboardManager()->textFieldView(), field);
        QCOMPARE(form.navY(), expectedY);
        // The whole screen moves, navigation bar included.
        QCOMPARE(form.nav->navigationBar()->mapTo(&form.window, QPoint(0, 0)).y(), expectedY);
        // The controller is moved, never resized.
        QCOMPARE(form.nav->geometry().size(), QSize(320, 568));
    }

    void secondField_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("afterFirst");
        QTest::addColumn<int>("afterSecond");
        // The first field raises the view 40. A field far above the line brings it back to rest,
        // but never below 0.
        QTest::newRow("a top field lowers to rest, not below") << restingLine + 40 << 110 << -40 << 0;
        // Going from 100 under to 40 under lowers the view by only the 60 pixels the second field
        // leaves free.
        QTest::newRow("lowered by the free room only")
            << restingLine + 100 << restingLine + 40 << -100 << -40;
        QTest::newRow("a lower field raises further") << restingLine + 40 << restingLine + 100 << -40 << -100;
        // Neither field is under the line, so the view never moves.
        QTest::newRow("at rest a top field moves nothing") << 150 << 110 << 0 << 0;
    }

    void secondField()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, afterFirst);
        QFETCH(int, afterSecond);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* a = form.fieldEndingAt(first);
        QLineEdit* b = form.fieldEndingAt(second);
        QTest::mouseClick(a, Qt::LeftButton);
        QCOMPARE(form.navY(), afterFirst);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(KeyBoardAutoManager::keyboardManager()->textFieldView(), b);
        QCOMPARE(form.navY(), afterSecond);
    }

    void keyboardHidingBringsTheWindowBackInItsOwnTime()
    {
        KeyBoardAutoManager* manager = KeyBoardAutoManager::keyboardManager();
        // A real duration, so the move can be watched while it animates.
        manager->setMoveDuration(0.25);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* field = form.fieldEndingAt(restingLine + 40);
        field->setText(QStringLiteral("13800000000"));
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(manager->animationDuration(), 0.25);
        // Still animating right after the click; the retry waits for the view to reach -40.
        QVERIFY(manager->isAnimating());
        QTRY_COMPARE(form.navY(), -40);
        QVERIFY(!manager->isAnimating());
        saveScreenshot(&form.window, "common_keyboardAvoidance_raised");

        // The keyboard hides over 0.05 seconds, and the manager takes that duration for the return
        // instead of its own 0.25.
        Keyboard::setAnimationDuration(0.05);
        // Clicking the focusable non-input ends editing, so the keyboard hides and the manager
        // lets go of the field.
        QTest::mouseClick(form.button, Qt::LeftButton);
        QVERIFY(!Keyboard::isVisible());
        QVERIFY(!manager->keyboardShow());
        QCOMPARE(manager->textFieldView(), nullptr);
        QCOMPARE(manager->animationDuration(), 0.05);
        QTRY_COMPARE(form.nav->geometry(), form.window.rect());
    }

    void followsThePanelsHeight_data()
    {
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("expectedY");
        // The field's bottom edge rests 40 under the line of a 216 panel.
        QTest::newRow("216") << 216 << -40;
        // The keyboard's top is at 268, so the line is 198, and the field's bottom of 322 is 124
        // under it.
        QTest::newRow("300: raised 84 more") << 300 << -124;
        // The line is 398, above which the field's bottom of 322 already sits.
        QTest::newRow("100: no move") << 100 << 0;
    }

    void followsThePanelsHeight()
    {
        QFETCH(int, panelHeight);
        QFETCH(int, expectedY);
        Keyboard::setPanel(new FixedKeyboardPanel(panelHeight));
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* field = form.fieldEndingAt(restingLine + 40);
        QTest::mouseClick(field, Qt::LeftButton);
        // The keyboard frame spans the full width at the bottom of the 320 by 568 window.
        QCOMPARE(KeyBoardAutoManager::keyboardManager()->keyboardFrame(), QRect(0, 568 - panelHeight, 320, panelHeight));
        QCOMPARE(form.navY(), expectedY);
    }

    void withoutAnInputPanelNothingMovesOrCovers()
    {
        // The platform's own panel: on this desktop there is none.
        Keyboard::setPanel(nullptr);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // A field near the very bottom, which a panel would cover.
        QLineEdit* field = form.fieldEndingAt(560);
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QCOMPARE(KeyBoardAutoManager::keyboardManager()->textFieldView(), field);
        QVERIFY(!Keyboard::isVisible());
        QCOMPARE(form.nav->geometry(), form.window.rect());
        QVERIFY(!KeyBoardAutoManager::keyboardManager()->isAnimating());
        // The lowest field is what the window shows at its place: nothing lies over it.
        QCOMPARE(form.window.childAt(field->mapTo(&form.window, field->rect().center())), field);
        // Typing still reaches the field.
        QTest::keyClicks(field, "13800000001");
        QCOMPARE(field->text(), QStringLiteral("13800000001"));
    }

    void nothingMovesAfterStopListen()
    {
        KeyBoardAutoManager* manager = KeyBoardAutoManager::keyboardManager();
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* field = form.fieldEndingAt(restingLine + 40);
        // After stopping, the keyboard still shows, but the manager neither tracks the field nor
        // moves the view.
        manager->stopListen();
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(Keyboard::isVisible());
        QCOMPARE(form.navY(), 0);
        QVERIFY(!manager->isAnimating());
        QCOMPARE(manager->textFieldView(), nullptr);
    }

    void autoKeyBoardOffWhileRaised()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* a = form.fieldEndingAt(restingLine + 40);
        QLineEdit* b = form.fieldEndingAt(restingLine + 80);
        QTest::mouseClick(a, Qt::LeftButton);
        QCOMPARE(form.navY(), -40);
        // Turning avoidance off on the screen while it is raised.
        form.screen->setAutoKeyBoard(false);
        // Stopped at once; the view is not left raised.
        QCOMPARE(form.navY(), 0);
        // Field `b` is 80 under the line, yet nothing moves now that avoidance is off.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(form.navY(), 0);
    }

    void aScreenLeavingWhileRaisedLeavesNothingShifted()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QLineEdit* field = form.fieldEndingAt(restingLine + 40);
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(form.navY(), -40);
        // A push made in code (after a reply, say) while the field still has the keyboard.
        auto* next = new SuperViewController;
        // The push restores the controller to the window rect, hides the keyboard and takes focus
        // from the field.
        form.nav->push(next);
        QCOMPARE(form.nav->geometry(), form.window.rect());
        QVERIFY(!Keyboard::isVisible());
        QVERIFY(!field->hasFocus());
    }

    void screenTouchRemovesMarkedViews()
    {
        Form form;
        KeyBoardAutoManager::keyboardManager()->startListen();
        // Marked and a direct child of the navigation controller, so a screen touch removes it.
        QPointer<QWidget> marked = new QWidget(form.nav);
        KeyBoardAutoManager::markRemoveOnScreenTouch(marked);
        // A direct child that is not marked, so it stays.
        QPointer<QWidget> kept = new QWidget(form.nav);
        // Only direct children of the top-most view count.
        QPointer<QWidget> deeper = new QWidget(form.screen);
        KeyBoardAutoManager::markRemoveOnScreenTouch(deeper);
        NotificationCenter::defaultCenter().post(KeyBoardAutoManager::ScreenTouchNotification);
        // Marked views are removed through deferred deletes, so those are flushed before the
        // guarded pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(marked.isNull());
        QVERIFY(!kept.isNull());
        QVERIFY(!deeper.isNull());
    }
};

QTEST_MAIN(TestKeyboardAvoidance)
#include "tst_keyboardAvoidance.moc"
