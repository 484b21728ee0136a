#include "platform/ProgressHudView.h"

#include "platform/FocusRing.h"
#include "platform/InputEvents.h"
#include "platform/Label.h"
#include "platform/SpinnerPainter.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include <cmath>

namespace {
constexpr int padding = 16;
constexpr int iconSize = 36;
constexpr int iconTextGap = 10;
constexpr int minBoxSide = 100;

QFont hudFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(15);
    return font;
}

QTextOption textOption()
{
    // Chinese has no spaces to break at; long Latin words must not run out of the box either.
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QSizeF measureText(const QString& text, const QFont& font, qreal maxWidth)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font);
    layout.setTextOption(textOption());
    layout.beginLayout();
    qreal width = 0;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, height));
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    return {std::ceil(width), std::ceil(height)};
}
} // namespace

ProgressHudView::ProgressHudView(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("ProgressHud"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    // While blocking it holds the focus so that keys stop here; it is no control to mark.
    FocusRing::setTarget(this, nullptr);
    setFont(hudFont(font()));
    m_spin.setInterval(SpinnerPainter::frameMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_phase = SpinnerPainter::nextStep(m_phase);
        update(m_box);
    });
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    hide();
}

void ProgressHudView::present(Kind kind, const QString& text, bool blocking)
{
    m_kind = kind;
    m_text = text;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    relayout();
    if (kind == Kind::Spinner)
        m_spin.start();
    else
        m_spin.stop();
    show();
    raise();
    setBlocking(blocking);
    update();
}

void ProgressHudView::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    relayout();
    update();
}

void ProgressHudView::dismiss()
{
    m_spin.stop();
    setBlocking(false);
    hide();
}

void ProgressHudView::setBlocking(bool blocking)
{
    if (blocking) {
        QWidget* focused = window() ? window()->focusWidget() : nullptr;
        if (focused != this && !m_blocking)
            m_opener.keepOpener(focused);
        m_blocking = true;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setFocusPolicy(Qt::StrongFocus);
        // Keys would otherwise reach the focused field of the screen under the mask.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool wasBlocking = m_blocking;
    m_blocking = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (wasBlocking)
        restoreFocus();
    setFocusPolicy(Qt::NoFocus);
}

void ProgressHudView::restoreFocus()
{
    // The window's own focus widget, so this works whether or not the window is active.
    // A form sent under the overlay may have gone meanwhile: the focus then goes where the screen now shown
    // was left.
    if (window() && window()->focusWidget() == this && !m_opener.giveBack(this))
        clearFocus();
    m_opener.forget();
}

void ProgressHudView::relayout()
{
    // Messages are often the server's: shown as a run of their own, as every outside text in a line, and
    // laid out only as far as the window can show them, in the whole lines it has room for.
    const QFontMetrics metrics(font());
    const int lineSpacing = std::max(1, metrics.lineSpacing());
    const int textRoom = std::max(lineSpacing, height() - 2 * padding - iconSize - iconTextGap);
    const QString part = visiblePart(m_text, metrics, QSize(maxBoxWidth - 2 * padding, textRoom), true);
    m_cut = part.size() < m_text.size();
    m_shownText = isolated(part);
    QSizeF textSize = measureText(m_shownText, font(), maxBoxWidth - 2 * padding);
    if (m_cut)
        textSize.setHeight(std::min(textSize.height(), qreal(textRoom / lineSpacing * lineSpacing)));
    int width = std::max<int>(iconSize, int(textSize.width())) + 2 * padding;
    int height = padding + iconSize + padding;
    if (!m_text.isEmpty())
        height += iconTextGap + int(textSize.height());
    width = std::clamp(width, minBoxSide, maxBoxWidth);
    if (m_text.isEmpty())
        height = std::max(height, minBoxSide);
    m_box = QRect(0, 0, width, height);
    m_box.moveCenter(rect().center());
    const int contentHeight = iconSize + (m_text.isEmpty() ? 0 : iconTextGap + int(textSize.height()));
    const qreal top = m_box.top() + (height - contentHeight) / 2.0;
    m_iconRect = QRectF(m_box.center().x() + 0.5 - iconSize / 2.0, top, iconSize, iconSize);
    m_textRect = QRectF(m_box.left() + padding, top + iconSize + iconTextGap, m_box.width() - 2 * padding,
                        textSize.height());
}

bool ProgressHudView::event(QEvent* event)
{
    // Taken here so nothing under the mask sees it, Tab included.
    if (m_blocking && isUserInputEvent(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ProgressHudView::focusNextPrevChild(bool next)
{
    return !m_blocking && QWidget::focusNextPrevChild(next);
}

bool ProgressHudView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHudView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_blocking)
        p.fillRect(rect(), QColor(0, 0, 0, maskAlpha));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 204));
    p.drawRoundedRect(QRectF(m_box), 10, 10);
    if (m_kind == Kind::Spinner)
        paintSpinner(p, m_iconRect);
    else
        paintIcon(p, m_iconRect);
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(font());
        if (m_cut)
            p.setClipRect(m_textRect);
        p.drawText(m_textRect, m_shownText, textOption());
    }
}

void ProgressHudView::paintSpinner(QPainter& p, const QRectF& r) const
{
    SpinnerPainter::paint(p, r, m_phase, {Qt::white, 0.8, 3.0, 1.5});
}

void ProgressHudView::paintIcon(QPainter& p, const QRectF& r) const
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF circle = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.drawEllipse(circle);
    const qreal s = circle.width();
    const QPointF o = circle.topLeft();
    if (m_kind == Kind::Success) {
        QPainterPath tick;
        tick.moveTo(o + QPointF(s * 0.27, s * 0.52));
        tick.lineTo(o + QPointF(s * 0.44, s * 0.68));
        tick.lineTo(o + QPointF(s * 0.74, s * 0.35));
        p.drawPath(tick);
    } else {
        p.drawLine(o + QPointF(s * 0.33, s * 0.33), o + QPointF(s * 0.67, s * 0.67));
        p.drawLine(o + QPointF(s * 0.67, s * 0.33), o + QPointF(s * 0.33, s * 0.67));
    }
    p.restore();
}
