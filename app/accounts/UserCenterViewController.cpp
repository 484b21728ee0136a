/*
 * Builds the resident's personal centre as a table. viewDidLoad creates the table, a header with a
 * ring image, a round photo and the name, the row list in m_dataArray, and a footer holding the
 * sign-out button. The data-source and delegate methods read m_dataArray. A selection maps the
 * row's tag to a screen pushed on the navigation stack, to a notification, or to nothing. The
 * photo is reloaded on every appearance, and an "updatePushShow" notification reloads the table.
 */
#include "app/accounts/UserCenterViewController.h"

#include "Common/session/ModelsManager.h"
#include "app/accounts/AboutViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/ModifyPasswordViewController.h"
#include "app/accounts/PickerList.h"
#include "app/accounts/SignOut.h"
#include "app/home/TileScreens.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/RoundImageLabel.h"
#include "platform/TableViewCell.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {
const QString kCellId = QStringLiteral("cell");
constexpr int kHeadHeight = 160;
constexpr int kPhotoSize = 80;

QJsonObject row(const QString& title, int tag)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("tag"), QString::number(tag)}};
}

// The tag is stored as a string; text that is not a number gives 0, which matches no RowTag, so
// such a row opens nothing.
int tagOf(const QJsonObject& entry)
{
    return entry.value(QLatin1String("tag")).toString().toInt();
}

QUrl photoUrl()
{
    // The URL is rebuilt from the current user record on each call, so a photo path changed
    // elsewhere is picked up.
    return QUrl(ModelsManager::sharedInstance()->userInfo().photoPath());
}
} // namespace

UserCenterViewController::UserCenterViewController(QWidget* parent) : SuperViewController(parent) {}

void UserCenterViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("个人中心"));

    // The table fills the screen's current rect, and resizeEvent keeps it in step later.
    auto* table = new TableView(rect(), TableView::Style::Plain, this);
    PickerList::setUp(table, this, this, kCellId);
    table->show();
    m_tableView = table;

    // updateHeadView needs m_tableView to be set, so the header is built only after the table
    // exists.
    updateHeadView();

    // The tags do not follow row order (切换房产 is 6, 个人信息 is 3), so selection goes by tag, not by
    // row index.
    m_dataArray =
        QJsonArray{row(QStringLiteral("切换房产"), SwitchHouse), row(QStringLiteral("个人信息"), Profile),
                   row(QStringLiteral("密码修改"), ChangePassword)};
    const std::optional<HouseInfo> house = ModelsManager::sharedInstance()->userInfo().currentHouse();
    // With no current house, or with canEditHouseOwner 0, there is no co-owners row.
    if (house && house->canEditHouseOwner != 0)
        m_dataArray.append(row(QStringLiteral("房主列表"), HouseOwners));
    m_dataArray.append(row(QStringLiteral("软件介绍"), Guide));
    m_dataArray.append(row(QStringLiteral("关于Kestrune"), About));
    table->reloadData();

    auto* footer = new QWidget;
    // The footer is 50 high and the button 44 high, 3 from the top, with 10 left clear on each
    // side; resizeEvent redoes the width.
    footer->resize(table->width(), 50);
    m_logoutBtn = new QPushButton(QStringLiteral("退出"), footer);
    m_logoutBtn->setGeometry(10, 3, table->width() - 20, 44);
    m_logoutBtn->setCursor(Qt::PointingHandCursor);
    m_logoutBtn->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @orangeLogout; color: white; border: none; border-radius: 4px;"
        " font-size: 17px; font-weight: bold; }"
        "QPushButton:pressed { background: @orangeLogoutPressed; }")));
    connect(m_logoutBtn, &QPushButton::clicked, this, &UserCenterViewController::logout);
    table->setTableFooterView(footer);

    // Only the table is reloaded; m_dataArray is not rebuilt.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("updatePushShow"),
                                                    [this](const Notification&) { reloadData(); });
}

void UserCenterViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
    if (m_logoutBtn && m_tableView)
        m_logoutBtn->setGeometry(10, 3, m_tableView->width() - 20, 44);
}

void UserCenterViewController::updateHeadView()
{
    // The header widgets are created only once, when a table exists; later calls only refresh the
    // photo and the name.
    if (!m_headView && m_tableView) {
        auto* head = new QWidget;
        head->resize(width(), kHeadHeight);
        head->setAutoFillBackground(true);
        QPalette pal = head->palette();
        pal.setColor(QPalette::Window, QColor(81, 197, 172));
        head->setPalette(pal);

        const QPixmap ring = imageNamed(QStringLiteral("photoBg"));
        const QSize ringSize = ring.deviceIndependentSize().toSize();
        auto* ringView = new Label(head);
        ringView->setPixmap(ring);
        ringView->resize(ringSize);
        // The ring is centred horizontally and sits 15 above the header's middle: in the 160-high
        // header, a 100-high ring has its top at 80 - 15 - 50 = 15.
        ringView->move(head->width() / 2 - ringSize.width() / 2,
                       kHeadHeight / 2 - 15 - ringSize.height() / 2);

        m_photoView = new RoundImageLabel(ringView);
        // The 80×80 photo is centred inside the ring; in a 100-wide ring the offset is (100 - 80)
        // / 2 = 10.
        m_photoView->setGeometry((ringSize.width() - kPhotoSize) / 2, (ringSize.height() - kPhotoSize) / 2,
                                 kPhotoSize, kPhotoSize);
        m_photoView->setAlignment(Qt::AlignCenter);

        m_nameLabel = new Label(head);
        // The name line is 20 high, with its top 30 above the header's bottom, at 130 of 160.
        m_nameLabel->setGeometry(0, kHeadHeight - 30, head->width(), 20);
        m_nameLabel->setAlignment(Qt::AlignCenter);
        QFont font = m_nameLabel->font();
        font.setPixelSize(16);
        font.setBold(true);
        m_nameLabel->setFont(font);
        Palette::setTextColor(m_nameLabel, Qt::white);

        m_tableView->setTableHeaderView(head);
        m_headView = head;
    }
    // Without a header there is nothing to refresh.
    if (!m_photoView)
        return;
    // The placeholder here is "photoBg", while viewDidAppear uses "defaultIcon" for the same view.
    ImageLoader::shared().setImage(m_photoView, photoUrl(), QStringLiteral("photoBg"));
    m_nameLabel->setText(ModelsManager::sharedInstance()->userInfo().name);
}

void UserCenterViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Every appearance: a photo changed in the profile shows at once.
    if (m_photoView)
        ImageLoader::shared().setImage(m_photoView, photoUrl(), QStringLiteral("defaultIcon"));
}

void UserCenterViewController::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

int UserCenterViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_dataArray.size());
}

TableViewCell* UserCenterViewController::cellForRowAtIndexPath(TableView* tableView,
                                                               const IndexPath& indexPath)
{
    // The cell comes from the factory registered under kCellId in PickerList::setUp; its style is
    // set again each time a cell is reused.
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setAutoFillBackground(false);
    QLabel* label = cell->textLabel();
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    Palette::setTextColor(label, Qt::black);
    const QJsonObject entry = m_dataArray.at(indexPath.row).toObject();
    label->setText(entry.value(QLatin1String("title")).toString());
    return cell;
}

void UserCenterViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside m_dataArray is ignored before its tag is read.
    if (indexPath.row < 0 || indexPath.row >= m_dataArray.size())
        return;
    switch (tagOf(m_dataArray.at(indexPath.row).toObject())) {
    case SwitchHouse:
        pushScreen(new HousesListViewController);
        return;
    case Profile:
        // When no screen is registered under the name, pushScreen has nothing to push and the row
        // opens nothing.
        pushScreen(TileScreens::make(QStringLiteral("UserInfoViewController")));
        return;
    case ChangePassword:
        pushScreen(new ModifyPasswordViewController);
        return;
    case HouseOwners:
        pushScreen(TileScreens::make(QStringLiteral("HouseOwnerListViewController")));
        return;
    case Guide:
        // The guide is shown by whichever code observes "showWelView"; nothing is pushed here.
        NotificationCenter::defaultCenter().post(QStringLiteral("showWelView"));
        return;
    case About:
        pushScreen(new AboutViewController);
        return;
    default:
        return;
    }
}

void UserCenterViewController::pushScreen(Screen* screen)
{
    // Without a navigation controller, the new screen is deleted later rather than left without a
    // parent.
    if (!screen)
        return;
    if (NavigationController* nav = navigationController())
        nav->push(screen, true);
    else
        screen->deleteLater();
}

void UserCenterViewController::logout()
{
    // SignOut::confirm runs the callback only while this screen still exists, and it signs out the
    // resident account.
    SignOut::confirm(this, [] { SignOut::run(SignOut::Account::Resident); });
}
