/*
 * Checks the table view extras under Qt Test: the paged "more" footer, the loading and tip
 * footers, the timeout block, and reuse of notice cells. PagedList is data source and delegate of
 * its own UITableViewCus with 60-point rows; receivePage appends a page, reloads, and lets
 * setPagingFooterForPage decide whether a more button is shown, and a tap on that button calls
 * moreRequest on the delegate captured when the footer was installed. OtherDelegate is a delegate
 * of another class that shows which object a tap reaches, and its optional sink lets a count be
 * read after the delegate is deleted.
 */
#include "Common/views/ActivityIndicatorView.h"
#include "Common/views/NoticesCell.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UITableViewCus.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
// A paged list screen as the order lists are: rows 60 high, pages appended, "加载更多" asks for the next.
class PagedList : public QWidget, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    // setEmptyFooterView gives the table a footer before any page arrives.
    explicit PagedList(int width = 320)
    {
        resize(width, 568);
        tableView = new UITableViewCus(QRect(0, 0, width, 568), TableView::Style::Plain, this);
        tableView->setRowHeight(60);
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        setEmptyFooterView(tableView);
    }

    // Row numbers carry on from the rows already held, so a second page continues the count; the
    // footer is chosen from this page's count only, not the total.
    void receivePage(int count)
    {
        for (int i = 0; i < count; ++i)
            rows << QStringLiteral("第 %1 条报修单").arg(rows.size() + 1);
        tableView->reloadData();
        setPagingFooterForPage(tableView, count, &PagedList::moreRequest);
    }

    void moreRequest() { ++moreRequests; }

    int numberOfRowsInSection(TableView*, int) override { return int(rows.size()); }
    // A cell is made only when the table has none queued for reuse under "cell".
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("cell");
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Default, "cell");
        cell->textLabel()->setText(rows.at(path.row));
        return cell;
    }

    UITableViewCus* tableView;
    QStringList rows;
    int moreRequests = 0;
};

// Another class of delegate, to show that taps reach only the delegate of install time.
class OtherDelegate : public QObject, public TableViewDelegate
{
    Q_OBJECT
public:
    // Counts in its own field and, when sink is set, also in an outside counter that outlives this
    // object.
    void moreRequest()
    {
        ++calls;
        if (sink)
            ++*sink;
    }
    int calls = 0;
    int* sink = nullptr;
};

// Looks the button up by its object name inside whatever footer is installed; null when there is
// no footer or no such button.
QPushButton* moreButtonOf(TableView* table)
{
    QWidget* footer = table->tableFooterView();
    return footer ? footer->findChild<QPushButton*>("moreButton") : nullptr;
}

// QVERIFY inside a helper returns only from the helper, so a failed wait does not stop the calling
// test.
void showList(QWidget* widget)
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}
} // namespace

class TestTableViewCus : public QObject
{
    Q_OBJECT

private slots:
    // A page of 20 or more rows gets a 48-point more footer that counts in the content height, 20
    // * 60 + 48 = 1248 for 20 rows; fewer rows leave a zero-height footer that is still installed.
    void pageOfTwentyOrMoreOffersMore_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("more");
        QTest::newRow("19 rows") << 19 << false;
        QTest::newRow("20 rows") << 20 << true;
        QTest::newRow("25 rows") << 25 << true;
        QTest::newRow("no rows") << 0 << false;
    }

    void pageOfTwentyOrMoreOffersMore()
    {
        QFETCH(int, count);
        QFETCH(bool, more);
        PagedList list;
        showList(&list);
        list.receivePage(count);

        QPushButton* button = moreButtonOf(list.tableView);
        QCOMPARE(button != nullptr, more);
        QVERIFY(list.tableView->tableFooterView());
        QCOMPARE(list.tableView->tableFooterView()->height(), more ? 48 : 0);
        QCOMPARE(list.tableView->contentHeight(), count * 60.0 + (more ? 48 : 0));
        if (more) {
            QCOMPARE(button->text(), QString("加载更多"));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(list.moreRequests, 1);
        }
    }

    // An empty page after a full one replaces the footer, deleting the button, while the 20 rows
    // already shown stay and the content height falls back to 20 * 60 = 1200.
    void lastEmptyPageRemovesTheButton()
    {
        PagedList list;
        showList(&list);
        list.receivePage(20);
        QPointer<QPushButton> button = moreButtonOf(list.tableView);
        QVERIFY(button);
        // The expected y uses whatever offset the table settled on, so the check holds however far
        // the scroll was limited.
        list.tableView->setContentOffsetY(100000);
        QVERIFY(button->isVisible());
        // The footer sits under the last row.
        QCOMPARE(button->parentWidget()->geometry(),
                 QRect(0, 20 * 60 - list.tableView->contentOffsetY(), 320, 48));
        saveScreenshot(&list, "common_list_more_footer");

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(list.moreRequests, 1);
        list.receivePage(0);
        // The old footer goes through deleteLater, so posted deletions are flushed before the
        // QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(button.isNull()); // nothing left to tap
        QCOMPARE(moreButtonOf(list.tableView), nullptr);
        QCOMPARE(list.rows.size(), 20); // the rows already shown stay
        QCOMPARE(list.tableView->contentHeight(), 20 * 60.0);
    }

    void moreFooterGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone width") << 320;
        QTest::newRow("narrower list") << 300;
    }

    // The button is inset 50 on each side and 8 from the top, 36 high: a width of 320 gives 220
    // and 300 gives 200; the 48-point footer starts after the 3 rows, at y 3 * 60 = 180.
    void moreFooterGeometry()
    {
        QFETCH(int, width);
        PagedList list(width);
        showList(&list);
        list.receivePage(3);
        QPushButton* button = addMoreBtnWithTitle(list.tableView, "加载更多", &PagedList::moreRequest);

        QCOMPARE(button->geometry(), QRect(50, 8, width - 100, 36));
        QCOMPARE(list.tableView->tableFooterView()->height(), 48);
        QCOMPARE(list.tableView->tableFooterView()->y(), 3 * 60);
        QCOMPARE(button->font().pixelSize(), 14);
        // White face, thin grey border, black title.
        const QImage image = button->grab().toImage();
        QCOMPARE(QColor(image.pixel(20, 18)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(0, 18)), QColor(220, 220, 220));
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
    }

    // A null title takes the default text while an empty one stays empty, so isNull, not isEmpty,
    // picks the default.
    void nullTitlesTakeTheDefaults()
    {
        PagedList list;
        showList(&list);
        QCOMPARE(addMoreBtnWithTitle(list.tableView)->text(), QString("查看更多"));
        QCOMPARE(addMoreBtnWithTitle(list.tableView, QString(), &PagedList::moreRequest)->text(),
                 QString("查看更多"));
        QCOMPARE(addMoreBtnWithTitle(list.tableView, QString(""))->text(), QString());

        // The loading footer holds a centred container with the label and a running spinner:
        // container width is the label plus a 3-point gap plus a 20-point spinner, so label + 23,
        // and x = (320 - that) / 2.
        QWidget* loading = showLoadingTipWithTitle(list.tableView);
        QCOMPARE(list.tableView->tableFooterView(), loading);
        QLabel* label = loading->findChild<QLabel*>();
        QCOMPARE(label->text(), QString("加载中，请稍候..."));
        auto* spinner = loading->findChild<ActivityIndicatorView*>();
        QVERIFY(spinner && spinner->isAnimating());
        // Title and spinner centred together: the spinner 3 points after the title, 14 down.
        QWidget* container = label->parentWidget();
        QCOMPARE(container->height(), 48);
        QCOMPARE(container->width(), label->width() + 23);
        QCOMPARE(container->x(), (320 - container->width()) / 2);
        QCOMPARE(spinner->geometry(), QRect(label->width() + 3, 14, 20, 20));
        saveScreenshot(list.tableView, "common_list_loading_footer");

        // The tip footer replaces the loading one with a full-width, 48-high centred label at
        // pixel size 15.
        QLabel* tip = showTipTextWithTitle(list.tableView, "没有更多了");
        QCOMPARE(list.tableView->tableFooterView(), tip);
        QCOMPARE(tip->geometry(), QRect(0, 0, 320, 48));
        QCOMPARE(tip->alignment(), Qt::AlignCenter);
        QCOMPARE(tip->font().pixelSize(), 15);
    }

    // With no callback, whether the argument is left out or is a null member pointer, a tap does
    // nothing.
    void buttonWithoutCallbackDoesNothing()
    {
        PagedList list;
        showList(&list);
        QPushButton* button = addMoreBtnWithTitle(list.tableView, "加载更多");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(list.moreRequests, 0);

        void (PagedList::*none)() = nullptr;
        button = addMoreBtnWithTitle(list.tableView, "加载更多", none);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(list.moreRequests, 0);
    }

    // The delegate is captured when the button is installed: after switching to another PagedList
    // the tap still reaches the first one. A button installed while an OtherDelegate is the
    // delegate calls nobody, since neither count moves.
    void tapsGoToTheDelegateOfInstallTime()
    {
        PagedList list;
        showList(&list);
        QPushButton* button = addMoreBtnWithTitle(list.tableView, "加载更多", &PagedList::moreRequest);

        PagedList later;
        list.tableView->setDelegate(&later);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(list.moreRequests, 1);
        QCOMPARE(later.moreRequests, 0);

        // A delegate of another class at install time is not called.
        OtherDelegate other;
        list.tableView->setDelegate(&other);
        button = addMoreBtnWithTitle(list.tableView, "加载更多", &PagedList::moreRequest);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(other.calls, 0);
        QCOMPARE(list.moreRequests, 1);
        QCOMPARE(later.moreRequests, 0);
    }

    // Once the delegate is cleared and deleted, a tap does nothing; the sink lets the count be
    // read after the object is gone.
    void deletedDelegateIsNotCalled()
    {
        QWidget host;
        auto* table = new UITableViewCus(QRect(0, 0, 320, 400), TableView::Style::Plain, &host);
        int taps = 0;
        auto* delegate = new OtherDelegate;
        delegate->sink = &taps;
        table->setDelegate(delegate);
        QPushButton* button = addMoreBtnWithTitle(table, "加载更多", &OtherDelegate::moreRequest);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        table->setDelegate(nullptr);
        delete delegate;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    // startTimeOut with true and 10 ms runs the block once the time passes; cancelLoading calls
    // the same block straight away.
    void timeOutCallsTheBlock()
    {
        QWidget host;
        auto* table = new UITableViewCus(QRect(0, 0, 320, 400), TableView::Style::Plain, &host);
        int calls = 0;
        setTimeOutBlock(table, [&] { ++calls; });
        startTimeOut(table, true, std::chrono::milliseconds(10));
        QTRY_COMPARE(calls, 1);
        cancelLoading(table); // also at once, by hand
        QCOMPARE(calls, 2);
    }

    // A new start replaces the pending timer, startTimeOut(false) cancels it, and installing a
    // loading footer cancels too, so neither 5 ms timer fires; only the final 400 ms one does, and
    // not within the first 60 ms.
    void timeOutIsCancelledByTheNextStartOrLoadingFooter()
    {
        QWidget host;
        auto* table = new UITableViewCus(QRect(0, 0, 320, 400), TableView::Style::Plain, &host);
        int calls = 0;
        setTimeOutBlock(table, [&] { ++calls; });

        startTimeOut(table, true, std::chrono::milliseconds(5));
        startTimeOut(table, false);
        startTimeOut(table, true, std::chrono::milliseconds(5));
        showLoadingTipWithTitle(table, "加载中");
        // Both would have fired well within this wait; a later one may not fire early.
        startTimeOut(table, true, std::chrono::milliseconds(400));
        QTest::qWait(60);
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
    }

    // With no block, cancelLoading and a timeout that elapses leave the tip footer in place;
    // setting an empty function clears an earlier block, so cancelLoading then calls nothing.
    void cancelLoadingWithoutBlockDoesNothing()
    {
        QWidget host;
        auto* table = new UITableViewCus(QRect(0, 0, 320, 400), TableView::Style::Plain, &host);
        QLabel* tip = showTipTextWithTitle(table, "x");
        cancelLoading(table);
        startTimeOut(table, true, std::chrono::milliseconds(1));
        QTest::qWait(20);
        QCOMPARE(table->tableFooterView(), tip);

        int calls = 0;
        setTimeOutBlock(table, [&] { ++calls; });
        setTimeOutBlock(table, {});
        cancelLoading(table);
        QCOMPARE(calls, 0);
    }

    // Forty notice rows use cells registered by NoticesCell; the unchecked static_cast relies on
    // dequeue returning that registered class.
    void noticesCellsShowTitleAndTime()
    {
        struct Notices : TableViewDataSource, TableViewDelegate
        {
            int numberOfRowsInSection(TableView*, int) override { return 40; }
            TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
            {
                auto* cell =
                    static_cast<NoticesCell*>(table->dequeueReusableCellWithIdentifier("NoticesCell"));
                cell->titleLabel()->setText(QStringLiteral("小区停水通知（第 %1 期）").arg(path.row + 1));
                cell->timeLabel()->setText(
                    QStringLiteral("2024-05-%1 09:30").arg(path.row % 28 + 1, 2, 10, QChar('0')));
                return cell;
            }
        } notices;
        QWidget window;
        window.resize(320, 568);
        auto* table = new UITableViewCus(QRect(0, 0, 320, 568), TableView::Style::Plain, &window);
        table->setRowHeight(60);
        NoticesCell::registerWithTableView(table);
        table->setDataSource(&notices);
        table->setDelegate(&notices);
        setEmptyFooterView(table);
        showList(&window);
        // layoutIfNeeded makes the table build its visible cells before cellForRowAtIndexPath is
        // asked for them.
        table->layoutIfNeeded();

        auto* first = qobject_cast<NoticesCell*>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(first);
        QCOMPARE(first->reuseIdentifier(), QString("NoticesCell"));
        QCOMPARE(first->titleLabel()->text(), QString("小区停水通知（第 1 期）"));
        QCOMPARE(first->timeLabel()->text(), QString("2024-05-01 09:30"));
        QCOMPARE(first->titleLabel()->font().pixelSize(), 15);
        QCOMPARE(first->timeLabel()->font().pixelSize(), 12);
        QVERIFY(first->timeLabel()->geometry().top() >= first->titleLabel()->geometry().bottom());
        QCOMPARE(first->titleLabel()->x(), 15);
        saveScreenshot(&window, "common_notices_list");

        // Scrolled on, the cells are the same ones, showing later notices.
        const int made = table->cellWidgetCount();
        // At offset 1200 the top row is 1200 / 60 = 20, so row 20 shows notice 21 in a reused cell
        // widget while the widget count stays the same.
        table->setContentOffsetY(1200);
        QCOMPARE(table->cellWidgetCount(), made);
        QCOMPARE(qobject_cast<NoticesCell*>(table->cellForRowAtIndexPath({0, 20}))->titleLabel()->text(),
                 QString("小区停水通知（第 21 期）"));
    }
};

QTEST_MAIN(TestTableViewCus)
#include "tst_tableviewcus.moc"
