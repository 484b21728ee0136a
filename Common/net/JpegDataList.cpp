/*
 * Turns picked photos into upload bodies on worker threads and hands them back through one
 * callback on the main thread. makeBodies shares one Job among its tasks: each task fills its own
 * slot by index under the job's mutex, and the task that brings the count of open photos to zero
 * posts the callback.
 */
#include "Common/net/JpegDataList.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <memory>

JpegDataList::JpegDataList(const QList<Photo>& photos) : m_photos(photos) {}

JpegDataList::JpegDataList(const QList<QByteArray>& bodies) : m_bodies(bodies) {}

JpegDataList::JpegDataList(std::initializer_list<QByteArray> bodies) : m_bodies(bodies) {}

JpegDataList::JpegDataList(std::initializer_list<Photo> photos) : m_photos(photos) {}

void JpegDataList::makeBodies(double quality, QObject* context,
                              std::function<void(QList<QByteArray>, Photo::Problem)> done) const
{
    struct Job
    {
        QMutex mutex;
        QList<QByteArray> bodies;
        Photo::Problem problem = Photo::Problem::None;
        int left = 0;
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void(QList<QByteArray>, Photo::Problem)> done;
    };
    auto job = std::make_shared<Job>();
    job->context = context;
    // Tells a null context, where done always runs, apart from one that was given and has since
    // been destroyed, which QPointer turns null.
    job->guarded = context != nullptr;
    job->done = std::move(done);
    job->bodies = m_bodies;
    const auto finish = [job] {
        // Posted to the application object, so done runs on its thread and only after makeBodies
        // has returned, even when there is no photo to encode.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job] {
                if ((job->guarded && !job->context) || !job->done)
                    return;
                job->done(job->bodies, job->problem);
            },
            Qt::QueuedConnection);
    };
    if (m_photos.isEmpty()) {
        finish();
        return;
    }
    job->bodies = QList<QByteArray>(m_photos.size());
    job->left = int(m_photos.size());
    for (int i = 0; i < m_photos.size(); ++i) {
        Photo::workerPool()->start([job, finish, i, quality, photo = m_photos.at(i)] {
            Photo::Problem problem = Photo::Problem::None;
            QByteArray body = photo.uploadBody(quality, &problem);
            QMutexLocker locker(&job->mutex);
            job->bodies[i] = std::move(body);
            // Keeps the first problem reported in the order the workers finish, not in photo
            // order.
            if (job->problem == Photo::Problem::None)
                job->problem = problem;
            if (--job->left == 0) {
                locker.unlock();
                finish();
            }
        });
    }
}
