/*
 * A horizontally scrolling strip of text tabs built from a JSON list, with a rounded pill that
 * slides under the chosen tab, optional red counts and a bottom hairline. udpateWithBtnList
 * rebuilds the tabs and ends by choosing the first one. btnAction is the single path for every
 * choice, whether from a tap, setSelectIndex or that rebuild: it recolours the tabs, scrolls so
 * the neighbours and the pill show, moves the pill and tells the delegate. Tab widths are kept
 * unrounded beside the buttons, so the pill and scroll arithmetic use the measured width.
 */
#include "Common/views/TypeItemView.h"

#include "Common/views/SharedViewRules.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/ScrollView.h"

#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cmath>

namespace {

// The half-point line along the strip's bottom edge.
class Hairline : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Draws a 0.5-high band at the very bottom of a widget that is itself one point high.
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(200, 200, 200));
    }
};
} // namespace

TypeItemView::TypeItemView(const QRect& frame, QWidget* parent)
    : QWidget(parent), m_scrollView(new ScrollView(QRect(QPoint(0, 0), frame.size()), this))
{
    setGeometry(frame);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 248, 248));
    setPalette(pal);
    setAutoFillBackground(true);
    // The scroll view's animated scrolls use the same duration as the pill.
    m_scrollView->setAnimationDuration(m_animationDuration);
}

TypeItemView::~TypeItemView()
{
    if (m_pillAnimation)
        m_pillAnimation->stop();
}

void TypeItemView::setDelegate(TypeItemSelectDelegate* delegate)
{
    m_delegate = delegate;
    // A delegate that is also a QObject is tracked through this object pointer; a plain C++
    // delegate is not, and delegate() returns it as given.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

TypeItemSelectDelegate* TypeItemView::delegate() const
{
    // When the tracked pointer of a QObject delegate reads null, no delegate is returned.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void TypeItemView::setAnimationDuration(int ms)
{
    m_animationDuration = ms;
    m_scrollView->setAnimationDuration(ms);
}

void TypeItemView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scrollView->setGeometry(rect());
    if (m_bottomLine)
        m_bottomLine->setGeometry(0, height() - 1, width(), 1);
}

void TypeItemView::clearTabs()
{
    if (m_pillAnimation)
        m_pillAnimation->stop();
    // Deletes the tab buttons and count labels; the pill, the hairline and the pill animation stay
    // for reuse.
    qDeleteAll(m_tabs);
    qDeleteAll(m_numLabels);
    m_tabs.clear();
    m_tabWidths.clear();
    m_numLabels.clear();
    m_selected = nullptr;
}

void TypeItemView::udpateWithBtnList(const QJsonArray& list, const QString& nameKey)
{
    // A second list replaces the tabs rather than laying a second row over the first.
    clearTabs();
    m_btnList = list;
    // Goes back to the start, so the new strip is not left scrolled to the old one's offset.
    m_scrollView->setContentOffset(QPoint(0, 0));

    // Each title is measured as one line of 16-pixel text at the strip's height.
    const int tabHeight = int(std::floor(m_scrollView->height()));
    QFont font = this->font();
    font.setPixelSize(16);
    QList<qreal> titleWidths;
    QStringList titles;
    for (const QJsonValue& item : list) {
        const QString title = item.toObject().value(nameKey).toString();
        titles << title;
        titleWidths << SharedViewRules::fitTitleWidth(font, title, tabHeight);
    }
    const SharedViewRules::TabStripLayout layout = SharedViewRules::layoutTabs(titleWidths, m_buttonInv);

    // The tabs' and counts' look, named once on their holder; the chosen tab differs by its palette only.
    // The counts stay clear over the pill whatever background a sheet above the strip gives.
    if (m_scrollView->contentView()->styleSheet().isEmpty())
        m_scrollView->contentView()->setStyleSheet(
            Palette::flatButton() +
            QStringLiteral(" QPushButton { padding: 0; } QLabel { background: transparent; }"));
    for (int i = 0; i < titles.size(); ++i) {
        const SharedViewRules::TabFrame frame = layout.tabs.at(i);
        auto* tab = new QPushButton(titles.at(i), m_scrollView->contentView());
        tab->setFont(font);
        // The button is rounded up to whole points, while m_tabWidths keeps the measured width for
        // tabFrame.
        tab->setGeometry(frame.x, 0, int(std::ceil(frame.width)), tabHeight);
        setTabSelected(tab, false);
        connect(tab, &QPushButton::clicked, this, [this, tab] { btnAction(tab); });
        tab->show();
        m_tabs << tab;
        m_tabWidths << frame.width;
        if (m_showTipNum) {
            auto* label = new Label(m_scrollView->contentView());
            QFont numFont = this->font();
            numFont.setPixelSize(10);
            label->setFont(numFont);
            Palette::setTextColor(label, Qt::red);
            // A count may overlap the next tab; taps go through it to the tab below.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // For a tab at 10 that is 40.4 wide, its count sits at 10 + 40 − 5 = 45, over the
            // tab's right end.
            label->setGeometry(frame.x + int(std::floor(frame.width)) - 5, 3, 40, 14);
            label->hide();
            m_numLabels << label;
        }
    }
    // m_lastIndex bounds the right-neighbour check in btnAction.
    if (m_tabs.size() >= 2)
        m_lastIndex = int(m_tabs.size()) - 1;
    m_scrollView->setContentSize(QSize(layout.contentWidth, m_scrollView->height()));

    // The hairline and the pill are made with the first list and reused for later ones.
    if (!m_bottomLine) {
        m_bottomLine = new Hairline(this);
        m_bottomLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_bottomLine->setGeometry(0, height() - 1, width(), 1);
    // Under the tabs: a focused tab's ring runs along the strip's bottom edge, over the line.
    m_bottomLine->stackUnder(m_scrollView);
    m_bottomLine->show();

    if (!m_pill) {
        m_pill = new QWidget(m_scrollView->contentView());
        m_pill->setAttribute(Qt::WA_StyledBackground);
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // An empty list leaves no tab chosen and does not call the delegate.
    if (m_tabs.isEmpty()) {
        m_pill->hide();
        return;
    }
    const int stripHeight = m_scrollView->height();
    const QRectF pillAtStart = SharedViewRules::pillFrameForTab(tabFrame(0), stripHeight);
    // The pill starts at x 0 with the first tab's pill size; the btnAction below then places it or
    // slides it into place.
    m_pill->setGeometry(0, int(pillAtStart.y()), int(std::round(pillAtStart.width())),
                        int(pillAtStart.height()));
    m_pill->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                              .arg(Palette::css(Palette::kTabPill))
                              .arg(pillAtStart.height() / 2));
    // The pill sits below the tabs so their titles draw over it; the counts are raised above
    // everything.
    m_pill->lower();
    m_pill->show();
    for (QLabel* label : std::as_const(m_numLabels))
        label->raise();

    // Choosing the first tab also tells the delegate index 0.
    btnAction(m_tabs.first());
}

void TypeItemView::setTabSelected(QPushButton* tab, bool selected)
{
    Palette::setTextColor(tab, selected ? QColor(Qt::white) : Palette::kTextDark);
}

QPushButton* TypeItemView::tabAt(int index) const
{
    return m_tabs.value(index, nullptr);
}

QRectF TypeItemView::tabFrame(int index) const
{
    QPushButton* tab = tabAt(index);
    if (!tab)
        return {};
    return QRectF(tab->x(), tab->y(), m_tabWidths.at(index), tab->height());
}

int TypeItemView::selectedIndex() const
{
    return m_selected ? int(m_tabs.indexOf(m_selected.data())) : -1;
}

QLabel* TypeItemView::numLabelAt(int index) const
{
    return m_numLabels.value(index, nullptr);
}

void TypeItemView::setSelectIndex(int index)
{
    if (QPushButton* tab = tabAt(index))
        btnAction(tab);
}

void TypeItemView::btnAction(QPushButton* tab)
{
    const int k = int(m_tabs.indexOf(tab));
    // Buttons that are not in the current list are ignored.
    if (k < 0)
        return;
    if (m_selected)
        setTabSelected(m_selected, false);
    setTabSelected(tab, true);
    m_selected = tab;

    std::optional<QRectF> left;
    std::optional<QRectF> right;
    if (k >= 1)
        left = tabFrame(k - 1);
    // Only tabs before m_lastIndex get a right neighbour, so choosing the last tab brings in only
    // its left one.
    if (k < m_lastIndex && tabAt(k + 1))
        right = tabFrame(k + 1);

    const QRectF frame = tabFrame(k);
    const int stripHeight = m_scrollView->height();
    const QRectF pillTarget = SharedViewRules::pillFrameForTab(frame, stripHeight);
    const int pillWidth = int(std::round(pillTarget.width()));
    // The width changes at once, so the animation below moves only the position.
    m_pill->resize(pillWidth, m_pill->height());

    int offset = SharedViewRules::tabStripOffsetForChoice(m_scrollView->contentOffset().x(),
                                                          m_scrollView->width(), left, right);
    // The pill reaches past its tab; at the strip's ends it would be cut at the border.
    offset = SharedViewRules::offsetShowingPill(offset, m_scrollView->width(),
                                                m_scrollView->contentSize().width(), pillTarget);
    m_scrollView->setContentOffset(QPoint(offset, m_scrollView->contentOffset().y()), true);

    // The target keeps the pill's current height and y; only x and width come from pillTarget.
    const QRect pillEnd(int(std::round(pillTarget.x())), m_pill->y(), pillWidth, m_pill->height());
    if (m_pillAnimation)
        m_pillAnimation->stop();
    if (m_animationDuration <= 0) {
        m_pill->setGeometry(pillEnd);
    } else {
        if (!m_pillAnimation)
            m_pillAnimation = new QPropertyAnimation(m_pill, "geometry", this);
        m_pillAnimation->setDuration(m_animationDuration);
        // Starting from the pill's current geometry lets a choice made mid-slide continue from
        // where the pill is.
        m_pillAnimation->setStartValue(m_pill->geometry());
        m_pillAnimation->setEndValue(pillEnd);
        m_pillAnimation->start();
    }

    // The delegate is told of every choice, including the tab that was already chosen.
    if (TypeItemSelectDelegate* target = delegate())
        target->typeItemSelectBack(k);
}

void TypeItemView::showNum(int number, int index)
{
    QLabel* label = numLabelAt(index);
    if (!m_showTipNum || !label)
        return;
    // A count of 0 hides the label; any other number, negative ones included, is shown.
    if (number == 0) {
        label->hide();
        return;
    }
    label->setText(QString::number(number));
    label->show();
}
