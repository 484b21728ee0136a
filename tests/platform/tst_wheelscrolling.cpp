#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

namespace {
constexpr int kNotch = 120;

// Turns the wheel over the point `pos` of `top` as a mouse would: the widget under the pointer gets the
// event first, then its parents in turn until one takes it (the way the application hands a wheel event
// from the window system up). True when one did.
bool wheel(QWidget* top, const QPoint& pos, const QPoint& angle, const QPoint& pixels = {})
{
    QWidget* target = top->childAt(pos);
    if (!target)
        target = top;
    for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWheelEvent event(w->mapFrom(top, QPointF(pos)), top->mapToGlobal(QPointF(pos)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return true;
    }
    return false;
}

// A 320 × 400 scroll view whose content is `content` big, filled with buttons as the home grids are.
ScrollView* makeScrollView(QWidget* parent, const QRect& frame, const QSize& content)
{
    auto* view = new ScrollView(frame, parent);
    view->setAnimationDuration(0);
    view->setContentSize(content);
    for (int y = 0; y < content.height(); y += 100) {
        for (int x = 0; x < content.width(); x += 160) {
            auto* button = new QPushButton(QStringLiteral("%1,%2").arg(x).arg(y), view->contentView());
            button->setGeometry(x + 10, y + 10, 140, 80);
        }
    }
    return view;
}

class Rows : public TableViewDataSource
{
public:
    int numberOfRowsInSection(TableView*, int) override { return 200; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Default, "row");
        cell->textLabel()->setText(QString::number(path.row));
        return cell;
    }
};
} // namespace

class TestWheelScrolling : public QObject
{
    Q_OBJECT

private slots:
    void aScrollViewFollowsTheWheel_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("expectedY");
        QTest::newRow("one notch down") << QPoint(0, -kNotch) << QPoint() << 60;
        QTest::newRow("three notches down") << QPoint(0, -3 * kNotch) << QPoint() << 180;
        QTest::newRow("a touchpad's pixels") << QPoint(0, -24) << QPoint(0, -37) << 37;
        QTest::newRow("up at the top: nothing") << QPoint(0, kNotch) << QPoint() << 0;
        QTest::newRow("far down: stops at the end") << QPoint(0, -50 * kNotch) << QPoint() << 600;
    }

    void aScrollViewFollowsTheWheel()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(int, expectedY);
        QWidget top;
        top.resize(320, 400);
        ScrollView* view = makeScrollView(&top, top.rect(), QSize(320, 1000));
        top.show();
        // Over a button of the content: the wheel still reaches the view.
        QVERIFY(qobject_cast<QPushButton*>(top.childAt(80, 150)));
        const bool taken = wheel(&top, QPoint(80, 150), angle, pixels);
        QCOMPARE(view->contentOffset(), QPoint(0, expectedY));
        // Nothing to scroll: the turn is left to whoever encloses the view.
        QCOMPARE(taken, expectedY != 0);
    }

    void aPagerTurnsOnePagePerNotch()
    {
        QWidget top;
        top.resize(320, 568);
        ScrollView* pager = makeScrollView(&top, top.rect(), QSize(4 * 320, 568));
        pager->setPagingEnabled(true);
        top.show();
        // On its own, a sideways pager turns with the ordinary (vertical) wheel too.
        QVERIFY(wheel(&top, QPoint(160, 300), QPoint(0, -kNotch)));
        QCOMPARE(pager->contentOffset(), QPoint(320, 0));
        QVERIFY(wheel(&top, QPoint(160, 300), QPoint(-kNotch, 0)));
        QCOMPARE(pager->contentOffset(), QPoint(640, 0));
        // Finer turns add up to a page.
        QVERIFY(wheel(&top, QPoint(160, 300), QPoint(0, -kNotch / 2)));
        QCOMPARE(pager->contentOffset(), QPoint(640, 0));
        QVERIFY(wheel(&top, QPoint(160, 300), QPoint(0, -kNotch / 2)));
        QCOMPARE(pager->contentOffset(), QPoint(960, 0));
        QVERIFY(!wheel(&top, QPoint(160, 300), QPoint(0, -kNotch)));
        QCOMPARE(pager->contentOffset(), QPoint(960, 0));
        QVERIFY(wheel(&top, QPoint(160, 300), QPoint(0, kNotch)));
        QCOMPARE(pager->contentOffset(), QPoint(640, 0));
    }

    void aPagerInsideAListLeavesTheVerticalWheelToTheList()
    {
        // As a banner at the top of a home grid.
        QWidget top;
        top.resize(320, 568);
        ScrollView* list = makeScrollView(&top, top.rect(), QSize(320, 1200));
        auto* banner = new ScrollView(QRect(0, 0, 320, 150), list->contentView());
        banner->setAnimationDuration(0);
        banner->setPagingEnabled(true);
        banner->setContentSize(QSize(3 * 320, 150));
        new Label(QStringLiteral("banner"), banner->contentView());
        banner->raise();
        top.show();

        QVERIFY(wheel(&top, QPoint(160, 75), QPoint(0, -kNotch)));
        QCOMPARE(list->contentOffset(), QPoint(0, 60));
        QCOMPARE(banner->contentOffset(), QPoint(0, 0));
        // A sideways turn over the banner is the banner's.
        QVERIFY(wheel(&top, QPoint(160, 50), QPoint(-kNotch, 0)));
        QCOMPARE(banner->contentOffset(), QPoint(320, 0));
        QCOMPARE(list->contentOffset(), QPoint(0, 60));
    }

    void aListFollowsTheWheel()
    {
        QWidget top;
        top.resize(320, 568);
        Rows rows;
        auto* table = new TableView(&top);
        table->setGeometry(top.rect());
        table->setDataSource(&rows);
        table->reloadData();
        top.show();
        const int start = table->contentOffsetY();
        QVERIFY(wheel(&top, QPoint(160, 200), QPoint(0, -kNotch)));
        QVERIFY(table->contentOffsetY() > start);
        const int down = table->contentOffsetY();
        QVERIFY(wheel(&top, QPoint(160, 200), QPoint(0, kNotch)));
        QVERIFY(table->contentOffsetY() < down);
    }
};

QTEST_MAIN(TestWheelScrolling)
#include "tst_wheelscrolling.moc"
