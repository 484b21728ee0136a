/*
 * Routes named posts to handlers kept in one process-wide list of registrations, each with a
 * growing id and tied to its observer through a QPointer, so destroyed observers are skipped and
 * later pruned. Filtered registrations hear only posts whose sender matches their object.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler, QObject* object)
{
    if (!observer || !handler)
        return;
    prune();
    // The filtered flag records that a sender was given, so a filter whose sender is later
    // destroyed matches no post instead of every post.
    m_entries.push_back({m_nextId++, observer, name, object != nullptr, object, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* observer)
{
    std::erase_if(m_entries,
                  [observer](const Entry& e) { return e.observer.isNull() || e.observer == observer; });
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name)
{
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.observer.isNull() || (e.observer == observer && e.name == name);
    });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    // Handlers may add or remove observers, so work from the ids that match now and look each up again.
    std::vector<quint64> ids;
    for (const Entry& e : m_entries) {
        if (e.name == name && !e.observer.isNull() && (!e.filtered || (e.object && e.object == object)))
            ids.push_back(e.id);
    }
    const Notification note{name, object, userInfo};
    for (quint64 id : ids) {
        // Looked up again by id, so an entry removed by an earlier handler during this post is
        // skipped.
        auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || it->observer.isNull())
            continue;
        Handler handler = it->handler; // the entry may go away while the handler runs
        handler(note);
    }
    prune();
}

int NotificationCenter::observerCount(const QString& name) const
{
    // Registrations whose observer is gone are not counted, even before prune has removed them.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return !e.observer.isNull() && (name.isEmpty() || e.name == name);
    }));
}

void NotificationCenter::prune()
{
    std::erase_if(m_entries, [](const Entry& e) { return e.observer.isNull(); });
}
