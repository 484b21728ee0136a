/*
 * Lists the signed-in resident's requests of one category (m_serviceType). reload() fetches them
 * when the screen appears, on each pull of the refresh control and on the UnknownOutcome refresh
 * notification. listBack stops the spinner, checks the reply, replaces m_dataArray with its Data
 * array and reloads the table, with a tip when the array is empty. Each row maps ServiceState,
 * ServiceContent, UserSubmitTime and ServiceID into a MyRepaiReportCell, and a tap pushes the
 * detail screen with that row's object. User type 10 also gets an add button that opens the
 * request form for the same category.
 */
#include "service/resident/MyRepairReportViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"
#include "service/codes/ServiceCodes.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/RepairListBanner.h"

#include <QLabel>
#include <QPushButton>

MyRepairReportViewController::MyRepairReportViewController(QWidget* parent) : SuperViewController(parent) {}

void MyRepairReportViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Only user type 10 gets the add button. For the others m_addButton stays null.
    if (ModelsManager::sharedInstance()->userType() == 10) {
        auto* button = makeTextBarButton(QStringLiteral("添加"), 70);
        connect(button, &QPushButton::clicked, this, &MyRepairReportViewController::addAction);
        navigationItem()->setRightBarButton(button);
        m_addButton = button;
    }

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(60);
    // The 105-pixel bottom inset lets the last rows scroll up clear of the banner.
    table->setContentInset(QMargins(0, 0, 0, 105));
    table->setDataSource(this);
    table->setDelegate(this);
    // The factory makes dequeue return MyRepaiReportCell for this identifier, which the
    // static_cast in cellForRowAtIndexPath relies on.
    table->registerCellFactory(MyRepaiReportCell::identifier, [] { return new MyRepaiReportCell; });
    setEmptyFooterView(table);
    setTableView(table);
    // A pull on the refresh control calls reload.
    m_refreshControl = new RefreshControl(table);
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &MyRepairReportViewController::reload);
    // A request filed from the form above whose outcome is unknown shows here once it is in.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { reload(); });

    // The banner reports taps back to this screen through bannerSelectBack.
    m_bannerView = RepairListBanner::addTo(this, this);
}

void MyRepairReportViewController::viewWillAppear(bool animated)
{
    SuperViewController::viewWillAppear(animated);
    // Reloading on every appearance shows a request just filed, or a rating just sent from the
    // detail screen, when those screens pop back here.
    reload();
}

void MyRepairReportViewController::reload()
{
    m_page = 1;
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchServiceListWithServiceId(
        0, 0, qint64(m_serviceType), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->listBack(reply);
        });
    // The request may be null. When it gets no reply, the no-reply block still ends the spinner so
    // it does not run forever.
    if (request)
        request->setNoReplyBlock([self = QPointer(this)] {
            if (self)
                self->m_refreshControl->endRefreshing();
        });
}

void MyRepairReportViewController::listBack(const QJsonObject& reply)
{
    // The spinner stops before the reply check, so a failed reply also ends the refresh.
    m_refreshControl->endRefreshing();
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // A missing or non-array Data value becomes an empty list, which shows the empty tip below.
    m_dataArray = arrayOf(reply.value(QLatin1String("Data"))).value_or(QJsonArray());
    tableView()->reloadData();
    if (m_dataArray.isEmpty())
        showTipWithStr(QStringLiteral("暂无相关报修信息"));
    else
        hiddenTip();
    ProgressHud::dismiss();
}

void MyRepairReportViewController::addAction()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new RepairReportViewController;
    form->setServiceType(m_serviceType);
    nav->push(form, true);
}

QColor MyRepairReportViewController::stateColour(qint64 state)
{
    // Only the finished state is orange. Every other state is gray, including a missing one that
    // the caller passes as 0.
    return state == ServiceCodes::kStateFinished ? Palette::kOrange : QColor(Qt::gray);
}

int MyRepairReportViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_dataArray.size());
}

TableViewCell* MyRepairReportViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                   const IndexPath& indexPath)
{
    auto* cell = static_cast<MyRepaiReportCell*>(
        tableView->dequeueReusableCellWithIdentifier(MyRepaiReportCell::identifier));
    // A row that is not an object becomes an empty object, so its cell shows empty text instead of
    // failing.
    const QJsonObject row = objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject());
    const std::optional<int> state = codeOf(row.value(QLatin1String("ServiceState")));
    cell->titleLabel()->setText(textOf(row.value(QLatin1String("ServiceContent"))));
    cell->timeLabel()->setText(textOf(row.value(QLatin1String("UserSubmitTime"))));
    cell->statusLabel()->setText(QStringLiteral("状态：%1").arg(ServiceCodes::stateName(state)));
    // A missing state is passed as 0, which colours it gray.
    Palette::setTextColor(cell->statusLabel(), stateColour(state.value_or(0)));
    cell->noLabel()->setText(
        QStringLiteral("单号：%1").arg(ServiceCodes::numberText(row.value(QLatin1String("ServiceID")))));
    return cell;
}

void MyRepairReportViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // Nothing opens when there is no navigation controller or the row index is past the current
    // data.
    if (!nav || indexPath.row >= m_dataArray.size())
        return;
    auto* detail = new MyRepairReportDetailViewController;
    // The detail screen decides its rating button from this row's Satisfied and ServiceState
    // values.
    detail->setReportInfo(objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject()));
    nav->push(detail, true);
}

void MyRepairReportViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    // The tapped advertisement is handed on with this screen's navigation controller.
    RepairListBanner::open(navigationController(), advertisement);
}
