#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

struct Notification
{
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// App-wide events by name. An observer is a QObject that owns its registrations: once it is destroyed its
// handlers are dropped, so a closed screen never hears a later post.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // object: only posts from this sender reach the handler; nullptr hears every sender.
    void addObserver(QObject* observer, const QString& name, Handler handler, QObject* object = nullptr);
    void removeObserver(QObject* observer);
    void removeObserver(QObject* observer, const QString& name);
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    // How many live registrations there are for a name (all names when empty).
    int observerCount(const QString& name = {}) const;

private:
    struct Entry
    {
        quint64 id;
        QPointer<QObject> observer;
        QString name;
        bool filtered;
        QPointer<QObject> object;
        Handler handler;
    };
    void prune();

    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
};
