/*
 * Exercises the shared input widgets through Qt Test: the placeholder text view and its hint
 * label, the reply bar and its send block, the button that carries a JSON row, and a form
 * screenshot. Most cases build a Window, which pushes a fresh SuperViewController above a root on
 * a NavigationController inside a shown MainWindow, and put the widget under test on that pushed
 * screen. Sent records every string the reply bar hands to its send block, so both the order of
 * sends and whether a text is null can be checked. cleanup hides the keyboard after each case.
 */
#include "Common/views/InputView.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UIButtonCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "tests/support/Screenshot.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Gives each case a screen that is not the root of its stack, inside a window already shown, so
// later show() calls on children give real visibility.
struct Window
{
    Window()
    {
        nav = new NavigationController(new SuperViewController);
        window.setRootViewController(nav);
        screen = new SuperViewController;
        nav->push(screen);
        window.show();
    }
    MainWindow window;
    NavigationController* nav;
    SuperViewController* screen;
};

// Keeps send-block calls in arrival order; the lambda captures this, so a Sent must outlive every
// use of the block it handed out.
struct Sent
{
    QList<QString> texts;
    InputView::SendBlock block()
    {
        return [this](const QString& text) {
            texts << text;
        };
    }
};
} // namespace

class TestSharedViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, so a field focused by one case does not keep
    // the keyboard up into the next.
    void cleanup() { Keyboard::hide(); }

    // The hint shows only while the text is empty: after "a" and "b" it stays hidden, the first
    // Backspace leaves "a" and keeps it hidden, and only the second, which empties the text, shows
    // it again.
    void hintFollowsTyping()
    {
        Window w;
        auto* view = new PlaceholderTextView(QRect(10, 10, 300, 120), w.screen);
        view->show();
        view->setPlaceholder(QStringLiteral("请描述您的问题"));
        QLabel* hint = view->PlaceholderLabel();
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("请描述您的问题"));

        QTest::keyClicks(view, "a");
        QVERIFY(!hint->isVisible());
        QTest::keyClicks(view, "b");
        QVERIFY(!hint->isVisible());
        QTest::keyClick(view, Qt::Key_Backspace);
        QVERIFY(!hint->isVisible());
        QTest::keyClick(view, Qt::Key_Backspace);
        QVERIFY(hint->isVisible());

        // Text set in code counts as a change too.
        view->setPlainText(QStringLiteral("门锁坏了"));
        QVERIFY(!hint->isVisible());
        // clear() empties the text and so brings the hint back, just as the second Backspace did.
        view->clear();
        QVERIFY(hint->isVisible());
    }

    // An empty placeholder hides the label but leaves its old text; a new non-empty placeholder
    // updates the label text without showing it, and visibility is decided again only on the next
    // text change.
    void emptyHintHidesUntilTheNextChange()
    {
        Window w;
        auto* view = new PlaceholderTextView(QRect(10, 10, 300, 120), w.screen);
        view->show();
        view->setPlaceholder(QStringLiteral("旧提示"));
        QLabel* hint = view->PlaceholderLabel();
        QVERIFY(hint->isVisible());

        view->setPlaceholder(QString());
        QVERIFY(!hint->isVisible());
        // The label still holds the old text while placeholder() already reports the empty one, so
        // the two can differ.
        QCOMPARE(hint->text(), QStringLiteral("旧提示"));
        QCOMPARE(view->placeholder(), QString());

        view->setPlaceholder(QStringLiteral("新提示"));
        QCOMPARE(hint->text(), QStringLiteral("新提示"));
        QVERIFY(!hint->isVisible());

        // Typing and erasing one character is a change that ends with empty text, which is what
        // makes the new hint visible.
        QTest::keyClicks(view, "x");
        QTest::keyClick(view, Qt::Key_Backspace);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("新提示"));
    }

    // Built with no parent and not yet shown, so these are the values set at construction: a grey
    // of 170 in each channel and a label at (5, 2), 300 - 10 = 290 wide and 30 high.
    void hintLooks()
    {
        PlaceholderTextView view(QRect(0, 0, 300, 100), nullptr);
        QLabel* hint = view.PlaceholderLabel();
        QCOMPARE(view.placeholderColor(), QColor(170, 170, 170));
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(170, 170, 170));
        QCOMPARE(hint->geometry(), QRect(5, 2, 290, 30));
        // The hint keeps the view's font as it was at set-up.
        const QFont original = view.font();
        QFont bigger = original;
        bigger.setPixelSize(30);
        view.setFont(bigger);
        QCOMPARE(hint->font(), original);

        // setPlaceholderColor and setPlaceholderFont are how the hint is restyled; both reach the
        // label straight away.
        view.setPlaceholderColor(Qt::red);
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(Qt::red));
        QFont small = original;
        small.setPixelSize(12);
        view.setPlaceholderFont(small);
        QCOMPARE(hint->font().pixelSize(), 12);

        // Taps on the hint reach the text.
        QVERIFY(view.childAt(QPoint(20, 15)) != hint);
        // A view sized after it is made keeps its hint across.
        view.show();
        // The label keeps a width of the view's width minus 10 after a resize, as at set-up: 200 -
        // 10 = 190.
        view.resize(200, 100);
        QCOMPARE(hint->width(), 190);
    }

    // Return and the send button both feed the send block, but Return first calls it with a null
    // QString and keeps the typed text, then sends the text later and clears the field, while the
    // button sends at once.
    void replyBarSendAndReturn()
    {
        Window w;
        auto* bar = new InputView(w.screen);
        // Pins the bar to the bottom edge of the screen at its preferred height.
        bar->setGeometry(0, ::height(w.screen) - InputView::preferredHeight, 320, InputView::preferredHeight);
        bar->show();
        Sent sent;
        bar->setSendBlock(sent.block());
        // Waiting for activation lets the click give the field real focus, which the later
        // hasFocus and Keyboard::editingWidget checks rely on.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));

        QTest::mouseClick(bar->textField(), Qt::LeftButton);
        QTest::keyClicks(bar->textField(), "ok");
        // Return first tells the screen (a null text, the typed text kept), then sends as the button does.
        QTest::keyClick(bar->textField(), Qt::Key_Return);
        QCOMPARE(sent.texts.size(), 1);
        QVERIFY(sent.texts.at(0).isNull());
        QCOMPARE(bar->textField()->text(), QStringLiteral("ok"));
        // The second call arrives after Return's own handling returns, so QTRY_COMPARE spins the
        // event loop until the count reaches 2.
        QTRY_COMPARE(sent.texts.size(), 2);
        QCOMPARE(sent.texts.at(1), QStringLiteral("ok"));
        QCOMPARE(bar->textField()->text(), QString());

        QTest::keyClicks(bar->textField(), "again");
        // The button path sends synchronously: the count is already 3 straight after the click.
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        QCOMPARE(sent.texts.size(), 3);
        QCOMPARE(sent.texts.at(2), QStringLiteral("again"));
        QCOMPARE(bar->textField()->text(), QString());
        // The keyboard stays up for the next reply.
        QVERIFY(bar->textField()->hasFocus());
        QCOMPARE(Keyboard::editingWidget(), bar->textField());

        // An empty field sends an empty text, which is not the null of Return.
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        QCOMPARE(sent.texts.size(), 4);
        QVERIFY(!sent.texts.at(3).isNull());
        QVERIFY(sent.texts.at(3).isEmpty());
    }

    // With no send block set, textFieldShouldReturn still returns true and keeps the text, and
    // send() still clears the field, so neither path needs a block.
    void replyBarWithoutBlock()
    {
        InputView bar;
        bar.textField()->setText(QStringLiteral("typed"));
        QVERIFY(bar.textFieldShouldReturn());
        QCOMPARE(bar.textField()->text(), QStringLiteral("typed"));
        bar.send();
        QCOMPARE(bar.textField()->text(), QString());
    }

    // A fresh button's info is an empty object; setInfo stores the row so that info() returns an
    // equal QJsonObject.
    void buttonCarriesItsRow()
    {
        UIButtonCus button;
        QVERIFY(button.info().isEmpty());
        const QJsonObject photo{{"ID", "12"}, {"FilePath", "upload/1.jpg"}};
        button.setInfo(photo);
        QCOMPARE(button.info(), photo);
    }

    // Lays out a form of two line edits and a placeholder text view with a reply bar under them,
    // then saves a screenshot; the only assertion is that a file path came back.
    void formPicture()
    {
        Window w;
        w.screen->setTitle(QStringLiteral("我要报修"));
        auto* name = new QLineEdit(w.screen);
        name->setGeometry(15, 20, 290, 40);
        name->setPlaceholderText(QStringLiteral("联系人"));
        auto* phone = new QLineEdit(w.screen);
        phone->setGeometry(15, 75, 290, 40);
        phone->setText(QStringLiteral("13800000000"));
        auto* text = new PlaceholderTextView(QRect(15, 130, 290, 120), w.screen);
        text->setPlaceholder(QStringLiteral("请描述您要报修的问题"));
        // Each field is marked and shown before setTXBorder runs on the screen below.
        for (QWidget* field : std::initializer_list<QWidget*>{name, phone, text}) {
            SuperViewController::markForBorder(field);
            field->show();
        }
        w.screen->setTXBorder();
        auto* bar = new InputView(w.screen);
        bar->setGeometry(0, ::height(w.screen) - InputView::preferredHeight, 320, InputView::preferredHeight);
        bar->textField()->setText(QStringLiteral("好的，谢谢"));
        bar->show();
        QVERIFY(!saveScreenshot(&w.window, "common_sharedViews_form").isEmpty());
    }
};

QTEST_MAIN(TestSharedViews)
#include "tst_sharedViews.moc"
