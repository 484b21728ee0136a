/*
 * Shows fee records for a chosen range of months as a sectioned table. Each entry of the reply's
 * Data array becomes one section, whose header is built here from the record's totals. Each entry
 * of that record's ChildPay array becomes one ChargeItemCell row. The ConView table header
 * supplies the two month buttons and the search button, and a month button opens one shared month
 * DatePanel that writes into whichever button is current. search requires both months before
 * sending them, and searchBack replaces m_dataArray and reloads.
 */
#include "office/fees/ChargeViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "office/fees/ConView.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
// This is the only identifier the table registers, and cellForRowAtIndexPath casts every dequeued
// cell to ChargeItemCell.
const QString kCellId = QStringLiteral("cell");

// The label's text colour is set through the WindowText palette role rather than a style sheet,
// along with a pixel font size.
QLabel* label(QWidget* parent, int pixelSize, const QColor& color)
{
    auto* l = new Label(parent);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// The three keys are read from one object in the order payable, paid, unpaid to fill %1, %2 and
// %3.
QString amounts(const QString& format, const QJsonObject& item, const char* payable, const char* paid,
                const char* unpaid)
{
    // The amounts come as texts: each a run of its own between the app's words.
    return format.arg(isolated(textOf(item.value(QLatin1String(payable)))),
                      isolated(textOf(item.value(QLatin1String(paid)))),
                      isolated(textOf(item.value(QLatin1String(unpaid)))));
}

// The header's late-fee line and detailOnOwnLine both use this text, so the width that is measured
// is that of the text actually shown.
QString totalPenalty(const QJsonObject& record)
{
    return amounts(QStringLiteral("总滞纳金：应付%1   已付%2   未付%3"), record, "PayablePenalty",
                   "PayPenalty", "UnpaidPenalty");
}

const QString kDetailText = QStringLiteral("详细如下：");

// Measures with the application font at the given pixel size, which is the size (14 or 13) the
// header labels are set to.
int textWidth(const QString& text, int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).horizontalAdvance(text);
}

// "详细如下：" stands at the right end of the late-fee line; when the amounts leave no room for it there, it
// moves to a line of its own below them instead of covering them.
bool detailOnOwnLine(const QJsonObject& record, int width)
{
    // For example, with width 320 and a detail text that measures 65, the right side is 245, so
    // the amounts stay on one line only while 10 + their width + 6 <= 245, that is up to 229
    // pixels.
    return 10 + textWidth(totalPenalty(record), 14) + 6 > width - 10 - textWidth(kDetailText, 13);
}

// One sub-item of a fee: its name, then its amounts and its late fees.
class ChargeItemCell : public TableViewCell
{
public:
    // The labels are children of contentView, so layoutSubviews can place them by its width.
    explicit ChargeItemCell(const QString& reuseIdentifier) : TableViewCell(Style::Default, reuseIdentifier)
    {
        setSelectionStyle(SelectionStyle::None);
        nameLabel = label(contentView(), 13, QColor(80, 80, 80));
        moneyLabel = label(contentView(), 13, QColor(140, 140, 140));
        penaltyLabel = label(contentView(), 13, QColor(140, 140, 140));
    }
    void update(const QJsonObject& item)
    {
        nameLabel->setText(textOf(item.value(QStringLiteral("PayName"))));
        moneyLabel->setText(amounts(QStringLiteral("金额：应付%1   已付%2   未付%3"), item, "PayableMoney",
                                    "PayMoney", "UnpaidMoney"));
        penaltyLabel->setText(amounts(QStringLiteral("滞纳金：应付%1   已付%2   未付%3"), item,
                                      "PayablePenalty", "PayPenalty", "UnpaidPenalty"));
    }
    QLabel* nameLabel;
    QLabel* moneyLabel;
    QLabel* penaltyLabel;

protected:
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // Each side keeps an 18 margin; three 22-high lines at y 2, 24 and 46 end at 68, inside
        // the 70 of childRowHeight.
        const int w = contentView()->width() - 36;
        nameLabel->setGeometry(18, 2, w, 22);
        moneyLabel->setGeometry(18, 24, w, 22);
        penaltyLabel->setGeometry(18, 46, w, 22);
    }
};
} // namespace

ChargeViewController::ChargeViewController(QWidget* parent) : SuperViewController(parent) {}

void ChargeViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("物业交费"));

    createTableView();
    UITableViewCus* table = tableView();
    table->registerCellFactory(kCellId, [] { return new ChargeItemCell(kCellId); });
    table->setDataSource(this);
    table->setDelegate(this);

    m_conView = new ConView;
    // The bar is resized to the table width before initView, so the layout initView runs uses that
    // width.
    m_conView->resize(table->width(), ConView::viewHeight);
    m_conView->initView();
    connect(m_conView->searchBtn(), &QPushButton::clicked, this, &ChargeViewController::search);
    // Each month button passes itself, so selectTime knows which button the panel will fill.
    connect(m_conView->beginBtn(), &QPushButton::clicked, this,
            [this] { selectTime(m_conView->beginBtn()); });
    connect(m_conView->endBtn(), &QPushButton::clicked, this, [this] { selectTime(m_conView->endBtn()); });
    table->setTableHeaderView(m_conView);
}

void ChargeViewController::selectTime(QPushButton* sender)
{
    // The current button is set first, because both panel signals write through setMonth into it.
    m_conView->setCurrentBtn(sender);
    Keyboard::endEditing();
    // The panel is made once and reused for both buttons; setDateTime is called only on this first
    // creation.
    if (!m_datePickerContentView) {
        m_datePickerContentView = new DatePanel(DatePanel::Mode::Month, this);
        m_datePickerContentView->setDateTime(DatePanel::now());
        connect(m_datePickerContentView, &DatePanel::changed, this, &ChargeViewController::datePickerChange);
        // "确定" slides the panel away by itself; the month on the wheel is applied.
        connect(m_datePickerContentView, &DatePanel::confirmed, this,
                &ChargeViewController::datePickerChange);
    }
    m_datePickerContentView->raise();
    // Escape puts back what the month button showed.
    m_datePickerContentView->showPanel([this, sender = QPointer<QPushButton>(sender),
                                        shown = ConView::isChosen(sender) ? sender->text() : QString()] {
        if (sender)
            m_conView->restoreMonth(sender, shown);
    });
}

void ChargeViewController::datePickerChange()
{
    // setMonth ignores empty text, so an empty panel text leaves the button unchanged.
    if (m_datePickerContentView)
        m_conView->setMonth(m_datePickerContentView->text());
}

void ChargeViewController::hiddenTimePicker()
{
    // Does nothing unless the panel exists and is shown, so a search with no open panel leaves
    // both buttons as they are.
    if (!m_datePickerContentView || !m_datePickerContentView->isShown())
        return;
    // The wheel's month is applied before hiding, so a month scrolled to but not confirmed still
    // counts in the search.
    datePickerChange();
    m_datePickerContentView->hidePanel();
}

void ChargeViewController::search()
{
    hiddenTimePicker();
    // Each missing month shows its own error and stops before any request is sent.
    if (!ConView::isChosen(m_conView->beginBtn())) {
        ProgressHud::showError(QStringLiteral("请选择开始时间"));
        return;
    }
    if (!ConView::isChosen(m_conView->endBtn())) {
        ProgressHud::showError(QStringLiteral("请选择结束时间"));
        return;
    }
    // The button texts are sent as start and end; having passed isChosen, they hold months written
    // by setMonth or restoreMonth.
    NetDataManager::sharedInstance()->fetchPayListWithStartTime(
        m_conView->beginBtn()->text(), m_conView->endBtn()->text(),
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->searchBack(reply);
        });
}

void ChargeViewController::searchBack(const QJsonObject& reply)
{
    // When the check fails, the previous records stay on screen.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // A reply without a Data array empties the table.
    m_dataArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    tableView()->reloadData();
}

QJsonObject ChargeViewController::recordAt(int section) const
{
    // Out-of-range sections and non-object entries both yield an empty record, from which
    // childrenOf and the header read nothing.
    if (section < 0 || section >= m_dataArray.size())
        return {};
    return objectOf(m_dataArray.at(section)).value_or(QJsonObject());
}

QJsonArray ChargeViewController::childrenOf(int section) const
{
    // Parsed again on every call, so row counts, cells and header heights all read the current
    // m_dataArray.
    return arrayOf(recordAt(section).value(QStringLiteral("ChildPay"))).value_or(QJsonArray());
}

int ChargeViewController::numberOfSectionsInTableView(TableView*)
{
    // There is one section per record, including records without ChildPay, which show only their
    // header.
    return int(m_dataArray.size());
}

int ChargeViewController::numberOfRowsInSection(TableView*, int section)
{
    return int(childrenOf(section).size());
}

TableViewCell* ChargeViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = static_cast<ChargeItemCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId));
    cell->update(objectOf(childrenOf(indexPath.section).at(indexPath.row)).value_or(QJsonObject()));
    return cell;
}

qreal ChargeViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    // Every sub-item row has the height that the three 22-high lines of ChargeItemCell are laid
    // out for.
    return childRowHeight;
}

qreal ChargeViewController::heightForHeaderInSection(TableView* tableView, int section)
{
    // Only records with sub-items show the detail text, so only they can need the extra line; this
    // test must match viewForHeaderInSection.
    const bool ownLine =
        !childrenOf(section).isEmpty() && detailOnOwnLine(recordAt(section), tableView->width());
    return ownLine ? headerHeight + lineHeight : headerHeight;
}

QWidget* ChargeViewController::viewForHeaderInSection(TableView* tableView, int section)
{
    const QJsonObject record = recordAt(section);
    const int w = tableView->width();
    const bool hasDetail = !childrenOf(section).isEmpty();
    const bool ownLine = hasDetail && detailOnOwnLine(record, w);
    // A new header widget is built on every call, and its height matches the one
    // heightForHeaderInSection reports.
    auto* header = new QWidget;
    header->resize(w, ownLine ? headerHeight + lineHeight : headerHeight);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor(245, 245, 245));
    header->setPalette(palette);

    auto* line = new QWidget(header);
    line->setGeometry(0, 0, w, 1);
    line->setStyleSheet(Palette::sheet(QStringLiteral("background: @line;")));

    QLabel* name = label(header, 15, Qt::black);
    name->setObjectName(QStringLiteral("PayName"));
    // The name ends at w - 110, which is exactly where the 100-wide time label begins.
    name->setGeometry(10, 0, w - 120, 26);
    name->setText(textOf(record.value(QStringLiteral("PayName"))));
    QLabel* time = label(header, 13, Qt::gray);
    time->setObjectName(QStringLiteral("PayTime"));
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time->setGeometry(w - 110, 0, 100, 26);
    time->setText(textOf(record.value(QStringLiteral("PayTime"))));
    QLabel* money = label(header, 14, QColor(80, 80, 80));
    money->setObjectName(QStringLiteral("Money"));
    money->setGeometry(10, 26, w - 20, 26);
    money->setText(amounts(QStringLiteral("总金额：应付%1   已付%2   未付%3"), record, "PayableMoney",
                           "PayMoney", "UnpaidMoney"));
    QLabel* penalty = label(header, 14, QColor(80, 80, 80));
    penalty->setObjectName(QStringLiteral("Penalty"));
    // The three 26-high lines at y 0, 26 and 52 end at 78, inside the 80 of headerHeight.
    penalty->setGeometry(10, 52, w - 20, 26);
    penalty->setText(totalPenalty(record));
    if (hasDetail) {
        QLabel* more = label(header, 13, Qt::red);
        more->setObjectName(QStringLiteral("Detail"));
        more->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // On its own line the detail text drops by lineHeight to y 78, into the extra 26 the
        // height added; otherwise it shares the late-fee line at y 52, right-aligned in the last
        // 110.
        more->setGeometry(w - 110, ownLine ? 52 + lineHeight : 52, 100, lineHeight);
        more->setText(kDetailText);
    }
    return header;
}
