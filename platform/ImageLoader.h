#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

class HttpChannel;
class HttpReply;
class QAbstractButton;
class QLabel;

// Downloads images (http and https only), keeps them in a memory cache and a disk cache, and sets them on
// labels and buttons. The placeholder (an image of the app, by name) shows until the download arrives; a
// failed download leaves the placeholder. A later request for the same label or button replaces an
// earlier one still loading, so a reused row never shows an older row's picture.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Stretch,   // the image fills the target
        AspectFit, // the whole image inside the target, kept in proportion
    };

    static ImageLoader& shared();

    // The placeholder is shown aspect-fit; the loaded image as `mode` says.
    void setImage(QLabel* label, const QUrl& url, const QString& placeholderName = {},
                  Mode mode = Mode::Stretch);
    void setImage(QAbstractButton* button, const QUrl& url, const QString& placeholderName = {});

    // Loads an image; `done` runs on the main thread with the image (null on failure) unless `context`
    // has gone by then.
    void load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);

    // The image if it is in the memory or disk cache, else a null image.
    QImage cachedImage(const QUrl& url);
    void clearMemoryCache();
    void clearDiskCache();
    QString diskCacheDirectory() const;

    // Transfer time-out in milliseconds (tests shorten it).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    ~ImageLoader() override;

private:
    explicit ImageLoader(QObject* parent = nullptr);

    struct Waiter
    {
        QPointer<QObject> context;
        bool guarded = false; // a context was given, so its loss cancels the callback
        std::function<void(const QImage&)> done;
    };
    // One image being fetched (from disk, then from the network), with everyone waiting for it.
    struct Pending
    {
        QUrl url;
        QList<Waiter> waiters;
    };

    static bool isFetchable(const QUrl& url);
    static QString keyFor(const QUrl& url);
    QString diskPath(const QString& key) const;
    QImage memoryImage(const QString& key) const;
    // Issues a request for an image label or button; the token tells a later request from an earlier one.
    quint64 beginTargetRequest(QObject* target);
    static bool isCurrentRequest(const QObject* target, quint64 token);

    void startDownload(const QString& key);
    void downloadFinished(const QString& key, HttpReply* reply);
    // Reads (from disk) and decodes on a worker thread; the result comes back through decoded().
    void decodeInBackground(const QString& key, const QByteArray& bytes, bool fromDisk);
    void decoded(const QString& key, const QImage& image, bool fromDisk);
    void deliver(const QString& key, const QImage& image);

    // Made with the first download: it loads the network module.
    std::unique_ptr<HttpChannel> m_channel;
    QThreadPool m_workers;
    QCache<QString, QImage> m_memory; // costs in bytes
    QHash<QString, Pending> m_pending;
    quint64 m_lastToken = 0;
    int m_timeoutMs = 30000;
};
