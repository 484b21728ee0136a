/*
 * Staff home screen: a top picture with the estate line, then a scroll view holding the ad
 * carousel and a grid of function tiles. The tiles come from staffTiles, filtered by the modules
 * granted to the staff member. A tap goes through goToVCWithTag, which handles the service centre
 * and sign-out itself; for the other tiles it clears their unread counter or push mark and opens
 * their screen by name through pushTileScreen. updateNoReadInfo lights the red dots from the
 * unread counters, and with two or more estates a bar button switches the estate in memory.
 */
#include "app/home/AdminMainViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/UIView+Ext.h"
#include "app/accounts/SignOut.h"
#include "app/home/HomeButton.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "app/home/WYServiceCenterViewController.h"
#include "app/home/WebPageOpener.h"
#include "app/start/LaunchProbe.h"
#include "platform/Alert.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"

#include <QLabel>
#include <QPushButton>

namespace {
// What a tile clears before its screen opens: an unread counter ("AmountN") or a push mark.
enum class Clears { Nothing, Counter, PushMark };

// One grid function: the module that grants it, the tag that goToVCWithTag and updateNoReadInfo
// use as its key, its title and icon, the screen opened by name, and what is cleared before that
// screen opens.
struct StaffTile
{
    qint64 moduleId; // 0: shown to every staff member
    int tag;
    const char16_t* title;
    const char* icon;
    const char* screen; // nullptr: the home handles the tile itself
    Clears clears = Clears::Nothing;
    // With Counter this is a key of noReadInfo; with PushMark it is a key of the push marks.
    const char* clearedKey = nullptr;
};

// The staff functions in grid order, each shown only when its module is granted; sign-out always last.
constexpr StaffTile staffTiles[] = {
    {23, 9, u"服务中心", "wy_a", nullptr},
    {22, 1, u"我的维修单", "wy_e", "RepairReportListViewController", Clears::Counter, "Amount7"},
    {25, 2, u"业主投诉", "wy_d", "ComplainList2ViewController"},
    {24, 10, u"报修收费", "wy_g", "FinanceRepairListViewController"},
    {27, 3, u"社区通知", "wy_b", "NoticesListViewController", Clears::Counter, "Amount5"},
    {26, 4, u"设备维护", "wy_c", "DeviceListViewController"},
    {39, 8, u"我的维护", "wy_h", "MyDeviceListViewController", Clears::PushMark, "6"},
    {37, 5, u"我的审批", "wy_i", "MyApproveListViewController", Clears::PushMark, "5"},
    {38, 7, u"管理审批", "wy_g", "ApproveListViewController", Clears::Counter, "Amount6"},
    {0, 6, u"退出登录", "wy_f", nullptr},
};

// Builds the entry that the grid reads; the tag is stored as its decimal string.
QJsonObject tile(const StaffTile& t)
{
    return QJsonObject{{QStringLiteral("title"), QString::fromUtf16(t.title)},
                       {QStringLiteral("icon"), QString::fromLatin1(t.icon)},
                       {QStringLiteral("tag"), QString::number(t.tag)}};
}

void removeCounter(const QString& key)
{
    // Removed whatever its value, also when absent.
    if (QJsonObject* table = ModelsManager::sharedInstance()->noReadInfo())
        table->remove(key);
    // The update is posted even when there is no counter table, so observers redraw from the
    // current state.
    NotificationCenter::defaultCenter().post(QStringLiteral("updateNoReadInfo"));
}

void removePushMark(const QString& key)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    // Without push marks nothing is saved, but the update is still posted.
    if (QVariantMap* marks = models->pushInfo()) {
        marks->remove(key);
        models->savePushInfo();
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("updatePushShow"));
}
} // namespace

AdminMainViewController::AdminMainViewController(QWidget* parent) : HomeGridViewController(parent) {}

QJsonArray AdminMainViewController::grantedTiles()
{
    const ModelsManager* models = ModelsManager::sharedInstance();
    QJsonArray tiles;
    for (const StaffTile& t : staffTiles) {
        // Module 0 always passes, so the sign-out tile is always present and comes last; a staff
        // member granted only modules 22 and 27 sees 我的维修单, 社区通知 and 退出登录.
        if (t.moduleId == 0 || models->existModuleWithId(t.moduleId))
            tiles.append(tile(t));
    }
    return tiles;
}

QString AdminMainViewController::estateLine(const QString& courtName, const QString& name)
{
    return QStringLiteral("小区：%1      --%2").arg(isolated(courtName), isolated(name));
}

int AdminMainViewController::topBlockHeight() const
{
    // The height down to the bottom of the top picture, or 0 before the picture exists; the scroll
    // view starts there.
    return m_topImageView ? int(bottom(m_topImageView)) : 0;
}

void AdminMainViewController::viewDidLoad()
{
    HomeGridViewController::viewDidLoad();
    // The tiles are chosen once at load, so modules granted later do not change the grid.
    m_dataArray = grantedTiles();
    prefetchPictures(m_dataArray);
    // addTopPicture returns the height of the picture block, and the scroll view is placed below
    // it.
    const int topHeight = addTopPicture(this, QColor(100, 100, 100));
    m_houseDescLabel->setIndent(6);
    // The carousel and the grid scroll together below the picture.
    addScrollView(QRect(0, topHeight, ::width(this), ::height(this) - topHeight));
    createHomeButton(m_dataArray);

    // The switch button exists only when there are two or more estates at load time.
    if (ModelsManager::sharedInstance()->courtsArray().size() >= 2) {
        auto* button = new QPushButton(QStringLiteral("切换小区"));
        button->setGeometry(0, 0, 70, 44);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
        connect(button, &QPushButton::clicked, this, [this] { exchangeCourt(); });
        navigationItem()->setRightBarButton(button);
        m_exchangeButton = button;
    }

    startHomeRequests();
}

void AdminMainViewController::viewDidAppear(bool animated)
{
    HomeGridViewController::viewDidAppear(animated);
    const WorkerInfo& worker = ModelsManager::sharedInstance()->workerInfo();
    const std::optional<CourtInfo> court = worker.currentCourt();
    // An estate id that matches none of the staff member's estates shows no estate name.
    m_houseDescLabel->setText(estateLine(court ? court->courtName : QString(), worker.name));
    LaunchProbe::homeShown(window());
}

void AdminMainViewController::resizeEvent(QResizeEvent* event)
{
    HomeGridViewController::resizeEvent(event);
    if (m_scrollView) {
        const int top = topBlockHeight();
        // qMax keeps the height from going negative when the view is shorter than the top block.
        m_scrollView->setGeometry(0, top, ::width(this), qMax(0, int(::height(this)) - top));
    }
}

void AdminMainViewController::createHomeButton(const QJsonArray& entries)
{
    // The second argument grows with screen height: 480 * 10 / 480 + 75 = 85 on a 480-high screen,
    // and 95 on a 960-high one.
    layTiles(entries, int(MainScreen::height * 10.0 / 480.0 + 75), 10);
}

void AdminMainViewController::btnAction(HomeButton* button)
{
    if (button)
        goToVCWithTag(button->tag());
}

void AdminMainViewController::goToVCWithTag(int tag)
{
    // Tags 9 and 6 have no screen name in the table, so they are handled here.
    if (tag == 9) {
        if (NavigationController* nav = navigationController())
            nav->push(new WYServiceCenterViewController, true);
        return;
    }
    if (tag == 6) {
        logout();
        return;
    }
    for (const StaffTile& t : staffTiles) {
        // Tiles without a screen are skipped, so a tag that matches no tile does nothing.
        if (t.tag != tag || !t.screen)
            continue;
        // For Clears::Nothing, clearedKey is null and fromLatin1 gives an empty string; clear then
        // stays empty.
        const QString key = QString::fromLatin1(t.clearedKey);
        std::function<void()> clear;
        if (t.clears == Clears::Counter)
            clear = [key] {
                removeCounter(key);
            };
        else if (t.clears == Clears::PushMark)
            clear = [key] {
                removePushMark(key);
            };
        pushTileScreen(QString::fromLatin1(t.screen), {}, QString(), clear);
        return;
    }
}

void AdminMainViewController::updateNoReadInfo()
{
    const ModelsManager* models = ModelsManager::sharedInstance();
    const auto lit = [models](int n) {
        // A counter lights its dot at 1 or more.
        return models->noReadAmount(n) >= 1;
    };
    for (HomeButton* button : homeButtons()) {
        switch (button->tag()) {
        case 9:
            // The service-centre dot gathers counters 1, 2, 3, 4 and 8; tiles with tags 2, 4, 5,
            // 6, 8 and 10 never show a dot here.
            UnreadDot::setShown(button, lit(1) || lit(2) || lit(3) || lit(4) || lit(8));
            break;
        case 1:
            UnreadDot::setShown(button, lit(7));
            break;
        case 7:
            UnreadDot::setShown(button, lit(6));
            break;
        case 3:
            UnreadDot::setShown(button, lit(5));
            break;
        default:
            break;
        }
    }
}

void AdminMainViewController::exchangeCourt()
{
    const QList<CourtInfo> courts = ModelsManager::sharedInstance()->courtsArray();
    QStringList names;
    for (const CourtInfo& court : courts)
        names << court.courtName;
    // The sheet's buttons stand for the estates as they were when it was shown.
    Alert::showActionSheet(QStringLiteral("请选择小区"), QStringLiteral("取消"), names,
                           [self = QPointer(this), courts](int index) {
                               if (self)
                                   self->actionSheet(courts, index);
                           });
}

void AdminMainViewController::actionSheet(const QList<CourtInfo>& courts, int clickedButtonAtIndex)
{
    // Any index outside the captured list, including the one for "取消", leaves the estate
    // unchanged.
    if (clickedButtonAtIndex < 0 || clickedButtonAtIndex >= courts.size())
        return; // "取消"
    const CourtInfo& court = courts.at(clickedButtonAtIndex);
    WorkerInfo& worker = ModelsManager::sharedInstance()->workerInfo();
    // In memory only: the next requests carry the new estate, a restart shows the one chosen at sign-in.
    worker.courtId = court.courtId;
    worker.courtName = court.courtName;
    m_houseDescLabel->setText(estateLine(court.courtName, worker.name));
    ProgressHud::showSuccess(QStringLiteral("切换小区成功"));
}

void AdminMainViewController::logout()
{
    // The callback passes 1 straight to alertView; confirm skips it once this screen is gone, so
    // the captured this is never used after destruction.
    SignOut::confirm(this, [this] { alertView(1); });
}

void AdminMainViewController::alertView(int clickedButtonAtIndex)
{
    if (clickedButtonAtIndex == 1)
        SignOut::run(SignOut::Account::Staff);
}

void AdminMainViewController::updateAD()
{
    const QJsonArray ads = ModelsManager::sharedInstance()->adInfoWithType(5);
    // Without type-5 ads, no banner is created, and an existing banner keeps its old content.
    if (ads.isEmpty())
        return;
    if (!m_bannerView) {
        const int width = int(::width(this));
        // The banner is created once, inside the scroll view's content at y 20, with a height of
        // 16% of the width: a width of 320 gives int(51.2) = 51.
        m_bannerView = new BannerView(QRect(0, 20, width, int(width * 0.16)), m_scrollView->contentView());
        m_bannerView->setDelegate(this);
        m_bannerView->autoRun(true);
        m_bannerView->show();
    }
    m_bannerView->updateWithArray(ads, QStringLiteral("ADImg"), QString());
}
