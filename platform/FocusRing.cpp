#include "platform/FocusRing.h"

#include "platform/FocusChain.h"
#include "platform/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

// Follows the application's focus and input, and puts the one ring where it belongs.
class FocusRingFollower : public QObject
{
public:
    explicit FocusRingFollower(QObject* parent) : QObject(parent)
    {
        auto* app = static_cast<QApplication*>(QCoreApplication::instance());
        app->installEventFilter(this);
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // Qt's styles draw a faint frame of their own on a control that Tab focused (while its window
            // holds WA_KeyboardFocusChange), on some controls and not others: the window does not keep that
            // mark, so the ring is the one mark, the same on every control.
            if (now)
                now->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
            refresh(now);
        });
    }

    struct Owned
    {
        QPointer<QWidget> target;
        bool inside = false;
    };

    bool leads = false;
    // Whether a key's press or release is being handled now: what opens then was opened by that key. Only
    // until the event loop turns, so that what a later reply opens is not taken for it.
    bool keyActs = false;
    bool keyActsEnding = false;
    QPointer<FocusRing> ring;
    QHash<const QWidget*, Owned> owners;
    // The latest focus given by a click: it shows no ring until the keyboard moves the focus.
    QPointer<QWidget> clicked;

    void setTarget(QWidget* owner, QWidget* target, bool inside)
    {
        if (!owners.contains(owner))
            connect(owner, &QObject::destroyed, this, [this, owner] { owners.remove(owner); });
        owners.insert(owner, {target, inside});
        if (owner == QApplication::focusWidget())
            refresh(owner);
    }

    void keyActing()
    {
        keyActs = true;
        if (keyActsEnding)
            return;
        keyActsEnding = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                keyActs = false;
                keyActsEnding = false;
            },
            Qt::QueuedConnection);
    }

    // The keyboard takes over: the focus shows, where it is now and wherever the keys move it.
    void takeOver()
    {
        leads = true;
        clicked = nullptr;
        refresh(QApplication::focusWidget());
    }

    void refresh(QWidget* focus)
    {
        QWidget* target = nullptr;
        bool inside = false;
        if (leads && focus && focus != clicked) {
            if (auto it = owners.constFind(focus); it != owners.constEnd()) {
                target = it->target;
                inside = it->inside;
            } else if (focus->focusPolicy() & Qt::TabFocus) {
                target = focus;
            }
        }
        if (!target || !target->parentWidget()) {
            if (ring)
                ring->mark(nullptr, false);
            return;
        }
        // What the ring marks is seen: Tab may stop on a control that a scroll view holds out of sight.
        FocusChain::bringIntoView(target, inside ? 0 : Palette::kFocusRingGap + Palette::kFocusRingWidth);
        if (!ring)
            ring = new FocusRing(target->parentWidget());
        ring->mark(target, inside);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                keyActing();
            break;
        case QEvent::KeyPress: {
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                keyActing();
            const int key = static_cast<QKeyEvent*>(event)->key();
            QWidget* focus = QApplication::focusWidget();
            // A control pressed from the keyboard (not a field being typed in) leads as Tab does: what it
            // opens shows where the focus is.
            const bool pressed = (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
                                 focus && (focus->focusPolicy() & Qt::TabFocus) &&
                                 !focus->testAttribute(Qt::WA_InputMethodEnabled);
            if (!leads && (key == Qt::Key_Tab || key == Qt::Key_Backtab || pressed))
                takeOver();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (leads) {
                leads = false;
                refresh(QApplication::focusWidget());
            }
            break;
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                // The widget is the application's focus widget by now. Found without a call on `watched`,
                // which may be an object of the browser engine (its classes carry no type information).
                QWidget* focus = QApplication::focusWidget();
                clicked = watched == focus ? focus : nullptr;
            } else if (watched == clicked)
                clicked = nullptr;
            break;
        case QEvent::ParentChange:
            if (ring && watched == ring->target())
                refresh(QApplication::focusWidget());
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            // Also when what holds the control moves: a panel sliding up brings the ring into view.
            if (ring && watched != ring &&
                (watched == ring->target() ||
                 (event->type() == QEvent::Resize && watched == ring->parentWidget()) ||
                 (event->type() == QEvent::Move && watched->isWidgetType() &&
                  static_cast<QWidget*>(watched)->isAncestorOf(ring))))
                ring->place();
            break;
        default:
            break;
        }
        return false;
    }
};

namespace {
QPointer<FocusRingFollower>& follower()
{
    static QPointer<FocusRingFollower> shared;
    return shared;
}

// The part of `widget` that its ancestors leave to be seen, in its own coordinates: a ring drawn outside it
// would be cut away by a scroll view's edge or a box that holds the control's parent.
QRect shownPart(const QWidget* widget)
{
    QRect shown = widget->rect();
    QPoint offset;
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    return shown;
}
} // namespace

FocusRing::FocusRing(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::install()
{
    if (!follower() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        follower() = new FocusRingFollower(QCoreApplication::instance());
}

void FocusRing::setTarget(QWidget* owner, QWidget* target, bool inside)
{
    install();
    if (owner && follower())
        follower()->setTarget(owner, target, inside);
}

FocusRing* FocusRing::shown()
{
    FocusRingFollower* f = follower();
    return f && f->ring && f->ring->isVisible() ? f->ring.data() : nullptr;
}

bool FocusRing::keyboardLeads()
{
    const FocusRingFollower* f = follower();
    return f && f->leads;
}

QWidget* FocusRing::targetFor(QWidget* focus)
{
    const FocusRingFollower* f = follower();
    if (!f || !focus)
        return focus;
    const auto it = f->owners.constFind(focus);
    return it == f->owners.cend() ? focus : it->target.data();
}

bool FocusRing::showOnKey(QWidget* choice)
{
    FocusRingFollower* f = follower();
    if (!f || !f->keyActs || !choice)
        return false;
    choice->setFocus(Qt::TabFocusReason);
    f->takeOver();
    return true;
}

bool FocusRing::keyActsNow()
{
    const FocusRingFollower* f = follower();
    return f && f->keyActs;
}

void FocusRing::mark(QWidget* target, bool inside)
{
    if (m_target != target) {
        if (m_target)
            disconnect(m_target, &QObject::destroyed, this, nullptr);
        m_target = target;
        // Gone with its control (a cell reused, a screen popped): the ring goes.
        if (target)
            connect(target, &QObject::destroyed, this, [this] {
                m_target = nullptr;
                hide();
            });
    }
    m_inside = inside;
    if (target && target->parentWidget() != parentWidget())
        setParent(target->parentWidget());
    place();
}

void FocusRing::place()
{
    QWidget* parent = parentWidget();
    if (!m_target || !parent || m_target->parentWidget() != parent || m_target->isHidden()) {
        hide();
        return;
    }
    const int out = m_inside ? 0 : Palette::kFocusRingGap + Palette::kFocusRingWidth;
    QRect ring = m_target->geometry().adjusted(-out, -out, out, out) & shownPart(parent);
    // A row taller than its list shows only a part, which a title laid over the list's top (a section's,
    // that stays while its rows scroll) may cut: the ring goes round the part below the title.
    if (m_target->height() > parent->height())
        ring.setTop(FocusRing::topUncovered(m_target, ring));
    if (ring.isEmpty()) {
        hide();
        return;
    }
    setGeometry(ring);
    // Under the first thing laid over the control, which covers its ring too; over everything else. A
    // neighbour that only meets the ring's margin (the next wheel of a picker, the next button of a row)
    // stays under it, or it would cut the ring on that side; so does a mark laid on the control that takes
    // no taps (an unread count, a red dot), which belongs to the control.
    const QObjectList& siblings = parent->children();
    QWidget* above = nullptr;
    for (qsizetype i = siblings.indexOf(m_target) + 1; i < siblings.size() && !above; ++i) {
        auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
        if (sibling && sibling != this && sibling->geometry().intersects(m_target->geometry()) &&
            !sibling->testAttribute(Qt::WA_TransparentForMouseEvents))
            above = sibling;
    }
    if (above) {
        if (siblings.indexOf(this) != siblings.indexOf(above) - 1)
            stackUnder(above);
    } else if (siblings.last() != this) {
        raise();
    }
    show();
    update();
}

int FocusRing::topUncovered(const QWidget* target, const QRect& area)
{
    int top = area.top();
    const QObjectList& siblings = target->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(target) + 1; i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
        if (!sibling || sibling->isHidden() || sibling->objectName() == QLatin1String("focusRing") ||
            sibling->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect over = sibling->geometry();
        if (over.left() <= area.left() && over.right() >= area.right() && over.top() <= top &&
            over.bottom() >= top)
            top = over.bottom() + 1;
    }
    return top;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Palette::paintFocusRing(painter, rect());
}
