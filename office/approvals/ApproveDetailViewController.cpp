/*
 * Shows one approval by its id: the detail fills a head view that becomes the list's header,
 * section 0 lists the flow's nodes with agree and refuse buttons, and section 1 lists the replies
 * under a "留言" bar. The detail and the replies are asked for separately, and each reply replaces
 * only its own part before the list reloads. A reply typed in the bottom bar goes to the server
 * and then the replies are asked for again. A decision from a node's button goes to the server and
 * then the detail is asked for again. The bottom bar follows the keyboard only while the screen is
 * showing.
 */
#include "office/approvals/ApproveDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/InputView.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "office/approvals/ApprovalCodes.h"
#include "office/approvals/ApproveDetailCell.h"
#include "office/approvals/ApproveDetailHeadView.h"
#include "platform/ImageLoader.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/RoundImageLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QUrl>

#include <cmath>

namespace {
// The key of the server's message text, shown after a reply is sent or a decision is made.
const QString kResult = QStringLiteral("Result");
// The message label starts at x 80 and ends 10 before the right edge, so it is the list width less
// 80 + 10 = 90; heightForMessage measures text at this width.
constexpr int kMessageTextInset = 90;

// Makes a child Label with the given pixel size and text colour.
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& colour)
{
    auto* label = new Label(parent);
    label->setFont(Palette::font(pixelSize));
    Palette::setTextColor(label, colour);
    return label;
}

// A message row: photo, writer, time and text, made once per row number.
class ApproveMessageCell : public TableViewCell
{
public:
    // Builds the fixed parts once: a round 60 by 60 photo at (10, 10) with a fill colour shown
    // behind it.
    explicit ApproveMessageCell(const QString& identifier) : TableViewCell(Style::Default, identifier)
    {
        setSelectionStyle(SelectionStyle::None);
        auto* round = new RoundImageLabel(contentView());
        round->setFillColor(Palette::kPhotoFill);
        photo = round;
        photo->setGeometry(10, 10, 60, 60);
        nameLabel = makeLabel(contentView(), 16, Palette::kOrangeDeep);
        timeLabel = makeLabel(contentView(), 12, Palette::kTextFaint);
        timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        messageLabel = makeLabel(contentView(), 15, Qt::black);
        messageLabel->setWordWrap(true);
        messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // Geometry is set again on every fill because the list width can differ between fills. For a
    // list 375 wide, the time and message labels are 375 - 10 - 80 = 285 wide. The name sits at
    // the left and the time is right-aligned over the same 26-pixel line.
    void fill(const QJsonObject& message, int listWidth)
    {
        const int left = 80;
        nameLabel->setGeometry(left, 11, 150, 26);
        timeLabel->setGeometry(left, 11, listWidth - 10 - left, 26);
        messageLabel->setGeometry(left, 42, listWidth - 10 - left, 20);
        // The picture path from the message is made into a full address, and the "defaultIcon"
        // image is given for when it is missing.
        const QString address =
            FunctionManager::fullPathWithUrl(textOf(message.value(QStringLiteral("UserPic"))));
        ImageLoader::shared().setImage(photo, QUrl(address), QStringLiteral("defaultIcon"));
        nameLabel->setText(textOf(message.value(QStringLiteral("MesUserName"))));
        timeLabel->setText(textOf(message.value(QStringLiteral("MesTime"))));
        messageLabel->setText(textOf(message.value(QStringLiteral("AuditMes"))));
        // The message label grows to its fitted height; heightForMessage measures the text the
        // same way, so the row leaves room for it.
        setHeight(messageLabel, float(FunctionManager::getFitSizeWithLabel(messageLabel).height()));
    }

    QLabel* photo;
    QLabel* nameLabel;
    QLabel* timeLabel;
    QLabel* messageLabel;
};
} // namespace

ApproveDetailViewController::ApproveDetailViewController(QWidget* parent) : SuperViewController(parent) {}

void ApproveDetailViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("审批详情"));

    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    // The step's agree and refuse buttons, named once for all rows.
    table->setStyleSheet(Palette::filledButton(Palette::kAgree, 4, Palette::kSizeBody, QColor(),
                                               QStringLiteral("QPushButton#agreeButton")) +
                         Palette::filledButton(Palette::kRefuse, 4, Palette::kSizeBody, QColor(),
                                               QStringLiteral("QPushButton#refuseButton")));
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    // The bottom inset equals the input bar's height, so the last rows can scroll up from under
    // the bar that covers the list's bottom.
    table->setContentInset(QMargins(0, 5, 0, InputView::preferredHeight));
    setEmptyFooterView(table);
    // Section 0 dequeues by this identifier and uses the cell directly, so the factory is
    // registered before the table is given its data source.
    table->registerCellFactory(ApproveDetailCell::kIdentifier, [] { return new ApproveDetailCell; });
    table->setDataSource(this);
    table->setDelegate(this);

    // The head has no parent and stays hidden until showDetail makes it the list's header.
    m_headView = new ApproveDetailHeadView;
    m_headView->resize(::width(this), m_headView->height());
    // The head needs the navigation controller to open its photo viewer, and it is given it again
    // on each appearance.
    m_headView->setNavC(navigationController());
    m_headView->hide();

    // requestDataBack dismisses this after a successful reply.
    ProgressHud::show(QStringLiteral("请稍候..."));
    requestData();

    m_inputView = new InputView(this);
    // The bar starts flush with the bottom of the screen; the keyboard handlers move it from here.
    m_inputView->setGeometry(0, ::height(this) - InputView::preferredHeight, ::width(this),
                             InputView::preferredHeight);
    // The QPointer drops a send that arrives after the screen is gone.
    m_inputView->setSendBlock([self = QPointer(this)](const QString& text) {
        if (self)
            self->sendWithText(text);
    });
    m_inputView->show();
    // Raised so it stays above the list it overlaps.
    m_inputView->raise();

    requestReplys();
    // A decision or a reply whose outcome is unknown shows once both are asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) {
                                                        requestData();
                                                        requestReplys();
                                                    });
}

// Removing the observers before adding them keeps repeated appearances from registering twice;
// viewWillDisappear removes them so a hidden screen never moves its bar.
void ApproveDetailViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Keyboard::WillShow);
    center.removeObserver(this, Keyboard::WillHide);
    center.addObserver(this, Keyboard::WillShow, [this](const Notification& n) {
        keyboardWillShow(n.userInfo.value(Keyboard::FrameEndKey).toRect());
    });
    center.addObserver(this, Keyboard::WillHide, [this](const Notification&) { keyboardWillHide(); });
    if (m_headView)
        m_headView->setNavC(navigationController());
}

void ApproveDetailViewController::viewWillDisappear(bool animated)
{
    NotificationCenter::defaultCenter().removeObserver(this, Keyboard::WillShow);
    NotificationCenter::defaultCenter().removeObserver(this, Keyboard::WillHide);
    SuperViewController::viewWillDisappear(animated);
}

// Animates the bar over 250 ms so its bottom edge ends at bottomY. The animation belongs to the
// bar and deletes itself when it stops. For a 600-high screen, a 260-high keyboard and a 50-high
// bar, bottomY is 340 and the bar ends at y 290.
void ApproveDetailViewController::moveInputBottomTo(int bottomY)
{
    if (!m_inputView)
        return;
    auto* animation = new QPropertyAnimation(m_inputView, "pos", m_inputView);
    animation->setDuration(250);
    animation->setEndValue(QPoint(m_inputView->x(), bottomY - m_inputView->height()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ApproveDetailViewController::keyboardWillShow(const QRect& keyboardFrame)
{
    moveInputBottomTo(::height(this) - keyboardFrame.height());
}

// Brings the bar's bottom back to the screen's bottom edge.
void ApproveDetailViewController::keyboardWillHide()
{
    if (m_inputView && m_inputView->y() != ::height(this))
        moveInputBottomTo(::height(this));
}

// Leaves the check to FunctionManager::checkReply, handing it the navigation controller.
bool ApproveDetailViewController::handleFailure(const QJsonObject& reply)
{
    return FunctionManager::checkReply(reply, navigationController());
}

void ApproveDetailViewController::requestData()
{
    NetDataManager::sharedInstance()->fetchApproveDetailWithId(
        m_approveId, [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestDataBack(reply);
        });
}

// On success the busy indicator goes, and a Data value that is not an object shows as an empty
// detail.
void ApproveDetailViewController::requestDataBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    ProgressHud::dismiss();
    showDetail(objectOf(reply.value(QStringLiteral("Data"))).value_or(QJsonObject()));
}

void ApproveDetailViewController::showDetail(const QJsonObject& detail)
{
    // Section 0's row count, cells and heights all read this detail, so it is stored before the
    // reload.
    m_dataInfo = detail;
    UITableViewCus* table = tableView();
    if (m_headView) {
        m_headView->updateWithInfo(m_dataInfo);
        // Shown once it is the list's: shown without a parent it would open as a window of its own, for a
        // moment, and take the keyboard from the app's window.
        table->setTableHeaderView(m_headView);
        m_headView->show();
    }
    table->reloadData();
}

void ApproveDetailViewController::requestReplys()
{
    NetDataManager::sharedInstance()->fetchReplysWithApproveId(
        m_approveId, [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->fetchReplysBack(reply);
        });
}

void ApproveDetailViewController::fetchReplysBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    // A reply with no Data array keeps the replies already shown.
    if (const auto list = arrayOf(reply.value(QStringLiteral("Data"))))
        m_replysArray = *list;
    tableView()->reloadData();
}

void ApproveDetailViewController::sendWithText(const QString& text)
{
    // The keyboard closes first, so the bar drops back even when the text is empty and nothing is
    // sent.
    Keyboard::endEditing();
    if (text.isEmpty())
        return;
    // The bar empties its field when it sends; the text goes back there unless the server took it.
    ProgressHud::show(QStringLiteral("请稍候..."));
    CallbackRequest* request = NetDataManager::sharedInstance()->addOneReplyWithApproveId(
        intOf(m_dataInfo.value(QStringLiteral("AuditID"))), text,
        [self = QPointer(this), text](const QJsonObject& reply) {
            if (self)
                self->replyBack(reply, text);
        });
    if (request) {
        // With no reply at all, the text goes back only into an empty field, so anything typed
        // since is kept.
        request->setNoReplyBlock([self = QPointer(this), text] {
            if (self && self->m_inputView && self->m_inputView->textField()->text().isEmpty())
                self->m_inputView->textField()->setText(text);
        });
    }
}

void ApproveDetailViewController::replyBack(const QJsonObject& reply, const QString& sentText)
{
    // On failure the sent text is restored under the same empty-field rule as when no reply comes.
    if (!handleFailure(reply)) {
        if (m_inputView && m_inputView->textField()->text().isEmpty())
            m_inputView->textField()->setText(sentText);
        return;
    }
    ProgressHud::showSuccess(textOf(reply.value(kResult)));
    // The new reply shows once the replies are fetched again.
    requestReplys();
}

// index is the node's row in section 0 and result is the tapped button's tag. The index is checked
// because the nodes may have changed since the cell was filled.
void ApproveDetailViewController::approveWithIndex(int index, int result)
{
    const QJsonArray nodes = arrayOf(m_dataInfo.value(QStringLiteral("FLOWNodeList"))).value_or(QJsonArray());
    if (index < 0 || index >= nodes.size())
        return;
    const QJsonObject node = objectOf(nodes.at(index)).value_or(QJsonObject());
    ProgressHud::show(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->approveWithId(
        intOf(m_dataInfo.value(QStringLiteral("AuditID"))), intOf(m_dataInfo.value(QStringLiteral("FLOWID"))),
        intOf(node.value(QStringLiteral("FLOWNodeID"))), result, QString(),
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->approveBack(reply);
        });
}

void ApproveDetailViewController::approveBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    // The detail is asked for again so the node states and their buttons show the decision.
    ProgressHud::show(textOf(reply.value(kResult)));
    requestData();
}

int ApproveDetailViewController::numberOfSectionsInTableView(TableView*)
{
    // With no replies there is no second section, so the "留言" bar is not shown.
    return m_replysArray.isEmpty() ? 1 : 2;
}

int ApproveDetailViewController::numberOfRowsInSection(TableView*, int section)
{
    // A detail with no node list gives no rows.
    if (section == 0)
        return int(arrayOf(m_dataInfo.value(QStringLiteral("FLOWNodeList"))).value_or(QJsonArray()).size());
    return int(m_replysArray.size());
}

TableViewCell* ApproveDetailViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                  const IndexPath& indexPath)
{
    if (indexPath.section == 0) {
        const QJsonArray nodes =
            arrayOf(m_dataInfo.value(QStringLiteral("FLOWNodeList"))).value_or(QJsonArray());
        auto* cell = static_cast<ApproveDetailCell*>(
            tableView->dequeueReusableCellWithIdentifier(ApproveDetailCell::kIdentifier));
        cell->setCanOperate(intOf(m_dataInfo.value(QStringLiteral("CanOperate"))));
        cell->setNowNodeId(intOf(m_dataInfo.value(QStringLiteral("NowFLOWNodeID"))));
        const int row = indexPath.row;
        // The row is captured so a tap decides on the node that this cell shows.
        cell->setCallBack([self = QPointer(this), row](QPushButton* button) {
            if (self)
                self->approveWithIndex(row, ApproveDetailCell::tagOf(button));
        });
        // The width is set before updateWithInfo so the cell lays out at the list's width.
        cell->resize(tableView->viewport()->width(), cell->height());
        cell->updateWithInfo(objectOf(nodes.at(indexPath.row)).value_or(QJsonObject()));
        return cell;
    }
    // Each row number has its own identifier, so a message cell is only reused for the same row
    // and is made on the first request.
    const QString identifier = QString::number(indexPath.row);
    auto* cell = static_cast<ApproveMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new ApproveMessageCell(identifier);
    cell->fill(objectOf(m_replysArray.at(indexPath.row)).value_or(QJsonObject()),
               tableView->viewport()->width());
    return cell;
}

qreal ApproveDetailViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    if (indexPath.section == 0) {
        const QJsonObject node = objectOf(arrayOf(m_dataInfo.value(QStringLiteral("FLOWNodeList")))
                                              .value_or(QJsonArray())
                                              .at(indexPath.row))
                                     .value_or(QJsonObject());
        // Whether this approver may decide on the node sets whether the buttons are shown, which
        // changes the row's height.
        const bool mayDecide =
            ApprovalCodes::mayDecide(intOf(m_dataInfo.value(QStringLiteral("CanOperate"))),
                                     intOf(m_dataInfo.value(QStringLiteral("NowFLOWNodeID"))), node,
                                     ModelsManager::sharedInstance()->workerInfo().workerId);
        return ApproveDetailCell::heightForNode(node, ::width(this), mayDecide);
    }
    return heightForMessage(objectOf(m_replysArray.at(indexPath.row)).value_or(QJsonObject()),
                            tableView->viewport()->width());
}

// A probe label with the message font and width gives the text height, capped at 999. The row is
// that height plus 51 for the name line and margins, rounded down, and never less than 74. Text 40
// high gives 40 + 5 + 46 = 91. Text 18 high gives 69, so the row is 74.
int ApproveDetailViewController::heightForMessage(const QJsonObject& message, int listWidth)
{
    const QString text = textOf(message.value(QStringLiteral("AuditMes")));
    // The label is measured as getFitSizeWithLabel measures it, so the row holds all of its lines.
    QLabel probe;
    probe.setFont(Palette::font(15));
    probe.setWordWrap(true);
    // qMax keeps the width at least 1 in a list narrower than 90.
    probe.setFixedWidth(qMax(1, listWidth - kMessageTextInset));
    probe.setText(text);
    const qreal textHeight = qMin<qreal>(FunctionManager::getFitSizeWithLabel(&probe).height(), 999);
    return qMax(74, int(std::floor(textHeight + 5 + 46)));
}

qreal ApproveDetailViewController::heightForHeaderInSection(TableView*, int section)
{
    // Only the replies section has a 22-high header.
    return section == 1 ? 22 : 0;
}

QWidget* ApproveDetailViewController::viewForHeaderInSection(TableView* tableView, int section)
{
    if (section != 1)
        return nullptr;
    // A new bar with no parent is made on every call and handed to the list.
    auto* bar = new QWidget;
    bar->resize(tableView->viewport()->width(), 22);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(Palette::sheet(QStringLiteral("background: @textDark;")));
    QLabel* label = makeLabel(bar, 14, Qt::white);
    label->setText(QStringLiteral("留言"));
    label->setGeometry(10, 0, bar->width() - 10, 22);
    return bar;
}
