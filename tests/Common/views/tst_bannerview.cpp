#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "Common/views/TypeItemView.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/ScrollView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {
class Host : public QObject, public BannerSelectDelegate
{
public:
    QList<QJsonObject> tapped;
    void bannerSelectBack(const QJsonObject& advertisement) override { tapped << advertisement; }
};

QJsonArray ads(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"ADImg", QStringLiteral("upload/ad%1.png").arg(i)},
                                {"ADLink", QStringLiteral("http://example.invalid/%1").arg(i)},
                                {"ADType", 1}});
    return list;
}

QByteArray png(const QColor& color, const QSize& size = QSize(640, 102))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(0, 0, size.width(), size.height());
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An advertisement picture: a wide band with a headline.
QByteArray advertisementPng()
{
    QImage image(640, 102, QImage::Format_RGB32);
    QLinearGradient band(0, 0, 640, 0);
    band.setColorAt(0, QColor(81, 197, 172));
    band.setColorAt(1, QColor(40, 120, 170));
    QPainter p(&image);
    p.fillRect(image.rect(), band);
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("社区便民服务 上门维修"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The carousel as the hosts lay it: screen-wide, 0.16 x the screen width high.
QRect hostFrame(int y = 0)
{
    return QRect(0, y, MainScreen::width, int(MainScreen::width * 0.16));
}

// A list screen as the hosts build it: state tabs on top, rows, and the advertisements along the bottom.
class HostScreen : public SuperViewController, public BannerSelectDelegate, public TypeItemSelectDelegate
{
public:
    QList<QUrl> opened;
    QList<int> chosenTabs;
    BannerView* banner = nullptr;
    TypeItemView* tabs = nullptr;
    void bannerSelectBack(const QJsonObject& advertisement) override
    {
        const QUrl link = BannerView::adLinkToOpen(advertisement);
        if (link.isValid())
            opened << link;
    }
    void typeItemSelectBack(int index) override { chosenTabs << index; }

protected:
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        setTitle("报修单");
        tabs = new TypeItemView(QRect(0, 0, width(), 40), this);
        tabs->setDelegate(this);
        tabs->setShowTipNum(true);
        QJsonArray states;
        for (const char* title : {"全部", "待处理", "处理中", "已完成", "已评价"})
            states.append(QJsonObject{{"title", QString::fromUtf8(title)}, {"statusId", "0"}});
        tabs->udpateWithBtnList(states, "title");
        tabs->showNum(2, 1);
        const QStringList rows = {"3栋2单元 厨房水管漏水", "5栋 楼道灯不亮", "地下车库 道闸无法抬起"};
        for (int i = 0; i < rows.size(); ++i) {
            auto* row = new Label("  " + rows.at(i), this);
            row->setGeometry(0, 40 + i * 61, width(), 60);
            row->setStyleSheet("background: white; color: rgb(50, 50, 50); font-size: 15px;");
        }
        const int height = int(width() * 0.16);
        banner = new BannerView(QRect(0, this->height() - height, width(), height), this);
        banner->setDelegate(this);
        banner->autoRun(true);
        banner->updateWithArray(
            QJsonArray{QJsonObject{{"ADImg", "upload/ad_wide.png"}, {"ADLink", ""}},
                       QJsonObject{{"ADImg", "upload/ad0.png"}, {"ADLink", "http://estate.example/ad/1"}}},
            "ADImg", "");
    }
};

// A finger drag over the carousel, in its scroll view's coordinates.
void press(ScrollView* view, QPoint at)
{
    QTest::mousePress(view, Qt::LeftButton, {}, at);
}
void moveTo(ScrollView* view, QPoint at)
{
    QTest::mouseMove(view, at);
}
void release(ScrollView* view, QPoint at)
{
    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
}
} // namespace

class TestBannerView : public QObject
{
    Q_OBJECT

    // Every carousel of these tests loads its images from here.
    FixtureServer m_server;

private slots:
    void initTestCase()
    {
        BuildSettings::setOverride("ServerBaseURL", m_server.baseUrl());
        for (int i = 0; i < 4; ++i)
            m_server.serveStatic(QStringLiteral("upload/ad%1.png").arg(i), png(QColor(120, 120, 200)),
                                 "image/png");
    }
    void cleanupTestCase() { BuildSettings::clearOverride("ServerBaseURL"); }
    void init() { ImageLoader::shared().clearMemoryCache(); }

    void turnsOnEveryThirdTickAndRunsBackFromTheLast()
    {
        BannerView banner(hostFrame());
        banner.scrollView()->setAnimationDuration(0);
        banner.updateWithArray(ads(3), "ADImg", "");
        banner.show();
        QCOMPARE(banner.duration(), 3.5f);
        QList<int> offsets;
        for (int tick = 1; tick <= 9; ++tick) {
            banner.update();
            offsets << banner.scrollView()->contentOffset().x();
        }
        const int w = MainScreen::width;
        QCOMPARE(offsets, QList<int>({0, 0, w, w, w, 2 * w, 2 * w, 2 * w, 0}));
        QCOMPARE(banner.pageIndex(), 0);
    }

    void singleAdvertisementNeverMoves()
    {
        BannerView banner(hostFrame());
        banner.updateWithArray(ads(1), "ADImg", "");
        banner.show();
        for (int tick = 1; tick <= 7; ++tick) {
            banner.update();
            QVERIFY(!banner.scrollView()->isAnimating());
            QCOMPARE(banner.scrollView()->contentOffset(), QPoint(0, 0));
            QCOMPARE(banner.pageIndex(), 0);
        }
    }

    void dragDelaysTheNextTurn()
    {
        BannerView banner(hostFrame());
        banner.scrollView()->setAnimationDuration(0);
        banner.updateWithArray(ads(3), "ADImg", "");
        banner.show();
        ScrollView* view = banner.scrollView();
        for (int tick = 0; tick < 3; ++tick)
            banner.update();
        QCOMPARE(banner.pageIndex(), 1);
        banner.update();
        banner.update(); // two seconds after the turn: one tick short of the next
        QCOMPARE(banner.tickCounter(), 4);

        // A short drag that stays on the page, with a tick while the finger is down.
        press(view, QPoint(200, 20));
        moveTo(view, QPoint(190, 20));
        QVERIFY(view->isDragging());
        QCOMPARE(banner.tickCounter(), 0);
        banner.update();
        moveTo(view, QPoint(185, 20));
        release(view, QPoint(185, 20));
        QVERIFY(!view->isDragging());
        QCOMPARE(banner.tickCounter(), 0);
        QCOMPARE(banner.pageIndex(), 1);

        banner.update();
        banner.update();
        QCOMPARE(banner.pageIndex(), 1);
        banner.update(); // the third tick after the drag ended
        QCOMPARE(banner.pageIndex(), 2);
        QCOMPARE(view->contentOffset(), QPoint(2 * MainScreen::width, 0));
    }

    void indexFollowsTheFingerAndTheNextTurnStartsThere()
    {
        BannerView banner(hostFrame());
        banner.scrollView()->setAnimationDuration(0);
        banner.updateWithArray(ads(4), "ADImg", "");
        banner.show();
        ScrollView* view = banner.scrollView();
        press(view, QPoint(300, 20));
        moveTo(view, QPoint(200, 20));
        moveTo(view, QPoint(1, 20)); // 299 points along: the second page counts from 300
        QCOMPARE(banner.pageIndex(), 0);
        release(view, QPoint(1, 20));
        QCOMPARE(view->contentOffset(), QPoint(MainScreen::width, 0));
        QCOMPARE(banner.pageIndex(), 1);
        for (int tick = 0; tick < 3; ++tick)
            banner.update();
        QCOMPARE(banner.pageIndex(), 2);
    }

    void autoRunTicksByItselfOnceAndStops()
    {
        BannerView banner(hostFrame());
        banner.scrollView()->setAnimationDuration(0);
        banner.setTickInterval(10);
        banner.updateWithArray(ads(3), "ADImg", "");
        banner.show();
        QVERIFY(!banner.isAutoRunning());
        banner.autoRun(true);
        banner.autoRun(true); // already running: still one timer
        QCOMPARE(banner.findChildren<QTimer*>().size(), 1);
        QVERIFY(banner.isAutoRunning());
        QTRY_COMPARE(banner.pageIndex(), 2);
        banner.autoRun(false);
        QVERIFY(!banner.isAutoRunning());
        QVERIFY(banner.findChildren<QTimer*>().isEmpty());
        const int index = banner.pageIndex();
        const int counter = banner.tickCounter();
        QCoreApplication::processEvents();
        QCOMPARE(banner.pageIndex(), index);
        QCOMPARE(banner.tickCounter(), counter);
    }

    void tapReportsTheAdvertisementOfThePage()
    {
        BannerView banner(hostFrame());
        banner.scrollView()->setAnimationDuration(0);
        banner.updateWithArray(ads(3), "ADImg", "");
        Host host;
        banner.setDelegate(&host);
        banner.show();
        QTest::mouseClick(banner.scrollView(), Qt::LeftButton, {}, QPoint(100, 20));
        banner.scrollView()->setContentOffset(QPoint(2 * MainScreen::width, 0));
        QTest::mouseClick(banner.scrollView(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(host.tapped.size(), 2);
        QCOMPARE(host.tapped.at(0).value("ADImg").toString(), QString("upload/ad0.png"));
        QCOMPARE(host.tapped.at(1).value("ADImg").toString(), QString("upload/ad2.png"));
        // A drag is not a tap.
        press(banner.scrollView(), QPoint(200, 20));
        moveTo(banner.scrollView(), QPoint(250, 20));
        release(banner.scrollView(), QPoint(250, 20));
        QCOMPARE(host.tapped.size(), 2);
    }

    void goneHostIsNotCalled()
    {
        BannerView banner(hostFrame());
        banner.updateWithArray(ads(2), "ADImg", "");
        auto* host = new Host;
        banner.setDelegate(host);
        delete host;
        banner.selectPage(0);
        QCOMPARE(banner.delegate(), nullptr);
    }

    void linkOpenedOnlyWhenNotEmptyAndWeb_data()
    {
        QTest::addColumn<QJsonObject>("advertisement");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web link") << QJsonObject{{"ADLink", "http://estate.example/ad?id=3"}}
                                  << "http://estate.example/ad?id=3";
        QTest::newRow("secure link") << QJsonObject{{"ADLink", "https://estate.example/a"}}
                                     << "https://estate.example/a";
        QTest::newRow("empty link") << QJsonObject{{"ADLink", ""}} << "";
        QTest::newRow("missing link") << QJsonObject{{"ADImg", "a.png"}} << "";
        QTest::newRow("not a text") << QJsonObject{{"ADLink", 7}} << "";
        QTest::newRow("script") << QJsonObject{{"ADLink", "javascript:alert(1)"}} << "";
        QTest::newRow("local file") << QJsonObject{{"ADLink", "file:///etc/passwd"}} << "";
    }
    void linkOpenedOnlyWhenNotEmptyAndWeb()
    {
        QFETCH(QJsonObject, advertisement);
        QFETCH(QString, opened);
        QCOMPARE(BannerView::adLinkToOpen(advertisement).toString(), opened);
    }

    void listThatIsNotAListChangesNothing()
    {
        BannerView banner(hostFrame());
        banner.updateWithArray(ads(2), "ADImg", "title");
        banner.updateWithArray(QJsonValue(), "other", "");
        banner.updateWithArray(QJsonObject{{"ADImg", "x.png"}}, "other", "");
        QCOMPARE(banner.dataArray().size(), 2);
        QCOMPARE(banner.imageKey(), QString("ADImg"));
        QCOMPARE(banner.scrollView()->contentSize(), QSize(2 * MainScreen::width, hostFrame().height()));
        banner.updateWithArray(QJsonArray(), "ADImg", "");
        QCOMPARE(banner.scrollView()->contentSize().width(), 0);
        banner.update(); // ticks on an empty carousel do not fail
        banner.update();
        banner.update();
        QCOMPARE(banner.pageIndex(), 0);
    }

    void pagesLoadTheirImagesFromTheServer()
    {
        m_server.serveStatic("upload/load0.png", png(QColor(200, 40, 40)), "image/png");
        m_server.serveStatic("upload/load1.png", png(QColor(40, 160, 60)), "image/png");
        QJsonArray list = {QJsonObject{{"ADImg", "upload/load0.png"}},
                           QJsonObject{{"ADImg", "upload/load1.png"}},
                           QJsonObject{{"ADLink", ""}}}; // the last has no image path
        BannerView banner(hostFrame());
        banner.updateWithArray(list, "ADImg", "");
        banner.show();

        QLabel* first = banner.imageViewForPage(0);
        QVERIFY(first);
        QCOMPARE(first->geometry(), QRect(QPoint(0, 0), hostFrame().size()));
        // The loaded image fills the page (stretched), on the light grey page.
        QTRY_VERIFY(!first->pixmap().isNull() && first->pixmap().toImage().pixelColor(
                                                     first->pixmap().width() - 2, 1) == QColor(200, 40, 40));
        QCOMPARE(first->pixmap().deviceIndependentSize().toSize(), hostFrame().size());
        QTRY_COMPARE(m_server.requestCount("upload/load1.png"), 1); // the neighbour is ready before it shows
        // The page without an image path keeps the placeholder and asks the server for nothing.
        banner.scrollView()->setContentOffset(QPoint(2 * MainScreen::width, 0));
        QLabel* third = banner.imageViewForPage(2);
        QVERIFY(third);
        QVERIFY(!third->pixmap().isNull());
        QVERIFY(third->pixmap().deviceIndependentSize().width() <
                hostFrame().width()); // aspect-fit placeholder
        QCoreApplication::processEvents();
        QCOMPARE(m_server.requestCount("upload/load0.png"), 1);
        QCOMPARE(m_server.requestCount("upload/load1.png"), 1);
        QCOMPARE(m_server.requestCount(""), 0);
    }

    void hostScreenWithTabsAndCarousel()
    {
        m_server.serveStatic("upload/ad_wide.png", advertisementPng(), "image/png");
        ScreenTest t;
        auto* host = new HostScreen;
        t.push(host);
        QCOMPARE(host->chosenTabs, QList<int>({0}));
        QVERIFY(host->banner->isAutoRunning());
        QCOMPARE(host->banner->geometry().bottom() + 1, host->height());
        QLabel* page = host->banner->imageViewForPage(0);
        QTRY_VERIFY(page->pixmap().deviceIndependentSize().toSize() == page->size());
        // The first advertisement has no link: tapping it opens nothing; the second opens its page.
        QTest::mouseClick(host->banner->scrollView(), Qt::LeftButton, {}, QPoint(100, 20));
        QVERIFY(host->opened.isEmpty());
        host->banner->scrollView()->setContentOffset(QPoint(MainScreen::width, 0));
        QTest::mouseClick(host->banner->scrollView(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(host->opened, QList<QUrl>({QUrl("http://estate.example/ad/1")}));
        host->banner->scrollView()->setContentOffset(QPoint(0, 0));
        t.shot("common_carousel_and_tabs");
    }

    void longListBuildsOnlyThePagesNearTheOneShown()
    {
        BannerView banner(hostFrame());
        QJsonArray list;
        for (int i = 0; i < 2000; ++i)
            list.append(QJsonObject{{"ADImg", ""}});
        banner.updateWithArray(list, "ADImg", "");
        QVERIFY(banner.scrollView()->contentView()->findChildren<QLabel*>().size() <= 3);
        banner.scrollView()->setContentOffset(QPoint(1000 * MainScreen::width, 0));
        QCOMPARE(banner.pageIndex(), 1000);
        QVERIFY(banner.imageViewForPage(1000));
        QVERIFY(!banner.imageViewForPage(0));
        QVERIFY(banner.scrollView()->contentView()->findChildren<QLabel*>().size() <= 3);
    }
};

QTEST_MAIN(TestBannerView)
#include "tst_bannerview.moc"
