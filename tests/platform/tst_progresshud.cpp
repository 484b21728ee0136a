/*
 * Checks the progress overlay: ProgressHud's static calls set a shared state and text, and a
 * ProgressHudView child of the main window draws them. Each test builds a Fixture window with a
 * form screen under a navigation controller, shows one of four forms, then inspects the state, the
 * view's geometry and box size, and whether clicks and keys sent through the window system reach
 * the form beneath. Because the HUD and its message duration are shared across tests, init resets
 * both before each test and cleanup dismisses the HUD afterwards.
 */
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ProgressHudView.h"
#include "platform/Screen.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Needed so ProgressHud::State can be a QTest data column and a QCOMPARE argument.
Q_DECLARE_METATYPE(ProgressHud::State)

namespace {
// A screen with a button and a text field, to see whether input reaches it through the overlay.
class FormScreen : public Screen
{
    Q_OBJECT
public:
    // Children are placed at fixed positions; the button's click counter lets a test see whether a
    // click got through the overlay.
    explicit FormScreen(const QString& title)
    {
        setTitle(title);
        auto* hint = new Label(QStringLiteral("手机号"), this);
        hint->setGeometry(20, 24, 280, 20);
        field = new QLineEdit(this);
        field->setGeometry(20, 48, 280, 36);
        button = new QPushButton(QStringLiteral("登录"), this);
        button->setGeometry(20, 100, 280, 44);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QLineEdit* field;
    QPushButton* button;
    int clicks = 0;
};

struct Fixture
{
    // The window is shown so the HUD has a window to attach its view to, as worksWithoutAWindow
    // checks.
    Fixture()
    {
        screen = new FormScreen(QStringLiteral("登录"));
        nav = new NavigationController(screen);
        window.setRootViewController(nav);
        window.show();
    }
    MainWindow window;
    NavigationController* nav;
    FormScreen* screen;
};

// A click as the window system delivers it: the widget under the point gets it.
void clickAt(MainWindow& window, QWidget* target)
{
    // Sent to the window handle, not the widget, so Qt's hit-testing picks the receiver and an
    // overlay on top can intercept it; the target's centre is mapped into window coordinates.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      target->mapTo(&window, target->rect().center()));
}

// Keys as the window system delivers them: to the window's focus widget.
void typeInto(MainWindow& window, const char* keys)
{
    // One key click per character until the terminating NUL.
    for (const char* c = keys; *c; ++c)
        QTest::keyClick(window.windowHandle(), *c);
}

ProgressHudView* hudView()
{
    // The cast gives null when no view exists or the view is of another type.
    return qobject_cast<ProgressHudView*>(ProgressHud::view());
}

// Names which of the four show calls showForm makes, so data rows can choose a form.
enum class Form { Busy, Blocking, Success, Error };

void showForm(Form form, const QString& text)
{
    switch (form) {
    case Form::Busy:
        ProgressHud::show(text);
        break;
    case Form::Blocking:
        ProgressHud::showBlocking(text);
        break;
    case Form::Success:
        ProgressHud::showSuccess(text);
        break;
    case Form::Error:
        ProgressHud::showError(text);
        break;
    }
}
} // namespace

// Form and ProgressHudView::Kind are QTest data columns as well and need metatypes.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(ProgressHudView::Kind)

class TestProgressHud : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ProgressHud::dismiss();
        // Put back to 1500 ms because some tests shorten or lengthen the shared duration.
        ProgressHud::setMessageDuration(1500);
    }
    void cleanup() { ProgressHud::dismiss(); }

    void formsShowTheirStateAndText_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<ProgressHud::State>("state");
        QTest::addColumn<ProgressHudView::Kind>("kind");
        QTest::addColumn<bool>("blocking");
        // Each row gives the form's expected state, its drawn kind and whether it blocks input;
        // only the Blocking form blocks.
        QTest::newRow("busy") << Form::Busy << "加载中..." << ProgressHud::State::Busy
                              << ProgressHudView::Kind::Spinner << false;
        // A null text still shows the spinner, and text() reads back an empty string.
        QTest::newRow("busy without text")
            << Form::Busy << QString() << ProgressHud::State::Busy << ProgressHudView::Kind::Spinner << false;
        QTest::newRow("blocking") << Form::Blocking << "正在登录..." << ProgressHud::State::BusyBlocking
                                  << ProgressHudView::Kind::Spinner << true;
        QTest::newRow("success") << Form::Success << "退出成功" << ProgressHud::State::Success
                                 << ProgressHudView::Kind::Success << false;
        QTest::newRow("error") << Form::Error << "网络连接失败" << ProgressHud::State::Error
                               << ProgressHudView::Kind::Error << false;
    }
    void formsShowTheirStateAndText()
    {
        QFETCH(Form, form);
        QFETCH(QString, text);
        QFETCH(ProgressHud::State, state);
        QFETCH(ProgressHudView::Kind, kind);
        QFETCH(bool, blocking);
        Fixture f;
        showForm(form, text);
        QCOMPARE(ProgressHud::state(), state);
        QCOMPARE(ProgressHud::text(), text);
        QVERIFY(ProgressHud::isVisible());

        ProgressHudView* view = hudView();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), &f.window);
        QVERIFY(view->isVisible());
        QCOMPARE(view->kind(), kind);
        QCOMPARE(view->text(), text);
        QCOMPARE(view->isBlocking(), blocking);
        // A non-blocking view ignores the mouse, so clicks fall through to the widgets under it.
        QCOMPARE(view->testAttribute(Qt::WA_TransparentForMouseEvents), !blocking);
        QCOMPARE(view->geometry(), f.window.rect());
        // Above the navigation controller and everything on it.
        QCOMPARE(f.window.childAt(f.window.rect().center()) == view, blocking);
        const QRect box = view->boxRect();
        QCOMPARE(box.center(), f.window.rect().center());
        QVERIFY(box.width() <= ProgressHudView::maxBoxWidth);

        ProgressHud::dismiss();
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        // Dismissing clears the text as well as the state.
        QCOMPARE(ProgressHud::text(), QString());
        QVERIFY(!view->isVisible());
    }

    void boxIsSizedToItsText()
    {
        Fixture f;
        ProgressHud::show(QStringLiteral("加载中"));
        const QRect shortBox = hudView()->boxRect();
        // Twelve characters against three, still on one line: the box grows wider but keeps its
        // height.
        ProgressHud::show(QStringLiteral("加载中加载中加载中加载中"));
        const QRect wider = hudView()->boxRect();
        QVERIFY2(wider.width() > shortBox.width(), "a longer one-line text widens the box");
        QCOMPARE(wider.height(), shortBox.height());

        // Sixty copies of one character plus a word with no break point, far wider than the
        // maximum box width.
        ProgressHud::show(QString(60, QChar(0x52a0)) +
                          QStringLiteral(" averyveryverylongwordwithoutanyspaceinit"));
        const QRect wrapped = hudView()->boxRect();
        // Full lines fill the box up to less than one more glyph.
        QVERIFY(wrapped.width() <= ProgressHudView::maxBoxWidth);
        QVERIFY(wrapped.width() > ProgressHudView::maxBoxWidth - 20);
        QVERIFY2(wrapped.height() > 2 * shortBox.height(), "a long text wraps onto more lines");
        QVERIFY(f.window.rect().contains(wrapped));
    }

    // A server's message of megabytes is laid out only as far as the window shows it: the box fills the
    // window and no more, the message itself is kept whole.
    void aLongMessageLaysOutWhatTheWindowShows()
    {
        Fixture f;
        // The phrase repeated 300000 times, several million characters.
        const QString message = QStringLiteral("数据返回有误 error ").repeated(300000);
        ProgressHud::showError(message);
        // The stored text stays whole even though only what fits is laid out.
        QCOMPARE(ProgressHud::text(), message);
        const QRect box = hudView()->boxRect();
        // On failure the box height is printed.
        QVERIFY2(f.window.rect().contains(box), qPrintable(QString::number(box.height())));
        // The box grows to fill the window rather than collapsing.
        QVERIFY(box.height() > f.window.height() / 2);
    }

    void clickUnderOverlay_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("busy lets it through") << Form::Busy << true;
        QTest::newRow("success lets it through") << Form::Success << true;
        QTest::newRow("error lets it through") << Form::Error << true;
        QTest::newRow("blocking mask stops it") << Form::Blocking << false;
    }
    void clickUnderOverlay()
    {
        QFETCH(Form, form);
        QFETCH(bool, reaches);
        Fixture f;
        // Synthesised window-system input needs an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The button lies under the box itself as well as under the mask.
        f.screen->button->setGeometry(0, 0, f.screen->width(), f.screen->height() - 20);
        showForm(form, QStringLiteral("请稍候"));
        // Confirms the overlap, so a pass-through result also covers clicks landing on the box
        // itself.
        QVERIFY(hudView()->boxRect().intersects(
            QRect(f.screen->button->mapTo(&f.window, QPoint(0, 0)), f.screen->button->size())));
        clickAt(f.window, f.screen->button);
        QCOMPARE(f.screen->clicks, reaches ? 1 : 0);
        // The overlay is still up either way.
        QVERIFY(ProgressHud::isVisible());

        ProgressHud::dismiss();
        clickAt(f.window, f.screen->button);
        // After dismissal every click gets through, so the count rises by exactly one in either
        // case.
        QCOMPARE(f.screen->clicks, reaches ? 2 : 1);
    }

    void blockingTakesKeysAndGivesFocusBack()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.screen->field->setFocus();
        QCOMPARE(f.window.focusWidget(), f.screen->field);

        ProgressHud::showBlocking(QStringLiteral("正在提交..."));
        // Keys go to the window's focus widget, so the mask must take them; Tab and Return must
        // neither move focus to the button nor press it.
        typeInto(f.window, "138");
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Tab);
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Return);
        QCOMPARE(f.screen->field->text(), QString());
        QCOMPARE(f.screen->clicks, 0);

        // A screen pushed while the mask is up stays under it.
        auto* next = new FormScreen(QStringLiteral("下一步"));
        f.nav->push(next);
        clickAt(f.window, next->button);
        QCOMPARE(next->clicks, 0);
        f.nav->pop(false);

        ProgressHud::dismiss();
        // Dismissing hands focus back to the field, which the typing below confirms.
        QCOMPARE(f.window.focusWidget(), f.screen->field);
        typeInto(f.window, "138");
        QCOMPARE(f.screen->field->text(), QStringLiteral("138"));
    }

    void messagesHideAfterTheirDuration_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("success") << Form::Success;
        QTest::newRow("error") << Form::Error;
    }
    void messagesHideAfterTheirDuration()
    {
        QFETCH(Form, form);
        Fixture f;
        // A short duration lets QTRY see the message hide well within its default timeout.
        ProgressHud::setMessageDuration(30);
        QCOMPARE(ProgressHud::messageDuration(), 30);
        showForm(form, QStringLiteral("已保存"));
        QVERIFY(hudView()->isVisible());
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(ProgressHud::text(), QString());
        QVERIFY(!hudView()->isVisible());
    }

    void perCallDurationOverridesTheShared()
    {
        Fixture f;
        // An hour as the shared duration: only the per-call 20 ms can make the HUD hide before
        // QTRY gives up.
        ProgressHud::setMessageDuration(3600 * 1000);
        ProgressHud::showError(QStringLiteral("密码错误"), 20);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    void newShowReplacesTheCurrentOne()
    {
        Fixture f;
        // A busy overlay shown over a pending message must not be hidden by the message's timer.
        ProgressHud::showError(QStringLiteral("请输入手机号"), 20);
        ProgressHud::showBlocking(QStringLiteral("正在登录..."));
        bool later = false;
        // 80 ms is four times the error's 20 ms, so a stale message timer would have fired by
        // then.
        QTimer::singleShot(80, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QVERIFY(hudView()->isBlocking());

        // A message after a blocking overlay lifts the mask.
        ProgressHud::showSuccess(QStringLiteral("登录成功"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("登录成功"));
        QVERIFY(!hudView()->isBlocking());
        QVERIFY(hudView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void setStatusChangesTheTextWhileBusy_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<ProgressHud::State>("state");
        QTest::newRow("busy") << Form::Busy << ProgressHud::State::Busy;
        QTest::newRow("blocking") << Form::Blocking << ProgressHud::State::BusyBlocking;
    }
    void setStatusChangesTheTextWhileBusy()
    {
        QFETCH(Form, form);
        QFETCH(ProgressHud::State, state);
        Fixture f;
        showForm(form, QStringLiteral("上传中"));
        const int before = hudView()->boxRect().width();
        // A longer status widens the box but keeps the busy state.
        ProgressHud::setStatus(QStringLiteral("正在上传第 2 张照片"));
        QCOMPARE(ProgressHud::state(), state);
        QCOMPARE(ProgressHud::text(), QStringLiteral("正在上传第 2 张照片"));
        QCOMPARE(hudView()->text(), QStringLiteral("正在上传第 2 张照片"));
        QVERIFY(hudView()->boxRect().width() > before);
        // Setting a new status keeps the blocking mask as it was.
        QCOMPARE(hudView()->isBlocking(), state == ProgressHud::State::BusyBlocking);
    }

    void setStatusLeavesMessagesAndHiddenAlone()
    {
        Fixture f;
        // With nothing shown, setStatus shows nothing; with a message shown, it leaves that
        // message's text alone.
        ProgressHud::setStatus(QStringLiteral("加载中"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(ProgressHud::text(), QString());

        ProgressHud::showSuccess(QStringLiteral("提交成功"));
        ProgressHud::setStatus(QStringLiteral("加载中"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("提交成功"));
    }

    void worksWithoutAWindow()
    {
        // No window exists yet, so the HUD tracks state and text without creating a view.
        QVERIFY(!MainWindow::keyWindow());
        ProgressHud::showBlocking(QStringLiteral("正在登录..."));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QStringLiteral("正在登录..."));
        QVERIFY(!ProgressHud::view());
        // The message timer still hides the HUD when there is no view.
        ProgressHud::showSuccess(QStringLiteral("登录成功"), 20);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Hidden);

        // The next window gets its own overlay.
        Fixture f;
        ProgressHud::show(QStringLiteral("加载中"));
        QVERIFY(hudView());
        QCOMPARE(hudView()->parentWidget(), &f.window);
    }

    void screenshots()
    {
        Fixture f;
        f.screen->field->setText(QStringLiteral("13800138000"));
        ProgressHud::showBlocking(QStringLiteral("正在登录..."));
        // A non-empty return counts as a saved screenshot.
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_hud_busy_blocking")).isEmpty());
        ProgressHud::showError(QStringLiteral("网络连接失败，请检查网络设置后重试"));
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_hud_error")).isEmpty());
        ProgressHud::showSuccess(QStringLiteral("登录成功"));
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_hud_success")).isEmpty());
    }
};

QTEST_MAIN(TestProgressHud)
#include "tst_progresshud.moc"
