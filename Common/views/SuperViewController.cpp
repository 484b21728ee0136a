/*
 * Base screen behaviour: it sizes and colours the view, chooses and wires the left bar button by
 * stack depth, makes a tip label on demand, keeps a full-size list following the view's size, and
 * ties keyboard avoidance to appearing and disappearing. The list tracking runs through
 * m_resizingFrom, which every resize updates, so each resize applies only its own change in size.
 * Bordering takes two steps: markForBorder sets a dynamic property, and setTXBorder later styles
 * the marked direct children and tags them so that a second call adds nothing.
 */
#include "Common/views/SuperViewController.h"

#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariant>

namespace {
// These are dynamic property names; borderedKey is also the attribute the style rule selects on,
// so the two must stay equal.
constexpr const char* borderMarkKey = "txBorderField";
constexpr const char* borderedKey = "txBordered";
QString borderRule()
{
    return Palette::sheet(QStringLiteral("*[txBordered=\"true\"] { border: 1px solid @separator; }"));
}
} // namespace

SuperViewController::SuperViewController(QWidget* parent) : Screen(parent)
{
    // A view starts as large as the screen, so that layout done in viewDidLoad (before the navigation
    // controller sizes the view) already has the phone's width.
    resize(MainScreen::width, MainScreen::height);
    // This is the baseline for the first resizeEvent's delta.
    m_resizingFrom = size();
}

SuperViewController::~SuperViewController()
{
    // Drops this object's registrations with the default notification centre before it is
    // destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SuperViewController::viewDidLoad()
{
    Screen::viewDidLoad();

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(pal);
    setAutoFillBackground(true);

    // The view lies below the status and navigation bars.
    setHeight(this, float(MainScreen::height - MainScreen::topBarsHeight));

    // The navigation controller loads a pushed screen's view before the screen is counted in the stack,
    // so count it here when it is not there yet.
    const NavigationController* nav = navigationController();
    // A screen pushed onto a one-screen stack sees count 1 and is not yet contained, so its depth
    // is 2 and it gets the back arrow; the root itself gets depth 1 and the list button.
    const int depth = nav ? nav->count() + (nav->contains(this) ? 0 : 1) : 0;
    if (depth < 2)
        installLeftButton(QStringLiteral("list"), false);
    else
        installLeftButton(QStringLiteral("left"), true);
}

void SuperViewController::installLeftButton(const QString& imageName, bool toBack)
{
    auto* button = new QPushButton;
    button->setGeometry(0, 0, 40, 44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    const QPixmap image = imageNamed(imageName);
    button->setIcon(QIcon(image));
    // Aspect fit: the picture at its own size, scaled down only when it is larger than the button.
    QSize iconSize = image.deviceIndependentSize().toSize();
    // A 60×60 picture becomes 40×40; a 24×24 one stays 24×24.
    if (iconSize.width() > 40 || iconSize.height() > 44)
        iconSize = iconSize.scaled(40, 44, Qt::KeepAspectRatio);
    button->setIconSize(iconSize);
    if (toBack)
        connect(button, &QPushButton::clicked, this, [this] { back(); });
    else
        connect(button, &QPushButton::clicked, this, [this] { back2(); });
    navigationItem()->setLeftBarButton(button);
}

void SuperViewController::createBackMainBtn()
{
    installLeftButton(QStringLiteral("list"), false);
}

void SuperViewController::back()
{
    ProgressHud::dismiss();
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}

void SuperViewController::back2()
{
    NavigationController* nav = navigationController();
    // The method returns before dismissing, so on the root the progress overlay stays up.
    if (!nav || !nav->contains(this) || nav->rootViewController() == this)
        return;
    ProgressHud::dismiss();
    nav->popToRoot(true);
}

void SuperViewController::showTipWithStr(const QString& str)
{
    // The label is made once; its width comes from the view's width at the first call and does not
    // change afterwards.
    if (!m_tipLabel) {
        m_tipLabel = new Label(this);
        m_tipLabel->setGeometry(10, 170, ::width(this) - 20, 40);
        QFont font = m_tipLabel->font();
        font.setPixelSize(15);
        m_tipLabel->setFont(font);
        QPalette pal = m_tipLabel->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
        m_tipLabel->setPalette(pal);
        m_tipLabel->setWordWrap(true);
        m_tipLabel->setAlignment(Qt::AlignCenter);
    }
    m_tipLabel->setText(str);
    m_tipLabel->show();
    m_tipLabel->raise();
}

void SuperViewController::hiddenTip()
{
    if (m_tipLabel)
        m_tipLabel->hide();
}

void SuperViewController::setTipY(int y)
{
    if (m_tipLabel)
        setTop(m_tipLabel, float(y));
}

void SuperViewController::setTableView(UITableViewCus* tableView)
{
    // Setting a list from outside stops the size-following of the list createTableView made;
    // setting that same list again keeps it.
    if (m_resizingTableView != tableView)
        m_resizingTableView = nullptr;
    m_tableView = tableView;
}

void SuperViewController::createTableView()
{
    auto* table =
        new UITableViewCus(QRect(0, 0, ::width(this), ::height(this)), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setBackgroundColor(Qt::white);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setRowHeight(100);
    table->show();
    m_tableView = table;
    m_resizingTableView = table;
    // Restarts the delta from the current size, so that an earlier size is not applied to the new
    // list.
    m_resizingFrom = size();
}

void SuperViewController::resizeEvent(QResizeEvent* event)
{
    Screen::resizeEvent(event);
    // Flexible width and height: the list keeps its margins to the view's edges.
    if (m_resizingTableView) {
        // A view shrinking from 320×568 to 320×504 gives a delta of 0×−64, so a 320×568 list
        // becomes 320×504; a list shrunk past 0 stays at 0.
        const QSize delta = size() - m_resizingFrom;
        const QSize next = m_resizingTableView->size() + delta;
        m_resizingTableView->resize(qMax(0, next.width()), qMax(0, next.height()));
    }
    m_resizingFrom = size();
}

void SuperViewController::setAutoKeyBoard(bool autoKeyBoard)
{
    m_autoKeyBoard = autoKeyBoard;
    // This switches the manager at once, even when the screen is not visible; viewDidAppear and
    // viewWillDisappear switch it again only while the flag is set.
    if (autoKeyBoard)
        KeyBoardAutoManager::keyboardManager()->startListen();
    else
        KeyBoardAutoManager::keyboardManager()->stopListen();
}

void SuperViewController::viewDidAppear(bool animated)
{
    Screen::viewDidAppear(animated);
    if (m_autoKeyBoard)
        KeyBoardAutoManager::keyboardManager()->startListen();
}

void SuperViewController::viewWillDisappear(bool animated)
{
    Screen::viewWillDisappear(animated);
    if (m_autoKeyBoard)
        KeyBoardAutoManager::keyboardManager()->stopListen();
}

void SuperViewController::markForBorder(QWidget* field, bool marked)
{
    if (field)
        field->setProperty(borderMarkKey, marked);
}

bool SuperViewController::isMarkedForBorder(const QWidget* field)
{
    // A widget that was never marked reads as unmarked, since a missing property converts to
    // false.
    return field && field->property(borderMarkKey).toBool();
}

void SuperViewController::setTXBorder()
{
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // The bordered tag makes repeated calls add the rule only once.
        if (!isMarkedForBorder(child) || child->property(borderedKey).toBool())
            continue;
        child->setProperty(borderedKey, true);
        // Plain widgets draw style-sheet borders only with a styled background.
        child->setAttribute(Qt::WA_StyledBackground, true);
        QString sheet = child->styleSheet().trimmed();
        // Bare declarations mean "this widget and its children": keep that meaning next to our rule.
        if (!sheet.isEmpty() && !sheet.contains(QLatin1Char('{')))
            sheet = QStringLiteral("* { %1 }").arg(sheet);
        // The rule is appended after the widget's own sheet, so the widget's own declarations keep
        // applying.
        child->setStyleSheet(sheet.isEmpty() ? borderRule() : sheet + QLatin1Char('\n') + borderRule());
    }
}
