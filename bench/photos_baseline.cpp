// The bare program bench_photos compares the app's photo path with: a plain Qt program, nothing of ours, in a
// process of its own. It does the same work as a plain Qt program would, on Qt's default thread pool (one
// thread per usable core, normal priority): first the thumbnails a grid shows (QImageReader decoding straight
// at the square's size in device pixels), then the upload bodies (QImageReader, then QImage::save(..., "JPG",
// 70)), each picture turned upright by the reader's auto-transform as its EXIF orientation says. One photo
// first, unmeasured (the image plugin and the pool's threads), then all of them, measured as the app's side
// measures itself; it prints
//     done ms=<time> stall-ms=0 busy-ms=0 peak-mib=<peak above the start> threads=<pool threads> nice=<nice>
//
// Usage: photos_baseline <thumbnail side in pixels> <photo file>...
#include "bench/BenchProbes.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
// The thumbnails, then the bodies; false when one could not be made.
bool run(const QStringList& files, int thumbnailSide)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    QList<QImage> thumbnails(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        pool.start([&files, &thumbnails, i, thumbnailSide] {
            QImageReader reader(files.at(i));
            reader.setAutoTransform(true);
            reader.setScaledSize(
                reader.size().scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatioByExpanding));
            thumbnails[i] = reader.read();
        });
    }
    pool.waitForDone();
    QList<QByteArray> bodies(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        pool.start([&files, &bodies, i] {
            QImageReader reader(files.at(i));
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            QBuffer buffer(&bodies[i]);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 70);
        });
    }
    pool.waitForDone();
    return std::none_of(thumbnails.begin(), thumbnails.end(), [](const QImage& t) { return t.isNull(); }) &&
           std::none_of(bodies.begin(), bodies.end(), [](const QByteArray& b) { return b.isEmpty(); });
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int thumbnailSide = args.value(1).toInt();
    const QStringList files = args.mid(2);
    if (thumbnailSide <= 0 || files.isEmpty()) {
        std::fprintf(stderr, "usage: photos_baseline <thumbnail side> <photo file>...\n");
        return 2;
    }
    if (!run(files.mid(0, 1), thumbnailSide))
        return 1;
    const long startKb = BenchProbes::startPeak();
    QElapsedTimer timer;
    timer.start();
    const bool made = run(files, thumbnailSide);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double peakMiB = BenchProbes::peakAboveMiB(startKb);
    if (!made)
        return 1;
    std::printf("done ms=%.1f stall-ms=0 busy-ms=0 peak-mib=%.2f threads=%d nice=%d\n", ms, peakMiB,
                QThreadPool::globalInstance()->maxThreadCount(), getpriority(PRIO_PROCESS, 0));
    return 0;
}
