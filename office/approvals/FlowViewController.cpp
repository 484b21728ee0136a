/*
 * Shows the approval flows the server offers and hands the tapped one back to the opener.
 * viewDidLoad builds the table, shows a progress hud and starts requestData. requestDataBack fills
 * m_flowArray, and the row count, cells, heights and selection all read from that array. Row
 * heights come from m_measurer (measureText unless replaced), while each cell sizes its own
 * labels. A tap passes the flow object to m_callBack and then pops the screen.
 */
#include "office/approvals/FlowViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>

#include <cmath>

namespace {
// The same identifier is used to register the cell factory and to dequeue cells, so the two must
// stay equal.
const QString kCellId = QStringLiteral("NoticesCell");

// The labels only get their fonts and colours here; cellForRowAtIndexPath sets their frames and
// text on every use.
class FlowCell : public TableViewCell
{
public:
    FlowCell() : TableViewCell(Style::Default, kCellId)
    {
        setSelectionStyle(SelectionStyle::Gray);
        setAccessory(Accessory::DisclosureIndicator);
        nameLabel = new Label(contentView());
        QFont nameFont = nameLabel->font();
        nameFont.setPixelSize(16);
        nameLabel->setFont(nameFont);
        Palette::setTextColor(nameLabel, Qt::black);
        descLabel = new Label(contentView());
        // The description label must use descriptionFont so that the measured row height matches
        // the drawn text.
        descLabel->setFont(FlowViewController::descriptionFont());
        Palette::setTextColor(descLabel, Palette::kTextSoft);
        descLabel->setWordWrap(true);
        descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QLabel* nameLabel;
    QLabel* descLabel;
};
} // namespace

FlowViewController::FlowViewController(QWidget* parent) : SuperViewController(parent) {}

// Shared by the cell and by heightForRowAtIndexPath, so a change here moves both the drawing and
// the measurement.
QFont FlowViewController::descriptionFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

// Empty text measures 0. The width is clamped to at least 1 so that a zero or negative viewport
// width still measures. The 9999 box height leaves the wrap free.
qreal FlowViewController::measureText(const QString& text, const QFont& font, int width)
{
    if (text.isEmpty())
        return 0;
    // Only what can show of a long text is measured.
    const QRectF bounds = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, qMax(1, width), 9999), Qt::TextWordWrap | Qt::AlignLeft,
        visiblePart(text, QFontMetrics(font), QSize(qMax(1, width), 9999), true));
    // The height is rounded up so the row is never a fraction short: 35.2 becomes 36.
    return std::ceil(bounds.height());
}

void FlowViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("选择审批类型"));

    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    setEmptyFooterView(table);
    table->registerCellFactory(kCellId, [] { return new FlowCell; });
    table->setDataSource(this);
    table->setDelegate(this);

    // The hud is dismissed in requestDataBack only after the reply passes checkReply.
    ProgressHud::show(QStringLiteral("请稍候..."));
    requestData();
}

void FlowViewController::requestData()
{
    NetDataManager::sharedInstance()->fetchFlowListWithCallBack(
        ListLoading::replyTo(this, &FlowViewController::requestDataBack));
}

void FlowViewController::requestDataBack(const QJsonObject& reply)
{
    // A failed reply returns before m_flowArray is touched, so the rows shown before stay.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::dismiss();
    // A missing or non-array "Data" becomes an empty array, which the next line reports as
    // "暂无审批类型".
    m_flowArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    ListLoading::finishReply(this, m_flowArray.isEmpty(), QStringLiteral("暂无审批类型"));
}

int FlowViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_flowArray.size());
}

TableViewCell* FlowViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = static_cast<FlowCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId));
    const QJsonObject flow = objectOf(m_flowArray.at(indexPath.row)).value_or(QJsonObject());
    // The text width is the viewport width less kTextInset (38): a 375 wide viewport gives 337.
    const int textWidth = tableView->viewport()->width() - kTextInset;
    cell->nameLabel->setGeometry(8, 0, textWidth, 30);
    cell->nameLabel->setText(textOf(flow.value(QStringLiteral("FLOWName"))));
    cell->descLabel->setGeometry(8, 30, textWidth, 20);
    cell->descLabel->setText(textOf(flow.value(QStringLiteral("FLOWDes"))));
    // The name sits in the 0–30 band; the description starts at 30 and is resized to fit its text.
    setHeight(cell->descLabel, float(FunctionManager::getFitSizeWithLabel(cell->descLabel).height()));
    return cell;
}

qreal FlowViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const QJsonObject flow = objectOf(m_flowArray.at(indexPath.row)).value_or(QJsonObject());
    const qreal text = m_measurer(textOf(flow.value(QStringLiteral("FLOWDes"))), descriptionFont(),
                                  tableView->viewport()->width() - kTextInset);
    // The measured text is capped at 9999, then 30 for the name band and 5 of padding are added:
    // text measuring 32 gives a 67 high row.
    return qMin<qreal>(text, 9999) + 30 + 5;
}

void FlowViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside the array neither calls back nor pops.
    if (indexPath.row < 0 || indexPath.row >= m_flowArray.size())
        return;
    const QJsonObject flow = objectOf(m_flowArray.at(indexPath.row)).value_or(QJsonObject());
    // Without a callback the screen still pops, so the choice is simply lost.
    if (m_callBack)
        m_callBack(flow);
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
