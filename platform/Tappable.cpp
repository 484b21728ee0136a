#include "platform/Tappable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QInputMethod>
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
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
        // What is composed in the focused field is committed as a focus change would commit it; a press in
        // the field itself is the field's own (it moves the cursor within the composition or commits).
        auto* pressed = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (pressed && focus && focus != pressed && !focus->isAncestorOf(pressed) &&
            focus->testAttribute(Qt::WA_InputMethodEnabled))
            QGuiApplication::inputMethod()->commit();
        return false;
    }
    if (type != QEvent::Polish)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Qt's buttons take the focus from a click and from Tab (StrongFocus); here only Tab gives it.
    if (button && (button->focusPolicy() & Qt::ClickFocus))
        button->setFocusPolicy(Qt::TabFocus);
    return false;
}
