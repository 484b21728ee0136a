#include "service/shared/RequestDetailScreen.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/views/InputView.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/ImageLoader.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/RoundImageLabel.h"
#include "platform/TableViewCell.h"
#include "platform/UnitKeepingLabel.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/RequestHeadView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtMath>

namespace {
const QString replyCellId = QStringLiteral("ReplyCell");
const QString costCellId = QStringLiteral("CostCell");

// The most height a reply's text is given: the most FunctionManager::getFitSizeWithLabel() fits a label
// to, which the row's label is sized by.
constexpr int kMostMeasuredHeight = 999;

qreal measuredHeight(const QString& text, int width)
{
    // The fitted height of a wrapping label of that width: the text's lines plus 1, and no more than the
    // label is given (only what that height can show of a long text is laid out).
    static const QFont font = Palette::font(15);
    const QString shown = visiblePart(text, QFontMetrics(font), QSize(width, kMostMeasuredHeight), true);
    return qMin(kMostMeasuredHeight + 1,
                FunctionManager::heightForStr(shown, font, QTextOption::WrapAtWordBoundaryOrAnywhere, width) -
                    1);
}

// The width of a one-line text as the sum of its characters' advances (each measured once), or -1 when
// the text has line breaks or characters outside the basic plane. Shaping only ever narrows a line, so a
// text whose sum fits certainly fits. The sum stops once it reaches `limit`: what a reply's row can show
// ends there, and a text of megabytes is not read to its end for it.
qreal summedAdvance(const QString& text, qreal limit)
{
    static const QFontMetricsF metrics(Palette::font(15));
    static QHash<char16_t, qreal> advances;
    qreal sum = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch.isSurrogate())
            return -1;
        auto it = advances.constFind(ch.unicode());
        if (it == advances.cend())
            it = advances.insert(ch.unicode(), metrics.horizontalAdvance(ch));
        sum += *it;
        if (sum >= limit)
            return sum;
    }
    return sum;
}

qreal oneLineHeight()
{
    static const qreal oneLine = measuredHeight(QStringLiteral("字"), 100);
    return oneLine;
}

// Height of a reply's text in the 15-point font within the width. Most replies are one short line: those
// are measured by their characters' advances alone, so a long thread opens without laying out every text.
qreal replyTextHeight(const QString& text, int width)
{
    if (text.isEmpty())
        return 0;
    const qreal advance = summedAdvance(text, width - 2);
    if (advance >= 0 && advance < width - 2)
        return oneLineHeight();
    return measuredHeight(text, width);
}

class ReplyCell : public TableViewCell
{
public:
    ReplyCell() : TableViewCell(Style::Default, replyCellId)
    {
        setSelectionStyle(SelectionStyle::None);
        auto* round = new RoundImageLabel(contentView());
        round->setFillColor(Palette::kLineSoft);
        photo = round;
        photo->setGeometry(10, 10, 60, 60);
        name = new Label(contentView());
        name->setFont(Palette::font(16));
        Palette::setTextColor(name, Palette::kOrange);
        time = new Label(contentView());
        time->setFont(Palette::font(12));
        Palette::setTextColor(time, Palette::kTextFaint);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        content = new Label(contentView());
        content->setFont(Palette::font(15));
        Palette::setTextColor(content, Qt::black);
        content->setWordWrap(true);
        content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void fill(const QJsonObject& reply, const QString& text, int width)
    {
        const int left = int(10 + 60 + 10);
        name->setGeometry(left, 11, 150, 26);
        time->setGeometry(left, 11, width - 10 - left, 26);
        content->setGeometry(left, 11 + 26 + 5, width - 10 - left, 20);
        ImageLoader::shared().setImage(
            photo, QUrl(FunctionManager::fullPathWithUrl(textOf(reply.value(QLatin1String("ReplyUserPic"))))),
            QStringLiteral("defaultIcon"));
        name->setText(textOf(reply.value(QLatin1String("ReplyUserName"))));
        time->setText(textOf(reply.value(QLatin1String("RelayTime"))));
        content->setText(text);
        content->resize(content->width(), int(FunctionManager::getFitSizeWithLabel(content).height()));
    }

    QLabel* photo;
    QLabel* name;
    QLabel* time;
    QLabel* content;
};

class CostCell : public TableViewCell
{
public:
    CostCell() : TableViewCell(Style::Default, costCellId)
    {
        setSelectionStyle(SelectionStyle::None);
        label = new UnitKeepingLabel(contentView());
        label->setFont(Palette::font(13));
        Palette::setTextColor(label, Palette::kTextDark);
        label->setWordWrap(true);
    }
    QLabel* label;
};
} // namespace

RequestDetailScreen::RequestDetailScreen(QWidget* parent) : SuperViewController(parent) {}

qint64 RequestDetailScreen::serviceId() const
{
    return intOf(m_reportInfo.value(QLatin1String("ServiceID")));
}

qint64 RequestDetailScreen::serviceState() const
{
    // A state that is no code (codeOf) reads as 0, no state: it shows and allows what no known state does.
    return codeOf(m_reportInfo.value(QLatin1String("ServiceState"))).value_or(0);
}

bool RequestDetailScreen::showsCosts() const
{
    return serviceState() >= ServiceCodes::kStatePaid;
}

QList<RequestDetailScreen::Section> RequestDetailScreen::sections() const
{
    QList<Section> list;
    if (hasReplies())
        list << Section::Replies;
    if (showsCosts())
        list << Section::Costs;
    return list;
}

void RequestDetailScreen::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    const int barHeight = hasReplies() ? InputView::preferredHeight : 0;
    auto* table = new UITableViewCus(QRect(0, 0, ::width(this), ::height(this) - barHeight),
                                     TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setContentInset(QMargins(0, 5, 0, barHeight));
    table->setDataSource(this);
    table->setDelegate(this);
    table->registerCellFactory(replyCellId, [] { return new ReplyCell; });
    table->registerCellFactory(costCellId, [] { return new CostCell; });
    setTableView(table);

    m_contentView = createHeadView();
    m_contentView->resize(::width(table), m_contentView->height());
    m_contentView->setNavC(navigationController());
    m_contentView->updateWithInfo(m_reportInfo);
    m_headerContainer = new QWidget;
    m_contentView->setParent(m_headerContainer);
    m_contentView->move(0, 0);
    refreshHeader();
    setEmptyFooterView(table);

    if (hasReplies()) {
        m_inputView = new InputView(this);
        m_inputView->setGeometry(0, ::height(this) - barHeight, ::width(this), barHeight);
        m_inputView->setSendBlock([self = QPointer(this)](const QString& text) {
            if (self)
                self->sendWithText(text);
        });
        requestReplys();
    }
    if (fetchesDetail())
        fetchDetail();
    // A reply, or a step on the request, whose outcome is unknown shows once both are asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) {
                                                        if (hasReplies())
                                                            requestReplys();
                                                        if (fetchesDetail())
                                                            fetchDetail();
                                                    });
}

void RequestDetailScreen::refreshHeader()
{
    if (!m_contentView || !m_headerContainer)
        return;
    m_headerContainer->resize(m_contentView->width(), m_contentView->height() + 15);
    tableView()->setTableHeaderView(m_headerContainer);
}

void RequestDetailScreen::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // The stack is certain only once the screen is on it.
    if (m_contentView)
        m_contentView->setNavC(navigationController());
    followKeyboard(true);
}

void RequestDetailScreen::viewWillDisappear(bool animated)
{
    SuperViewController::viewWillDisappear(animated);
    followKeyboard(false);
}

void RequestDetailScreen::followKeyboard(bool on)
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.removeObserver(this, Keyboard::WillShow);
    centre.removeObserver(this, Keyboard::WillHide);
    if (!on || !m_inputView)
        return;
    centre.addObserver(this, Keyboard::WillShow, [this](const Notification& note) {
        const QRect frame = note.userInfo.value(Keyboard::FrameEndKey).toRect();
        m_inputView->move(0, ::height(this) - frame.height() - m_inputView->height());
    });
    centre.addObserver(this, Keyboard::WillHide, [this](const Notification&) {
        m_inputView->move(0, ::height(this) - m_inputView->height());
    });
}

void RequestDetailScreen::fetchDetail()
{
    NetDataManager::sharedInstance()->fetchRepairDetailWithServiceId(
        serviceId(), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->detailBack(reply);
        });
}

void RequestDetailScreen::detailBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    const QJsonArray data = arrayOf(reply.value(QLatin1String("Data"))).value_or(QJsonArray());
    if (data.isEmpty())
        return;
    const std::optional<QJsonObject> detail = objectOf(data.first());
    if (!detail)
        return;
    m_reportInfo = *detail;
    m_contentView->updateWithInfo(m_reportInfo);
    refreshHeader();
    if (const auto costs = arrayOf(m_reportInfo.value(QLatin1String("list_UserServiceRepairCost"))))
        m_materialArray = *costs;
    updateFooter();
    tableView()->reloadData();
    detailDidArrive();
}

void RequestDetailScreen::updateFooter()
{
    auto* footer = new QWidget;
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("background: white;"));
    footer->resize(::width(tableView()), 30);
    m_totalLabel = new Label(footer);
    m_totalLabel->setGeometry(0, 0, ::width(tableView()) - 8, 30);
    m_totalLabel->setFont(Palette::font(15));
    Palette::setTextColor(m_totalLabel, Palette::kTextDark);
    m_totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (showsCosts())
        m_totalLabel->setText(
            QStringLiteral("总费用：%1元")
                .arg(ServiceCodes::numberText(m_reportInfo.value(QLatin1String("TotalCost")))));
    tableView()->setTableFooterView(footer);
}

void RequestDetailScreen::requestReplys()
{
    NetDataManager::sharedInstance()->fetchReplyWithServiceId(
        serviceId(), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->replysBack(reply);
        });
}

void RequestDetailScreen::replysBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    const auto data = arrayOf(reply.value(QLatin1String("Data")));
    if (!data)
        return;
    m_replysArray = *data;
    // Each text is read out of its reply once: every reading of a text of megabytes is a fresh copy of it.
    m_replyTexts.clear();
    m_replyTexts.reserve(m_replysArray.size());
    for (const QJsonValue& row : std::as_const(m_replysArray))
        m_replyTexts << replyText(objectOf(row).value_or(QJsonObject()));
    measureReplies();
    tableView()->reloadData();
}

void RequestDetailScreen::measureReplies()
{
    // One-line replies are measured at once from their characters' advances. Longer ones are laid out at
    // once while they may be on the first screen; further down they start from an estimate and are laid out
    // after the first frame has been drawn, so a long thread opens without laying out every text first.
    const int width = ::width(tableView());
    const int screenful = ::height(tableView());
    m_replyHeights.clear();
    m_replyHeights.reserve(m_replysArray.size());
    m_unmeasuredReplies.clear();
    int top = 0;
    for (int row = 0; row < m_replysArray.size(); ++row) {
        const QString& text = m_replyTexts.at(row);
        int height = 0;
        if (top < screenful || isOneLineText(text, width)) {
            height = textRowHeight(text, width);
        } else {
            height = estimatedTextRowHeight(text, width);
            m_unmeasuredReplies << row;
        }
        m_replyHeights << height;
        top += height;
    }
    if (!m_unmeasuredReplies.isEmpty())
        tableView()->viewport()->installEventFilter(this);
}

void RequestDetailScreen::measureRemainingReplies()
{
    const int width = ::width(tableView());
    for (const int row : std::as_const(m_unmeasuredReplies))
        m_replyHeights[row] = textRowHeight(m_replyTexts.at(row), width);
    m_unmeasuredReplies.clear();
    tableView()->reloadData();
}

bool RequestDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (tableView() && watched == tableView()->viewport() && event->type() == QEvent::Paint) {
        // Once the rows have been drawn, the ones below the screen get their exact heights.
        tableView()->viewport()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this, replies = m_replysArray] {
            if (replies == m_replysArray && !m_unmeasuredReplies.isEmpty())
                measureRemainingReplies();
        });
    }
    return SuperViewController::eventFilter(watched, event);
}

QString RequestDetailScreen::replyText(const QJsonObject& reply)
{
    return textOf(reply.value(QLatin1String("ReplyContent")));
}

int RequestDetailScreen::replyRowHeight(const QJsonObject& reply, int listWidth)
{
    return textRowHeight(replyText(reply), listWidth);
}

bool RequestDetailScreen::isOneLineReply(const QJsonObject& reply, int listWidth)
{
    return isOneLineText(replyText(reply), listWidth);
}

int RequestDetailScreen::estimatedReplyRowHeight(const QJsonObject& reply, int listWidth)
{
    return estimatedTextRowHeight(replyText(reply), listWidth);
}

int RequestDetailScreen::textRowHeight(const QString& text, int listWidth)
{
    return qMax(74, int(qFloor(replyTextHeight(text, listWidth - 90) + 51)));
}

bool RequestDetailScreen::isOneLineText(const QString& text, int listWidth)
{
    const qreal advance = summedAdvance(text, listWidth - 90 - 2);
    return advance >= 0 && advance < listWidth - 90 - 2;
}

int RequestDetailScreen::estimatedTextRowHeight(const QString& text, int listWidth)
{
    // A measured text is laid out no taller than measuredHeight() goes: the estimate stops there too.
    const int width = qMax(1, listWidth - 90);
    const int mostLines = int(kMostMeasuredHeight / oneLineHeight()) + 1;
    const qreal advance = summedAdvance(text, qreal(width) * mostLines);
    const int lines = qMin(mostLines, advance >= 0 ? qMax(1, qCeil(advance / width))
                                                   : int(text.count(QLatin1Char('\n'))) + 1);
    return qMax(74, int(qFloor(lines * oneLineHeight() + 51)));
}

void RequestDetailScreen::sendWithText(const QString& text)
{
    Keyboard::endEditing();
    if (text.isEmpty())
        return;
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The bar empties its field on send; a send that fails gives the text back so nothing typed is lost.
    QPointer<InputView> bar = m_inputView;
    const auto restore = [bar, text] {
        if (bar && bar->textField()->text().isEmpty())
            bar->textField()->setText(text);
    };
    CallbackRequest* request = NetDataManager::sharedInstance()->addReplyWithServiceId(
        serviceId(), text, [self = QPointer(this), restore](const QJsonObject& reply) {
            if (!self)
                return;
            if (FunctionManager::successCodeOf(reply) != 1)
                restore();
            self->sendBack(reply);
        });
    if (request)
        request->setNoReplyBlock(restore);
}

void RequestDetailScreen::sendBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    requestReplys();
}

QString RequestDetailScreen::labourText(const QJsonObject& info)
{
    return QStringLiteral("人工花费：%1元")
        .arg(ServiceCodes::numberText(info.value(QLatin1String("LaborCost"))));
}

int RequestDetailScreen::numberOfSectionsInTableView(TableView*)
{
    return int(sections().size());
}

int RequestDetailScreen::numberOfRowsInSection(TableView*, int section)
{
    const QList<Section> list = sections();
    if (section < 0 || section >= list.size())
        return 0;
    return list.at(section) == Section::Replies ? int(m_replysArray.size()) : int(m_materialArray.size()) + 1;
}

TableViewCell* RequestDetailScreen::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const QList<Section> list = sections();
    if (list.value(indexPath.section) == Section::Replies) {
        auto* cell = static_cast<ReplyCell*>(tableView->dequeueReusableCellWithIdentifier(replyCellId));
        cell->fill(objectOf(m_replysArray.at(indexPath.row)).value_or(QJsonObject()),
                   m_replyTexts.value(indexPath.row), ::width(tableView));
        return cell;
    }
    auto* cell = static_cast<CostCell*>(tableView->dequeueReusableCellWithIdentifier(costCellId));
    cell->label->setGeometry(8, 0, ::width(tableView) - 16, 60);
    if (indexPath.row < m_materialArray.size())
        cell->label->setText(
            ServiceCodes::costItemText(objectOf(m_materialArray.at(indexPath.row)).value_or(QJsonObject())));
    else
        cell->label->setText(labourText(m_reportInfo));
    return cell;
}

qreal RequestDetailScreen::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Asked for every row on each reload: no list of sections is built here.
    if (indexPath.section == 0 && hasReplies())
        return m_replyHeights.value(indexPath.row, 74);
    return 60;
}

qreal RequestDetailScreen::heightForHeaderInSection(TableView*, int)
{
    return 22;
}

QWidget* RequestDetailScreen::viewForHeaderInSection(TableView*, int section)
{
    auto* band = new QWidget;
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(Palette::sheet(QStringLiteral("background: @textDark;")));
    band->resize(::width(tableView()), 22);
    auto* title = new Label(sections().value(section) == Section::Replies ? QStringLiteral("留言")
                                                                          : QStringLiteral("费用详细"),
                            band);
    title->setFont(Palette::font(14));
    Palette::setTextColor(title, Qt::white);
    title->setGeometry(10, 0, ::width(tableView()) - 20, 22);
    return band;
}

void RequestDetailScreen::scrollViewWillBeginDragging(TableView*)
{
    Keyboard::endEditing();
}
