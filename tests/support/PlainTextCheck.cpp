#include "tests/support/PlainTextCheck.h"

#include "platform/Label.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>

namespace {
QString describe(const QWidget* widget, const QString& what, const QString& text)
{
    QStringList path;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className()));
    return QStringLiteral("%1 %2 reads markup: \"%3\"").arg(path.join(QLatin1Char('/')), what, text.left(60));
}

// Qt's own dialogs (the album's file dialog) label their parts with Qt's translated texts, never with outside
// text: the file names they list are items of their views, which are plain.
bool insideQtsOwnDialog(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QFileDialog*>(w))
            return true;
    }
    return false;
}
} // namespace

PlainTextCheck::PlainTextCheck(QWidget* window) : m_window(window)
{
    qApp->installEventFilter(this);
}

PlainTextCheck::~PlainTextCheck()
{
    qApp->removeEventFilter(this);
}

QStringList PlainTextCheck::check()
{
    if (m_window) {
        look(m_window);
        const QList<QWidget*> widgets = m_window->findChildren<QWidget*>();
        for (const QWidget* widget : widgets)
            look(widget);
    }
    QStringList faults;
    faults.swap(m_faults);
    return faults;
}

bool PlainTextCheck::eventFilter(QObject* watched, QEvent* event)
{
    // Only the format is compared here: cheap enough for every paint.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Paint) && watched->isWidgetType()) {
        if (const auto* label = qobject_cast<const QLabel*>(watched);
            label && label->textFormat() != Qt::PlainText && label->window() == m_window)
            look(label);
    }
    return false;
}

void PlainTextCheck::look(const QWidget* widget)
{
    if (insideQtsOwnDialog(widget))
        return;
    QString fault;
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !Label::showsNoOutsideMarkup(label))
        fault = describe(widget, QStringLiteral("label"), label->text());
    else if (!toolTipIsPlain(widget))
        fault = describe(widget, QStringLiteral("tooltip"), widget->toolTip());
    if (!fault.isEmpty() && !m_faults.contains(fault))
        m_faults.append(fault);
}
