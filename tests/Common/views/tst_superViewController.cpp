/*
 * Drives SuperViewController, the base screen, under Qt Test: its background and frame under a
 * navigation bar, the left bar button chosen by stack depth, going back and back to the root, the
 * empty-data tip label, the default table view, borders on marked fields, and the keyboard manager
 * switched by autoKeyBoard. Stack wraps a root screen in a NavigationController inside a shown
 * MainWindow; leftButton and showsImage find the left bar item and compare its icon with a named
 * image. cleanup stops the shared keyboard manager and dismisses the progress HUD after each case,
 * since both are reached through static accessors and would carry over.
 */
#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UITableViewCus.h"
#include "platform/Images.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
// qobject_cast gives null when the left item is absent or is some other kind of widget.
QPushButton* leftButton(Screen* screen)
{
    return qobject_cast<QPushButton*>(screen->navigationItem()->leftBarButton());
}

// Compares pixels after scaling the named image to the button's icon size; a null button or an
// image that fails to load never matches, so a missing asset cannot pass.
bool showsImage(QPushButton* button, const QString& name)
{
    const QPixmap expected = imageNamed(name);
    return button && !expected.isNull() &&
           button->icon().pixmap(button->iconSize()).toImage() ==
               expected.toImage().scaled(button->iconSize());
}

// The colour of the widget's left edge, half-way down, as drawn.
QColor leftEdge(QWidget* widget)
{
    // grab() renders the widget as drawn, so this reads the painted border colour rather than any
    // stylesheet text.
    return widget->grab().toImage().pixelColor(0, widget->height() / 2);
}

struct Stack
{
    // Shows the window at once so that screens pushed later report real visibility and geometry.
    explicit Stack(Screen* root)
    {
        nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
    }
    MainWindow window;
    NavigationController* nav;
};
} // namespace

class TestSuperViewController : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        KeyBoardAutoManager::keyboardManager()->stopListen();
        ProgressHud::dismiss();
    }

    // The view sits under 64 points of bar on a 320 by 568 window, so it is 568 - 64 = 504 high,
    // and its 40 by 44 left button is installed as the bar's left view.
    void looksOfTheView()
    {
        auto* screen = new SuperViewController;
        Stack stack(screen);
        QCOMPARE(screen->palette().color(QPalette::Window), QColor(245, 245, 245));
        QCOMPARE(screen->geometry(), QRect(0, 64, 320, 568 - 64));
        QCOMPARE(leftButton(screen)->geometry().size(), QSize(40, 44));
        QCOMPARE(stack.nav->navigationBar()->leftView(), leftButton(screen));
    }

    // The left button shows the "list" image on a root or on a screen with no stack and the "left"
    // arrow once pushed above a root; a screen whose view loads before the push keeps "list", so
    // the image is picked when the view loads.
    void leftButtonByDepth_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("image");
        QTest::newRow("root alone") << "root"
                                    << "list";
        QTest::newRow("pushed above a root") << "pushed"
                                             << "left";
        QTest::newRow("view loaded before the push") << "loadedFirst"
                                                     << "list";
        QTest::newRow("not on a stack") << "alone"
                                        << "list";
    }

    void leftButtonByDepth()
    {
        QFETCH(QString, how);
        QFETCH(QString, image);
        auto* screen = new SuperViewController;
        // A screen on no stack has no owner, so it is loaded and deleted by hand.
        if (how == "alone") {
            screen->loadViewIfNeeded();
            QVERIFY(showsImage(leftButton(screen), image));
            delete screen;
            return;
        }
        if (how == "loadedFirst")
            screen->loadViewIfNeeded();
        // In every case but root, a separate screen becomes the root and the one under test is
        // pushed on it.
        Stack stack(how == "root" ? screen : new SuperViewController);
        if (how != "root")
            stack.nav->push(screen);
        QVERIFY(leftButton(screen));
        QVERIFY(showsImage(leftButton(screen), image));
        // Checking that the other image does not match rules out a comparison that would pass for
        // any icon.
        QVERIFY(!showsImage(leftButton(screen), image == "list" ? "left" : "list"));
        QCOMPARE(stack.nav->navigationBar()->leftView(), leftButton(screen));
    }

    // Tapping the back arrow dismisses a showing progress HUD, pops to the root and deletes the
    // popped screen; flushing DeferredDelete before checking the QPointer shows the deletion goes
    // through deleteLater.
    void backArrowPopsAndDeletesTheScreen()
    {
        auto* root = new SuperViewController;
        Stack stack(root);
        QPointer<SuperViewController> second = new SuperViewController;
        stack.nav->push(second);
        ProgressHud::show(QStringLiteral("加载中"));
        QTest::mouseClick(leftButton(second), Qt::LeftButton);
        QVERIFY(!ProgressHud::isVisible());
        QCOMPARE(stack.nav->count(), 1);
        QCOMPARE(stack.nav->topViewController(), root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());
    }

    // On the root, tapping the list button and calling back2() both leave one screen on the stack,
    // and on a screen with no navigation controller the tap has nothing to pop.
    void listButtonOnTheRootDoesNothing()
    {
        auto* root = new SuperViewController;
        Stack stack(root);
        QVERIFY(showsImage(leftButton(root), "list"));
        QTest::mouseClick(leftButton(root), Qt::LeftButton);
        root->back2();
        QCOMPARE(stack.nav->count(), 1);
        QCOMPARE(stack.nav->topViewController(), root);
        // Off any stack too.
        SuperViewController alone;
        alone.loadViewIfNeeded();
        QTest::mouseClick(leftButton(&alone), Qt::LeftButton);
    }

    // createBackMainBtn swaps the back arrow for the list image and makes a tap pop straight to
    // the root, deleting every screen above it.
    void backMainButtonGoesBackToTheRoot()
    {
        auto* root = new SuperViewController;
        Stack stack(root);
        QPointer<SuperViewController> middle = new SuperViewController;
        QPointer<SuperViewController> top = new SuperViewController;
        stack.nav->push(middle);
        stack.nav->push(top);
        QVERIFY(showsImage(leftButton(top), "left"));
        top->createBackMainBtn();
        QVERIFY(showsImage(leftButton(top), "list"));
        QCOMPARE(stack.nav->navigationBar()->leftView(), leftButton(top));
        QTest::mouseClick(leftButton(top), Qt::LeftButton);
        QCOMPARE(stack.nav->count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(middle.isNull());
        QVERIFY(top.isNull());
    }

    // The tip label is made by the first showTipWithStr; hiddenTip and setTipY before then leave
    // it null. Once made it is reused, hidden and shown again rather than rebuilt.
    void tipLabel()
    {
        auto* root = new SuperViewController;
        Stack stack(root);
        auto* screen = new SuperViewController;
        screen->setTitle(QStringLiteral("报修记录"));
        stack.nav->push(screen);

        screen->hiddenTip();
        screen->setTipY(250);
        QCOMPARE(screen->tipLabel(), nullptr);

        screen->showTipWithStr(QStringLiteral("暂无数据"));
        QLabel* label = screen->tipLabel();
        QVERIFY(label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("暂无数据"));
        // The earlier setTipY(250), made before the label existed, leaves this first layout at y
        // 170.
        QCOMPARE(label->geometry(), QRect(10, 170, 300, 40));
        QCOMPARE(label->font().pixelSize(), 15);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        saveScreenshot(&stack.window, "common_superViewController_tip");

        screen->hiddenTip();
        QVERIFY(!label->isVisible());
        screen->showTipWithStr(QStringLiteral("没有记录"));
        QCOMPARE(screen->tipLabel(), label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("没有记录"));

        // Once the label exists, setTipY moves it straight away.
        screen->setTipY(250);
        QCOMPARE(label->geometry(), QRect(10, 250, 300, 40));
        // An empty text still shows the label, only blank.
        screen->showTipWithStr(QString());
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString());
    }

    // createTableView adds a plain, white table filling the screen at 320 by 504, rows 100 high,
    // no separators, a vertical indicator only, and no data source or delegate.
    void tableViewFillsTheViewAndFollowsIt()
    {
        auto* screen = new SuperViewController;
        Stack stack(screen);
        screen->createTableView();
        UITableViewCus* table = screen->tableView();
        QVERIFY(table);
        QCOMPARE(table->parentWidget(), screen);
        QVERIFY(table->isVisible());
        QCOMPARE(table->geometry(), QRect(0, 0, 320, 504));
        QCOMPARE(table->style(), TableView::Style::Plain);
        QCOMPARE(table->separatorStyle(), TableView::SeparatorStyle::None);
        QCOMPARE(table->rowHeight(), 100.0);
        QCOMPARE(table->backgroundColor(), QColor(Qt::white));
        QVERIFY(table->showsVerticalScrollIndicator());
        QVERIFY(!table->showsHorizontalScrollIndicator());
        QCOMPARE(table->dataSource(), nullptr);
        QCOMPARE(table->delegate(), nullptr);

        // Flexible width and height: the list follows the view when the bar goes away.
        stack.nav->setNavigationBarHidden(true);
        // Without the bar the screen grows from 504 to 548 and the table follows it.
        QCOMPARE(screen->height(), 548);
        QCOMPARE(table->geometry(), QRect(0, 0, 320, 548));

        // A list the screen builds itself is left alone.
        auto* own = new UITableViewCus(QRect(0, 40, 320, 400), TableView::Style::Plain, screen);
        // A table installed through setTableView keeps its own frame when the bar comes back,
        // unlike the one createTableView made.
        screen->setTableView(own);
        stack.nav->setNavigationBarHidden(false);
        QCOMPARE(own->geometry(), QRect(0, 40, 320, 400));
        QCOMPARE(screen->tableView(), own);
    }

    // setTXBorder styles only marked widgets that are direct children of the screen: the nested
    // marked field and the unmarked one keep their edges, a field with its own stylesheet gains
    // the border while its red text survives, and a second call leaves the stylesheet text as it
    // was.
    void borderGoesOnMarkedDirectChildrenOnly()
    {
        auto* screen = new SuperViewController;
        Stack stack(screen);
        auto* marked = new QLineEdit(screen);
        marked->setGeometry(20, 20, 200, 34);
        SuperViewController::markForBorder(marked);
        auto* plain = new QLineEdit(screen);
        plain->setGeometry(20, 70, 200, 34);
        auto* box = new QWidget(screen);
        box->setGeometry(0, 120, 320, 60);
        auto* nested = new QLineEdit(box);
        nested->setGeometry(20, 10, 200, 34);
        SuperViewController::markForBorder(nested);
        // A field with its own style keeps it.
        auto* styled = new QLineEdit(screen);
        styled->setGeometry(20, 200, 200, 34);
        styled->setStyleSheet("color: rgb(200, 0, 0);");
        SuperViewController::markForBorder(styled);
        for (QWidget* w : std::initializer_list<QWidget*>{marked, plain, box, nested, styled})
            w->show();
        const QColor border(216, 216, 216);
        // Before setTXBorder the marked field does not draw the border grey, so the later match
        // comes from the call.
        QVERIFY(leftEdge(marked) != border);

        screen->setTXBorder();
        QCOMPARE(leftEdge(marked), border);
        QCOMPARE(leftEdge(styled), border);
        QVERIFY(leftEdge(plain) != border);
        QVERIFY(leftEdge(nested) != border);
        QCOMPARE(styled->palette().color(QPalette::Text), QColor(200, 0, 0));
        // Twice is the same as once.
        const QString sheet = marked->styleSheet();
        screen->setTXBorder();
        QCOMPARE(marked->styleSheet(), sheet);
    }

    // setAutoKeyBoard(true) starts the shared manager at once, and then it follows visibility:
    // covering the form stops it and removes its one keyboard-shown observer, and popping back
    // restarts it. Switching the flag off stops it at once, and a screen without the flag does not
    // start it.
    void autoKeyBoardListensWhileTheScreenIsInView()
    {
        KeyBoardAutoManager* manager = KeyBoardAutoManager::keyboardManager();
        auto* root = new SuperViewController;
        Stack stack(root);
        auto* form = new SuperViewController;
        QVERIFY(!form->autoKeyBoard());
        form->setAutoKeyBoard(true);
        QVERIFY(manager->isListening());
        stack.nav->push(form);
        QVERIFY(manager->isListening());
        // One DidShow observer after both the flag and the push shows that starting again does not
        // register twice.
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(Keyboard::DidShow), 1);

        // Covered by another screen: off; uncovered again: on.
        stack.nav->push(new SuperViewController);
        QVERIFY(!manager->isListening());
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(Keyboard::DidShow), 0);
        stack.nav->pop();
        QVERIFY(manager->isListening());
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(Keyboard::DidShow), 1);

        // Switched off while in view: stops at once.
        form->setAutoKeyBoard(false);
        QVERIFY(!form->autoKeyBoard());
        QVERIFY(!manager->isListening());
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(Keyboard::DidShow), 0);
        // A screen without the flag does not start it.
        stack.nav->push(new SuperViewController);
        stack.nav->pop();
        QVERIFY(!manager->isListening());
    }
};

QTEST_MAIN(TestSuperViewController)
#include "tst_superViewController.moc"
