#include "platform/Tappable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace {
QPointer<Tappable>& sharedRule()
{
    static QPointer<Tappable> rule;
    return rule;
}
} // namespace

Tappable::Tappable(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void Tappable::install()
{
    QPointer<Tappable>& rule = sharedRule();
    if (!rule && qobject_cast<QApplication*>(QCoreApplication::instance()))
        rule = new Tappable(QCoreApplication::instance());
}

bool Tappable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Qt's buttons take the focus from a click and from Tab (StrongFocus); here only Tab gives it.
    if (button && (button->focusPolicy() & Qt::ClickFocus))
        button->setFocusPolicy(Qt::TabFocus);
    return false;
}
