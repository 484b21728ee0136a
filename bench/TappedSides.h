#pragma once

#include "platform/ProgressHudView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>

#include <unistd.h>

// What the benchmarks on the user's path share: each side (the app, a bare program, the server) runs as a
// process of its own, the two programs tapped under a virtual X server. What they watch for on either side
// (the first frame that shows a given text, the moment a window can be tapped), the server's process and the
// app's private home.
namespace TappedSides {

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

// The server side: prints the port it serves on for the benchmark to read, and serves until its standard
// input closes (the benchmark closes it, or ends).
inline int serveUntilInputCloses(QCoreApplication& app, int port)
{
    std::printf("port %d\n", port);
    std::fflush(stdout);
    QSocketNotifier closed(0, QSocketNotifier::Read);
    QObject::connect(&closed, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(0, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

// `env` with the home and the XDG folders inside `home`: a run of the app starts with its own empty store,
// settings and caches, as a first start does.
inline QProcessEnvironment withOwnHome(QProcessEnvironment env, const QTemporaryDir& home)
{
    for (const char* folder : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(folder), path);
    }
    return env;
}

} // namespace TappedSides
