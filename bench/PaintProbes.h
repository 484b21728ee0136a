#pragma once

#include "platform/ProgressHudView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

// What the benchmarks on the user's path watch for on either side (the app's and the bare program's): the
// first frame that shows a given text, and the moment a window is ready to be tapped.
namespace PaintProbes {

// How far into a label's, a button's or the message overlay's text the watched text is looked for.
constexpr qsizetype kFoundWithin = 256;

// Notes the first paint of a label, a button or the app's message overlay inside `scope()` that carries
// `text` near its start: what is painted then is what the frame shows. Both sides are watched alike.
class TextPaintWatcher : public QObject
{
public:
    TextPaintWatcher(std::function<QWidget*()> scope, QString text)
        : m_scope(std::move(scope)), m_text(std::move(text))
    {
        qApp->installEventFilter(this);
    }
    bool painted() const { return m_painted; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(watched))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(watched))
            text = button->text();
        else if (auto* overlay = qobject_cast<ProgressHudView*>(watched))
            text = overlay->text();
        if (text.isEmpty() || !QStringView(text).left(kFoundWithin).contains(m_text))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* scope = m_scope();
        m_painted = scope && (scope == widget || scope->isAncestorOf(widget));
        return false;
    }

private:
    std::function<QWidget*()> m_scope;
    QString m_text;
    bool m_painted = false;
};

// Runs `then` once the window shows and `isReady` holds.
inline void readyWhen(QWidget* window, std::function<bool()> isReady, std::function<void()> then)
{
    auto* wait = new QTimer(window);
    wait->setInterval(10);
    QObject::connect(wait, &QTimer::timeout, window, [=] {
        if (!window->windowHandle() || !window->windowHandle()->isExposed() || !isReady())
            return;
        wait->stop();
        then();
    });
    wait->start();
}

} // namespace PaintProbes
