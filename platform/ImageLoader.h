#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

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

private:
    explicit ImageLoader(QObject* parent = nullptr);
    int m_timeoutMs = 30000;
};
