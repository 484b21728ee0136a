#include "Common/views/UITableViewCus.h"
#include "platform/ImageLoader.h"
#include "platform/NavigationController.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/finance/FinanceRepairListViewController.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/shared/RequestDetailScreen.h"
#include "service/worker/RepairReportListViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TestImages.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString officeCountPath = QStringLiteral("services/GetUserServiceListCount.ashx");

// The lists that open a request detail with the row they show, and what each asks its rows with.
struct Road
{
    QString listPath;
    bool fetchesDetail = true;
    // The head shows the list row whatever the detail reply holds.
    bool keepsRow = false;
};

Road roadNamed(const QString& name)
{
    if (name == QLatin1String("office"))
        return {QStringLiteral("services/GetUserServiceList.ashx")};
    if (name == QLatin1String("worker"))
        return {QStringLiteral("services/GetRepairManServiceList.ashx"), true, true};
    if (name == QLatin1String("finance"))
        return {QStringLiteral("services/FinanceGetUserRepairList.ashx")};
    if (name == QLatin1String("complaint"))
        return {QStringLiteral("services/GetSelfServiceList.ashx"), false};
    return {QStringLiteral("services/GetSelfServiceList.ashx")};
}

QString photoPath(int n)
{
    return QStringLiteral("upload/d/p%1.jpg").arg(n);
}

// Each photo in a colour of its own, so that a square shows which photo it holds.
QRgb colourOf(int n)
{
    return QColor::fromHsv((n * 47) % 360, 255, 200).rgb();
}

QString picList(const QList<int>& photos)
{
    QStringList paths;
    for (int n : photos)
        paths << photoPath(n);
    return paths.join(QLatin1Char('#'));
}

// The colour a square shows at its centre (the placeholder's while its photo loads).
QRgb shownColour(QPushButton* square)
{
    const QImage shown = square->icon().pixmap(square->size()).toImage();
    return shown.isNull() ? 0 : shown.pixel(shown.rect().center());
}
} // namespace

// A request detail opened with a tap on a list row that carries photos: the head is filled from the row at
// once and again from the detail reply, and its photo squares are made once, each photo fetched once; a
// reply naming other photos changes the squares it must.
class TestDetailPhotos : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    // Signs in as the road's user, opens its list with the one row and taps that row; the detail that opens.
    RequestDetailScreen* openFromList(const QString& name, const QJsonObject& row)
    {
        if (name == QLatin1String("office") || name == QLatin1String("finance"))
            signInStaff();
        else if (name == QLatin1String("worker"))
            WorkerFixture::signInWorker();
        else
            signInResident();
        m_server->setJsonReply(roadNamed(name).listPath, ok(QJsonArray{row}));
        SuperViewController* list = nullptr;
        if (name == QLatin1String("office")) {
            auto* office = new RepairReportList2ViewController;
            office->setServiceType(1);
            list = office;
        } else if (name == QLatin1String("worker")) {
            list = new RepairReportListViewController;
        } else if (name == QLatin1String("finance")) {
            list = new FinanceRepairListViewController;
        } else if (name == QLatin1String("complaint")) {
            auto* complaints = new MyComplainsViewController;
            complaints->setServiceType(2);
            list = complaints;
        } else {
            auto* resident = new MyRepairReportViewController;
            resident->setServiceType(1);
            list = resident;
        }
        m_t->push(list);
        UITableViewCus* table = list->tableView();
        if (!QTest::qWaitFor([table] { return table->numberOfRowsInSection(0) == 1; }, TestWaits::kLimitMs))
            return nullptr;
        table->layoutIfNeeded();
        const QRect rect = table->rectForRowAtIndexPath({0, 0}).translated(0, -table->contentOffsetY());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        return qobject_cast<RequestDetailScreen*>(m_t->nav()->topViewController());
    }

    // Lets the held detail reply go and waits until the screen has taken it.
    bool releaseDetail()
    {
        if (!m_server->waitForRequestsTo(detailPath))
            return false;
        m_server->releaseHung();
        const bool ended = QTest::qWaitFor(
            [] { return NetDataManager::sharedInstance()->runningCount() == 0; }, TestWaits::kLimitMs);
        QCoreApplication::processEvents();
        return ended;
    }

    static void roads(bool withComplaint)
    {
        QTest::addColumn<QString>("road");
        for (const char* name : {"resident", "office", "worker", "finance"})
            QTest::newRow(name) << QString::fromLatin1(name);
        if (withComplaint)
            QTest::newRow("complaint") << QStringLiteral("complaint");
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        // Every photo comes over HTTP in each test.
        ImageLoader::shared().clearMemoryCache();
        ImageLoader::shared().clearDiskCache();
        m_server = new FixtureServer;
        for (int n = 0; n < 8; ++n)
            m_server->serveStatic(photoPath(n), TestImages::filledPng({16, 16}, colourOf(n)), "image/png");
        m_server->setJsonReply(replysPath, ok());
        m_server->setJsonReply(officeCountPath, ok(QJsonObject()));
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void squaresAreMadeOnce_data() { roads(true); }
    void squaresAreMadeOnce()
    {
        QFETCH(QString, road);
        const QList<int> photos{0, 1, 2, 3, 4, 5};
        QJsonObject row = requestRow(31, 3);
        row["ServiceType"] = 2;
        row["ServicePic"] = picList(photos);
        QJsonObject detail = row;
        detail["RepairUserName"] = "李师傅";
        m_server->setReply(detailPath, FixtureReply::json(ok(QJsonArray{detail})).hanging());

        RequestDetailScreen* screen = openFromList(road, row);
        QVERIFY(screen);
        // The row's photos show at once, while the detail is still on its way.
        const QList<QPushButton*> squares = screen->contentView()->imageArray();
        QCOMPARE(squares.size(), photos.size());
        const QList<QPointer<QPushButton>> made(squares.begin(), squares.end());
        if (roadNamed(road).fetchesDetail)
            QVERIFY(releaseDetail());
        else
            QCOMPARE(m_server->requestCount(detailPath), 0);

        // The same squares: none was deleted and made anew.
        for (const QPointer<QPushButton>& square : made)
            QVERIFY(square);
        QCOMPARE(screen->contentView()->imageArray(), squares);
        QCOMPARE(screen->contentView()->photoRow()->findChildren<QPushButton*>().size(), photos.size());
        for (int i = 0; i < photos.size(); ++i)
            QTRY_COMPARE(shownColour(squares.at(i)), colourOf(photos.at(i)));
        for (int n : photos)
            QCOMPARE(m_server->requestCount(photoPath(n)), 1);
        m_t->shot(QStringLiteral("service_detail_photos_%1").arg(road));
    }

    void otherPhotosInTheReply_data() { roads(false); }
    void otherPhotosInTheReply()
    {
        QFETCH(QString, road);
        const QList<int> rowPhotos{0, 1, 2, 3, 4};
        const QList<int> replyPhotos{0, 6, 2};
        QJsonObject row = requestRow(31, 3);
        row["ServicePic"] = picList(rowPhotos);
        QJsonObject detail = row;
        detail["ServicePic"] = picList(replyPhotos);
        m_server->setReply(detailPath, FixtureReply::json(ok(QJsonArray{detail})).hanging());

        RequestDetailScreen* screen = openFromList(road, row);
        QVERIFY(screen);
        QCOMPARE(screen->contentView()->imageArray().size(), rowPhotos.size());
        const QPointer<QPushButton> first = screen->contentView()->imageArray().first();
        QVERIFY(releaseDetail());

        const QList<int> shown = roadNamed(road).keepsRow ? rowPhotos : replyPhotos;
        RequestHeadView* head = screen->contentView();
        QCOMPARE(head->photoRow()->paths(), picList(shown).split(QLatin1Char('#')));
        const QList<QPushButton*> squares = head->imageArray();
        QCOMPARE(squares.size(), shown.size());
        QCOMPARE(head->photoRow()->findChildren<QPushButton*>().size(), shown.size());
        // A square whose photo stayed is kept.
        QVERIFY(first);
        QCOMPARE(squares.first(), first.data());
        for (int i = 0; i < shown.size(); ++i)
            QTRY_COMPARE(shownColour(squares.at(i)), colourOf(shown.at(i)));
        // The head's height follows its rows of squares, and the list's header the head.
        const int lastBottom = head->photoRow()->y() + squares.last()->geometry().bottom() + 1;
        QVERIFY2(head->height() >= lastBottom, qPrintable(QString::number(head->height())));
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), head->height() + 15);
        if (!roadNamed(road).keepsRow)
            QCOMPARE(m_server->requestCount(photoPath(6)), 1);
        QCOMPARE(m_server->requestCount(photoPath(0)), 1);
    }
};

QTEST_MAIN(TestDetailPhotos)
#include "tst_detailphotos.moc"
