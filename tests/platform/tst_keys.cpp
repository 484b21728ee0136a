/*
 * Drives the app's main window through key presses and checks what each key does to alerts,
 * sheets, date and keyboard panels, the navigation stack and form fields. Each test builds a
 * ScreenTest, usually pushes a second screen so that a back step exists, then puts an alert, panel
 * or form on it. It sends keys with press() or QTest::keyClick and checks the answers recorded by
 * callbacks, the dismiss count, nav()->count(), focus and Keyboard::editingWidget(). Data-driven
 * tests pair a _data slot that builds the rows with a slot that QFETCHes them. cleanup() resets
 * the hud, the keyboard panel and any alert left standing, so one test's leftovers do not reach
 * the next.
 */
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/ModifyPasswordViewController.h"
#include "app/accounts/RegisterViewController.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/KeyboardPanel.h"
#include "platform/LineField.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "tests/support/ScreenTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The keys a desktop user reaches for: Escape answers an alert or sheet with its "取消" button, closes what
// lies over a screen and only then goes back; Enter and Space close a one-button alert and choose nothing
// on others; Enter in a form's last field submits the form; Tab leaves a multi-line field.
class TestKeys : public QObject
{
    Q_OBJECT

    enum class Over { Nothing, Field, DatePanel, DatePanelWithField, KeyboardPanel };
    // Picks which account screen enterInTheLastField pushes; each case there also names that
    // screen's last field and main button.
    enum class Form { Login, Register, FindPassword, ResetPassword, ModifyPassword };

    // Sends a key to the focused widget of the window, or to the window itself when nothing has focus, as
    // the window system does.
    static void press(MainWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Falls back to the window when no widget has focus, for example under a one-button alert
        // with no text field, so the key still reaches the window's own handling.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
    }

    // Pushes a second screen over the root, so the stack holds 2 and Escape has somewhere to go
    // back to; tests compare nav()->count() with 2 to show that nothing went back. The screen is
    // returned so that fields and panels can be parented to it.
    static SuperViewController* pushedScreen(ScreenTest& t)
    {
        auto* screen = new SuperViewController;
        screen->setTitle(QStringLiteral("第二页"));
        t.push(screen);
        return screen;
    }

    // Switches between the two Alert factories for the data-driven tests: an alert gets an empty
    // title and a fixed message, a sheet gets a title only. The callback is moved through because
    // it is taken by value.
    static Alert* show(Alert::Style style, const QString& cancel, const QStringList& others,
                       Alert::Callback callback)
    {
        return style == Alert::Style::Alert
                   ? Alert::showAlert(QString(), QStringLiteral("确定删除?"), cancel, others, std::move(callback))
                   : Alert::showActionSheet(QStringLiteral("请选择"), cancel, others, std::move(callback));
    }

private slots:
    // A zero duration lets tests check a panel's state right after a key without waiting out an
    // animation.
    void initTestCase() { DatePanel::setAnimationDuration(0); }

    // Runs after every test function, pass or fail; the loop keeps deleting while any alert is
    // current, so a test that leaves an alert open cannot leak it into the next one.
    void cleanup()
    {
        ProgressHud::dismiss();
        Keyboard::setPanel(nullptr);
        while (Alert* a = Alert::current())
            delete a;
    }

    void escapeOnAlerts_data()
    {
        QTest::addColumn<Alert::Style>("style");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        // By these rows, an alert counts a non-empty cancel slot as button 0 and the others after
        // it, while a sheet counts the others first and the cancel slot last. So sheet 取消 plus
        // {拍照, 从相册选择} answers 2, and alert 删除 plus {取消} answers 1.
        QTest::addColumn<int>("answer"); // the button Escape answers with; -1: closed without an answer
        const auto alert = Alert::Style::Alert;
        const auto sheet = Alert::Style::ActionSheet;
        QTest::newRow("alert: 取消 in the cancel slot") << alert << "取消" << QStringList{"确定"} << 0;
        // The action in the cancel slot, "取消" among the others: Escape still cancels.
        QTest::newRow("alert: 删除 in the cancel slot, 取消 other") << alert << "删除" << QStringList{"取消"} << 1;
        // Even a plain confirming title in the cancel slot is not what Escape chooses when some
        // button is titled 取消.
        QTest::newRow("alert: 确定 in the cancel slot, 取消 other") << alert << "确定" << QStringList{"取消"} << 1;
        QTest::newRow("alert without a cancel slot: 删除, 取消") << alert << "" << QStringList{"删除", "取消"} << 1;
        QTest::newRow("alert: 取消 in the middle") << alert << "" << QStringList{"男", "取消", "女"} << 1;
        QTest::newRow("sheet: 取消 last") << sheet << "取消" << QStringList{"拍照", "从相册选择"} << 2;
        QTest::newRow("sheet: 取消 among the others") << sheet << "删除" << QStringList{"取消", "拍照"} << 0;
        // Nothing to cancel with: the alert goes, nothing is chosen.
        QTest::newRow("alert: two buttons, no 取消")
            << alert << "" << QStringList{"确定", "禁止此页再弹窗"} << -1;
        // Two buttons and none titled 取消: Escape only closes the alert, whichever slot holds which
        // title.
        QTest::newRow("alert: 好的 in the cancel slot, another button") << alert << "好的" << QStringList{"更新"}
                                                                    << -1;
        QTest::newRow("sheet: no 取消") << sheet << "" << QStringList{"拍照", "从相册选择"} << -1;
        // A sheet is never answered by Escape through its only button; only a one-button alert is.
        QTest::newRow("sheet: one button, not 取消") << sheet << "" << QStringList{"拨打"} << -1;
        // A one-button alert answers with its button, whichever slot holds it.
        QTest::newRow("one-button alert, cancel slot") << alert << "好的" << QStringList() << 0;
        QTest::newRow("one-button alert, other slot") << alert << "" << QStringList{"确定"} << 0;
    }

    void escapeOnAlerts()
    {
        QFETCH(Alert::Style, style);
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(int, answer);
        ScreenTest t;
        pushedScreen(t);
        QList<int> answers;
        int dismissed = 0;
        // QPointer turns null once the alert is deleted, which lets the test wait for its removal
        // and check that it happened.
        QPointer<Alert> alert = show(style, cancel, others, [&answers](int index) { answers << index; });
        alert->setDismissHandler([&dismissed] { ++dismissed; });
        press(t.window(), Qt::Key_Escape);
        // Not inside the key's own handling.
        QVERIFY(alert);
        QTRY_VERIFY(!alert);
        // Flushes events queued around the deletion so that the answer list and dismiss count are
        // final before comparing.
        QCoreApplication::processEvents();
        QCOMPARE(answers, answer >= 0 ? QList<int>{answer} : QList<int>());
        // Choosing a button and being dismissed exclude each other: an answer leaves the dismiss
        // handler uncalled, while closing with no answer calls it exactly once.
        QCOMPARE(dismissed, answer >= 0 ? 0 : 1);
        QVERIFY(!Alert::current());
        // The screen under it stays.
        QCOMPARE(t.nav()->count(), 2);
    }

    void enterAndSpaceOnAlerts_data()
    {
        QTest::addColumn<Alert::Style>("style");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("answer"); // -1: nothing happens, the alert stays
        const auto alert = Alert::Style::Alert;
        const auto sheet = Alert::Style::ActionSheet;
        // Return, the keypad's Enter and Space each get the same six rows; the name only labels
        // the row.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            // The QByteArray keeps the label alive while addRow formats it with %s.
            const QByteArray name = key == Qt::Key_Space ? "Space" : key == Qt::Key_Enter ? "Enter" : "Return";
            QTest::addRow("%s, one-button alert (cancel slot)", name.constData())
                << alert << "确定" << QStringList() << key << 0;
            QTest::addRow("%s, one-button alert (other slot)", name.constData())
                << alert << "" << QStringList{"确定"} << key << 0;
            // No button holds the focus: none is pressed, least of all an action in the cancel slot.
            QTest::addRow("%s, 删除 in the cancel slot", name.constData())
                << alert << "删除" << QStringList{"取消"} << key << -1;
            QTest::addRow("%s, 取消 and 删除", name.constData())
                << alert << "" << QStringList{"删除", "取消"} << key << -1;
            // Sheets ignore all three keys, even with one button.
            QTest::addRow("%s, sheet", name.constData())
                << sheet << "取消" << QStringList{"拍照", "从相册选择"} << key << -1;
            QTest::addRow("%s, sheet of one button", name.constData())
                << sheet << "" << QStringList{"拨打"} << key << -1;
        }
    }

    void enterAndSpaceOnAlerts()
    {
        QFETCH(Alert::Style, style);
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(Qt::Key, key);
        QFETCH(int, answer);
        ScreenTest t;
        auto* screen = pushedScreen(t);
        // A focused field under the alert shows that keys go to the alert and not below it, and
        // that focus comes back afterwards.
        auto* field = new LineField(screen);
        field->setGeometry(10, 10, 200, 30);
        field->show();
        field->setFocus();
        QList<int> answers;
        int dismissed = 0;
        QPointer<Alert> alert = show(style, cancel, others, [&answers](int index) { answers << index; });
        alert->setDismissHandler([&dismissed] { ++dismissed; });
        press(t.window(), key);
        // Two passes let anything the key queued, and anything that queues in turn, run before the
        // test checks that the alert stayed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (answer >= 0) {
            QTRY_VERIFY(!alert);
            QCOMPARE(answers, QList<int>{answer});
            // The focus goes back to the field under it, untouched.
            QCOMPARE(t.window()->focusWidget(), field);
        } else {
            // The same alert is still the current one, not merely some alert.
            QCOMPARE(Alert::current(), alert.data());
            QVERIFY(answers.isEmpty());
        }
        // Zero in both branches: an answered alert does not count as dismissed, and an alert that
        // stays is neither answered nor dismissed.
        QCOMPARE(dismissed, 0);
        // Nothing reached the field under the mask.
        QCOMPARE(field->text(), QString());
    }

    // A key held down when the alert comes up repeats into it: that does not close it.
    void aRepeatedKeyDoesNotCloseAOneButtonAlert()
    {
        ScreenTest t;
        int answered = 0;
        QPointer<Alert> alert =
            Alert::showAlert(QString(), QStringLiteral("验证码错误，请重试"), QStringLiteral("好的"), {},
                             [&answered](int) { ++answered; });
        // The final true marks the event as auto-repeated. sendEvent delivers it straight to the
        // focused widget, as a key held down before the alert appeared would arrive.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(t.window()->focusWidget(), &repeated);
        QCoreApplication::processEvents();
        QCOMPARE(Alert::current(), alert.data());
        QCOMPARE(answered, 0);
        // A fresh, non-repeated Return is then enough to answer the same alert.
        press(t.window(), Qt::Key_Return);
        QTRY_COMPARE(answered, 1);
    }

    // In a text alert the field keeps what is typed (Space too); Enter with two buttons chooses nothing, and
    // Escape cancels.
    void keysInATextAlert()
    {
        ScreenTest t;
        QList<int> answers;
        QPointer<Alert> alert =
            Alert::showTextInput(QString(), QStringLiteral("请输入"), QStringLiteral("1"), QStringLiteral("取消"),
                                 {QStringLiteral("确定")},
                                 [&answers](int index, const QString&) { answers << index; });
        // The text field takes focus when the alert shows, so press() types into it.
        QCOMPARE(t.window()->focusWidget(), alert->textField());
        press(t.window(), Qt::Key_Space);
        press(t.window(), Qt::Key_2);
        // Space and 2 land in the field after the preset "1", giving "1 2"; Return with two
        // buttons leaves the alert open.
        press(t.window(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(Alert::current(), alert.data());
        QCOMPARE(alert->textField()->text(), QStringLiteral("1 2"));
        press(t.window(), Qt::Key_Escape);
        QTRY_VERIFY(!alert);
        // Escape answers 0, the 取消 in the cancel slot, by the alert numbering used in
        // escapeOnAlerts_data.
        QCOMPARE(answers, QList<int>{0});
    }

    // The alert that tells there is no phone on this machine has one button and no cancel.
    void theNoDiallerAlertClosesOnEscapeEnterAndSpace_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Escape") << Qt::Key_Escape;
        QTest::newRow("Enter") << Qt::Key_Enter;
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Space") << Qt::Key_Space;
    }

    void theNoDiallerAlertClosesOnEscapeEnterAndSpace()
    {
        QFETCH(Qt::Key, key);
        // Test mode with calls not taken makes dial() show a confirmation; pressing 拨打 on it then
        // leads to the alert telling that there is no phone.
        PhoneDialer::setTestMode(true);
        PhoneDialer::setTestCallsTaken(false);
        ScreenTest t;
        pushedScreen(t);
        QVERIFY(PhoneDialer::dial(QStringLiteral("13800000001")));
        QVERIFY(t.pressAlertButton(QStringLiteral("拨打")));
        Alert* told = t.waitForAlert();
        QVERIFY(told);
        QCOMPARE(told->message(), PhoneDialer::noDiallerText(QStringLiteral("13800000001")));
        // One button titled 确定 and no cancel, so every key in the table closes it by the
        // one-button rule.
        QCOMPARE(told->buttonTitles(), QStringList{"确定"});
        press(t.window(), key);
        QTRY_VERIFY(!Alert::current());
        // Closing that alert leaves the pushed screen in place.
        QCOMPARE(t.nav()->count(), 2);
        // Puts the dialler's test switches back for later tests.
        PhoneDialer::setTestCallsTaken(true);
        PhoneDialer::setTestMode(false);
    }

    void escapeOnScreens_data()
    {
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<Over>("over");
        // 1 when Escape went back (or there was nowhere to go from the root); 2 when it only
        // closed what lay over the screen.
        QTest::addColumn<int>("stackAfter"); // screens on the stack after the key
        QTest::newRow("screen with a back button: back") << true << Over::Nothing << 1;
        QTest::newRow("screen, from inside a field: back") << true << Over::Field << 1;
        QTest::newRow("root screen: stays") << false << Over::Nothing << 1;
        // What lies over the form closes; the form stays.
        QTest::newRow("date panel up: closes, the form stays") << true << Over::DatePanel << 2;
        QTest::newRow("date panel up, a field typed in: closes, the form stays")
            << true << Over::DatePanelWithField << 2;
        QTest::newRow("keyboard panel up: goes down, the form stays") << true << Over::KeyboardPanel << 2;
    }

    void escapeOnScreens()
    {
        QFETCH(bool, pushed);
        QFETCH(Over, over);
        QFETCH(int, stackAfter);
        ScreenTest t;
        Screen* screen = pushed ? pushedScreen(t) : t.root();
        QPointer<LineField> field;
        // A field is made for Field, DatePanelWithField and KeyboardPanel; a lone date panel goes
        // up with no field.
        if (over != Over::Nothing && over != Over::DatePanel) {
            field = new LineField(screen);
            field->setGeometry(10, 10, 200, 30);
            field->show();
            if (over == Over::KeyboardPanel)
                Keyboard::setPanel(new FixedKeyboardPanel);
            field->setFocus();
            QVERIFY(field->hasFocus());
            // The typed text is later checked to have survived Escape.
            QTest::keyClicks(field, QStringLiteral("Room 302"));
            QCOMPARE(Keyboard::isVisible(), over == Over::KeyboardPanel);
        }
        QPointer<DatePanel> panel;
        if (over == Over::DatePanel || over == Over::DatePanelWithField) {
            panel = new DatePanel(DatePanel::Mode::DateTime, screen);
            panel->showPanel();
            QVERIFY(panel->isShown());
        }
        press(t.window(), Qt::Key_Escape);
        // QTRY because going back does not complete within the key press.
        QTRY_COMPARE(t.nav()->count(), stackAfter);
        // When something lay over the screen, the first Escape only closes it and the field keeps
        // its text; a second Escape then goes back to the root.
        if (stackAfter == 2) {
            QCOMPARE(t.nav()->topViewController(), screen);
            if (panel)
                QTRY_VERIFY(!panel->isVisible());
            QVERIFY(!Keyboard::isVisible());
            if (field)
                QCOMPARE(field->text(), QStringLiteral("Room 302"));
            // The next Escape goes back.
            press(t.window(), Qt::Key_Escape);
            QTRY_COMPARE(t.nav()->count(), 1);
        }
    }

    // Of two panels shown, the one shown last closes first; a panel of a covered screen is not shown.
    void escapeClosesTheNewestPanelFirst()
    {
        ScreenTest t;
        SuperViewController* screen = pushedScreen(t);
        auto* first = new DatePanel(DatePanel::Mode::Date, screen);
        // The panel shown second, here first, is the newest and so the first one Escape closes.
        auto* second = new DatePanel(DatePanel::Mode::Month, screen);
        second->showPanel();
        first->showPanel();
        press(t.window(), Qt::Key_Escape);
        QVERIFY(!first->isShown());
        QVERIFY(second->isShown());
        press(t.window(), Qt::Key_Escape);
        QVERIFY(!second->isShown());
        // After both panels close, nothing went back.
        QCOMPARE(t.nav()->count(), 2);

        // Covered by the next screen, its panel is not what Escape closes there.
        first->showPanel();
        // The covered screen's panel stays shown under the new screen, so Escape there goes back
        // from the new screen (3 to 2) instead of closing that panel.
        pushedScreen(t);
        press(t.window(), Qt::Key_Escape);
        QTRY_COMPARE(t.nav()->count(), 2);
        QCOMPARE(t.nav()->topViewController(), screen);
        QVERIFY(first->isShown());
    }

    void escapeUnderTheBlockingOverlayDoesNothing()
    {
        ScreenTest t;
        pushedScreen(t);
        // A blocking hud swallows Escape; cleanup() dismisses it afterwards.
        ProgressHud::showBlocking(QStringLiteral("请稍候..."));
        press(t.window(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(t.nav()->count(), 2);
    }

    void enterInTheLastField_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("sign-in") << Form::Login;
        QTest::newRow("registration") << Form::Register;
        QTest::newRow("password recovery (code)") << Form::FindPassword;
        QTest::newRow("new password") << Form::ResetPassword;
        QTest::newRow("password change") << Form::ModifyPassword;
    }

    // Enter in the last field presses the form's main button, after the field's own return (which ends
    // editing).
    void enterInTheLastField()
    {
        QFETCH(Form, form);
        ScreenTest t;
        QLineEdit* last = nullptr;
        QPushButton* button = nullptr;
        // Each case pushes its form and takes its last field and main button through the screen's
        // accessors.
        switch (form) {
        case Form::Login: {
            auto* s = new LoginViewController;
            t.push(s);
            last = s->passField(), button = s->loginBtn();
            break;
        }
        case Form::Register: {
            auto* s = new RegisterViewController;
            t.push(s);
            last = s->passwordField2(), button = s->registerBtn();
            break;
        }
        case Form::FindPassword: {
            auto* s = new FindPasswordViewController;
            t.push(s);
            last = s->codeField(), button = s->submitBtn();
            break;
        }
        case Form::ResetPassword: {
            auto* s = new ResetPasswordViewController;
            t.push(s);
            last = s->password2(), button = s->submitBtn();
            break;
        }
        case Form::ModifyPassword: {
            auto* s = new ModifyPasswordViewController;
            t.push(s);
            last = s->newPassField2(), button = s->modifyBtn();
            break;
        }
        }
        // Guards against a null accessor before the spy and the clicks use it.
        QVERIFY(last && button);
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        // Clicking, as a user would, starts editing; the test waits until the keyboard reports
        // that field as the editing widget.
        QTest::mouseClick(last, Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), last);
        QTest::keyClick(last, Qt::Key_Return);
        // The press is queued: none right after the key, exactly one once events run.
        QCOMPARE(pressed.count(), 0); // not inside the key's own handling
        QTRY_COMPARE(pressed.count(), 1);
        // The field's own return handling has already ended editing by the time the button is
        // pressed.
        QCOMPARE(Keyboard::editingWidget(), nullptr);
    }

    void enterInAnEarlierFieldMovesOnWithoutSubmitting()
    {
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        QSignalSpy pressed(login->loginBtn(), &QAbstractButton::clicked);
        QTest::mouseClick(login->phoneField(), Qt::LeftButton);
        // Return in the phone field, which is not the last one, hands editing to the password
        // field instead of pressing the button.
        QTest::keyClick(login->phoneField(), Qt::Key_Return);
        QTRY_COMPARE(Keyboard::editingWidget(), login->passField());
        QCoreApplication::processEvents();
        QCOMPARE(pressed.count(), 0);
        // The hud also stays hidden.
        QVERIFY(!ProgressHud::isVisible());
    }

    void enterSubmits_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("presses");
        QTest::newRow("shown and enabled: pressed") << true << true << 1;
        QTest::newRow("disabled: not pressed") << false << true << 0;
        // A hidden button is not pressed even though it is enabled.
        QTest::newRow("hidden: not pressed") << true << false << 0;
    }

    // The shared piece itself: the button is pressed only as a finger could press it.
    void enterSubmits()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(int, presses);
        ScreenTest t;
        auto* screen = new Screen;
        auto* field = new LineField(screen);
        field->setGeometry(10, 10, 200, 30);
        auto* button = new QPushButton(QStringLiteral("发送"), screen);
        button->setGeometry(10, 50, 100, 30);
        t.push(screen);
        button->setEnabled(enabled);
        button->setVisible(visible);
        int pressed = 0;
        connect(button, &QPushButton::clicked, this, [&pressed] { ++pressed; });
        // Binds the field's return key to the button directly, with no form screen around it; the
        // keypad Enter key is used.
        Keyboard::setReturnKeySubmits(field, button);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Enter);
        QCoreApplication::processEvents();
        QCOMPARE(pressed, presses);
    }

    void tab_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("forward");
        // With alone set, only the multi-line view is on the screen.
        QTest::addColumn<bool>("alone"); // no other field on the screen
        const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Tab: on to the next field") << none << true << false;
        QTest::newRow("Shift+Tab: back to the field before") << shift << false << false;
        // Nowhere to go: the view is left all the same.
        QTest::newRow("Tab, the only field: leaves it") << none << true << true;
        QTest::newRow("Shift+Tab, the only field: leaves it") << shift << false << true;
    }

    void tab()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, forward);
        QFETCH(bool, alone);
        ScreenTest t;
        auto* screen = new Screen;
        LineField* before = nullptr;
        LineField* after = nullptr;
        if (!alone) {
            before = new LineField(screen);
            before->setGeometry(10, 10, 200, 30);
        }
        auto* text = new PlaceholderTextView(QRect(10, 50, 200, 80), screen);
        text->setPlaceholder(QStringLiteral("点击输入备注"));
        if (!alone) {
            after = new LineField(screen);
            after->setGeometry(10, 140, 200, 30);
        }
        t.push(screen);
        // Focus only takes effect in an active window, so the test waits for activation before
        // calling setFocus.
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        text->setFocus();
        QCOMPARE(Keyboard::editingWidget(), text);
        text->insertPlainText(QStringLiteral("漏水"));
        // Tab and Shift+Tab leave the view without writing into it, so the text stays "漏水".
        QTest::keyClick(text, Qt::Key_Tab, modifiers);
        QCOMPARE(text->toPlainText(), QStringLiteral("漏水"));
        // With no other field, focus simply leaves the view and editing ends; otherwise it moves
        // forward or back to the neighbouring field.
        if (alone) {
            QTRY_VERIFY(!text->hasFocus());
            QCOMPARE(Keyboard::editingWidget(), nullptr);
        } else {
            QTRY_VERIFY((forward ? after : before)->hasFocus());
            QCOMPARE(Keyboard::editingWidget(), forward ? after : before);
        }
    }
};

// Creates the application object and runs every private slot of TestKeys in order, calling
// cleanup() after each.
QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
