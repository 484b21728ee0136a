#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/ModifyPasswordViewController.h"
#include "app/accounts/RegisterViewController.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "tests/support/ScreenTest.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The keys a desktop user reaches for: Escape answers an alert or sheet with its cancel button and goes
// back on a screen with a back button; Enter in a form's last field submits the form; Tab leaves a
// multi-line field.
class TestKeys : public QObject
{
    Q_OBJECT

    enum class Escape { Alert, Sheet, AlertWithoutCancel, PushedScreen, PushedScreenWithField, RootScreen };
    enum class Form { Login, Register, FindPassword, ResetPassword, ModifyPassword };

    // Sends a key to the focused widget of the window, or to the window itself when nothing has focus, as
    // the window system does.
    static void press(MainWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
    }

    static SuperViewController* pushedScreen(ScreenTest& t)
    {
        auto* screen = new SuperViewController;
        screen->setTitle(QStringLiteral("第二页"));
        t.push(screen);
        return screen;
    }

private slots:
    void cleanup()
    {
        ProgressHud::dismiss();
        while (Alert* a = Alert::current())
            delete a;
    }

    void escape_data()
    {
        QTest::addColumn<Escape>("setup");
        QTest::addColumn<int>("answer");     // the alert's answer, -1: none (it stays)
        QTest::addColumn<int>("stackAfter"); // screens on the stack after the key
        QTest::newRow("alert: its cancel button") << Escape::Alert << 0 << 1;
        QTest::newRow("action sheet: its cancel button, last") << Escape::Sheet << 2 << 1;
        QTest::newRow("alert without a cancel button: stays") << Escape::AlertWithoutCancel << -1 << 1;
        QTest::newRow("screen with a back button: back") << Escape::PushedScreen << -1 << 1;
        QTest::newRow("screen, from inside a field: back") << Escape::PushedScreenWithField << -1 << 1;
        QTest::newRow("root screen: stays") << Escape::RootScreen << -1 << 1;
    }

    void escape()
    {
        QFETCH(Escape, setup);
        QFETCH(int, answer);
        QFETCH(int, stackAfter);
        ScreenTest t;
        int answered = -1;
        const auto record = [&answered](int index) {
            answered = index;
        };
        QPointer<Alert> alert;
        switch (setup) {
        case Escape::Alert:
            alert = Alert::showAlert("标题", "内容", "取消", {"确定"}, record);
            break;
        case Escape::Sheet:
            alert = Alert::showActionSheet("标题", "取消", {"拍照", "从相册选择"}, record);
            break;
        case Escape::AlertWithoutCancel:
            alert = Alert::showAlert("标题", "内容", QString(), {"确定"}, record);
            break;
        case Escape::PushedScreen:
            pushedScreen(t);
            QCOMPARE(t.nav()->count(), 2);
            break;
        case Escape::PushedScreenWithField: {
            SuperViewController* screen = pushedScreen(t);
            auto* field = new QLineEdit(screen);
            field->setGeometry(10, 10, 200, 30);
            field->show();
            field->setFocus();
            QVERIFY(field->hasFocus());
            break;
        }
        case Escape::RootScreen:
            break;
        }
        press(t.window(), Qt::Key_Escape);
        if (answer >= 0) {
            QTRY_COMPARE(answered, answer);
            QVERIFY(!alert);
        } else if (alert) {
            QCoreApplication::processEvents();
            QCOMPARE(Alert::current(), alert.data());
            QCOMPARE(answered, -1);
        }
        QTRY_COMPARE(t.nav()->count(), stackAfter);
    }

    void escapeUnderTheBlockingOverlayDoesNothing()
    {
        ScreenTest t;
        pushedScreen(t);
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
        QVERIFY(last && button);
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QTest::mouseClick(last, Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), last);
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(pressed.count(), 0); // not inside the key's own handling
        QTRY_COMPARE(pressed.count(), 1);
        QCOMPARE(Keyboard::editingWidget(), nullptr);
    }

    void enterInAnEarlierFieldMovesOnWithoutSubmitting()
    {
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        QSignalSpy pressed(login->loginBtn(), &QAbstractButton::clicked);
        QTest::mouseClick(login->phoneField(), Qt::LeftButton);
        QTest::keyClick(login->phoneField(), Qt::Key_Return);
        QTRY_COMPARE(Keyboard::editingWidget(), login->passField());
        QCoreApplication::processEvents();
        QCOMPARE(pressed.count(), 0);
        QVERIFY(!ProgressHud::isVisible());
    }

    void enterSubmits_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("presses");
        QTest::newRow("shown and enabled: pressed") << true << true << 1;
        QTest::newRow("disabled: not pressed") << false << true << 0;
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
        auto* field = new QLineEdit(screen);
        field->setGeometry(10, 10, 200, 30);
        auto* button = new QPushButton(QStringLiteral("发送"), screen);
        button->setGeometry(10, 50, 100, 30);
        t.push(screen);
        button->setEnabled(enabled);
        button->setVisible(visible);
        int pressed = 0;
        connect(button, &QPushButton::clicked, this, [&pressed] { ++pressed; });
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
        QTest::newRow("Tab: on to the next field") << Qt::KeyboardModifiers(Qt::NoModifier) << true;
        QTest::newRow("Shift+Tab: back to the field before")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    }

    void tab()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, forward);
        ScreenTest t;
        auto* screen = new Screen;
        auto* before = new QLineEdit(screen);
        before->setGeometry(10, 10, 200, 30);
        auto* text = new PlaceholderTextView(QRect(10, 50, 200, 80), screen);
        text->setPlaceholder(QStringLiteral("点击输入备注"));
        auto* after = new QLineEdit(screen);
        after->setGeometry(10, 140, 200, 30);
        t.push(screen);
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        text->setFocus();
        text->insertPlainText(QStringLiteral("漏水"));
        QTest::keyClick(text, Qt::Key_Tab, modifiers);
        QCOMPARE(text->toPlainText(), QStringLiteral("漏水"));
        QTRY_VERIFY((forward ? after : before)->hasFocus());
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
