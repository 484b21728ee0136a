#include "platform/WorkerPool.h"

#include <QThread>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

WorkerPool::WorkerPool(const QString& name, int maxThreads, QObject* parent) : QThreadPool(parent)
{
    setObjectName(name);
    setMaxThreadCount(std::max(1, maxThreads));
}

void WorkerPool::start(std::function<void()> job)
{
    // The system's name of a thread holds 15 bytes.
    QThreadPool::start([job = std::move(job), name = objectName().toUtf8().left(15)] {
        thread_local bool prepared = false;
        if (!prepared) {
            prepared = true;
            lowerCurrentThread();
#ifdef Q_OS_LINUX
            // Named for its pool, so that the system's lists of threads (top -H, /proc) tell them apart.
            if (!name.isEmpty())
                pthread_setname_np(pthread_self(), name.constData());
#endif
        }
        job();
    });
}

bool WorkerPool::lowerCurrentThread()
{
    // Once per thread: the pool's threads run many jobs.
    thread_local int lowered = -1;
    if (lowered >= 0)
        return lowered == 1;
#ifdef Q_OS_LINUX
    // Linux keeps a nice value per thread; PRIO_PROCESS with a thread's id names that thread alone.
    const int current = currentThreadNice();
    lowered = current >= kNice || setpriority(PRIO_PROCESS, id_t(gettid()), kNice) == 0 ? 1 : 0;
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
    lowered = 1;
#endif
    return lowered == 1;
}

int WorkerPool::currentThreadNice()
{
#ifdef Q_OS_LINUX
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return errno == 0 ? nice : 0;
#else
    return 0;
#endif
}
