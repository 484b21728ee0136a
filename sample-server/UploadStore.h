#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The files the app uploaded (request, approval and profile photos) and the demo's own pictures, kept on
// disk under the paths the replies name ("upload/approval/501.jpg") and served back to GET. Uploads are
// bounded: a file over the per-file limit is not kept, and the oldest uploads go once they would hold more
// than the total limit; the demo's own pictures are neither counted nor ever removed. Uploaded parts arrive
// in incomingFolder() (the server writes them there as they come) and are moved into place. Not locked: the
// roads that use it are asked one at a time.
class UploadStore
{
public:
    static constexpr qint64 kDefaultFileLimit = 16 * 1024 * 1024;
    static constexpr qint64 kDefaultTotalLimit = 256 * 1024 * 1024;

    // Keeps its files in `folder`, or in a temporary folder of its own (removed with the store) when empty.
    explicit UploadStore(const QString& folder = QString());
    ~UploadStore();

    bool isValid() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    // Where the server writes the file parts of requests as they arrive: inside the store's folder (so a
    // part is moved, not copied), under a name no upload path can take. Empty when the store is not valid.
    QString incomingFolder() const;
    void setLimits(qint64 perFile, qint64 total);
    qint64 bytesKept() const { return m_used; }

    // Keeps `bytes` at `path` (replacing what was there); false when the path is not a plain relative one
    // ("upload/..." or "uploads/..." of letters, digits, "_", "-" and ".") or the file is over the per-file
    // limit.
    bool keep(const QString& path, const QByteArray& bytes);
    // Keeps an uploaded part at `path` as above: moved into place from where the server wrote it, or
    // written from memory.
    bool keep(const QString& path, const FixtureFilePart& part);
    // Keeps one of the demo's own pictures, which uploads never replace nor push out.
    bool keepOwn(const QString& path, const QByteArray& bytes);
    bool contains(const QString& path) const;
    // The kept file as a reply, typed by its first bytes; nothing when no file is kept at `path`.
    std::optional<FixtureReply> serve(const QString& path) const;

    static bool isPlainPath(const QString& path);
    // "image/jpeg", "image/png", or "application/octet-stream" for anything else.
    static QByteArray contentTypeOf(const QByteArray& bytes);

private:
    void forget(const QString& path);
    // Makes room for an upload of `size` bytes at `path`; false when it cannot be kept there.
    bool makeRoom(const QString& path, qint64 size);
    // The file of `path`, its folder made.
    QString prepare(const QString& path) const;
    // Writes the file at path (made by prepare()); false, and no file, when it cannot.
    bool write(const QString& path, const QByteArray& bytes) const;

    std::unique_ptr<QTemporaryDir> m_own;
    QString m_folder;
    qint64 m_fileLimit = kDefaultFileLimit;
    qint64 m_totalLimit = kDefaultTotalLimit;
    qint64 m_used = 0;
    QList<QPair<QString, qint64>> m_kept; // uploads, oldest first
    QList<QString> m_demoFiles;           // the demo's own pictures
};
