#include "platform/Alert.h"

#include "platform/FocusChain.h"
#include "platform/FocusRing.h"
#include "platform/InputEvents.h"
#include "platform/Label.h"
#include "platform/LineField.h"

#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/Palette.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <tuple>

namespace {
QList<QPointer<Alert>>& alerts()
{
    static QList<QPointer<Alert>> list;
    return list;
}

constexpr int alertWidth = 270;
constexpr int alertRowHeight = 44;
constexpr int alertTextPadding = 19;
constexpr int sheetMargin = 8;
constexpr int sheetRowHeight = 50;
constexpr int sheetTitlePadding = 14;
constexpr int textSideInset = 16;
constexpr int textFieldHeight = 28;
// Space kept free above an alert or a sheet that grows too tall; its text and rows scroll instead.
constexpr int freeMargin = 40;

const QColor panelColor(248, 248, 248);

QFont pixelFont(const QFont& base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new Label(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    Palette::setTextColor(label, color);
    return label;
}

enum Edge { NoEdge = 0, TopEdge = 1, LeftEdge = 2 };

// The buttons' look, set once on the widgets that hold them; a button's separator lines follow its
// "separators" property (the Edge bits).
QString buttonSheet()
{
    const QString line = QStringLiteral("1px solid %1").arg(Palette::css(Palette::kAlertSeparator));
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton[separators=\"1\"] { border-top: %3; }"
                          "QPushButton[separators=\"2\"] { border-left: %3; }"
                          "QPushButton[separators=\"3\"] { border-top: %3; border-left: %3; }")
        .arg(Palette::css(Palette::kTextAlert), Palette::css(Palette::kPressedShade), line);
}

void setSeparators(QPushButton* button, int edges)
{
    const QVariant old = button->property("separators");
    if (old.isValid() && old.toInt() == edges)
        return;
    button->setProperty("separators", edges);
    // A changed property takes effect on the next polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
}
} // namespace

Alert::Alert(Style style, const QString& title, const QString& message, const QString& cancelButtonTitle,
             const QStringList& otherButtonTitles, Callback clicked, QWidget* parent)
    : QWidget(parent), m_style(style), m_title(title), m_message(message), m_clicked(std::move(clicked))
{
    if (style == Style::Alert) {
        if (!cancelButtonTitle.isEmpty()) {
            m_buttonTitles << cancelButtonTitle;
            m_cancelIndex = 0;
        }
        m_buttonTitles << otherButtonTitles;
    } else {
        m_buttonTitles << otherButtonTitles;
        if (!cancelButtonTitle.isEmpty()) {
            m_cancelIndex = int(m_buttonTitles.size());
            m_buttonTitles << cancelButtonTitle;
        }
    }
    build();
}

Alert::~Alert()
{
    alerts().removeAll(QPointer<Alert>(this));
    // Whoever was to give focus back to this one (or to a button of it) gives it back to what this one had
    // taken it from.
    for (const auto& other : std::as_const(alerts())) {
        if (other && (other->m_opener.opener() == this || isAncestorOf(other->m_opener.opener())))
            other->m_opener = m_opener;
    }
    QWidget* window = parentWidget();
    if (!window)
        return;
    // The alert, or the button of it that the keyboard is on.
    auto holdsFocus = [this, window] {
        QWidget* focus = window->focusWidget();
        return focus == this || isAncestorOf(focus);
    };
    const bool hadFocus = holdsFocus();
    restack(window);
    if (hadFocus && holdsFocus() && !m_opener.giveBack(this))
        clearFocus();
}

QPushButton* Alert::makeButton(int index, bool bold)
{
    auto* button = new QPushButton(this);
    QString text = m_buttonTitles.at(index);
    button->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFont(pixelFont(font(), m_style == Style::Alert ? 17 : 18, bold));
    // The alert itself holds the focus, so no key presses a button by accident; Tab or an arrow key puts it
    // on a button, which Return, Enter or Space then press as a tap.
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
    button->setCursor(Qt::PointingHandCursor);
    // Deferred: the press deletes this alert, which must not happen inside the button's own click.
    connect(button, &QPushButton::clicked, this, [this, index] {
        QMetaObject::invokeMethod(
            this, [this, index] { pressButtonAtIndex(index); }, Qt::QueuedConnection);
    });
    return button;
}

void Alert::build()
{
    setObjectName(m_style == Style::Alert ? QStringLiteral("Alert") : QStringLiteral("ActionSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // The mask holds the focus so that keys reach the alert; it is no control to mark.
    FocusRing::setTarget(this, nullptr);
    setStyleSheet(buttonSheet());

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content = new QWidget;
    m_content->setStyleSheet(QStringLiteral("* { background: transparent; }") + buttonSheet());
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    if (m_style == Style::Alert) {
        if (!m_title.isEmpty())
            m_titleLabel = makeLabel(m_title, pixelFont(font(), 17, true), Qt::black, m_content);
        if (!m_message.isEmpty())
            m_messageLabel =
                makeLabel(isolated(m_message), pixelFont(font(), 13, false), Qt::black, m_content);
        for (int i = 0; i < m_buttonTitles.size(); ++i)
            m_buttons << makeButton(i, i == m_cancelIndex);
    } else {
        if (!m_title.isEmpty())
            m_titleLabel = makeLabel(m_title, pixelFont(font(), 13, false), Palette::kTextMessage, m_content);
        for (int i = 0; i < m_buttonTitles.size(); ++i) {
            QPushButton* button = makeButton(i, i == m_cancelIndex);
            // The other buttons scroll with the title when there are too many of them.
            if (i != m_cancelIndex)
                button->setParent(m_content);
            m_buttons << button;
        }
    }

    QWidget* window = parentWidget();
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(MainScreen::width, MainScreen::height);
    }
    relayout();
}

void Alert::relayout()
{
    const int scrollBarWidth = QWidget::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    m_cancelRect = QRect();

    if (m_style == Style::Alert) {
        const int rows = int(m_buttons.size());
        const bool sideBySide = rows == 2;
        const int buttonsHeight = rows == 0 ? 0 : sideBySide ? alertRowHeight : alertRowHeight * rows;
        const int maxTextHeight = std::max(0, height() - 2 * freeMargin - buttonsHeight);

        auto layoutText = [&](int width) {
            if (!m_titleLabel && !m_messageLabel)
                return 0;
            int y = alertTextPadding;
            const int labelWidth = width - 2 * textSideInset;
            if (m_titleLabel) {
                const int h = m_titleLabel->heightForWidth(labelWidth);
                m_titleLabel->setGeometry(textSideInset, y, labelWidth, h);
                y += h;
            }
            if (m_messageLabel) {
                if (m_titleLabel)
                    y += 4;
                const int h = m_messageLabel->heightForWidth(labelWidth);
                m_messageLabel->setGeometry(textSideInset, y, labelWidth, h);
                y += h;
            }
            if (m_textField) {
                y += 12;
                m_textField->setGeometry(textSideInset, y, labelWidth, textFieldHeight);
                y += textFieldHeight;
            }
            y += alertTextPadding;
            m_content->resize(width, y);
            return y;
        };
        int textHeight = layoutText(alertWidth);
        if (textHeight > maxTextHeight)
            textHeight = layoutText(alertWidth - scrollBarWidth);
        const int shownText = std::min(textHeight, maxTextHeight);
        const int panelHeight = shownText + buttonsHeight;
        m_panelRect =
            QRect((width() - alertWidth) / 2, (height() - panelHeight) / 2, alertWidth, panelHeight);
        m_scroll->setVisible(textHeight > 0);
        m_scroll->setGeometry(m_panelRect.x(), m_panelRect.y(), alertWidth, shownText);

        const int top = m_panelRect.y() + shownText;
        const int topEdge = textHeight > 0 ? TopEdge : NoEdge;
        if (sideBySide) {
            const int half = alertWidth / 2;
            m_buttons[0]->setGeometry(m_panelRect.x(), top, half, alertRowHeight);
            m_buttons[1]->setGeometry(m_panelRect.x() + half, top, alertWidth - half, alertRowHeight);
            setSeparators(m_buttons[0], topEdge);
            setSeparators(m_buttons[1], topEdge | LeftEdge);
        } else {
            // Stacked, the cancel button comes last, below the others.
            QList<QPushButton*> order;
            for (int i = 0; i < rows; ++i) {
                if (i != m_cancelIndex)
                    order << m_buttons[i];
            }
            if (m_cancelIndex >= 0)
                order << m_buttons[m_cancelIndex];
            for (int row = 0; row < order.size(); ++row) {
                order[row]->setGeometry(m_panelRect.x(), top + row * alertRowHeight, alertWidth,
                                        alertRowHeight);
                setSeparators(order[row], row == 0 ? topEdge : TopEdge);
            }
        }
        return;
    }

    // Action sheet: the title and the other buttons in one box along the bottom, the cancel button in its
    // own box below them.
    const int boxWidth = width() - 2 * sheetMargin;
    int bottom = height() - sheetMargin;
    if (m_cancelIndex >= 0) {
        m_cancelRect = QRect(sheetMargin, bottom - sheetRowHeight, boxWidth, sheetRowHeight);
        m_buttons[m_cancelIndex]->setGeometry(m_cancelRect);
        setSeparators(m_buttons[m_cancelIndex], NoEdge);
        bottom = m_cancelRect.top() - sheetMargin;
    }
    const int maxBoxHeight = std::max(0, bottom - freeMargin);
    auto layoutRows = [&](int width) {
        int y = 0;
        if (m_titleLabel) {
            const int labelWidth = width - 2 * textSideInset;
            const int h = m_titleLabel->heightForWidth(labelWidth);
            m_titleLabel->setGeometry(textSideInset, sheetTitlePadding, labelWidth, h);
            y = h + 2 * sheetTitlePadding;
        }
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (i == m_cancelIndex)
                continue;
            m_buttons[i]->setGeometry(0, y, width, sheetRowHeight);
            setSeparators(m_buttons[i], y > 0 ? TopEdge : NoEdge);
            y += sheetRowHeight;
        }
        m_content->resize(width, y);
        return y;
    };
    int contentHeight = layoutRows(boxWidth);
    if (contentHeight > maxBoxHeight)
        contentHeight = layoutRows(boxWidth - scrollBarWidth);
    const int boxHeight = std::min(contentHeight, maxBoxHeight);
    m_panelRect = QRect(sheetMargin, bottom - boxHeight, boxWidth, boxHeight);
    m_scroll->setVisible(contentHeight > 0);
    m_scroll->setGeometry(m_panelRect);
}

Alert* Alert::showAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                        const QStringList& otherButtonTitles, Callback clicked, QWidget* host)
{
    auto* a = new Alert(Style::Alert, title, message, cancelButtonTitle, otherButtonTitles,
                        std::move(clicked), host ? host : MainWindow::keyWindow());
    alerts().append(a);
    restack(a->parentWidget());
    return a;
}

Alert* Alert::showActionSheet(const QString& title, const QString& cancelButtonTitle,
                              const QStringList& otherButtonTitles, Callback clicked)
{
    auto* a = new Alert(Style::ActionSheet, title, {}, cancelButtonTitle, otherButtonTitles,
                        std::move(clicked), MainWindow::keyWindow());
    alerts().append(a);
    restack(a->parentWidget());
    return a;
}

Alert* Alert::showTextInput(const QString& title, const QString& message, const QString& text,
                            const QString& cancelButtonTitle, const QStringList& otherButtonTitles,
                            TextCallback clicked, QWidget* host)
{
    auto* a = new Alert(Style::Alert, title, message, cancelButtonTitle, otherButtonTitles, {},
                        host ? host : MainWindow::keyWindow());
    a->m_textClicked = std::move(clicked);
    a->m_textField = new LineField(a->m_content);
    a->m_textField->setObjectName(QStringLiteral("alertTextField"));
    a->m_textField->setText(text);
    a->m_textField->setFont(pixelFont(a->font(), 14, false));
    a->m_textField->setStyleSheet(
        QStringLiteral(
            "QLineEdit { background: white; border: 1px solid %1; border-radius: 4px; padding: 0 4px; }")
            .arg(Palette::css(Palette::kAlertFieldBorder)));
    a->relayout();
    alerts().append(a);
    restack(a->parentWidget());
    a->m_textField->setFocus(Qt::OtherFocusReason);
    return a;
}

namespace {
// Where the focus goes when a key opened `alert` (by that press itself, not by a reply that came after it):
// the choice Return may safely land on. A sheet's choices are all harmless: its first. An alert's field,
// else its only button, else its "取消" (an action may sit in the cancel slot, so the title decides); with
// neither, nullptr: the alert holds the focus itself and Return presses nothing.
QWidget* keyChoice(Alert* alert)
{
    if (alert->style() == Alert::Style::ActionSheet)
        return FocusChain::next(alert, nullptr, true);
    if (alert->textField())
        return alert->textField();
    const QStringList titles = alert->buttonTitles();
    if (titles.size() == 1)
        return alert->buttonAtIndex(0);
    return alert->buttonAtIndex(int(titles.indexOf(Alert::cancelTitle)));
}
} // namespace

void Alert::restack(QWidget* window)
{
    // Without a window nothing is drawn: a parentless widget would open a window of its own.
    if (!window)
        return;
    QList<Alert*> inWindow;
    for (Alert* a : shown()) {
        if (a->parentWidget() == window)
            inWindow << a;
    }
    for (int i = 0; i + 1 < inWindow.size(); ++i)
        inWindow[i]->hide();
    if (inWindow.isEmpty())
        return;
    Alert* top = inWindow.last();
    const bool wasShown = top->isVisible();
    top->show();
    top->raise();
    QWidget* focused = window->focusWidget();
    if (focused != top && !top->isAncestorOf(focused)) {
        if (!wasShown && !top->m_opener.opener())
            top->m_opener.keepOpener(focused);
        // Opened by a key, the ring shows on its default choice; else the alert itself holds the focus, so
        // that keys do not reach the focused field of the screen under the mask.
        if (wasShown || !FocusRing::showOnKey(keyChoice(top)))
            top->setFocus(Qt::OtherFocusReason);
    }
}

Alert* Alert::current()
{
    const QList<Alert*> list = shown();
    return list.isEmpty() ? nullptr : list.last();
}

QList<Alert*> Alert::shown()
{
    QList<Alert*> list;
    for (const auto& a : std::as_const(alerts())) {
        if (a && !a->m_answered)
            list << a;
    }
    return list;
}

void Alert::pressButtonAtIndex(int index)
{
    if (m_answered || index < 0 || index >= m_buttonTitles.size())
        return;
    m_answered = true;
    Callback clicked = std::move(m_clicked);
    m_clicked = nullptr;
    TextCallback textClicked = std::move(m_textClicked);
    m_textClicked = nullptr;
    const QString typed = m_textField ? m_textField->text() : QString();
    hide();
    delete this;
    if (clicked)
        clicked(index);
    if (textClicked)
        textClicked(index, typed);
}

bool Alert::pressButton(const QString& title)
{
    const int index = int(m_buttonTitles.indexOf(title));
    if (index < 0)
        return false;
    pressButtonAtIndex(index);
    return true;
}

QPushButton* Alert::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void Alert::dismiss()
{
    if (m_answered)
        return;
    m_answered = true;
    m_clicked = nullptr;
    m_textClicked = nullptr;
    std::function<void()> dismissed = std::move(m_dismissed);
    m_dismissed = nullptr;
    hide();
    delete this;
    if (dismissed)
        dismissed();
}

bool Alert::answerKey(const QKeyEvent* key)
{
    const bool single = m_style == Style::Alert && m_buttonTitles.size() == 1;
    int index = -1;
    switch (key->key()) {
    case Qt::Key_Escape:
        index = int(m_buttonTitles.indexOf(cancelTitle));
        if (index < 0 && single)
            index = 0;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return focusNextPrevChild(key->key() == Qt::Key_Tab || key->key() == Qt::Key_Down ||
                                  key->key() == Qt::Key_Right);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With several buttons none is pressed until the keyboard is on one (a focused button takes these
        // keys itself). A held key's repeats never get here: see KeyPolicy.
        if (!single)
            return false;
        index = 0;
        break;
    default:
        return false;
    }
    // On the next turn of the event loop: the answer deletes this alert.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (index >= 0)
                pressButtonAtIndex(index);
            else
                dismiss();
        },
        Qt::QueuedConnection);
    return true;
}

bool Alert::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !m_answered && answerKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // The mask is modal: nothing reaches the screen under it, Tab included.
    if (isUserInputEvent(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool Alert::focusNextPrevChild(bool next)
{
    // Tab stays on the alert, round again at either end, in the order the window's Tab takes: what scrolls
    // (the text, a sheet's choices) in its own order, wherever it is scrolled to, before what stays under it
    // (a sheet's cancel button); the focus ring scrolls a choice below the fold into view.
    if (m_answered)
        return true;
    if (QWidget* to = FocusChain::next(this, focusWidget(), next))
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Alert::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows walk the buttons as Tab does; a button would hand them on to the screen's focus chain.
    if (event->type() == QEvent::KeyPress &&
        std::find(m_buttons.cbegin(), m_buttons.cend(), watched) != m_buttons.cend()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & ~Qt::KeypadModifier) &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
             key->key() == Qt::Key_Right))
            return focusNextPrevChild(key->key() == Qt::Key_Down || key->key() == Qt::Key_Right);
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void Alert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, maskAlpha));
    p.setPen(Qt::NoPen);
    p.setBrush(panelColor);
    const qreal radius = m_style == Style::Alert ? 12 : 13;
    if (!m_panelRect.isEmpty())
        p.drawRoundedRect(QRectF(m_panelRect), radius, radius);
    if (!m_cancelRect.isEmpty()) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(m_cancelRect), radius, radius);
    }
}
