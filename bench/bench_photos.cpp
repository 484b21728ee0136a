// Nine 4000 × 3000 photos from the album to their nine upload bodies: picked through the album (test source),
// shown on a form's photo grid and encoded as JPEG at quality 0.7 on the photo workers, against a bare
// program that decodes the same nine files with QImageReader and saves each with QImage::save(..., "JPG", 70)
// on as many threads as the app's photo workers, alternated in the same run; the ratio is the median of the
// pairwise ratios. Also: the longest stall of the main thread while ours runs,
// and its peak memory above the start in decoded photos (4000 × 3000 × 4 bytes each).
#include "Common/net/JpegDataList.h"
#include "Common/views/PhotoGrid.h"
#include "bench/BenchStats.h"
#include "platform/Photo.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kPhotos = 9;
constexpr int kRounds = 15;
constexpr QSize kPhotoSize(4000, 3000);
constexpr double kDecodedBytes = 4000.0 * 3000.0 * 4.0;

// A camera-like picture: gradients and fine noise, so JPEG has real work.
QImage scene(int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPhotoSize.width(), kPhotoSize.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 120, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 150) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(quint32(seed + 1));
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        const int x = random.bounded(kPhotoSize.width());
        const int y = random.bounded(kPhotoSize.height());
        painter.drawLine(x, y, x + random.bounded(-300, 300), y + random.bounded(-300, 300));
    }
    return image;
}

long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a fresh peak: the kernel sets the high-water mark back to the current size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Sample
{
    double ms = 0;
    double stallMs = 0;
    double peakPhotos = 0;
};

Sample runBaseline(const QStringList& files, QThreadPool& pool)
{
    resetPeak();
    const long startKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QList<QByteArray> bodies(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        pool.start([&files, &bodies, i] {
            const QImage image = QImageReader(files.at(i)).read();
            QBuffer buffer(&bodies[i]);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 70);
        });
    }
    pool.waitForDone();
    Sample sample;
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.stallMs = 0;
    sample.peakPhotos = double(statusKb("VmHWM:") - startKb) * 1024.0 / kDecodedBytes;
    return sample;
}

Sample runOurs(PhotoPickerTestSource& source, const QStringList& files)
{
    source.setAlbumSelection(files);
    resetPeak();
    const long startKb = statusKb("VmRSS:");

    // The main thread's longest gap between ticks of a 1 ms timer.
    QElapsedTimer tick;
    double stallMs = 0;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        stallMs = std::max(stallMs, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });

    QEventLoop loop;
    PhotoGrid grid(PhotoGrid::Config::requestForm(), 320);
    int bodies = 0;
    QElapsedTimer timer;
    timer.start();
    tick.start();
    watcher.start();
    PhotoPicker::pickFromAlbum(kPhotos, &grid, [&](const PhotoPicker::Result& result) {
        grid.addPhotos(result.photos);
        JpegDataList(grid.photos())
            .makeBodies(0.7, &grid, [&](const QList<QByteArray>& made, Photo::Problem) {
                bodies = int(std::count_if(made.begin(), made.end(),
                                           [](const QByteArray& b) { return !b.isEmpty(); }));
                loop.quit();
            });
    });
    loop.exec();
    Sample sample;
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    watcher.stop();
    stallMs = std::max(stallMs, double(tick.nsecsElapsed()) / 1e6);
    sample.stallMs = stallMs;
    sample.peakPhotos = double(statusKb("VmHWM:") - startKb) * 1024.0 / kDecodedBytes;
    if (bodies != files.size())
        std::fprintf(stderr, "only %d of %d bodies were made\n", bodies, int(files.size()));
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PhotoPickerTestSource source;
    QStringList files;
    for (int i = 0; i < kPhotos; ++i)
        files << source.imageFile(scene(i));
    if (files.contains(QString())) {
        std::fprintf(stderr, "could not write the photos\n");
        return 1;
    }
    // The baseline's threads: as many as the app's photo workers.
    QThreadPool pool;
    pool.setMaxThreadCount(Photo::workerPool()->maxThreadCount());
    // Warm-up: image plugins, thread pool, caches.
    runBaseline(files.mid(0, 1), pool);
    runOurs(source, files.mid(0, 1));

    std::vector<double> baseMs, oursMs, ratios, stalls, peaks, basePeaks;
    for (int round = 0; round < kRounds; ++round) {
        const Sample base = runBaseline(files, pool);
        const Sample ours = runOurs(source, files);
        baseMs.push_back(base.ms);
        basePeaks.push_back(base.peakPhotos);
        oursMs.push_back(ours.ms);
        ratios.push_back(ours.ms / base.ms);
        stalls.push_back(ours.stallMs);
        peaks.push_back(ours.peakPhotos);
        std::printf("round %d: baseline %.0f ms, ours %.0f ms, longest main-thread stall %.1f ms, "
                    "peak memory %.2f photos (baseline %.2f)\n",
                    round + 1, base.ms, ours.ms, ours.stallMs, ours.peakPhotos, base.peakPhotos);
    }
    BenchStats::printSamples("baseline", baseMs);
    BenchStats::printSamples("ours", oursMs);
    BenchStats::printSamples("stall", stalls);
    std::printf("threads: %d on both sides\n", pool.maxThreadCount());
    std::printf("baseline (decode and save on the same threads) median %.0f ms\n", median(baseMs));
    std::printf("ours (album, grid, bodies on the photo workers) median %.0f ms\n", median(oursMs));
    std::printf("pairwise ratio spread %.3f to %.3f (quartiles %.3f to %.3f)\n",
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), BenchStats::quantile(ratios, 0.25),
                BenchStats::quantile(ratios, 0.75));
    std::printf("longest main-thread stall %.1f ms (goal <= 50)\n",
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("peak memory above the start %.2f decoded photos (goal <= 3; baseline %.2f)\n",
                *std::max_element(peaks.begin(), peaks.end()), median(basePeaks));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}
