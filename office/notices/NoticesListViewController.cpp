/*
 * Shows the notices for the signed-in user, with pull-to-refresh and an advertisement banner at
 * the bottom. viewDidLoad builds the table, the refresh control and a notification observer, then
 * calls requestData. requestData chooses the request by user type and routes the reply to
 * requestBack, which ends the refresh, checks the reply, stores "Data" and reloads. Tapping a row
 * pushes NoticeDetail2ViewController with the row's "Contents" as its url.
 */
#include "office/notices/NoticesListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/AdBanner.h"
#include "Common/views/BannerView.h"
#include "Common/views/NoticesCell.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "Common/web/WebViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"

#include <QLabel>

NoticesListViewController::NoticesListViewController(QWidget* parent) : SuperViewController(parent) {}

void NoticesListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("社区通知"));
    // The list is emptied so the table starts with no rows before the first reply.
    m_noticesArray = QJsonArray();

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setRowHeight(60);
    // Room for the banner below the last row.
    table->setContentInset(QMargins(0, 0, 0, kBottomInset));
    setEmptyFooterView(table);
    NoticesCell::registerWithTableView(table);
    table->setDataSource(this);
    table->setDelegate(this);
    // Registering the table makes tableView() return it, which resizeEvent and requestBack rely
    // on.
    setTableView(table);
    table->show();

    m_refreshControl = new RefreshControl(table);
    // A pull emits valueChanged, which runs the same requestData as the first load.
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &NoticesListViewController::requestData);
    // A deletion whose outcome is unknown shows once the list is asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { requestData(); });

    // The HUD is shown only for the first load; pulls and notifications go without it.
    ProgressHud::show(QStringLiteral("请稍候..."));
    requestData();

    // The banner's geometry is set again on every resize.
    m_bannerView = AdBanner::addAtBottom(this, this, 4);
}

void NoticesListViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (tableView())
        tableView()->setGeometry(rect());
    if (m_bannerView) {
        // The banner height is 16% of the view width, so a 320-wide view gives int(51.2) = 51 at
        // the bottom edge.
        const int bannerHeight = int(::width(this) * 0.16);
        m_bannerView->setGeometry(0, ::height(this) - bannerHeight, ::width(this), bannerHeight);
    }
}

void NoticesListViewController::requestData()
{
    ModelsManager* models = ModelsManager::sharedInstance();
    auto callBack = [self = QPointer(this)](const QJsonObject& reply) {
        if (self)
            self->requestBack(reply);
    };
    CallbackRequest* request = nullptr;
    // User type 10 uses the user-and-court request, and any other type uses the worker request.
    if (models->userType() == 10) {
        const std::optional<HouseInfo> house = models->userInfo().currentHouse();
        // With no current house, the court id sent is 0.
        request = NetDataManager::sharedInstance()->fetchNoticeWithUserId(
            models->userInfo().userId, house ? house->courtId : 0, callBack);
    } else {
        request = NetDataManager::sharedInstance()->fetchWyNoticeWithUserId(models->workerInfo().workerId,
                                                                            callBack);
    }
    // Without a reply the pull would otherwise spin for ever.
    if (request) {
        // A null request gets no such block.
        request->setNoReplyBlock([self = QPointer(this)] {
            if (self && self->m_refreshControl)
                self->m_refreshControl->endRefreshing();
        });
    }
}

void NoticesListViewController::requestBack(const QJsonObject& reply)
{
    // Refreshing ends before checkReply, so a rejected reply still stops the spinner.
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::dismiss();
    // A missing or non-array "Data" gives an empty list, which shows the "暂无通知" tip.
    m_noticesArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    if (m_noticesArray.isEmpty())
        showTipWithStr(QStringLiteral("暂无通知"));
    else
        hiddenTip();
    tableView()->reloadData();
}

int NoticesListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_noticesArray.size());
}

TableViewCell* NoticesListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                const IndexPath& indexPath)
{
    // The cast relies on NoticesCell::registerWithTableView having registered NoticesCell cells
    // under NoticesCell::identifier.
    auto* cell =
        static_cast<NoticesCell*>(tableView->dequeueReusableCellWithIdentifier(NoticesCell::identifier));
    const QJsonObject row = objectOf(m_noticesArray.at(indexPath.row)).value_or(QJsonObject());
    cell->titleLabel()->setText(textOf(row.value(QStringLiteral("Title"))));
    cell->timeLabel()->setText(textOf(row.value(QStringLiteral("CreateTime"))));
    return cell;
}

void NoticesListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Taps outside the stored array are ignored, so the at() below stays in range.
    if (indexPath.row < 0 || indexPath.row >= m_noticesArray.size())
        return;
    const QJsonObject row = objectOf(m_noticesArray.at(indexPath.row)).value_or(QJsonObject());
    auto* detail = new NoticeDetail2ViewController;
    // The row's "Contents" is used as the detail page's path on the server, not as text to show.
    detail->setUrl(textOf(row.value(QStringLiteral("Contents"))));
    detail->setTitle(QStringLiteral("通知详情"));
    // The detail is created without a parent, so it is deleted when there is no navigation
    // controller to take it.
    if (NavigationController* nav = navigationController())
        nav->push(detail, true);
    else
        detail->deleteLater();
}

void NoticesListViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    // A banner tap opens the advertisement through this screen's navigation controller.
    AdBanner::open(navigationController(), advertisement);
}
