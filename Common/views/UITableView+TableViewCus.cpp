/*
 * Builds a list's footer views: the paging button band, a loading tip with a spinner, one line of
 * grey text and an empty zero-size footer, each passed to setTableFooterView. Time-out handling
 * keeps its state in a FooterState child of the list, found by object name, so the list needs no
 * field of its own. startTimeOut arms a single-shot timer whose expiry runs cancelLoading, which
 * calls the block stored by setTimeOutBlock. Showing the loading tip stops any pending timer.
 */
#include "Common/views/UITableView+TableViewCus.h"

#include "Common/views/ActivityIndicatorView.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/Palette.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace {
// Marks the FooterState child; stateOf searches direct children only.
const QString kStateName = QStringLiteral("kestrune_tableViewCusState");
const QString kDefaultMoreTitle = QStringLiteral("查看更多");
const QString kDefaultLoadingTitle = QStringLiteral("加载中，请稍候...");
const QColor kDarkGray(85, 85, 85);
constexpr int kFooterHeight = 48;

// What the footer operations keep per list: the time-out block and the pending time-out. A child of the
// list, so both live exactly as long as it.
class FooterState : public QObject
{
public:
    explicit FooterState(TableView* tableView) : QObject(tableView)
    {
        setObjectName(kStateName);
        timer.setSingleShot(true);
        // The state is the context object, so this connection ends with it; the lambda captures
        // the list, which is the state's parent.
        QObject::connect(&timer, &QTimer::timeout, this, [tableView] { cancelLoading(tableView); });
    }
    std::function<void()> timeOutBlock;
    QTimer timer;
};

// Gives nullptr when no state exists and create is false; with create, the first call makes it and
// later calls here find that same one.
FooterState* stateOf(TableView* tableView, bool create)
{
    auto* state =
        dynamic_cast<FooterState*>(tableView->findChild<QObject*>(kStateName, Qt::FindDirectChildrenOnly));
    if (!state && create)
        state = new FooterState(tableView);
    return state;
}

void cancelPending(TableView* tableView)
{
    if (FooterState* state = stateOf(tableView, false))
        state->timer.stop();
}

} // namespace

QPushButton* TableViewCus::installMoreButton(TableView* tableView, const QString& title)
{
    if (!tableView)
        return nullptr;
    auto* footer = new QWidget;
    footer->setGeometry(0, 0, MainScreen::width, kFooterHeight);
    // Only a null title takes the default; an empty non-null title gives a button with no text.
    auto* button = new QPushButton(title.isNull() ? kDefaultMoreTitle : title, footer);
    button->setObjectName(QStringLiteral("moreButton"));
    button->setFont(Palette::font(14));
    button->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: black; background: white;"
                                                        " border: 1px solid @line; border-radius: 5px; }"
                                                        "QPushButton:pressed { color: @pressedText; }")));
    // The band is as wide as the main screen, but the button is inset 50 on each side of the
    // list's width: a list 375 wide gives a button from x 50 to 325.
    button->setGeometry(50, 8, tableView->width() - 100, 36);
    tableView->setTableFooterView(footer);
    return button;
}

QPushButton* addMoreBtnWithTitle(TableView* tableView, const QString& title)
{
    return TableViewCus::installMoreButton(tableView, title);
}

QWidget* showLoadingTipWithTitle(TableView* tableView, const QString& title)
{
    if (!tableView)
        return nullptr;
    // A time-out armed for an earlier load cannot fire over this new tip.
    cancelPending(tableView);
    const QString text = title.isNull() ? kDefaultLoadingTitle : title;
    const QFont font = Palette::font(14);
    // Measured as if wrapped in a 200-wide box, so a long title wraps rather than widening the
    // tip.
    const int textWidth =
        QFontMetrics(font).boundingRect(QRect(0, 0, 200, kFooterHeight), Qt::TextWordWrap, text).width();

    const int listWidth = tableView->width();
    // The list stretches its footer to its width, so the centred container sits in a full-width band.
    auto* footer = new QWidget;
    footer->setGeometry(0, 0, listWidth, kFooterHeight);
    // The container holds the text, a 3 px gap and the 20 px spinner: text 100 wide gives 123, and
    // in a list 375 wide it starts at x (375 - 123) / 2 = 126.
    const int containerWidth = int(std::floor(textWidth + 23.0));
    auto* container = new QWidget(footer);
    container->setObjectName(QStringLiteral("loadingTip"));
    container->setGeometry((listWidth - containerWidth) / 2, 0, containerWidth, kFooterHeight);

    auto* label = new Label(text, container);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kDarkGray.name()));
    label->setGeometry(0, 0, textWidth, kFooterHeight);

    auto* spinner = new ActivityIndicatorView(container);
    spinner->setGeometry(textWidth + 3, 14, 20, 20);
    spinner->startAnimating();

    tableView->setTableFooterView(footer);
    return footer;
}

QLabel* showTipTextWithTitle(TableView* tableView, const QString& text)
{
    if (!tableView)
        return nullptr;
    auto* label = new Label(text);
    label->setGeometry(0, 0, tableView->width(), kFooterHeight);
    label->setFont(Palette::font(15));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kDarkGray.name()));
    tableView->setTableFooterView(label);
    return label;
}

// Stopping first means repeated calls restart the wait rather than stack; with start false it only
// cancels. The state is created on the first start.
void startTimeOut(TableView* tableView, bool start, std::chrono::milliseconds after)
{
    if (!tableView)
        return;
    cancelPending(tableView);
    if (start)
        stateOf(tableView, true)->timer.start(after);
}

// Runs the same way from the timer or from a direct call; with no state or no block nothing
// happens, and the footer itself is left as it is.
void cancelLoading(TableView* tableView)
{
    if (!tableView)
        return;
    FooterState* state = stateOf(tableView, false);
    if (state && state->timeOutBlock)
        state->timeOutBlock();
}

void setTimeOutBlock(TableView* tableView, std::function<void()> block)
{
    if (tableView)
        stateOf(tableView, true)->timeOutBlock = std::move(block);
}

void setEmptyFooterView(TableView* tableView)
{
    if (!tableView)
        return;
    auto* footer = new QWidget;
    footer->setGeometry(0, 0, 0, 0);
    tableView->setTableFooterView(footer);
}
