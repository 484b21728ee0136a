/*
 * Tests the scrollable tab strip TypeItemView: building it from a JSON list, the tab and pill
 * geometry, tapping and choosing tabs, scrolling to bring a chosen tab's neighbours into view,
 * replacing the list, the optional count labels, and a deleted delegate. Expected positions are
 * recomputed from the SharedViewRules functions rather than written as fixed numbers. The delegate
 * is a Host that records every index the strip reports. Most tests set the animation duration to
 * 0, so the pill and the scroll offset can be read right after a call.
 */
#include "Common/views/SharedViewRules.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "Common/views/TypeItemView.h"
#include "platform/ScrollView.h"
#include "tests/support/Screenshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <cmath>

namespace {
// Keeps each index the strip reports, in order, so a test can compare the whole call history and
// not only the last call.
class Host : public QObject, public TypeItemSelectDelegate
{
public:
    QList<int> chosen;
    void typeItemSelectBack(int index) override { chosen << index; }
};

// Builds the entries udpateWithBtnList reads: each has the title under "title" and a statusId
// counting from 1, so three titles give statusIds "1", "2" and "3".
QJsonArray tabList(const QStringList& titles)
{
    QJsonArray list;
    for (int i = 0; i < titles.size(); ++i)
        list.append(QJsonObject{{"title", titles.at(i)}, {"statusId", QString::number(i + 1)}});
    return list;
}

// Three short titles that fit inside a 320-wide strip, so choosing among them never scrolls.
const QStringList fewTitles = {"全部", "待处理", "已完成"};
// Ten titles, enough for the content to be wider than twice the strip, which
// choosingBringsNeighboursIntoView checks before relying on it.
const QStringList manyTitles = {"全部",   "待派单", "待接单", "处理中", "待回访",
                                "已回访", "已完成", "已关闭", "已退回", "已撤销"};
} // namespace

class TestTypeItemView : public QObject
{
    Q_OBJECT

private slots:
    // Builds the expected layout from SharedViewRules with the tab's own font. The strip must
    // match those rules tab by tab, with the first tab starting 10 in from the left.
    void buildingLaysTabsAndChoosesTheFirst()
    {
        QWidget screen;
        screen.resize(320, 200);
        TypeItemView strip(QRect(0, 0, 320, 40), &screen);
        strip.setAnimationDuration(0);
        Host host;
        strip.setDelegate(&host);
        screen.show();
        // Building reports index 0 to the delegate straight away, which is why chosen is {0}
        // without any tap.
        strip.udpateWithBtnList(tabList(fewTitles), "title");

        QCOMPARE(host.chosen, QList<int>({0}));
        QCOMPARE(strip.selectedIndex(), 0);
        QCOMPARE(strip.tabs().size(), 3);
        QFont font = strip.tabAt(0)->font();
        QCOMPARE(font.pixelSize(), 16);
        // The expected widths are measured with the same calls and the same numbers the strip is
        // expected to use, so a change to either side shows here.
        QList<qreal> widths;
        for (const QString& title : fewTitles)
            widths << SharedViewRules::fitTitleWidth(font, title, 40);
        const SharedViewRules::TabStripLayout layout = SharedViewRules::layoutTabs(widths, 14);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(strip.tabAt(i)->text(), fewTitles.at(i));
            QCOMPARE(strip.tabAt(i)->x(), layout.tabs.at(i).x);
            QCOMPARE(strip.tabFrame(i).width(), layout.tabs.at(i).width);
            QCOMPARE(strip.tabAt(i)->height(), 40);
        }
        QCOMPARE(strip.tabAt(0)->x(), 10);
        QCOMPARE(strip.scrollView()->contentSize(), QSize(layout.contentWidth, 40));

        // The pill: under the first tab, 10 wider, 28 high, centred 1 point left of the tab's centre.
        const QRect pill = strip.pill()->geometry();
        QCOMPARE(pill.height(), 28);
        // 6 is (40 - 28) / 2, which centres the 28-high pill in the 40-high strip.
        QCOMPARE(pill.y(), 6);
        QCOMPARE(pill.width(), qRound(layout.tabs.at(0).width + 10));
        // The pill's geometry is in whole pixels while the tab centre can be fractional, hence the
        // half-pixel tolerance.
        QVERIFY(std::abs(pill.x() + pill.width() / 2.0 - (strip.tabFrame(0).center().x() - 1)) <= 0.5);
        // Tabs that fit never scroll.
        strip.setSelectIndex(2);
        // The content is no wider than the view here, so the offset stays at the origin whichever
        // tab is chosen.
        QCOMPARE(strip.scrollView()->contentOffset(), QPoint(0, 0));
        QVERIFY(std::abs(strip.pill()->geometry().center().x() - strip.tabFrame(2).center().x()) <= 1.5);
    }

    void tapReportsTheIndexAgainWhenAlreadyChosen()
    {
        // The strip has no parent and is shown as its own window, so the simulated clicks reach
        // its buttons.
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        strip.setAnimationDuration(0);
        Host host;
        strip.setDelegate(&host);
        strip.show();
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        QTest::mouseClick(strip.tabAt(1), Qt::LeftButton);
        QTest::mouseClick(strip.tabAt(1), Qt::LeftButton);
        // 0 comes from building, then each click reports 1, including the second click on the tab
        // that is already chosen.
        QCOMPARE(host.chosen, QList<int>({0, 1, 1}));
        QCOMPARE(strip.selectedIndex(), 1);
        // Only the chosen tab has the white title.
        QCOMPARE(strip.tabAt(1)->palette().color(QPalette::ButtonText), QColor(Qt::white));
        QVERIFY(strip.tabAt(0)->palette().color(QPalette::ButtonText) != QColor(Qt::white));
    }

    // Each row pairs where the strip is scrolled beforehand with the tab that is then chosen;
    // "middle" means index 5.
    void choosingBringsNeighboursIntoView_data()
    {
        QTest::addColumn<QString>("start"); // where the strip is scrolled before the choice
        QTest::addColumn<QString>("which");
        QTest::newRow("first, at the start") << "start"
                                             << "first";
        QTest::newRow("middle, strip at the start") << "start"
                                                    << "middle";
        QTest::newRow("middle, strip at the end") << "end"
                                                  << "middle";
        QTest::newRow("last, strip at the end") << "end"
                                                << "last";
        QTest::newRow("last, left neighbour cut off") << "past-left"
                                                      << "last";
    }
    void choosingBringsNeighboursIntoView()
    {
        QFETCH(QString, start);
        QFETCH(QString, which);
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        strip.setAnimationDuration(0);
        if (start == "past-left")
            strip.setButtonInv(200); // room to scroll the last tabs' left part out of view
        strip.show();
        strip.udpateWithBtnList(tabList(manyTitles), "title");
        ScrollView* scroll = strip.scrollView();
        QVERIFY(scroll->contentSize().width() > 2 * 320);
        const int last = int(manyTitles.size()) - 1;
        // With ten titles, k is 0, 9 or 5.
        const int k = which == "first" ? 0 : which == "last" ? last : 5;
        if (start == "end")
            scroll->setContentOffset(scroll->maximumContentOffset());
        else if (start == "past-left")
            scroll->setContentOffset(QPoint(int(strip.tabFrame(last - 1).x()) + 5, 0));
        const int before = scroll->contentOffset().x();
        // For "past-left" this confirms the offset was taken exactly as set. The other rows
        // compare the value with itself.
        QCOMPARE(before, start == "past-left" ? int(strip.tabFrame(last - 1).x()) + 5 : before);

        strip.setSelectIndex(k);
        const int after = scroll->contentOffset().x();
        if (which == "first") {
            QCOMPARE(after, before); // its right neighbour is already in view
        } else if (which == "middle" && start == "start") {
            // The right neighbour's right edge meets the right border.
            QCOMPARE(after, int(std::ceil(strip.tabFrame(k + 1).right())) - 320);
        } else if (which == "middle") {
            // The left neighbour's left edge meets the left border.
            QCOMPARE(after, int(strip.tabFrame(k - 1).x()));
        } else if (start == "end") {
            QCOMPARE(after, before); // the left neighbour is in view; nothing past the last tab
        } else {
            QCOMPARE(after, int(strip.tabFrame(last - 1).x()));
        }
        // Whatever the case, the offset stays between zero and the largest offset the scroll view
        // allows.
        QVERIFY(after >= 0 && after <= scroll->maximumContentOffset().x());
    }

    // Replacing the list must drop the old buttons and labels, choose the first tab again
    // (reported as a fresh 0) and scroll back to the start.
    void secondListReplacesTheTabs()
    {
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        strip.setAnimationDuration(0);
        // Count labels are on so the test can also check that the old labels are gone, not only
        // the old buttons.
        strip.setShowTipNum(true);
        Host host;
        strip.setDelegate(&host);
        strip.udpateWithBtnList(tabList(manyTitles), "title");
        strip.setSelectIndex(4);
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        QCOMPARE(strip.tabs().size(), 3);
        QCOMPARE(strip.scrollView()->contentView()->findChildren<QPushButton*>().size(), 3);
        QCOMPARE(strip.scrollView()->contentView()->findChildren<QLabel*>().size(), 3);
        QCOMPARE(strip.selectedIndex(), 0);
        QCOMPARE(strip.scrollView()->contentOffset(), QPoint(0, 0));
        QCOMPARE(host.chosen, QList<int>({0, 4, 0}));
    }

    // Each row gives the count passed to showNum, whether the label should then be visible, and
    // its expected text.
    void countsShowBesideTheTitle_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << 7 << true << "7";
        QTest::newRow("negative keeps its sign") << -3 << true << "-3";
        QTest::newRow("zero hides") << 0 << false << "";
    }
    void countsShowBesideTheTitle()
    {
        QFETCH(int, number);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        strip.setShowTipNum(true);
        strip.show();
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        // A nonzero count is shown first, so the zero row checks that a label that was showing
        // gets hidden.
        strip.showNum(12, 1);
        strip.showNum(number, 1);
        QLabel* label = strip.numLabelAt(1);
        QVERIFY(label);
        QCOMPARE(label->isVisible(), shown);
        if (shown)
            QCOMPARE(label->text(), text);
        // Beside the title: 5 points in from the tab's right edge, 3 down, 40 x 14.
        QCOMPARE(label->geometry(),
                 QRect(strip.tabAt(1)->x() + int(std::floor(strip.tabFrame(1).width())) - 5, 3, 40, 14));
        QVERIFY(!strip.numLabelAt(0)->isVisible());
        // An index with no tab must simply be ignored. No assertion follows, so the test passes as
        // long as the call returns normally.
        strip.showNum(4, 99); // no such tab
    }

    void withoutCountLabelsShowNumIsIgnored()
    {
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        strip.show();
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        strip.showNum(5, 1);
        // Without setShowTipNum(true), no count labels are created at all, so there is no label to
        // update.
        QCOMPARE(strip.numLabelAt(1), nullptr);
        QCOMPARE(strip.scrollView()->contentView()->findChildren<QLabel*>().size(), 0);
    }

    // The host is deleted while the strip still refers to it. The choice must still take effect
    // without reaching the deleted object.
    void goneHostIsNotCalled()
    {
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        auto* host = new Host;
        strip.setDelegate(host);
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        delete host;
        strip.setSelectIndex(2); // must not reach the deleted host
        QCOMPARE(strip.selectedIndex(), 2);
    }

    // The last tab chosen while its right edge sits on the strip's border (dragged there): its pill, which
    // reaches past the tab, is brought whole into view rather than cut.
    void lastTabsPillIsNotCutAtTheBorder()
    {
        QWidget screen;
        screen.resize(320, 60);
        screen.setStyleSheet("background: white;");
        TypeItemView strip(QRect(0, 0, 320, 40), &screen);
        strip.setAnimationDuration(0);
        screen.show();
        strip.udpateWithBtnList(tabList(manyTitles), "title");
        ScrollView* scroll = strip.scrollView();
        const int last = int(manyTitles.size()) - 1;
        // Puts the last tab's right edge on the right border. For example, a right edge at 1000.2
        // gives an offset of 1001 - 320 = 681.
        scroll->setContentOffset(QPoint(int(std::ceil(strip.tabFrame(last).right())) - 320, 0));
        strip.setSelectIndex(last);
        const QRect pill = strip.pill()->geometry();
        // QRect::right() is x + width - 1, so being less than the view's right edge means the
        // pill's last pixel is inside the view.
        QVERIFY2(pill.right() < scroll->contentOffset().x() + 320,
                 qPrintable(QString("pill ends at %1, view at %2")
                                .arg(pill.right())
                                .arg(scroll->contentOffset().x() + 320)));
        QVERIFY(scroll->contentOffset().x() <= scroll->maximumContentOffset().x());
        // Saves an image of the result for a visual check. An empty path means the screenshot
        // could not be saved.
        QVERIFY(!saveScreenshot(&screen, "common_tab_strip_last_chosen").isEmpty());
    }

    void pillGlidesUnderTheChosenTab()
    {
        TypeItemView strip(QRect(0, 0, 320, 40), nullptr);
        // A nonzero duration makes the pill move over time, so QTRY_VERIFY polls until it settles
        // or the default timeout expires.
        strip.setAnimationDuration(40);
        strip.show();
        strip.udpateWithBtnList(tabList(fewTitles), "title");
        QTest::mouseClick(strip.tabAt(2), Qt::LeftButton);
        // The pill's resting centre is one point left of the tab's centre, as checked in the first
        // test.
        const qreal target = strip.tabFrame(2).center().x() - 1;
        QTRY_VERIFY(std::abs(strip.pill()->geometry().x() + strip.pill()->width() / 2.0 - target) <= 0.5);
    }

    // Renders ten tabs with the third chosen and counts on the second and third tabs, for a visual
    // check.
    void screenshot()
    {
        QWidget screen;
        screen.resize(320, 120);
        screen.setStyleSheet("background: white;");
        TypeItemView strip(QRect(0, 0, 320, 40), &screen);
        strip.setAnimationDuration(0);
        strip.setShowTipNum(true);
        screen.show();
        strip.udpateWithBtnList(tabList(manyTitles), "title");
        strip.setSelectIndex(2);
        strip.showNum(3, 1);
        strip.showNum(12, 2);
        QVERIFY(!saveScreenshot(&screen, "common_tab_strip").isEmpty());
    }
};

// Creates the application object and runs the private slots in order, each _data slot feeding the
// test of the same name.
QTEST_MAIN(TestTypeItemView)
#include "tst_typeitemview.moc"
