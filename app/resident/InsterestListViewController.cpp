/*
 * Lists the interest fields the server offers and marks the ones in the selection. The list saved
 * in the user defaults from the last good reply is shown at once, and a fresh fetch replaces it
 * and the saved copy. A tap on a row adds that entry to the selection or removes every entry with
 * the same "SpecialtyID", then redraws. "确定" passes the selection to the callback, if one is set,
 * and pops the screen.
 */
#include "app/resident/InsterestListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Entries are compared by their "SpecialtyID" alone. A non-object entry is read as an empty
// object.
qint64 idOf(const QJsonValue& entry)
{
    return intOf(objectOf(entry).value_or(QJsonObject()).value(QStringLiteral("SpecialtyID")));
}

// A row of the list: the field's name and, at the right, its mark.
class InterestCell : public TableViewCell
{
public:
    // Each row has its own identifier (its row number), so a cell is only ever reused for the same
    // row.
    explicit InterestCell(const QString& identifier) : TableViewCell(Style::Default, identifier)
    {
        setBackgroundColor(Qt::transparent);
        setSelectionStyle(SelectionStyle::None);
        QFont font = textLabel()->font();
        font.setPixelSize(15);
        textLabel()->setFont(font);
        mark = new QPushButton(contentView());
        mark->setFlat(true);
        mark->setCheckable(true);
        // Taps pass through the mark to the row, so didSelectRowAtIndexPath does the toggling. The
        // mark itself only shows the state.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setFocusPolicy(Qt::NoFocus);
        mark->setObjectName(QStringLiteral("interestMark"));
        QIcon icon;
        // The unchecked (Off) and checked (On) images, so setChecked alone switches which image is
        // shown.
        icon.addPixmap(imageNamed(QStringLiteral("q_a")), QIcon::Normal, QIcon::Off);
        icon.addPixmap(imageNamed(QStringLiteral("q_b")), QIcon::Normal, QIcon::On);
        mark->setIcon(icon);
        mark->setIconSize(QSize(22, 22));
    }
    QPushButton* mark = nullptr;

protected:
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // A 44 px square, 10 px in from the right edge (width - 54), centred vertically.
        if (mark)
            mark->setGeometry(width() - 54, (height() - 44) / 2, 44, 44);
    }
};
} // namespace

InsterestListViewController::InsterestListViewController(QWidget* parent) : SuperViewController(parent) {}

void InsterestListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("关心领域"));
    // A first visit finds no saved list and starts empty.
    m_dataArray = QJsonArray::fromVariantList(UserDefaults::standard().objectForKey(kCacheKey).toList());

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setRowHeight(48);
    // The rows' check marks, named once for all rows.
    table->setStyleSheet(Palette::flatButton(QColor(), 0, QStringLiteral("QPushButton#interestMark")));
    setEmptyFooterView(table);
    table->setDataSource(this);
    table->setDelegate(this);
    setTableView(table);
    table->show();

    // The progress overlay shows only when there is no saved list to show meanwhile.
    if (m_dataArray.isEmpty())
        ProgressHud::show(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->requestInsterestListWithCallbackBlock(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestBack(reply);
        });

    m_rightButton = makeTextBarButton(QStringLiteral("确定"), 50);
    connect(m_rightButton, &QPushButton::clicked, this, &InsterestListViewController::rightBtnCallback);
    navigationItem()->setRightBarButton(m_rightButton);
}

void InsterestListViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (tableView())
        tableView()->setGeometry(rect());
}

void InsterestListViewController::requestBack(const QJsonObject& reply)
{
    if (FunctionManager::checkReply(reply, navigationController())) {
        // A reply whose "Data" is not an array empties the list. That empty list is also what gets
        // saved.
        m_dataArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
        UserDefaults::standard().setObject(kCacheKey, m_dataArray.toVariantList());
        UserDefaults::standard().synchronize();
        tableView()->reloadData();
    }
    // The overlay closes whatever the reply, an error message with it.
    ProgressHud::dismiss();
}

bool InsterestListViewController::isSelect(qint64 specialtyId) const
{
    // A linear scan, run once for each drawn row and once for each tap.
    for (const QJsonValue& entry : m_selectArray)
        if (idOf(entry) == specialtyId)
            return true;
    return false;
}

int InsterestListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_dataArray.size());
}

TableViewCell* InsterestListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                  const IndexPath& indexPath)
{
    // The row number is the reuse identifier, matching the identifier each InterestCell was made
    // with.
    const QString identifier = QString::number(indexPath.row);
    auto* cell = static_cast<InterestCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new InterestCell(identifier);
    const QJsonValue entry = m_dataArray.at(indexPath.row);
    cell->textLabel()->setText(
        textOf(objectOf(entry).value_or(QJsonObject()).value(QStringLiteral("SpecialtyName"))));
    // The mark is set on every draw, since a reused cell keeps the state from its last draw.
    cell->mark->setChecked(isSelect(idOf(entry)));
    return cell;
}

void InsterestListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= m_dataArray.size())
        return;
    const QJsonValue entry = m_dataArray.at(indexPath.row);
    const qint64 id = idOf(entry);
    if (!isSelect(id)) {
        // The whole entry is kept, so the callback receives the server's object for each chosen
        // field.
        m_selectArray.append(entry);
    } else {
        // Entries the profile passed in are matched by id, whatever else they hold.
        for (qsizetype i = m_selectArray.size() - 1; i >= 0; --i)
            if (idOf(m_selectArray.at(i)) == id)
                m_selectArray.removeAt(i);
    }
    // Every row is redrawn, not just the tapped one, so its mark follows the new selection.
    tableView->reloadData();
}

void InsterestListViewController::rightBtnCallback()
{
    // Without a callback the choices of this visit are dropped when the screen pops.
    if (m_callBackBlock)
        m_callBackBlock(m_selectArray);
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
