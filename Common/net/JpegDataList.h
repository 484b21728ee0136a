#pragma once

#include "platform/Photo.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <initializer_list>

class QObject;

// The photos of a form upload, as the multipart request methods take them: either picked photos (a form's
// PhotoGrid::photos()), whose JPEG bodies are made on worker threads when the request is sent, or bodies
// made already (passed through as they are). The request goes out once every body is ready; until then
// it waits in the queue and the screen stays responsive under its busy overlay.
class JpegDataList
{
public:
    JpegDataList() = default;
    JpegDataList(const QList<Photo>& photos);      // NOLINT: implicit on purpose, screens pass their photos
    JpegDataList(const QList<QByteArray>& bodies); // NOLINT: bodies made already
    JpegDataList(std::initializer_list<QByteArray> bodies);
    JpegDataList(std::initializer_list<Photo> photos);

    qsizetype size() const { return m_photos.size() + m_bodies.size(); }
    bool isEmpty() const { return size() == 0; }
    // Whether bodies still have to be made.
    bool needsEncoding() const { return !m_photos.isEmpty(); }
    const QList<Photo>& photos() const { return m_photos; }
    const QList<QByteArray>& bodies() const { return m_bodies; }

    // The bodies in order: each photo's Photo::uploadBody() at `quality` (0 to 1) on Photo's worker pool, so
    // at most one photo per worker is decoded at once. `done` runs on the main thread unless `context` has
    // gone by then; a photo that can no longer be read gives an empty body, and the first such photo's
    // problem comes with the bodies (Photo::Problem::Changed for a file changed or removed since it was
    // picked). Bodies given as such come back as they are (still later, never inside the call).
    void makeBodies(double quality, QObject* context,
                    std::function<void(QList<QByteArray>, Photo::Problem)> done) const;

private:
    QList<Photo> m_photos;
    QList<QByteArray> m_bodies;
};
