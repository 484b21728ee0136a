/*
 * Shows the co-owners of the resident's current house in a table of photo-and-name rows. The list
 * is fetched by the current house id every time the screen appears, on a pull of the refresh
 * control and on the unknown-outcome notification. Each reply passes through the ListLoading
 * helpers, which handle the overlay, the pull's end and the empty text around the rows this class
 * keeps. "添加" pushes an empty AddHouseOwnerViewController, and a tapped row pushes one filled with
 * that row's object.
 */
#include "app/resident/HouseOwnerListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "app/resident/AddHouseOwnerViewController.h"
#include "platform/ImageLoader.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"
#include "platform/RoundImageLabel.h"
#include "platform/TableViewCell.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The single identifier for both the cell factory and the dequeue in cellForRowAtIndexPath.
const QString kCellId = QStringLiteral("ownerCell");
// The row is 10 px taller than the photo, so the photo sits 5 px from the top and bottom: (60 -
// 50) / 2 = 5.
constexpr int kRowHeight = 60;
constexpr int kPhotoSize = 50;
constexpr int kNameIndent = 12;

// A co-owner row: the round photo at the left, the name after it.
class OwnerCell : public TableViewCell
{
public:
    OwnerCell() : TableViewCell(Style::Default, kCellId)
    {
        photo = new RoundImageLabel(contentView());
        photo->setObjectName(QStringLiteral("ownerPhoto"));
        // Its size before its first layout: the photo is decoded at the size it is shown.
        photo->resize(kPhotoSize, kPhotoSize);
        QFont font = textLabel()->font();
        font.setPixelSize(15);
        textLabel()->setFont(font);
        setAccessory(Accessory::DisclosureIndicator);
        setSelectionStyle(SelectionStyle::Gray);
    }
    QLabel* photo = nullptr;

protected:
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // The photo sits 8 px from the left and is centred vertically, so it stays in the middle
        // if the row height changes. It is raised so the base layout's labels do not cover it.
        photo->setGeometry(8, (height() - kPhotoSize) / 2, kPhotoSize, kPhotoSize);
        photo->raise();
        // The name starts to the right of the photo, where a run of spaces before it would have put it (the
        // name is not copied for that).
        QLabel* name = textLabel();
        // The shift is the width of twelve spaces in the label's own font, so it follows the font
        // size rather than a fixed pixel count.
        const int shift = name->fontMetrics().horizontalAdvance(QString(kNameIndent, QLatin1Char(' ')));
        name->setGeometry(name->geometry().adjusted(shift, 0, 0, 0));
    }
};
} // namespace

HouseOwnerListViewController::HouseOwnerListViewController(QWidget* parent) : SuperViewController(parent) {}

void HouseOwnerListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("房主列表"));

    m_addButton = makeTextBarButton(QStringLiteral("添加"), 70);
    connect(m_addButton, &QPushButton::clicked, this, &HouseOwnerListViewController::addAction);
    navigationItem()->setRightBarButton(m_addButton);

    // The table starts at the view's rect, and resizeEvent keeps it filling the view afterwards.
    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setRowHeight(kRowHeight);
    setEmptyFooterView(table);
    // When no cell is free, a dequeue under kCellId builds an OwnerCell here. The static_cast in
    // cellForRowAtIndexPath depends on this.
    table->registerCellFactory(kCellId, [] { return new OwnerCell; });
    table->setDataSource(this);
    table->setDelegate(this);
    setTableView(table);
    table->show();

    m_refreshControl = new RefreshControl(table);
    // A pull on the table runs the same fetch as appearing on screen.
    connect(m_refreshControl, &RefreshControl::valueChanged, this,
            &HouseOwnerListViewController::requestData);
    // A co-owner added, changed or removed whose outcome is unknown shows once the list is asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { requestData(); });
}

void HouseOwnerListViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Every return from the form fetches the list again; the overlay only while there is nothing to show.
    ListLoading::showOverlayIfEmpty(m_personArray.isEmpty());
    requestData();
}

void HouseOwnerListViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (tableView())
        tableView()->setGeometry(rect());
}

void HouseOwnerListViewController::requestData()
{
    // The house id is read at request time, so a change of current house shows on the next fetch.
    // The reply goes to requestDataBack through ListLoading::replyTo.
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchHouseOwnerWithHouseId(
        ModelsManager::sharedInstance()->userInfo().currentHouseId,
        ListLoading::replyTo(this, &HouseOwnerListViewController::requestDataBack));
    ListLoading::endPullWithoutReply(request, m_refreshControl);
}

void HouseOwnerListViewController::requestDataBack(const QJsonObject& reply)
{
    // When beginReply turns the reply down, the method returns early and the rows already shown
    // stay as they are.
    if (!ListLoading::beginReply(reply, m_refreshControl, navigationController()))
        return;
    // Only a reply whose "Data" is an array replaces the rows. Any other reply keeps the previous
    // list.
    if (const std::optional<QJsonArray> rows = arrayOf(reply.value(QStringLiteral("Data"))))
        m_personArray = *rows;
    // The empty text shows only when the list, after this reply, has no rows.
    ListLoading::finishReply(this, m_personArray.isEmpty(), QStringLiteral("暂无其它房主信息"));
}

void HouseOwnerListViewController::addAction()
{
    // A form with no info set is used to add a new co-owner.
    if (NavigationController* nav = navigationController())
        nav->push(new AddHouseOwnerViewController, true);
}

int HouseOwnerListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_personArray.size());
}

TableViewCell* HouseOwnerListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                   const IndexPath& indexPath)
{
    auto* cell = static_cast<OwnerCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId));
    // A row that is not an object becomes an empty object, which gives a blank name and an empty
    // picture path.
    const QJsonObject row = objectOf(m_personArray.at(indexPath.row)).value_or(QJsonObject());
    cell->textLabel()->setText(textOf(row.value(QStringLiteral("OwnerName"))));
    const QString picture = textOf(row.value(QStringLiteral("OwnerPic")));
    // A non-empty "OwnerPic" is made into a full address. An empty one gives an empty URL, so the
    // "defaultIcon" image is shown instead.
    const QString address = picture.isEmpty() ? QString() : FunctionManager::fullPathWithUrl(picture);
    ImageLoader::shared().setImage(cell->photo, QUrl(address), QStringLiteral("defaultIcon"));
    return cell;
}

void HouseOwnerListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row is checked against the current list, because a reply may have replaced the list
    // since the table last drew.
    if (indexPath.row < 0 || indexPath.row >= m_personArray.size())
        return;
    auto* form = new AddHouseOwnerViewController;
    // The form gets the row's object as it came from the server, or an empty object if the row is
    // not an object.
    form->setInfoDic(objectOf(m_personArray.at(indexPath.row)).value_or(QJsonObject()));
    if (NavigationController* nav = navigationController())
        nav->push(form, true);
    else
        form->deleteLater();
}
