#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"
#include "Common/web/JsClass.h"
#include "Common/web/MallViewController.h"
#include "Common/web/WebViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/MainViewController.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"
#include "platform/UserDefaults.h"
#include "platform/WebModule.h"
#include "tests/app/home/HomeFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace HomeFixture;

namespace {
const QString noHouse = QStringLiteral("请联系对应物业小区完善您的物业信息");

// How often "updatePushShow" has been posted in this run, to tell whether it came before a screen was made.
int g_pushShowPosts = 0;

// Stands in for a screen another part of the app provides: keeps what its opener handed over and what the
// session held when it was made.
class RecordingScreen : public SuperViewController
{
    Q_OBJECT
public:
    RecordingScreen(const QString& className, const QVariantMap& properties)
        : className(className), properties(properties), pushShowPostsBefore(g_pushShowPosts)
    {
        if (const QVariantMap* marks = models()->pushInfo())
            pushMarks = *marks;
    }
    QString className;
    QVariantMap properties;
    int pushShowPostsBefore;
    QVariantMap pushMarks;
};

const QStringList providedScreens = {"ComplaintsViewController",  "ChargeViewController",
                                     "ServiceViewController",     "UserCenterViewController",
                                     "NoticesListViewController", "QuestionsViewController"};

void signInResident(bool withHouse)
{
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.name = QStringLiteral("王芳");
    user.session = QStringLiteral("S-R");
    user.isLogin = true;
    user.userType = 10;
    if (withHouse) {
        user.currentHouseId = 301;
        user.currentCourtId = 7;
    }
    models()->setUserInfo(user);
    models()->setUserType(10);
    HouseInfo house;
    house.userId = user.userId;
    house.houseId = 301;
    house.courtId = 7;
    house.courtName = QStringLiteral("翠湖花园");
    house.floorName = QStringLiteral("3栋");
    house.unitName = QStringLiteral("2单元");
    house.houseNo = QStringLiteral("301");
    HouseInfo other = house;
    other.houseId = 402;
    other.courtName = QStringLiteral("锦江名苑");
    other.floorName = QStringLiteral("8栋");
    other.unitName = QStringLiteral("1单元");
    other.houseNo = QStringLiteral("1202");
    models()->setHousesArray({house, other});
}

// The class a pushed screen stands for.
QString classOf(Screen* screen)
{
    if (auto* recorded = qobject_cast<RecordingScreen*>(screen))
        return recorded->className;
    return QString::fromLatin1(screen->metaObject()->className());
}

QString urlOf(Screen* screen)
{
    if (auto* mall = qobject_cast<MallViewController*>(screen))
        return mall->url();
    if (auto* web = qobject_cast<WebViewController*>(screen))
        return web->url();
    return {};
}
} // namespace

// The resident home: its tile grid, what each index opens, the dots from the unread table, the
// advertisements and what loading and appearing send, over real HTTP against the fixture server.
class TestMainViewController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FixtureServer> m_server;
    QObject m_observer;

    // Pushes a new home and waits for its first requests (advertisements and the poll of its appearance).
    MainViewController* pushHome(ScreenTest& t)
    {
        auto* home = new MainViewController;
        t.push(home);
        return home;
    }

    static bool dotShown(MainViewController* home, int tag)
    {
        HomeButton* button = home->homeButtonWithTag(tag);
        return button && UnreadDot::isShown(button);
    }

    // Another screen on top and back: the home appears again.
    static void reappear(ScreenTest& t)
    {
        t.push(new SuperViewController);
        t.nav()->pop(false);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setUpProgram(m_dir);
        NotificationCenter::defaultCenter().addObserver(&m_observer, "updatePushShow",
                                                        [](const Notification&) { ++g_pushShowPosts; });
    }

    void init()
    {
        ModelsManager::destroyInstance();
        signInResident(true);
        m_server = startHomeServer(providedScreens, [](const QString& name, const QVariantMap& properties) {
            return new RecordingScreen(name, properties);
        });
    }

    void cleanup() { stopHomeServer(m_server, providedScreens); }

    void tileGridAtWidth320()
    {
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QCOMPARE(home->title(), QString("Kestrune"));
        QCOMPARE(home->palette().color(QPalette::Window), QColor(Qt::white));
        // The picture spans the width at its own proportions; the grid starts 11 points below it.
        QCOMPARE(home->topImageView()->geometry(), QRect(0, 0, 320, 130));
        const int firstTop = 130 + 11;

        const QStringList titles = {"服务中心",    "社区通知",      "社区服务", "物业交费", "要什么",
                                    "周边店铺",    "银行取票",      "医院挂号", "智慧医疗", "智慧中医",
                                    "来去“Tovik”", "Marvessol商城", "个人中心"};
        const QStringList icons = {"icon_a", "icon_b", "icon_c", "icon_i", "icon_m", "icon_f", "icon_c",
                                   "icon_d", "icon_e", "icon_n", "icon_o", "icon_f", "icon_j"};
        const QList<int> tags = {1, 3, 11, 10, 8, 7, 4, 5, 6, 13, 14, 12, 9};
        const QList<HomeButton*> buttons = home->homeButtons();
        QCOMPARE(buttons.size(), 13);
        const QJsonArray table = home->dataArray();
        QCOMPARE(table.size(), 13);
        for (int i = 0; i < 13; ++i) {
            HomeButton* b = buttons.at(i);
            QCOMPARE(b->parentWidget(), home->scrollView()->contentView());
            QCOMPARE(b->geometry(), QRect(15 + (i % 3) * 101, firstTop + (i / 3) * 85, 86, 70));
            QCOMPARE(b->title(), titles.at(i));
            QCOMPARE(b->iconName(), icons.at(i));
            QCOMPARE(b->tag(), tags.at(i));
            QCOMPARE(table.at(i).toObject().value("tag").toString(), QString::number(tags.at(i)));
            // Our own picture, drawn aspect-fit above the 30 points kept for the caption.
            QVERIFY2(!b->imageRect().isEmpty(), qPrintable(icons.at(i)));
            QVERIFY(b->imageRect().bottom() <= 70 - 30);
            QCOMPARE(b->captionRect(), QRect(0, 50, 86, 20));
            QCOMPARE(b->captionFont().pixelSize(), 15);
            // The caption fits the tile, cut with "…" where it would not.
            QVERIFY(QFontMetrics(b->captionFont()).horizontalAdvance(b->shownCaption()) <= 86);
            QVERIFY(b->shownCaption() == b->title() || b->shownCaption().endsWith(QChar(0x2026)));
            QLabel* dot = UnreadDot::of(b);
            QVERIFY(dot);
            QCOMPARE(dot->geometry(), QRect(86 - 30, 0, 12, 12));
            QVERIFY(dot->isHidden());
        }
        // Five rows, the last holding only "个人中心" in the first column; 60 points below the last row.
        QCOMPARE(buttons.last()->geometry().topLeft(), QPoint(15, firstTop + 4 * 85));
        QCOMPARE(home->scrollView()->contentSize(), QSize(320, firstTop + 4 * 85 + 70 + 60));
        // The home is the bottom of the resident's stack: no way back.
        QVERIFY(!home->navigationItem()->leftBarButton());
    }

    void dispatch_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<bool>("hasHouse");
        QTest::addColumn<bool>("examYH");
        QTest::addColumn<bool>("examYL");
        QTest::addColumn<QString>("screen"); // empty: nothing opens
        QTest::addColumn<QString>("title");  // the opened screen's title
        QTest::addColumn<QString>("page");   // "server:<path>" or "mall:<path>"
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("message"); // the overlay's error

        const QVariantMap none;
        auto row = [](const char* name) -> QTestData& {
            return QTest::newRow(name);
        };
        row("1 service centre") << 1LL << true << false << false << "ServiceCenterViewController"
                                << "服务中心"
                                << "" << none << "";
        row("1 without a house") << 1LL << false << false << false << ""
                                 << ""
                                 << "" << none << noHouse;
        row("2 complaint form") << 2LL << true << false << false << "ComplaintsViewController"
                                << ""
                                << "" << none << "";
        row("2 without a house") << 2LL << false << false << false << ""
                                 << ""
                                 << "" << none << noHouse;
        row("3 notices") << 3LL << true << false << false << "NoticesListViewController"
                         << ""
                         << "" << none << "";
        row("3 without a house") << 3LL << false << false << false << ""
                                 << ""
                                 << "" << none << noHouse;
        row("10 fees") << 10LL << true << false << false << "ChargeViewController"
                       << ""
                       << "" << none << "";
        row("10 without a house") << 10LL << false << false << false << ""
                                  << ""
                                  << "" << none << noHouse;
        row("11 community services, no house needed")
            << 11LL << false << false << false << "ServiceViewController"
            << ""
            << "" << none << "";
        row("9 user centre, no house needed") << 9LL << false << false << false << "UserCenterViewController"
                                              << ""
                                              << "" << none << "";
        row("8 page") << 8LL << false << false << false << "MallViewController"
                      << "要什么"
                      << "server:mobile/link.aspx?type=1" << none << "";
        row("7 page") << 7LL << false << false << false << "MallViewController"
                      << "周边店铺"
                      << "server:mobile/news.aspx?type=1" << none << "";
        row("5 page") << 5LL << true << false << false << "MallViewController"
                      << "医院挂号"
                      << "server:mobile/link.aspx?type=2" << none << "";
        row("13 page") << 13LL << true << false << false << "MallViewController"
                       << "智慧中医"
                       << "server:mobile/link.aspx?type=4" << none << "";
        row("14 page") << 14LL << true << false << false << "MallViewController"
                       << "来去“Tovik”"
                       << "server:mobile/link.aspx?type=5" << none << "";
        row("12 mall") << 12LL << true << false << false << "MallViewController"
                       << "Marvessol商城"
                       << "mall:mobile/index.aspx" << none << "";
        row("4 questionnaire") << 4LL << false << false << true << "QuestionsViewController"
                               << "银行取票"
                               << "" << QVariantMap{{"questionType", 2}} << "";
        row("4 answered") << 4LL << true << true << false << ""
                          << ""
                          << "" << none << "您已答过题";
        row("6 questionnaire") << 6LL << false << true << false << "QuestionsViewController"
                               << "智慧医疗"
                               << "" << QVariantMap{{"questionType", 1}} << "";
        row("6 answered: the plain page") << 6LL << false << false << true << "WebViewController"
                                          << "智慧医疗"
                                          << "server:mobile/link.aspx?type=3" << none << "";
        row("0 nothing") << 0LL << true << true << true << ""
                         << ""
                         << "" << none << "";
        row("15 nothing") << 15LL << true << true << true << ""
                          << ""
                          << "" << none << "";
        row("-1 nothing") << -1LL << true << false << false << ""
                          << ""
                          << "" << none << "";
    }

    void dispatch()
    {
        QFETCH(qint64, index);
        QFETCH(bool, hasHouse);
        QFETCH(bool, examYH);
        QFETCH(bool, examYL);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, message);

        signInResident(hasHouse);
        models()->userInfo().isExamYH = examYH;
        models()->userInfo().isExamYL = examYL;
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());

        // A tile is tapped as a finger would; index 2 and the unknown ones have no tile.
        if (HomeButton* button = home->homeButtonWithTag(int(index)))
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(43, 35));
        else
            home->goToVCWithIndex(index);
        QCoreApplication::processEvents();

        if (screen.isEmpty()) {
            QCOMPARE(t.nav()->topViewController(), home);
        } else {
            QTRY_COMPARE(t.nav()->count(), 3);
            Screen* top = t.nav()->topViewController();
            QCOMPARE(classOf(top), screen);
            if (!title.isEmpty())
                QCOMPARE(top->title(), title);
            else
                QCOMPARE(top->title(), QString()); // the screen sets its own
            if (!page.isEmpty()) {
                const QString base =
                    page.startsWith("mall:") ? BuildSettings::mallBaseURL() : BuildSettings::serverBaseURL();
                QCOMPARE(urlOf(top), base + page.section(':', 1));
                QVERIFY(urlOf(top).startsWith(m_server->baseUrl()));
            }
            if (auto* recorded = qobject_cast<RecordingScreen*>(top))
                QCOMPARE(recorded->properties, properties);
        }
        if (message.isEmpty()) {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        } else {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), message);
        }
        // The home screens never load the browser engine themselves.
        QVERIFY(!WebModule::isLoaded());
    }

    void noticesDropTheirPushMarkBeforeOpening()
    {
        models()->setPushInfo(QVariantMap{{"3", 1}, {"5", 1}});
        models()->savePushInfo();
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        const int postsBefore = g_pushShowPosts;
        QTest::mouseClick(home->homeButtonWithTag(3), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->count(), 3);
        auto* notices = qobject_cast<RecordingScreen*>(t.nav()->topViewController());
        QVERIFY(notices);
        QCOMPARE(notices->pushShowPostsBefore, postsBefore + 1);
        QCOMPARE(notices->pushMarks, QVariantMap({{"5", 1}}));
        QCOMPARE(UserDefaults::standard().objectForKey("pushInfo13800000001").toMap(),
                 QVariantMap({{"5", 1}}));
    }

    void noticesNotProvidedKeepTheirPushMark()
    {
        TileScreens::unregisterScreen("NoticesListViewController");
        models()->setPushInfo(QVariantMap{{"3", 1}});
        models()->savePushInfo();
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        const int postsBefore = g_pushShowPosts;
        QTest::mouseClick(home->homeButtonWithTag(3), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(t.nav()->topViewController(), home);
        QCOMPARE(*models()->pushInfo(), QVariantMap({{"3", 1}}));
        QCOMPARE(g_pushShowPosts, postsBefore);
    }

    void dotsFromThePollReply_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("services");
        QTest::addColumn<bool>("notices");
        QTest::newRow("nothing unread")
            << QJsonValue(QJsonObject{{"Amount1", 0}, {"Amount5", 0}}) << false << false;
        for (int n = 1; n <= 4; ++n) {
            QTest::addRow("Amount%d", n)
                << QJsonValue(QJsonObject{{QString("Amount%1").arg(n), 1}}) << true << false;
        }
        QTest::newRow("Amount5") << QJsonValue(QJsonObject{{"Amount5", 2}}) << false << true;
        QTest::newRow("Amount5 as text") << QJsonValue(QJsonObject{{"Amount5", "3"}}) << false << true;
        QTest::newRow("Amount6 to Amount8 light nothing here")
            << QJsonValue(QJsonObject{{"Amount6", 4}, {"Amount7", 4}, {"Amount8", 4}}) << false << false;
        QTest::newRow("all") << QJsonValue(QJsonObject{{"Amount2", 1}, {"Amount5", 1}}) << true << true;
        QTest::newRow("no table in the reply") << QJsonValue(QString()) << false << false;
    }

    void dotsFromThePollReply()
    {
        QFETCH(QJsonValue, data);
        QFETCH(bool, services);
        QFETCH(bool, notices);
        m_server->setJsonReply(pollPath(), envelope(1, data));
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        // Appearing polls once; the reply redraws the dots.
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 1, kWaitMs));
        QTRY_VERIFY(models()->noReadInfo());
        QCOMPARE(dotShown(home, 1), services);
        QCOMPARE(dotShown(home, 3), notices);
        for (HomeButton* button : home->homeButtons()) {
            if (button->tag() != 1 && button->tag() != 3)
                QVERIFY(!UnreadDot::isShown(button));
        }
    }

    void nextPollChangesTheDots()
    {
        m_server->setJsonReply(pollPath(), envelope(1, QJsonObject{{"Amount4", 1}, {"Amount5", 1}}));
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QTRY_VERIFY(dotShown(home, 1) && dotShown(home, 3));

        // Coming back from another screen polls again.
        m_server->setJsonReply(pollPath(), envelope(1, QJsonObject{{"Amount5", 0}, {"Amount3", 2}}));
        reappear(t);
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 2, kWaitMs));
        QTRY_VERIFY(!dotShown(home, 3));
        QVERIFY(dotShown(home, 1));

        // A failed poll keeps the table and the dots.
        m_server->setJsonReply(pollPath(), envelope(0, QJsonObject(), "服务器忙"));
        reappear(t);
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 3, kWaitMs));
        QCoreApplication::processEvents();
        QVERIFY(dotShown(home, 1));

        // Sign-out empties the table and says so: both dots go.
        models()->setNoReadInfo(std::nullopt);
        NotificationCenter::defaultCenter().post("updateNoReadInfo");
        QVERIFY(!dotShown(home, 1));
        QVERIFY(!dotShown(home, 3));
    }

    void loadingUploadsThePushIdAndStartsThePoll()
    {
        models()->setPushTocken(QStringLiteral("push-id-1"));
        ScreenTest t;
        t.useServer(*m_server);
        pushHome(t);
        const FixtureRequest upload = t.awaitRequest(*m_server, pushPath());
        QCOMPARE(upload.json.value("ChannelID").toString(), QString("push-id-1"));
        QCOMPARE(upload.json.value("ChannelType").toString(), QString("2"));
        QCOMPARE(upload.json.value("UserID").toString(), QString("13800000001"));
        QCOMPARE(upload.json.value("Session").toString(), QString("S-R"));
        // The repeating poll runs from the first home screen on.
        QVERIFY(FunctionManager::sharedInstance()->timer());
        QVERIFY(FunctionManager::sharedInstance()->timer()->isActive());
        QCOMPARE(FunctionManager::sharedInstance()->timer()->interval(), 60000);
    }

    void pushIdArrivingLaterWaitsForTheNextHome()
    {
        models()->setPushTocken(QString());
        ScreenTest t;
        t.useServer(*m_server);
        pushHome(t);
        QVERIFY(m_server->waitForRequestsTo(adPath(), 1, kWaitMs));
        models()->setPushTocken(QStringLiteral("late-id"));
        // Two more round trips after the loading: an upload made then would have arrived.
        reappear(t);
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 2, kWaitMs));
        reappear(t);
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 3, kWaitMs));
        QCOMPARE(m_server->requestCount(pushPath()), 0);
    }

    void houseLineFollowsTheCurrentHouse()
    {
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QCOMPARE(home->houseDescLabel()->text(), QString(" 翠湖花园3栋2单元301"));
        QCOMPARE(home->houseDescLabel()->geometry(), QRect(0, 130 - 24, 320, 24));
        // The house switched on another screen shows when the home comes back.
        models()->userInfo().currentHouseId = 402;
        reappear(t);
        QCOMPARE(home->houseDescLabel()->text(), QString(" 锦江名苑8栋1单元1202"));
        models()->userInfo().currentHouseId = 0;
        reappear(t);
        QCOMPARE(home->houseDescLabel()->text(), QString(" 暂无房产信息"));
    }

    void advertisementsOfTypeOneAlongTheBottom()
    {
        m_server->serveStatic("images/ad1.png", pngBytes(QColor(40, 160, 90)), "image/png");
        m_server->setJsonReply(adPath(), envelope(1, QJsonArray{ad(5, "images/staff.png", ""),
                                                                ad(1, "images/ad1.png", "http://x.test/a"),
                                                                ad(1, "images/ad2.png", "")}));
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QTRY_VERIFY(home->bannerView());
        BannerView* banner = home->bannerView();
        QCOMPARE(banner->parentWidget(), home);
        QCOMPARE(banner->geometry(), QRect(0, 504 - 51, 320, 51));
        QCOMPARE(banner->dataArray().size(), 2);
        QCOMPARE(banner->imageKey(), QString("ADImg"));
        QVERIFY(banner->isAutoRunning());
        QCOMPARE(models()->adArray().size(), 3);
        const FixtureRequest request = m_server->lastRequestTo(adPath());
        QCOMPARE(request.json.value("VillageID").toString(), QString("7"));
        QCOMPARE(request.json.value("UserID").toString(), QString("13800000001"));
        // The image of the first page arrives from the server.
        QVERIFY(m_server->waitForRequestsTo("images/ad1.png", 1, kWaitMs));
    }

    void advertisementReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("login");
        QTest::newRow("none of type 1") << envelope(1, QJsonArray{ad(5, "a.png", "")}) << "" << false;
        QTest::newRow("no Data") << QJsonObject{{"isSuccess", 1}} << "" << false;
        QTest::newRow("Data not a list") << envelope(1, QString("x")) << "" << false;
        QTest::newRow("refused") << envelope(0, QJsonArray{ad(1, "a.png", "")}, "暂无广告") << "暂无广告"
                                 << false;
        QTest::newRow("expired") << envelope(-2, QJsonArray{ad(1, "a.png", "")}, "登录过期") << "请先登录"
                                 << true;
    }

    void advertisementReplies()
    {
        checkReplyShowsNoCarousel(*m_server, [this](ScreenTest& t) { return pushHome(t); });
    }

    void advertisementTapOpensItsLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://x.test/page?a=1" << true;
        QTest::newRow("https") << "https://x.test/" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void advertisementTapOpensItsLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        m_server->setJsonReply(adPath(), envelope(1, QJsonArray{ad(1, "images/ad1.png", link)}));
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QTRY_VERIFY(home->bannerView());
        home->bannerView()->selectPage(0);
        QCoreApplication::processEvents();
        if (opens) {
            QTRY_COMPARE(t.nav()->count(), 3);
            auto* page = qobject_cast<WebViewController*>(t.nav()->topViewController());
            QVERIFY(page);
            QCOMPARE(page->url(), link);
            QCOMPARE(page->title(), QString("详情"));
        } else {
            QCOMPARE(t.nav()->topViewController(), home);
        }
    }

    void goneHomeDropsTheAdvertisementReply()
    {
        m_server->setReply(adPath(),
                           FixtureReply::json(envelope(1, QJsonArray{ad(1, "a.png", "")})).hanging());
        ScreenTest t;
        t.useServer(*m_server);
        QPointer<MainViewController> home = pushHome(t);
        QVERIFY(m_server->waitForRequestsTo(adPath(), 1, kWaitMs));
        t.nav()->popToRoot(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!home);
        m_server->releaseHung();
        // Answered after the home has gone: nobody stores or shows it.
        QTRY_VERIFY(networkIdle());
        QCOMPARE(models()->adArray().size(), 0);
    }

    void screenshot()
    {
        m_server->serveStatic("images/ad_home.png", pngBytes(QColor(60, 150, 90)), "image/png");
        // The sample server's picture when the sources are at hand.
        QFile adImage(QFINDTESTDATA("../../sample-server/data/static/images/ad_home.png"));
        if (adImage.open(QIODevice::ReadOnly))
            m_server->serveStatic("images/ad_home.png", adImage.readAll(), "image/png");
        m_server->setJsonReply(adPath(), envelope(1, QJsonArray{ad(1, "images/ad_home.png", "")}));
        m_server->setJsonReply(pollPath(), envelope(1, QJsonObject{{"Amount1", 1}, {"Amount5", 3}}));
        ScreenTest t;
        t.useServer(*m_server);
        MainViewController* home = pushHome(t);
        QTRY_VERIFY(home->bannerView());
        QTRY_VERIFY(dotShown(home, 1) && dotShown(home, 3));
        QVERIFY(m_server->waitForRequestsTo("images/ad_home.png", 1, kWaitMs));
        QTRY_VERIFY(!ImageLoader::shared().cachedImage(m_server->url("images/ad_home.png")).isNull());
        QVERIFY(!t.shot("app_home_resident").isEmpty());

        // The grid ends where the fixed carousel begins: scrolled to the end, the last row and its caption
        // are in sight above the carousel, not under it.
        const QRect banner = home->bannerView()->geometry();
        QCOMPARE(banner.bottom(), home->rect().bottom());
        QCOMPARE(home->scrollView()->geometry().bottom(), banner.top() - 1);
        home->scrollView()->setContentOffset(home->scrollView()->maximumContentOffset());
        QCoreApplication::processEvents();
        HomeButton* lastTile = home->homeButtons().last();
        const QRect lastCaption = lastTile->captionRect();
        const QRect captionInHome(lastTile->mapTo(home, lastCaption.topLeft()), lastCaption.size());
        QVERIFY2(captionInHome.bottom() < banner.top(), qPrintable(QString::number(captionInHome.bottom())));
        QVERIFY(home->scrollView()->geometry().contains(captionInHome));
        QVERIFY(lastTile->isVisible());
        QVERIFY(!t.shot("app_home_resident_scrolled").isEmpty());
    }
};

QTEST_MAIN(TestMainViewController)
#include "tst_mainviewcontroller.moc"
