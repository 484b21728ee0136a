#pragma once

#include <QString>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <functional>

// The pool every background job of the app runs on (image decoding, photo encoding, the pictures a
// screen prefetches). Its threads run a little below the main thread's priority: the user
// waits on the main thread for every frame and every tap, so when it needs a core it gets one first, even
// while decoders keep every core busy; when it does not, the workers have the cores to themselves and lose
// nothing. They stay close to the other programs' priority, so that a server, the X server or anything else
// the machine runs does not starve them (ten nice steps below a program leave a worker about a tenth of a
// core), and decoding goes on as fast as a plain program's.
//
// On Linux a thread's priority is its own nice value (Qt's thread priorities other than idle do nothing
// under the normal scheduler): each thread of the pool sets its nice value to the main thread's plus
// kNiceStep before its first job, so the rule holds whatever nice value the process was started with (a CI
// runner's `nice -n 10`). Lowering needs no privilege; the threads are the pool's own and stay lowered until
// they end. Elsewhere the pool runs its threads at QThread::LowPriority.
//
//     WorkerPool pool(QStringLiteral("images"), QThread::idealThreadCount());
//     pool.start([bytes] { decode(bytes); });
//
// Each job runs inside an Application::ImageWork, so the allocator keeps photo-sized buffers for it, unless
// the pool's work is not photos (setImageWork(false)).
//
// Jobs go in through start(std::function); QThreadPool's own overloads are hidden, so that no job runs on a
// thread that was not lowered (do not start jobs through a QThreadPool pointer to it).
class WorkerPool : public QThreadPool
{
public:
    // How many nice steps the workers run below the main thread. Each step is about 1.25 times the weight:
    // two leave a thread that shares a core with a worker about three fifths of it, and the scheduler picks
    // it first when it wakes, while a worker keeps about two fifths against a program at the main thread's
    // priority (at ten steps it kept a tenth whenever the server or the X server wanted a core).
    static constexpr int kNiceStep = 2;
    // The system's lowest priority; at it the workers can go no lower than the main thread.
    static constexpr int kLowestNice = 19;

    // At most `maxThreads` jobs at once (at least one); by default one per core.
    explicit WorkerPool(const QString& name = {}, int maxThreads = QThread::idealThreadCount(),
                        QObject* parent = nullptr);

    // Runs `job` on one of the pool's threads, lowered first (and named after the pool, as the system lists
    // threads).
    void start(std::function<void()> job);

    // How many nice steps below the main thread this pool's threads run (kNiceStep unless set); set it
    // before the first job. Work that nobody waits for may run at kLowestNice steps: it
    // has the cores whenever they are idle, and gives them up to everything else when they are not.
    void setNiceStep(int steps) { m_niceStep = std::max(0, steps); }
    int niceStep() const { return m_niceStep; }

    // Whether the jobs run as image work (true unless set); set it before the first job. A pool whose work is
    // not photos (the replies read off the main thread) keeps the allocator's usual limits: as image work,
    // each reply ended with the heaps trimmed on the main thread once idle, and the next one paid for the
    // memory given back.
    void setImageWork(bool imageWork) { m_imageWork = imageWork; }
    bool imageWork() const { return m_imageWork; }

    // Lowers the calling thread to workerNice(steps), once (a thread already lower stays as it is); what
    // start() does on each worker. False when the system refused.
    static bool lowerCurrentThread(int steps = kNiceStep);
    // The nice value the workers take now: the main thread's plus `steps`, at most kLowestNice (0 where
    // threads have none).
    static int workerNice(int steps = kNiceStep);
    // The calling thread's nice value (0 where threads have none).
    static int currentThreadNice();
    // The main thread's nice value, which is the process's own (0 where threads have none).
    static int mainThreadNice();

private:
    int m_niceStep = kNiceStep;
    bool m_imageWork = true;
};
