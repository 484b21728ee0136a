#pragma once

#include <QString>
#include <QThread>
#include <QThreadPool>

#include <functional>

// The pool every background job of the app runs on (image decoding, photo encoding, the image disk cache,
// the pictures a screen prefetches). Its threads run below the main thread's priority: the user waits on
// the main thread for every frame and every tap, so when it needs a core it gets one at once, even while
// decoders keep every core busy; when it does not, the workers have the cores to themselves and lose
// nothing. They still take their share against other programs' work, so decoding goes on on a busy machine.
//
// On Linux a thread's priority is its own nice value (Qt's thread priorities other than idle do nothing
// under the normal scheduler): each thread of the pool raises its nice value to kNice before its first job.
// Lowering it needs no privilege; the threads are the pool's own and stay lowered until they end. Elsewhere
// the pool runs its threads at QThread::LowPriority.
//
//     WorkerPool pool(QStringLiteral("images"), QThread::idealThreadCount());
//     pool.start([bytes] { decode(bytes); });
//
// Jobs go in through start(std::function); QThreadPool's own overloads are hidden, so that no job runs on a
// thread that was not lowered (do not start jobs through a QThreadPool pointer to it).
class WorkerPool : public QThreadPool
{
public:
    // The nice value of the workers: a nice-0 thread that shares a core with one of them gets about nine
    // tenths of it (a nice step is about 1.25 times the weight), and wakes ahead of it.
    static constexpr int kNice = 10;

    // At most `maxThreads` jobs at once (at least one); by default one per core.
    explicit WorkerPool(const QString& name = {}, int maxThreads = QThread::idealThreadCount(),
                        QObject* parent = nullptr);

    // Runs `job` on one of the pool's threads, lowered first (and named after the pool, as the system lists
    // threads).
    void start(std::function<void()> job);

    // Lowers the calling thread to kNice, once (a thread already lower stays as it is); what start() does on
    // each worker. False when the system refused.
    static bool lowerCurrentThread();
    // The calling thread's nice value (0 where threads have none).
    static int currentThreadNice();
};
