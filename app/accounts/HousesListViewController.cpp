/*
 * Lets the user pick one of the session's houses from a plain table that always fills the view.
 * The rows read ModelsManager's list directly. Choosing a house makes its house and estate ids the
 * user's current ones and saves the user record. During a sign-in, that is with a
 * LoginViewController anywhere on the stack, it then posts "goToMainVC"; otherwise it shows
 * "房产已切换" and pops the picker.
 */
#include "app/accounts/HousesListViewController.h"

#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/PickerList.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QResizeEvent>

namespace {
Q_LOGGING_CATEGORY(lcHouses, "kestrune.app")
const QString kCellId = QStringLiteral("cell");
} // namespace

HousesListViewController::HousesListViewController(QWidget* parent) : SuperViewController(parent) {}

void HousesListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("选择房产"));

    // The table starts with the view's current rect, and resizeEvent keeps it matched afterwards.
    auto* table = new TableView(rect(), TableView::Style::Plain, this);
    PickerList::setUp(table, this, this, kCellId);
    table->show();
    m_tableView = table;
}

void HousesListViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    // The list always fills the view.
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

QString HousesListViewController::rowTextForHouse(const HouseInfo& house)
{
    // The row text is one space followed by the house's shown address.
    return QLatin1Char(' ') + house.shownAddress();
}

int HousesListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(ModelsManager::sharedInstance()->housesArray().size());
}

TableViewCell* HousesListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                               const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    // Transparent cell and content view with no selection highlight, so the screen's own
    // background shows through the rows.
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setAutoFillBackground(false);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    QLabel* label = cell->textLabel();
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    const QList<HouseInfo>& houses = ModelsManager::sharedInstance()->housesArray();
    label->setText(indexPath.row < houses.size() ? rowTextForHouse(houses.at(indexPath.row)) : QString());
    return cell;
}

void HousesListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    ModelsManager* models = ModelsManager::sharedInstance();
    const QList<HouseInfo>& houses = models->housesArray();
    if (indexPath.row < 0 || indexPath.row >= houses.size())
        return;
    // A copy, so the ids written below do not depend on the session's list staying unchanged.
    const HouseInfo house = houses.at(indexPath.row);
    UserInfo& user = models->userInfo();
    user.currentHouseId = house.houseId;
    user.currentCourtId = house.courtId;
    // Saved before leaving, so that a restart resumes with this house.
    if (!SQLiteManager::sharedInstance()->saveUser(user))
        qCWarning(lcHouses) << "the chosen house could not be saved";

    NavigationController* nav = navigationController();
    // A login screen anywhere on the stack means a sign-in is under way: the launch root takes it from here.
    if (nav && nav->firstOfClass<LoginViewController>()) {
        LoginViewController::tellIfSessionNotKept(SQLiteManager::kTableUser, user.session);
        NotificationCenter::defaultCenter().post(QStringLiteral("goToMainVC"));
        return;
    }
    // Outside a sign-in the switch is confirmed, and the picker pops itself if it is on a stack.
    ProgressHud::showSuccess(QStringLiteral("房产已切换"));
    if (nav)
        nav->pop(true);
}
