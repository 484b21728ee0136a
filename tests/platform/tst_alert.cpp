/*
 * Tests the Alert class in its two styles, the centred alert and the action sheet along the
 * bottom, inside a MainWindow whose root is a NavigationController holding a FormScreen with a
 * field and a large button. Each test builds a Fixture and shows alerts through Alert's static
 * functions. It answers them either by calling press functions or by sending real mouse and key
 * events to the native window handle, so the mask, focus and hit testing are exercised. The
 * cleanup slot requires Alert::shown() to be empty after every test, so each test answers every
 * alert it opens. Callback indexes depend on the style: cancel is index 0 in an alert and the last
 * index in a sheet.
 */
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// Lets Alert::Style be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Alert::Style)

namespace {
// A screen that lies under any alert's mask; clicks counts only presses that reach its button, so
// a nonzero count means an event got past the mask.
class FormScreen : public Screen
{
    Q_OBJECT
public:
    FormScreen()
    {
        setTitle(QStringLiteral("个人中心"));
        field = new QLineEdit(this);
        field->setGeometry(20, 20, 280, 36);
        // Large, so that part of it lies under the mask away from any drawn box.
        button = new QPushButton(QStringLiteral("退出登录"), this);
        // The geometry is relative to the screen; tests convert it to window coordinates with
        // inWindow before comparing it with an alert's panel.
        button->setGeometry(0, 70, 320, 400);
        // Tests expect 0 while an alert is up, and 1 once the alert is gone and the same point is
        // clicked again.
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QLineEdit* field;
    QPushButton* button;
    int clicks = 0;
};

// Each test makes its own; when it goes out of scope the window is destroyed, and with it any
// alert still shown, as closingTheWindowDropsItsAlerts checks.
struct Fixture
{
    Fixture()
    {
        screen = new FormScreen;
        window.setRootViewController(new NavigationController(screen));
        window.show();
    }
    MainWindow window;
    FormScreen* screen;
};

// Sends the click to the native window handle at a point in window coordinates, so hit testing,
// not the test, decides which widget receives it.
void clickAt(MainWindow& window, const QPoint& pos)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, pos);
}

// A click as the window system delivers it: the widget under the point gets it.
void clickAt(MainWindow& window, QWidget* target)
{
    // Maps the widget's centre into window coordinates; whatever widget is topmost at that point
    // gets the click, so a covered target would not.
    clickAt(window, target->mapTo(&window, target->rect().center()));
}

// The estates to choose from: more choices than the window holds, then the cancel button (index 30).
Alert* showEstates(Alert::Callback chosen)
{
    // Thirty choices take indexes 0 to 29, so the cancel button, placed last in a sheet, is index
    // 30.
    QStringList estates;
    for (int i = 1; i <= 30; ++i)
        estates << QStringLiteral("小区 %1").arg(i);
    return Alert::showActionSheet(QStringLiteral("选择小区"), QStringLiteral("取消"), estates,
                                  std::move(chosen));
}

// Gives the widget's rectangle in window coordinates, the same coordinates that the tests compare
// with panelRect() and the window's rect().
QRect inWindow(QWidget* widget, MainWindow& window)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Picks the static function for the style; the alert form gets an empty message because the sheet
// form takes no message argument.
Alert* show(Alert::Style style, const QString& title, const QString& cancel, const QStringList& others,
            Alert::Callback callback)
{
    return style == Alert::Style::Alert
               ? Alert::showAlert(title, QString(), cancel, others, std::move(callback))
               : Alert::showActionSheet(title, cancel, others, std::move(callback));
}
} // namespace

class TestAlert : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every test function and every data row.
    void cleanup()
    {
        // Nothing may stay shown for the next test.
        QCOMPARE(Alert::shown().size(), 0);
    }

    // Each row gives the titles in index order: an alert puts cancel at 0, a sheet puts it after
    // the others, and an empty cancel title adds no button, making cancelButtonIndex -1.
    void buttonIndexes_data()
    {
        QTest::addColumn<Alert::Style>("style");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("cancelIndex");
        const QStringList two{"拍照", "从相册选择"};
        QTest::newRow("alert: cancel first")
            << Alert::Style::Alert << "取消" << two << QStringList{"取消", "拍照", "从相册选择"} << 0;
        QTest::newRow("alert: no cancel") << Alert::Style::Alert << "" << two << two << -1;
        QTest::newRow("alert: cancel only")
            << Alert::Style::Alert << "确定" << QStringList() << QStringList{"确定"} << 0;
        QTest::newRow("sheet: cancel last")
            << Alert::Style::ActionSheet << "取消" << two << QStringList{"拍照", "从相册选择", "取消"} << 2;
        QTest::newRow("sheet: no cancel") << Alert::Style::ActionSheet << "" << two << two << -1;
        QTest::newRow("sheet: cancel only")
            << Alert::Style::ActionSheet << "取消" << QStringList() << QStringList{"取消"} << 0;
    }
    void buttonIndexes()
    {
        QFETCH(Alert::Style, style);
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(QStringList, titles);
        QFETCH(int, cancelIndex);
        Fixture f;
        // Shows a fresh alert for each title and answers it with that title, so every index is
        // checked once; for the sheet row with cancel last, pressing the cancel title must give 2.
        for (int i = 0; i < titles.size(); ++i) {
            int got = -1;
            Alert* a =
                show(style, QStringLiteral("选择"), cancel, others, [&got](int index) { got = index; });
            QCOMPARE(a->style(), style);
            QCOMPARE(a->buttonTitles(), titles);
            QCOMPARE(a->cancelButtonIndex(), cancelIndex);
            for (int b = 0; b < titles.size(); ++b)
                QCOMPARE(a->buttonAtIndex(b)->text(), titles.at(b));
            // One past the last index gives a null button.
            QVERIFY(!a->buttonAtIndex(int(titles.size())));
            // Out of range does nothing.
            a->pressButtonAtIndex(int(titles.size()));
            // A title that matches no button returns false and leaves the alert shown, as the
            // check on current() then confirms.
            QVERIFY(!a->pressButton(QStringLiteral("不存在")));
            QCOMPARE(Alert::current(), a);
            // Pressing by title runs the callback before returning, so got is already set; the
            // alert is also gone, or cleanup would fail.
            QVERIFY(a->pressButton(titles.at(i)));
            QCOMPARE(got, i);
        }
    }

    // Checks the order of teardown: when the callback runs the alert is destroyed and no longer
    // current, and an alert opened inside the callback becomes current and visible.
    void callbackRunsAfterTheAlertIsGone()
    {
        Fixture f;
        QPointer<Alert> guard;
        bool ran = false;
        bool goneFirst = false;
        guard = Alert::showAlert(
            QStringLiteral("确认退出"), QString(), QStringLiteral("取消"), {QStringLiteral("退出")},
            [&](int) {
                ran = true;
                // guard is a QPointer, so it reads null once the alert object is destroyed;
                // findChildren shows nothing is left under the window.
                goneFirst = guard.isNull() && !Alert::current() && f.window.findChildren<Alert*>().isEmpty();
                // A callback may open the next alert at once.
                Alert::showAlert(QStringLiteral("退出成功"), QString(), QStringLiteral("好"), {});
            });
        QVERIFY(guard->isVisible());
        // Index 1 is the single other button, since cancel holds 0 in an alert.
        guard->pressButtonAtIndex(1);
        QVERIFY(ran);
        QVERIFY(goneFirst);
        QVERIFY(Alert::current());
        QCOMPARE(Alert::current()->title(), QStringLiteral("退出成功"));
        QVERIFY(Alert::current()->isVisible());
        // Answers the follow-up alert so that cleanup finds nothing shown.
        Alert::current()->pressButtonAtIndex(0);
    }

    // Rows name the title to click and the index the callback must get; in the stacked rows cancel
    // is still 0 and the others follow as 1 and 2.
    void clickingADrawnButton_data()
    {
        QTest::addColumn<Alert::Style>("style");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("index");
        QTest::newRow("alert cancel") << Alert::Style::Alert << QStringList{"退出"} << "取消" << 0;
        QTest::newRow("alert other") << Alert::Style::Alert << QStringList{"退出"} << "退出" << 1;
        QTest::newRow("stacked alert, last other")
            << Alert::Style::Alert << QStringList{"男", "女"} << "女" << 2;
        QTest::newRow("stacked alert, cancel")
            << Alert::Style::Alert << QStringList{"男", "女"} << "取消" << 0;
        QTest::newRow("sheet first") << Alert::Style::ActionSheet << QStringList{"拍照", "从相册选择"}
                                     << "拍照" << 0;
        QTest::newRow("sheet second")
            << Alert::Style::ActionSheet << QStringList{"拍照", "从相册选择"} << "从相册选择" << 1;
        QTest::newRow("sheet cancel")
            << Alert::Style::ActionSheet << QStringList{"拍照", "从相册选择"} << "取消" << 2;
    }
    void clickingADrawnButton()
    {
        QFETCH(Alert::Style, style);
        QFETCH(QStringList, others);
        QFETCH(QString, click);
        QFETCH(int, index);
        Fixture f;
        // Real clicks are only checked once the window is exposed on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        int got = -1;
        int calls = 0;
        QPointer<Alert> a = show(style, QStringLiteral("请选择"), QStringLiteral("取消"), others, [&](int i) {
            got = i;
            ++calls;
        });
        QPushButton* button = nullptr;
        // Finds the drawn button by its text among the alert's children, so the click goes to the
        // widget the user sees.
        for (QPushButton* b : a->findChildren<QPushButton*>()) {
            if (b->text() == click)
                button = b;
        }
        QVERIFY(button);
        QVERIFY(button->isVisible());
        clickAt(f.window, button);
        // QTRY_COMPARE runs the event loop until the callback has fired; calls then shows it fired
        // once, the null pointer that the alert was destroyed, and clicks that nothing passed
        // through to the screen.
        QTRY_COMPARE(got, index);
        QCOMPARE(calls, 1);
        QVERIFY(a.isNull());
        QCOMPARE(f.screen->clicks, 0);
    }

    void layoutOfAlertsAndSheets()
    {
        Fixture f;
        Alert* two = Alert::showAlert(QStringLiteral("确认退出"), QStringLiteral("退出后将不能收到消息"),
                                      QStringLiteral("取消"), {QStringLiteral("退出")});
        // An alert's panel is centred in the window.
        QCOMPARE(two->panelRect().center(), f.window.rect().center());
        QVERIFY(two->panelRect().contains(two->buttonAtIndex(0)->geometry()));
        // Two buttons side by side, cancel on the left.
        QCOMPARE(two->buttonAtIndex(0)->y(), two->buttonAtIndex(1)->y());
        QVERIFY(two->buttonAtIndex(0)->x() < two->buttonAtIndex(1)->x());
        // The cancel button is drawn bold.
        QVERIFY(two->buttonAtIndex(0)->font().bold());
        two->pressButtonAtIndex(0);

        Alert* three = Alert::showAlert(QStringLiteral("性别"), QString(), QStringLiteral("取消"),
                                        {QStringLiteral("男"), QStringLiteral("女")});
        // Otherwise stacked, the cancel button at the bottom.
        QCOMPARE(three->buttonAtIndex(1)->x(), three->buttonAtIndex(2)->x());
        QVERIFY(three->buttonAtIndex(1)->y() < three->buttonAtIndex(2)->y());
        QVERIFY(three->buttonAtIndex(2)->y() < three->buttonAtIndex(0)->y());
        QCOMPARE(three->buttonAtIndex(0)->geometry().bottom(), three->panelRect().bottom());
        three->pressButtonAtIndex(0);

        Alert* sheet = Alert::showActionSheet(QStringLiteral("选择照片"), QStringLiteral("取消"),
                                              {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
        // Sheet rows are compared in window coordinates through inWindow, the coordinates
        // panelRect() is also compared in.
        const QRect first = inWindow(sheet->buttonAtIndex(0), f.window);
        const QRect second = inWindow(sheet->buttonAtIndex(1), f.window);
        const QRect cancel = inWindow(sheet->buttonAtIndex(2), f.window);
        QVERIFY(first.bottom() < second.top());
        QVERIFY(second.bottom() < cancel.top());
        // Along the bottom of the window, the cancel button set apart below the box of the others.
        QVERIFY(cancel.bottom() > f.window.height() - 20);
        QVERIFY(sheet->panelRect().contains(second));
        QVERIFY(!sheet->panelRect().intersects(cancel));
        QVERIFY(sheet->buttonAtIndex(2)->font().bold());
        sheet->pressButtonAtIndex(2);
    }

    // With thirty choices the sheet cannot fit: the panel stays below the window top, cancel stays
    // wholly inside the window, and the choices scroll inside a QScrollArea.
    void tooManyRowsScrollInsideTheWindow()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        int got = -1;
        Alert* sheet = showEstates([&got](int i) { got = i; });
        QVERIFY(sheet->panelRect().top() >= 0);
        QVERIFY(f.window.rect().contains(inWindow(sheet->buttonAtIndex(30), f.window)));
        // The scroll area shows its bar once the event loop has run.
        QCoreApplication::processEvents();
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_action_sheet_long")).isEmpty());

        auto* scroll = sheet->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QPushButton* last = sheet->buttonAtIndex(29);
        // True when the centre of the last choice lies in the visible part of the scroll area's
        // viewport.
        const auto lastInView = [&] {
            return scroll->viewport()->rect().contains(
                last->mapTo(scroll->viewport(), last->rect().center()));
        };
        QVERIFY(!lastInView());
        // Scrolling to the end brings the last choice into view; the real click on it must then
        // reach it through the scroll area and report 29.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(lastInView());
        clickAt(f.window, last);
        QTRY_COMPARE(got, 29);
    }

    void tabWalksALongSheetInOrderAndIntoView()
    {
        // A keyboard user reaches every choice of a list longer than the window: Tab goes down the choices
        // in the order they are drawn, each scrolled into view with room for its ring, then to the cancel
        // button under them, and round to the first choice again.
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        Alert* sheet = showEstates({});
        QCoreApplication::processEvents();
        auto* scroll = sheet->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The ring's margin in pixels, which must be visible above and below a focused choice.
        const int ring = Palette::kFocusRingGap + Palette::kFocusRingWidth;
        // The button and its ring's margin (where the list reaches that far) inside the visible part.
        const auto inView = [&](QWidget* button) {
            QWidget* content = scroll->widget();
            const QRect list(content->mapTo(scroll->viewport(), QPoint(0, 0)), content->size());
            const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            // The margin is clipped to the list's rectangle, so the first and last choices need no
            // room for the ring beyond the list's own ends.
            return scroll->viewport()->rect().contains(shown.adjusted(0, -ring, 0, ring) & list);
        };
        QVERIFY(!inView(sheet->buttonAtIndex(29)));
        // No button has focus at first, so Tab number 1 lands on index 0 and Tab number 31 on
        // cancel, index 30; the view check applies only to the thirty choices.
        for (int i = 0; i <= 30; ++i) {
            QTest::keyClick(f.window.windowHandle(), Qt::Key_Tab);
            QPushButton* button = sheet->buttonAtIndex(i);
            QVERIFY2(f.window.focusWidget() == button, qPrintable(QString::number(i)));
            if (i < 30)
                QVERIFY2(inView(button), qPrintable(QString::number(i)));
        }
        // Reaching cancel has left the list scrolled to its end, so the wrap to index 0 must
        // scroll it back up.
        QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(f.window.focusWidget(), sheet->buttonAtIndex(0));
        QVERIFY(inView(sheet->buttonAtIndex(0)));
        QVERIFY(scroll->verticalScrollBar()->value() < scroll->verticalScrollBar()->maximum());
        // And back up with Shift+Tab: round to the cancel button, then the last choice, in view.
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(f.window.focusWidget(), sheet->buttonAtIndex(30));
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(f.window.focusWidget(), sheet->buttonAtIndex(29));
        QVERIFY(inView(sheet->buttonAtIndex(29)));
        // Answers with cancel, index 30, so nothing stays shown.
        sheet->pressButtonAtIndex(30);
    }

    // Checks that while an alert is up, clicks outside its box and keys are taken by the mask, and
    // that after it closes focus returns to the field and clicks reach the screen again.
    void maskTakesClicksAndKeys()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.screen->field->setFocus();
        Alert* a = Alert::showAlert(QStringLiteral("确认退出"), QString(), QStringLiteral("取消"),
                                    {QStringLiteral("退出")});
        // A point on the screen's button, under the mask but outside the drawn box.
        const QPoint below = inWindow(f.screen->button, f.window).topLeft() + QPoint(10, 10);
        // The point must lie outside the panel, or the click would test the box instead of the
        // mask.
        QVERIFY(!a->panelRect().contains(below));
        clickAt(f.window, below);
        QCOMPARE(f.screen->clicks, 0);
        // These keys would be typed into the field if it still had focus; its empty text
        // afterwards shows they went elsewhere.
        for (char c : {'1', '3', '8'})
            QTest::keyClick(f.window.windowHandle(), c);
        // Space presses nothing while no button is chosen; Tab goes to a button of the alert, never to the
        // field under the mask.
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Space);
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Tab);
        QVERIFY(a->isAncestorOf(f.window.focusWidget()));
        QCOMPARE(f.screen->field->text(), QString());
        QCOMPARE(Alert::current(), a);

        a->pressButtonAtIndex(0);
        // Answering the alert hands focus back to the field that had it and lifts the mask, so the
        // same point now reaches the button.
        QCOMPARE(f.window.focusWidget(), f.screen->field);
        clickAt(f.window, below);
        QCOMPARE(f.screen->clicks, 1);
    }

    // Alerts queue: shown() lists them oldest first, only the newest is visible, and answering it
    // brings up the next older one.
    void stackedAlerts()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QStringList log;
        Alert* first = Alert::showAlert(QStringLiteral("发现新版本"), QString(), QStringLiteral("以后再说"),
                                        {QStringLiteral("立即更新")},
                                        [&log](int i) { log << QString("first %1").arg(i); });
        Alert* second = Alert::showAlert(QStringLiteral("请先登录"), QString(), QStringLiteral("好"), {},
                                         [&log](int i) { log << QString("second %1").arg(i); });
        QCOMPARE(Alert::current(), second);
        QCOMPARE(Alert::shown(), QList<Alert*>({first, second}));
        // Only the newest is drawn; the older one waits under it.
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible());

        // The second alert has only its cancel button, index 0.
        clickAt(f.window, second->buttonAtIndex(0));
        QTRY_COMPARE(log, QStringList{"second 0"});
        QCOMPARE(Alert::current(), first);
        QVERIFY(first->isVisible());
        // Index 1 is the first alert's only other button.
        clickAt(f.window, first->buttonAtIndex(1));
        QTRY_COMPARE(log, QStringList({"second 0", "first 1"}));
        QVERIFY(!Alert::current());
        QCOMPARE(f.screen->clicks, 0);

        // The older one answered first leaves the newer one up.
        first = Alert::showAlert(QStringLiteral("一"), QString(), QStringLiteral("取消"), {});
        second = Alert::showActionSheet(QStringLiteral("二"), QStringLiteral("取消"), {});
        // Answering the hidden older alert takes it out of the queue and leaves the visible newer
        // one as it was.
        first->pressButtonAtIndex(0);
        QCOMPARE(Alert::current(), second);
        QVERIFY(second->isVisible());
        second->pressButtonAtIndex(0);
    }

    // Destroying the window removes its alerts from shown() without running their callbacks.
    void closingTheWindowDropsItsAlerts()
    {
        bool called = false;
        {
            Fixture f;
            Alert::showAlert(QStringLiteral("一"), QString(), QStringLiteral("取消"), {},
                             [&](int) { called = true; });
            Alert::showActionSheet(QStringLiteral("二"), QStringLiteral("取消"), {},
                                   [&](int) { called = true; });
            QCOMPARE(Alert::shown().size(), 2);
        }
        // The Fixture, and its window, were destroyed at the closing brace above.
        QCOMPARE(Alert::shown().size(), 0);
        QVERIFY(!called);
    }

    // With no key window the sheet gets no parent and is never drawn, yet it counts as current and
    // can still be answered by title.
    void withoutAWindowTheAlertIsStillAnswerable()
    {
        QVERIFY(!MainWindow::keyWindow());
        int got = -1;
        Alert* a = Alert::showActionSheet(QString(), QStringLiteral("取消"), {QStringLiteral("拨打")},
                                          [&got](int i) { got = i; });
        QCOMPARE(Alert::current(), a);
        QVERIFY(!a->isVisible());
        QVERIFY(!a->parentWidget());
        QVERIFY(a->pressButton(QStringLiteral("拨打")));
        // In a sheet the first other button is index 0; cancel would be 1.
        QCOMPARE(got, 0);
    }

    // Texts are shown as plain text, not rich text, and ampersands in button titles are escaped so
    // they show as typed.
    void textsShowAsTyped()
    {
        Fixture f;
        // The empty cancel title adds no button, so the single other title is index 0.
        Alert* a = Alert::showAlert(QStringLiteral("<b>通知</b>"), QStringLiteral("a < b & c"), QString(),
                                    {QStringLiteral("Q&A")});
        QStringList labels;
        for (QLabel* label : a->findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            labels << label->text();
        }
        QVERIFY(labels.contains(QStringLiteral("<b>通知</b>")));
        // The button's title is not read as a keyboard mnemonic.
        QCOMPARE(a->buttonAtIndex(0)->text(), QStringLiteral("Q&&A"));
        // pressButton matches the title as given, not the escaped text of the button.
        QVERIFY(a->pressButton(QStringLiteral("Q&A")));
    }

    // Saves a picture of each layout; every alert is answered before the next opens, so each
    // picture holds exactly one.
    void screenshots()
    {
        Fixture f;
        Alert* alert =
            Alert::showAlert(QStringLiteral("确认退出"), QStringLiteral("退出后将无法接收工单提醒"),
                             QStringLiteral("取消"), {QStringLiteral("退出")});
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_alert")).isEmpty());
        alert->pressButtonAtIndex(0);

        Alert* stacked = Alert::showAlert(QStringLiteral("选择性别"), QString(), QStringLiteral("取消"),
                                          {QStringLiteral("男"), QStringLiteral("女")});
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_alert_stacked_buttons")).isEmpty());
        stacked->pressButtonAtIndex(0);

        Alert* sheet = Alert::showActionSheet(QStringLiteral("确认退出"), QStringLiteral("取消"),
                                              {QStringLiteral("退出")});
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_action_sheet")).isEmpty());
        // Cancel is index 1 in a sheet with one other choice.
        sheet->pressButtonAtIndex(1);

        Alert* photos = Alert::showActionSheet(QString(), QStringLiteral("取消"),
                                               {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
        QVERIFY(!saveScreenshot(&f.window, QStringLiteral("platform_action_sheet_no_title")).isEmpty());
        // Cancel is index 2, after the two choices.
        photos->pressButtonAtIndex(2);
    }
};

// Creates the application object that widgets need and runs each private slot as a test.
QTEST_MAIN(TestAlert)
#include "tst_alert.moc"
