#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Work handed to another thread through Qt (a queued call, a QThreadPool job) is ordered by Qt: everything
// the sending thread did before handing it on happens before the work runs. Qt is not built with
// ThreadSanitizer, so the sanitizer does not see that order and would report the work's own data (its
// captures, what they point to) as raced. handOff(work) tells it, for that one piece of work: each place the
// work is copied or moved to is marked once it is complete there, and the work takes up that mark as it
// starts to run. Qt moves the work into its own storage (a slot object, the pool's std::function) before it
// queues it, and runs it there, so the mark it takes up is the one made just before it was queued; nothing
// else is ordered by it. Outside ThreadSanitizer builds handOff(work) is the work itself.
//
//     QMetaObject::invokeMethod(receiver, handOff([data] { use(data); }), Qt::QueuedConnection);
#if defined(__SANITIZE_THREAD__)
template <typename Work> class HandedOff
{
public:
    explicit HandedOff(Work work) : m_work(std::move(work)) { __tsan_release(this); }
    HandedOff(const HandedOff& other) : m_work(other.m_work) { __tsan_release(this); }
    HandedOff(HandedOff&& other) noexcept(std::is_nothrow_move_constructible_v<Work>)
        : m_work(std::move(other.m_work))
    {
        __tsan_release(this);
    }
    HandedOff& operator=(const HandedOff&) = delete;
    HandedOff& operator=(HandedOff&&) = delete;

    decltype(auto) operator()()
    {
        __tsan_acquire(this);
        return m_work();
    }

private:
    Work m_work;
};

template <typename Work> HandedOff<std::decay_t<Work>> handOff(Work&& work)
{
    return HandedOff<std::decay_t<Work>>(std::forward<Work>(work));
}
#else
template <typename Work> std::decay_t<Work> handOff(Work&& work)
{
    return std::forward<Work>(work);
}
#endif

// QWaitCondition::wait(mutex) unlocks the mutex and locks it again inside Qt, where the sanitizer does not
// see it; it sees only the locks and unlocks of our own code (Qt's inline QMutex code reports those). It
// would take the mutex as held all through the wait: a thread that takes it meanwhile would lock it twice,
// and what that thread did before letting it go would not be ordered before what the waiting thread does
// next. waitUnlocking() is the wait, and tells the sanitizer of the unlock and the lock around it.
inline void waitUnlocking(QWaitCondition& condition, QMutex& mutex)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_unlock(&mutex, 0);
    __tsan_mutex_post_unlock(&mutex, 0);
#endif
    condition.wait(&mutex);
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(&mutex, 0);
    __tsan_mutex_post_lock(&mutex, 0, 0);
#endif
}
