#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

// The threads of this process as the system lists them (/proc/self/task): each one's name and nice value,
// for the tests that check how the app's worker threads run.
namespace ThreadList {

struct Thread
{
    QByteArray name;
    int nice = 0;
    bool main = false; // the process's first thread
};

namespace detail {
// The thread whose folder in /proc is `folder` (false when it ended meanwhile).
inline bool read(const QString& folder, Thread& thread)
{
    QFile comm(folder + QStringLiteral("/comm"));
    QFile stat(folder + QStringLiteral("/stat"));
    if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // After the name in brackets: the state, then the fields from the fourth on; the nice value is the 19th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    thread.name = comm.readAll().trimmed();
    thread.nice = fields.value(16).toInt();
    return true;
}
} // namespace detail

// The calling thread.
inline Thread currentThread()
{
    Thread thread;
    detail::read(QStringLiteral("/proc/thread-self"), thread);
    return thread;
}

inline QList<Thread> threads()
{
    QList<Thread> list;
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self"));
    const QString pid = QFileInfo(self).fileName();
    const QStringList ids =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        Thread thread;
        thread.main = id == pid;
        if (detail::read(QStringLiteral("/proc/self/task/") + id, thread))
            list.append(thread);
    }
    return list;
}

// The nice values of the threads of that name.
inline QList<int> niceOf(const QByteArray& name)
{
    QList<int> values;
    for (const Thread& thread : threads()) {
        if (thread.name == name)
            values.append(thread.nice);
    }
    return values;
}

inline int mainThreadNice()
{
    for (const Thread& thread : threads()) {
        if (thread.main)
            return thread.nice;
    }
    return 0;
}

} // namespace ThreadList
