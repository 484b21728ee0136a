#include "app/home/MainViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/UIView+Ext.h"
#include "app/home/HomeButton.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "app/home/WebPageOpener.h"
#include "app/start/LaunchProbe.h"
#include "platform/BuildSettings.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"

#include <QLabel>

#include <cmath>

namespace {
const QString noHouseMessage = QStringLiteral("请联系对应物业小区完善您的物业信息");

QJsonObject tile(const QString& title, const QString& icon, int tag)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("icon"), icon},
                       {QStringLiteral("tag"), QString::number(tag)}};
}

// The tiles of the resident's functions, in grid order.
QJsonArray residentTiles()
{
    return QJsonArray{
        tile(QStringLiteral("服务中心"), QStringLiteral("icon_a"), 1),
        tile(QStringLiteral("社区通知"), QStringLiteral("icon_b"), 3),
        tile(QStringLiteral("社区服务"), QStringLiteral("icon_c"), 11),
        tile(QStringLiteral("物业交费"), QStringLiteral("icon_i"), 10),
        tile(QStringLiteral("要什么"), QStringLiteral("icon_m"), 8),
        tile(QStringLiteral("周边店铺"), QStringLiteral("icon_f"), 7),
        tile(QStringLiteral("银行取票"), QStringLiteral("icon_c"), 4),
        tile(QStringLiteral("医院挂号"), QStringLiteral("icon_d"), 5),
        tile(QStringLiteral("智慧医疗"), QStringLiteral("icon_e"), 6),
        tile(QStringLiteral("智慧中医"), QStringLiteral("icon_n"), 13),
        tile(QStringLiteral("来去“Tovik”"), QStringLiteral("icon_o"), 14),
        tile(QStringLiteral("Marvessol商城"), QStringLiteral("icon_f"), 12),
        tile(QStringLiteral("个人中心"), QStringLiteral("icon_j"), 9),
    };
}

// The tiles that open another part's screen as it is, without a title or a value.
const char* plainScreenOfIndex(qint64 index)
{
    switch (index) {
    case 2:
        return "ComplaintsViewController";
    case 9:
        return "UserCenterViewController";
    case 10:
        return "ChargeViewController";
    case 11:
        return "ServiceViewController";
    default:
        return nullptr;
    }
}

int tagOf(const QJsonObject& entry)
{
    return entry.value(QLatin1String("tag")).toString().toInt();
}
} // namespace

MainViewController::MainViewController(QWidget* parent) : HomeGridViewController(parent) {}

void MainViewController::viewDidLoad()
{
    HomeGridViewController::viewDidLoad();
    m_dataArray = residentTiles();
    prefetchPictures(m_dataArray);
    // The picture and the house line scroll with the grid, which starts below the picture.
    addScrollView(rect());
    addTopPicture(m_scrollView->contentView(), QColor(0, 0, 0, 128));
    createHomeButton(m_dataArray);
    m_scrollView->show();
    startHomeRequests();
}

void MainViewController::viewDidAppear(bool animated)
{
    HomeGridViewController::viewDidAppear(animated);
    const std::optional<HouseInfo> house = ModelsManager::sharedInstance()->userInfo().currentHouse();
    if (house)
        m_houseDescLabel->setText(QLatin1Char(' ') + house->shownAddress(true));
    else
        m_houseDescLabel->setText(QStringLiteral(" 暂无房产信息"));
    FunctionManager::sharedInstance()->requestNotRead();
    LaunchProbe::homeShown(window());
}

void MainViewController::resizeEvent(QResizeEvent* event)
{
    HomeGridViewController::resizeEvent(event);
    layoutGridAndBanner();
}

void MainViewController::layoutGridAndBanner()
{
    const int width = int(::width(this));
    const int height = int(::height(this));
    const int bannerHeight = m_bannerView && !m_bannerView->isHidden() ? int(width * 0.16) : 0;
    if (m_bannerView)
        m_bannerView->setGeometry(0, height - bannerHeight, width, bannerHeight);
    // The grid ends where the fixed carousel begins, so its last row scrolls clear of it.
    if (m_scrollView)
        m_scrollView->setGeometry(0, 0, width, qMax(0, height - bannerHeight));
}

void MainViewController::createHomeButton(const QJsonArray& entries)
{
    layTiles(entries, int(bottom(m_topImageView) + MainScreen::height * 10.0 / 480.0), 60);
}

void MainViewController::btnAction(HomeButton* button)
{
    if (button)
        goToVCWithIndex(button->tag());
}

QString MainViewController::titleForIndex(qint64 index) const
{
    for (const QJsonValue& value : m_dataArray) {
        const QJsonObject entry = value.toObject();
        if (tagOf(entry) == index)
            return entry.value(QLatin1String("title")).toString();
    }
    return {};
}

QString MainViewController::pageAddressForIndex(qint64 index)
{
    switch (index) {
    case 8:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/link.aspx?type=1"));
    case 7:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/news.aspx?type=1"));
    case 5:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/link.aspx?type=2"));
    case 6:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/link.aspx?type=3"));
    case 13:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/link.aspx?type=4"));
    case 14:
        return FunctionManager::fullPathWithUrl(QStringLiteral("mobile/link.aspx?type=5"));
    case 12:
        return BuildSettings::mallBaseURL() + QStringLiteral("mobile/index.aspx");
    default:
        return {};
    }
}

void MainViewController::goToVCWithIndex(qint64 index)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    const UserInfo& user = models->userInfo();
    const QString title = titleForIndex(index);

    if ((index == 1 || index == 2 || index == 3 || index == 10) && user.currentHouseId == 0) {
        ProgressHud::showError(noHouseMessage);
        return;
    }
    if (const char* screen = plainScreenOfIndex(index)) {
        pushTileScreen(QString::fromLatin1(screen));
        return;
    }
    switch (index) {
    case 1:
        if (NavigationController* nav = navigationController())
            nav->push(new ServiceCenterViewController, true);
        return;
    case 3:
        // The notices' push mark goes only when the notices open.
        pushTileScreen(QStringLiteral("NoticesListViewController"), {}, QString(), [models] {
            if (QVariantMap* marks = models->pushInfo()) {
                marks->remove(QStringLiteral("3"));
                models->savePushInfo();
            }
            NotificationCenter::defaultCenter().post(QStringLiteral("updatePushShow"));
        });
        return;
    case 5:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14:
        WebPageOpener::openWebPage(navigationController(), pageAddressForIndex(index), title,
                                   WebPageOpener::Kind::WithBridge);
        return;
    case 4:
        if (user.isExamYH) {
            ProgressHud::showError(QStringLiteral("您已答过题"));
            return;
        }
        pushTileScreen(QStringLiteral("QuestionsViewController"), {{QStringLiteral("questionType"), 2}},
                       title);
        return;
    case 6:
        if (user.isExamYL) {
            WebPageOpener::openWebPage(navigationController(), pageAddressForIndex(6), title,
                                       WebPageOpener::Kind::Plain);
            return;
        }
        pushTileScreen(QStringLiteral("QuestionsViewController"), {{QStringLiteral("questionType"), 1}},
                       title);
        return;
    default:
        return;
    }
}

void MainViewController::updateNoReadInfo()
{
    const ModelsManager* models = ModelsManager::sharedInstance();
    const bool services = models->noReadAmount(1) >= 1 || models->noReadAmount(2) >= 1 ||
                          models->noReadAmount(3) >= 1 || models->noReadAmount(4) >= 1;
    const bool notices = models->noReadAmount(5) >= 1;
    for (HomeButton* button : homeButtons()) {
        if (button->tag() == 1)
            UnreadDot::setShown(button, services);
        else if (button->tag() == 3)
            UnreadDot::setShown(button, notices);
    }
}

void MainViewController::updateAD()
{
    const QJsonArray ads = ModelsManager::sharedInstance()->adInfoWithType(1);
    if (ads.isEmpty())
        return;
    if (!m_bannerView) {
        m_bannerView = new BannerView(QRect(0, 0, int(::width(this)), int(::width(this) * 0.16)), this);
        m_bannerView->setDelegate(this);
        m_bannerView->autoRun(true);
    }
    m_bannerView->raise();
    m_bannerView->show();
    layoutGridAndBanner();
    m_bannerView->updateWithArray(ads, QStringLiteral("ADImg"), QString());
}
