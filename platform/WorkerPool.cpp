#include "platform/WorkerPool.h"

#include "platform/Application.h"
#include "platform/ThreadHandOff.h"

#include <QThread>

#include <algorithm>
#include <optional>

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
    QThreadPool::start(
        handOff([job = std::move(job), name = objectName().toUtf8().left(15), steps = m_niceStep, this] {
            thread_local bool prepared = false;
            if (!prepared) {
                prepared = true;
                lowerCurrentThread(steps);
#ifdef Q_OS_LINUX
                // Named for its pool, so that the system's lists of threads (top -H, /proc) tell them apart.
                if (!name.isEmpty())
                    pthread_setname_np(pthread_self(), name.constData());
#endif
            }
            // A pool's jobs are image work (decoding, encoding, prefetching) unless it says otherwise: the
            // allocator's limits for it hold while one runs.
            std::optional<Application::ImageWork> work;
            if (m_imageWork)
                work.emplace();
            job();
        }));
}

bool WorkerPool::lowerCurrentThread(int steps)
{
    // Once per thread: the pool's threads run many jobs.
    thread_local int lowered = -1;
    if (lowered >= 0)
        return lowered == 1;
#ifdef Q_OS_LINUX
    // Linux keeps a nice value per thread; PRIO_PROCESS with a thread's id names that thread alone. A thread
    // takes the nice value of the one that made it, so a worker made by another worker is lowered already.
    const int target = workerNice(steps);
    lowered = currentThreadNice() >= target || setpriority(PRIO_PROCESS, id_t(gettid()), target) == 0 ? 1 : 0;
#else
    QThread::currentThread()->setPriority(steps >= kLowestNice ? QThread::LowestPriority
                                                               : QThread::LowPriority);
    lowered = 1;
#endif
    return lowered == 1;
}

namespace {
#ifdef Q_OS_LINUX
// The nice value of the thread `id` (a thread's id, or the process's for its main thread); 0 when unknown.
int niceOf(id_t id)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id);
    return errno == 0 ? nice : 0;
}
#endif
} // namespace

int WorkerPool::workerNice(int steps)
{
    return std::min(mainThreadNice() + steps, kLowestNice);
}

int WorkerPool::currentThreadNice()
{
#ifdef Q_OS_LINUX
    return niceOf(id_t(gettid()));
#else
    return 0;
#endif
}

int WorkerPool::mainThreadNice()
{
#ifdef Q_OS_LINUX
    // The main thread's id is the process's.
    return niceOf(id_t(getpid()));
#else
    return 0;
#endif
}
