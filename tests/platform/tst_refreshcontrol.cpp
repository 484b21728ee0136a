/*
 * Tests pull-to-refresh on a 30-row plain list in a 320×568 window. Each test builds a Fixture
 * holding the window, the list, its rows and a RefreshControl made on that list, then moves the
 * list's viewport with simulated left-button drags or calls beginRefreshing and endRefreshing
 * directly. The tests check when valueChanged is emitted, where the list's offset, inset and the
 * control's geometry sit while refreshing and after it ends, and that the control is gone once its
 * list is.
 */
#include "platform/MainWindow.h"
#include "platform/RefreshControl.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Gives every section 30 rows, each a reused "row" cell labelled from 1 rather than from the
// zero-based row index.
class Rows : public TableViewDataSource
{
public:
    int numberOfRowsInSection(TableView*, int) override { return 30; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override
    {
        // Works only because Fixture registers a cell factory under this same "row" identifier.
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("row");
        cell->textLabel()->setText(QStringLiteral("行 %1").arg(indexPath.row + 1));
        return cell;
    }
};

// A drag with the left button, in a few steps.
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // Each step moves to the fraction i/steps of the way, so the default 4 steps from y 100 to y
    // 300 pass 150, 200, 250 and 300.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    // The release lands where the last move ended.
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

struct Fixture
{
    Fixture()
    {
        // Its width of 320 is the width the control's geometry is compared with while refreshing.
        table = new TableView(QRect(0, 0, 320, 568), TableView::Style::Plain, &window);
        table->registerCellFactory("row",
                                   [] { return new TableViewCell(TableViewCell::Style::Default, "row"); });
        table->setDataSource(&rows);
        control = new RefreshControl(table);
        window.show();
        table->reloadData();
    }
    MainWindow window;
    Rows rows;
    TableView* table = nullptr;
    RefreshControl* control = nullptr;
};
} // namespace

// Pull to refresh on a list.
class TestRefreshControl : public QObject
{
    Q_OBJECT

private slots:
    void aLongPullBeginsRefreshingAndKeepsTheBandOpen()
    {
        Fixture f;
        QSignalSpy changed(f.control, &RefreshControl::valueChanged);
        // A 200-point downward drag from the top, the pull that is expected to start refreshing.
        drag(f.table->viewport(), QPoint(160, 100), QPoint(160, 300));
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.control->isRefreshing());
        // The band stays open above the first row, with the control in it.
        QCOMPARE(f.table->contentOffsetY(), -RefreshControl::kHeight);
        QCOMPARE(f.control->geometry(), QRect(0, 0, 320, RefreshControl::kHeight));
        QVERIFY(f.control->isVisible());
        saveScreenshot(&f.window, "platform_refreshcontrol_refreshing");

        // Pulling again while refreshing asks nothing more.
        drag(f.table->viewport(), QPoint(160, 100), QPoint(160, 300));
        QCOMPARE(changed.count(), 1);

        f.control->endRefreshing();
        QVERIFY(!f.control->isRefreshing());
        QCOMPARE(f.table->contentOffsetY(), 0);
        QCOMPARE(f.table->contentInset().top(), 0);
        QVERIFY(f.control->geometry().bottom() < 0); // above the visible part again
    }

    void aShortPullOrAScrollDoesNothing()
    {
        Fixture f;
        QSignalSpy changed(f.control, &RefreshControl::valueChanged);
        // Half the finger's way shows past the top: 60 points of finger are 30 of pull.
        drag(f.table->viewport(), QPoint(160, 100), QPoint(160, 160));
        // Dragged upward, this scrolls through the rows instead of pulling past the top.
        drag(f.table->viewport(), QPoint(160, 400), QPoint(160, 100));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f.control->isRefreshing());
        QCOMPARE(f.table->contentInset().top(), 0);
    }

    void beginningInCodeShowsTheBandWithoutAsking()
    {
        Fixture f;
        // With an inset of 10 already on the list, the band's height is expected to add on top of
        // it, giving an offset of -10 - kHeight.
        f.table->setContentInset(QMargins(0, 10, 0, 0));
        QSignalSpy changed(f.control, &RefreshControl::valueChanged);
        f.control->beginRefreshing();
        QVERIFY(f.control->isRefreshing());
        // Refreshing begun in code emits no valueChanged.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.table->contentOffsetY(), -10 - RefreshControl::kHeight);
        f.control->endRefreshing();
        // The list's own inset is left as it was.
        QCOMPARE(f.table->contentInset().top(), 10);
        QCOMPARE(f.table->contentOffsetY(), -10);
        // Ending twice is harmless.
        f.control->endRefreshing();
        QCOMPARE(f.table->contentInset().top(), 10);
    }

    void goesWithItsList()
    {
        auto* f = new Fixture;
        QPointer<RefreshControl> control = f->control;
        // Deleting the fixture destroys the window and the list in it; the QPointer turns null
        // only if the control went with them.
        delete f;
        QVERIFY(control.isNull());
    }
};

QTEST_MAIN(TestRefreshControl)
#include "tst_refreshcontrol.moc"
